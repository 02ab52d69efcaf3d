// A walk through the traced code of a routine, for the passes of the
// analysis that ask what a routine does (analysis_call_runs.h,
// analysis_entry_runs.h). Takes the decoder, the trial decoding's map of
// the round and the routine's address; follows its branches and jumps
// (not the routines it calls) through instructions the map holds, at most
// `limit` of them, and gives whether any instruction it meets has the
// property asked.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "decoder.h"
#include "hc11/instruction_set.h"
#include "trial_decoding.h"

namespace tamsil {

// The reading of an instruction that a program holds, or null.
inline const hc11::MnemonicFacts *factsOf(const Instruction &insn) {
    if (!insn.reading || !insn.reading->row || insn.undefined) return nullptr;
    return &hc11::facts(*insn.reading->row);
}

template <class Asked>
bool anyInRoutine(const Decoder &decoder, const TrialDecoding &trials, std::uint16_t routine, std::size_t limit,
                  Asked asked) {
    std::vector<std::uint32_t> work{routine};
    std::vector<std::uint32_t> visited;
    while (!work.empty() && visited.size() < limit) {
        const std::uint32_t a = work.back();
        work.pop_back();
        if (a > 0xFFFF || !trials.isCode(a) || std::find(visited.begin(), visited.end(), a) != visited.end()) continue;
        visited.push_back(a);
        const Instruction insn = decoder.decodeWithoutText(a);
        const hc11::MnemonicFacts *f = factsOf(insn);
        if (!f) continue;
        if (asked(insn, *f)) return true;
        if (f->flow != hc11::Flow::Call)
            for (int r = 0; r < insn.referenceCount; r++)
                if (insn.references[r].kind == ReferenceKind::Label) work.push_back(insn.references[r].address);
        if (!insn.endsPath) work.push_back(a + insn.length);
    }
    return false;
}

}  // namespace tamsil
