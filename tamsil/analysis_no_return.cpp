// The rule for calls that never return (analysis_no_return.h).
#include "analysis_no_return.h"

#include "analysis_rules.h"

namespace tamsil {

using namespace analysis_rules;

bool CallsThatNeverReturn::mayReturn(std::uint16_t routine) {
    std::int8_t &known = returns_[routine];
    if (known >= 0) return known != 0;
    known = 1;
    std::vector<std::uint32_t> &work = work_, &visited = visited_;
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

Findings CallsThatNeverReturn::run(const AnalysisRound &round) {
    Findings found;
    // What the traced code of a routine reaches stays as it is from round
    // to round, the trace having followed every path of it, unless text
    // found since took some of that code away.
    if (returns_.empty() || round.findings().texts.size() != textsSeen_) returns_.assign(0x10000, -1);
    textsSeen_ = round.findings().texts.size();
    for (std::uint16_t a : trials_.starts()) {
        if (!isCall(opcodeAt(image_, a))) continue;
        const Instruction insn = decoder_.decodeWithoutText(a);
        const std::uint16_t routine = insn.references[0].address;
        if (!image_.contains(routine) || !trials_.isCode(routine) || round.neverReturns(routine) || listed_[routine])
            continue;
        // A routine that a run saw return: the run wins.
        if (round.seenReturning(routine) || round.decidedByItsRun(a)) continue;
        if (mayReturn(routine)) continue;
        listed_[routine] = 1;
        found.noReturn.push_back(routine);
    }
    for (std::uint16_t r : found.noReturn) listed_[r] = 0;
    return found;
}

}  // namespace tamsil
