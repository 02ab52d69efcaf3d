// The rule for text after calls (analysis_call_text.h). A run of the
// routine from its call (analysis_call_runs.h) decides first where it can.
#include "analysis_call_text.h"

#include "analysis_rules.h"

namespace tamsil {

using namespace analysis_rules;

// A routine that takes its return address first (PULX or PULY) and reads
// through it, itself or in a routine it calls before it loads the
// register again: the byte that ends its text is the one it compares
// with, 0 for a bare BEQ or BNE after the load, bit 7 for BMI or BPL.
std::int16_t TextAfterCalls::terminatorOf(std::uint16_t routine, Findings &found) {
    std::int16_t &known = terminators_[routine];
    if (known != unknownRoutine) return known;
    known = noPrintRoutine;
    if (!trials_.isCode(routine)) return known;
    Opcode first = opcodeAt(image_, routine);
    Register pointer = first.row && pullsWord(hc11::facts(*first.row)) ? wordRegister(hc11::facts(*first.row).writes)
                                                                        : Register::None;
    if (pointer == Register::None) return known;
    known = terminatorRead(routine + first.row->length, static_cast<int>(pointer), 1);
    if (known >= 0) found.calls.push_back(FoundCall{routine, CallFact::ReadsItsText});
    return known;
}

std::int16_t TextAfterCalls::terminatorRead(std::uint32_t from, int pointerRegister, int calls) const {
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

std::optional<std::uint16_t> TextAfterCalls::textEnd(std::uint32_t from, std::int16_t terminator) const {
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

Findings TextAfterCalls::run(const AnalysisRound &round) {
    Findings found;
    for (std::uint16_t a : trials_.starts()) {
        Opcode op = opcodeAt(image_, a);
        if (!isCall(op)) continue;
        // A call whose run decided where it returns to.
        if (round.decidedByItsRun(a)) continue;
        const Instruction insn = decoder_.decodeWithoutText(a);
        std::uint16_t routine = insn.references[0].address;
        if (!image_.contains(routine)) continue;
        std::int16_t terminator = terminatorOf(routine, found);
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
        found.texts.push_back(FoundRange{static_cast<std::uint16_t>(after), *end});
        trials_.markData(after, *end);
    }
    return found;
}

}  // namespace tamsil
