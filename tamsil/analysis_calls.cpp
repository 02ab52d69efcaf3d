// The rules of the analysis for calls: text after the calls of a routine
// that reads its return address, and calls that never return. A run of the
// routine from its call (analysis_runs.cpp) decides first where it can.
#include "analysis.h"

#include <algorithm>

#include "analysis_rules.h"
#include "generation_options.h"
#include "hex_text.h"

namespace tamsil {

using namespace analysis_rules;

// A routine that takes its return address first (PULX or PULY) and reads
// through it, itself or in a routine it calls before it loads the
// register again: the byte that ends its text is the one it compares
// with, 0 for a bare BEQ or BNE after the load, bit 7 for BMI or BPL.
std::int16_t Analyzer::printRoutineAt(std::uint16_t routine) {
    std::int16_t &known = printRoutine_[routine];
    if (known != unknownRoutine) return known;
    known = noPrintRoutine;
    if (!trials_.isCode(routine)) return known;
    Opcode first = opcodeAt(image_, routine);
    Register pointer = first.row && pullsWord(hc11::facts(*first.row)) ? wordRegister(hc11::facts(*first.row).writes)
                                                                        : Register::None;
    if (pointer == Register::None) return known;
    known = terminatorRead(routine + first.row->length, static_cast<int>(pointer), 1);
    return known;
}

std::int16_t Analyzer::terminatorRead(std::uint32_t from, int pointerRegister, int calls) const {
    const auto pointer = static_cast<Register>(pointerRegister);
    const Mode throughPointer = pointer == Register::Y ? Mode::IndexedY : Mode::IndexedX;
    std::uint32_t a = from;
    bool loaded = false;
    int compared = -1;
    for (int step = 0; step < 12 && trials_.isCode(a); step++) {
        const Instruction insn = decoder_.decodeWithoutText(a);
        Opcode op = opcodeAt(image_, a);
        const Mnemonic m = op.row ? op.row->mnemonic : Mnemonic::NOP;
        const hc11::Condition condition = op.row ? hc11::facts(*op.row).condition : hc11::Condition::None;
        // LDAA n,X, LDAB n,X or TST n,X through the return address.
        if (op.row && op.row->mode == throughPointer && (m == Mnemonic::LDAA || m == Mnemonic::LDAB || m == Mnemonic::TST))
            loaded = true;
        // CMPA #, CMPB #: the terminator.
        if (loaded && op.row && op.row->mode == Mode::Immediate8 && (m == Mnemonic::CMPA || m == Mnemonic::CMPB))
            compared = image_.byteAt(a + 1);
        if (loaded && (condition == hc11::Condition::NE || condition == hc11::Condition::EQ))
            return static_cast<std::int16_t>(compared >= 0 ? compared : 0);
        if (loaded && (condition == hc11::Condition::PL || condition == hc11::Condition::MI) && compared < 0)
            return highBit;
        if (loadOf(op) == pointer) break;
        // PULX then JSR OUTSTR: the loop may be in the routine called.
        if (!loaded && calls > 0 && goesTo(op) && insn.referenceCount == 1 &&
            trials_.isCode(insn.references[0].address)) {
            std::int16_t inCalled = terminatorRead(insn.references[0].address, pointerRegister, calls - 1);
            if (inCalled != noPrintRoutine || !isCall(op)) return inCalled;
        }
        if (insn.endsPath) break;
        a += insn.length;
    }
    return noPrintRoutine;
}

std::optional<std::uint16_t> Analyzer::textEnd(std::uint32_t from, std::int16_t terminator) const {
    for (std::uint32_t i = 0; i <= longestText; i++) {
        std::uint32_t a = from + i;
        if (!image_.contains(a) || !image_.isLoaded(a) || (annotations_ && annotations_->isTable(a))) break;
        std::uint8_t b = image_.byteAt(a);
        if (terminator == highBit) {
            if (b & 0x80) {
                const auto last = static_cast<std::uint8_t>(b & 0x7F);
                if (printable(last) || textControl(last)) return static_cast<std::uint16_t>(a);
                break;
            }
        } else if (b == terminator) {
            return static_cast<std::uint16_t>(a);
        }
        if (!printable(b) && !textControl(b)) break;
    }
    return std::nullopt;
}

bool Analyzer::findTextAfterCalls(const TraceResult &) {
    const std::size_t before = found_.texts.size();
    for (std::uint16_t a : trials_.starts()) {
        Opcode op = opcodeAt(image_, a);
        if (!isCall(op)) continue;
        // A call whose run decided where it returns to.
        if (!siteRun_.empty() && siteRun_[a] == siteDecided) continue;
        const Instruction insn = decoder_.decodeWithoutText(a);
        std::uint16_t routine = insn.references[0].address;
        if (!image_.contains(routine)) continue;
        std::int16_t terminator = printRoutineAt(routine);
        if (terminator < 0) continue;
        std::uint32_t after = a + insn.length;
        if (after > 0xFFFF || trials_.isKnownData(after)) continue;
        std::optional<std::uint16_t> end = textEnd(after, terminator);
        if (!end) continue;
        // The code must go on after the text.
        std::uint32_t next = *end + 1u;
        if (!image_.contains(next)) continue;
        const Instruction following = decoder_.decodeWithoutText(next);
        if (following.undefined || following.runsPastEnd || isTest(image_.byteAt(next))) continue;
        found_.texts.push_back(FoundRange{static_cast<std::uint16_t>(after), *end});
        trials_.markData(after, *end);
    }
    return found_.texts.size() != before;
}

bool Analyzer::mayReturn(std::uint16_t routine) {
    std::int8_t &known = returns_[routine];
    if (known >= 0) return known != 0;
    known = 1;
    if (seen_.empty()) seen_.assign(0x10000, 0);
    std::vector<std::uint32_t> &work = returnWork_, &visited = returnVisited_;
    work.assign(1, routine);
    visited.clear();
    // The marks are taken away again on every way out.
    struct Unmark {
        std::vector<std::uint8_t> &seen;
        std::vector<std::uint32_t> &visited;
        ~Unmark() {
            for (std::uint32_t v : visited) seen[v] = 0;
        }
    } unmark{seen_, visited};
    while (!work.empty()) {
        if (visited.size() > 64) return true;
        std::uint32_t a = work.back();
        work.pop_back();
        if (a > 0xFFFF || seen_[a]) continue;
        seen_[a] = 1;
        visited.push_back(a);
        if (!trials_.isCode(a)) return true;
        Opcode op = opcodeAt(image_, a);
        // As the text reads it, after any prefix.
        const hc11::MnemonicFacts *f = op.named();
        const hc11::Flow flow = f ? f->flow : hc11::Flow::Next;
        const bool throughRegister = f && hc11::indexed(op.reading->mode);
        // RTS, RTI, JMP n,X.
        if (flow == hc11::Flow::Return || flow == hc11::Flow::ReturnFromInterrupt ||
            (flow == hc11::Flow::Jump && throughRegister))
            return true;
        // Only branches, jumps and the bit branches go elsewhere.
        const bool turns = flow == hc11::Flow::Branch || flow == hc11::Flow::BranchAlways ||
                           flow == hc11::Flow::BranchNever || (flow == hc11::Flow::Jump && !throughRegister);
        if (!turns) {
            work.push_back(a + trials_.lengthAt(a));
            continue;
        }
        const Instruction insn = decoder_.decodeWithoutText(a);
        for (int r = 0; r < insn.referenceCount; r++) {
            const OperandReference &ref = insn.references[r];
            if (ref.kind != ReferenceKind::Label || isCall(op)) continue;
            if (!image_.contains(ref.address)) return true;
            work.push_back(ref.address);
        }
        if (!insn.endsPath) work.push_back(a + insn.length);
    }
    known = 0;
    return false;
}

bool Analyzer::findCallsThatDoNotReturn() {
    const std::size_t before = found_.noReturn.size();
    for (std::uint16_t a : trials_.starts()) {
        if (!isCall(opcodeAt(image_, a))) continue;
        const Instruction insn = decoder_.decodeWithoutText(a);
        const std::uint16_t routine = insn.references[0].address;
        if (!image_.contains(routine) || !trials_.isCode(routine) || noReturn_[routine]) continue;
        // A routine that a run saw return: the run wins.
        if (!called_.empty() && (called_[routine] == Called::Returns || passesCall_[routine])) continue;
        if (!siteRun_.empty() && siteRun_[a] == siteDecided) continue;
        if (mayReturn(routine)) continue;
        noReturn_[routine] = 1;
        found_.noReturn.push_back(routine);
    }
    return found_.noReturn.size() != before;
}

}  // namespace tamsil
