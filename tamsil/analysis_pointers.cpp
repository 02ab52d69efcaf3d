// The passes of the analysis that follow the code (analysis_pointers.h):
// the end record's start address, the lowest address, pseudo-vectors, code
// pointers and JMP tables.
#include "analysis_pointers.h"

#include "analysis.h"

#include <algorithm>

#include "analysis_rules.h"
#include "generation_options.h"
#include "hex_text.h"

namespace tamsil {

using namespace analysis_rules;

std::vector<FoundEntry> StartEntries::run(std::optional<std::uint32_t> startAddress) {
    std::vector<FoundEntry> found;
    if (startAddress && *startAddress != 0 && *startAddress <= 0xFFFF) {
        auto start = static_cast<std::uint16_t>(*startAddress);
        if (image_.contains(start) && image_.isLoaded(start)) {
            trials_.accept(start);
            found.push_back(FoundEntry{start, EntryReason::StartRecord, start});
        }
    }
    if (image_.reachesTop() || image_.isPastEnd(image_.lowest())) return found;
    std::uint32_t entry = image_.lowest();
    while (entry < image_.highest() && !image_.isLoaded(entry)) entry++;
    if (trials_.accept(static_cast<std::uint16_t>(entry)))
        found.push_back(FoundEntry{static_cast<std::uint16_t>(entry), EntryReason::LowestAddress,
                                   static_cast<std::uint16_t>(entry)});
    return found;
}

std::vector<FoundEntry> PseudoVectorRule::run() {
    std::vector<FoundEntry> found;
    for (int k = 0; k < pseudoVectorCount; k++) {
        std::uint16_t slot = static_cast<std::uint16_t>(firstPseudoVector + 3 * k);
        if (!image_.isLoaded(slot) || !image_.isLoaded(slot + 1u) || !image_.isLoaded(slot + 2u)) continue;
        if (!jumpsExtended(image_.byteAt(slot)) || !image_.contains(slot)) continue;
        if (!trials_.accept(slot)) continue;
        found.push_back(FoundEntry{slot, EntryReason::PseudoVector, slot, k});
        auto target = static_cast<std::uint16_t>(image_.byteAt(slot + 1u) << 8 | image_.byteAt(slot + 2u));
        if (image_.contains(target) && trials_.isCode(target))
            found.push_back(FoundEntry{target, EntryReason::PseudoVector, slot, k});
    }
    return found;
}

// LDX #handler then, within a few instructions on the same path, PSHX, a
// jump through the register, or a store into memory: into a pseudo-vector
// slot, into a word that the traced code loads and jumps through (LDX
// vector / JMP 0,X), or elsewhere.  A store elsewhere may be any number
// (LDD #0 / STD count): its value counts only outside the zero page and
// when it is no round number.
std::vector<FoundEntry> CodePointerRule::run(const std::vector<std::uint8_t> &entryKnown) {
    std::vector<FoundEntry> found;
    // The words the code jumps through.
    std::vector<std::uint16_t> vectors;
    for (std::uint16_t a : trials_.starts()) {
        Opcode op = opcodeAt(image_, a);
        Register reg = loadOf(op);
        if (reg == Register::None || reg == Register::D) continue;
        const Instruction load = decoder_.decodeWithoutText(a);
        if (load.referenceCount != 1 || load.references[0].kind != ReferenceKind::Word) continue;
        std::uint32_t next = a + load.length;
        for (int step = 0; step < pointerWindow && trials_.isCode(next); step++) {
            Opcode use = opcodeAt(image_, next);
            if (jumpThrough(image_, next, use) == reg) {
                vectors.push_back(load.references[0].address);
                break;
            }
            const Instruction insn = decoder_.decodeWithoutText(next);
            if (loadOf(use) == reg || insn.endsPath) break;
            next += insn.length;
        }
    }
    std::sort(vectors.begin(), vectors.end());
    for (std::uint16_t a : trials_.starts()) {
        Register reg = immediateLoad(opcodeAt(image_, a));
        if (reg == Register::None) continue;
        const Instruction load = decoder_.decodeWithoutText(a);
        std::uint32_t valueAt = a + load.length - 2;
        auto value = static_cast<std::uint16_t>(image_.byteAt(valueAt) << 8 | image_.byteAt(valueAt + 1));
        if (value == 0 || !image_.contains(value) || !image_.isLoaded(value) || trials_.isData(value) || entryKnown[value])
            continue;
        int slot = -1;
        bool used = false;
        std::uint32_t next = a + load.length;
        for (int step = 0; step < pointerWindow && !used && trials_.isCode(next); step++) {
            const Instruction insn = decoder_.decodeWithoutText(next);
            Opcode op = opcodeAt(image_, next);
            if (storeOf(op) == reg) {
                bool named = insn.referenceCount == 1 && insn.references[0].kind == ReferenceKind::Word;
                std::uint16_t into = named ? insn.references[0].address : 0;
                if (named && pseudoVectorName(into - 1u)) slot = static_cast<int>((into - 1u - firstPseudoVector) / 3);
                used = slot >= 0 || (named && std::binary_search(vectors.begin(), vectors.end(), into)) ||
                       (value >= 0x100 && (value & 0xFF) != 0);
                break;
            }
            if (pushOf(op) == reg || jumpThrough(image_, next, op) == reg)
                used = true;
            if (loadOf(op) == reg || insn.endsPath) break;
            next += insn.length;
        }
        if (used && trials_.accept(value)) found.push_back(FoundEntry{value, EntryReason::CodePointer, a, slot});
    }
    return found;
}

std::vector<FoundEntry> JumpTableRule::run() {
    std::vector<FoundEntry> found;
    if (image_.isPastEnd(image_.lowest())) return found;
    for (std::uint32_t a = image_.lowest(); a + 2 <= image_.highest();) {
        auto isJump = [&](std::uint32_t s) {
            return s + 2 <= image_.highest() && jumpsExtended(image_.byteAt(s)) &&
                   (trials_.isCode(s) || (trials_.isFree(s) && trials_.isFree(s + 1) && trials_.isFree(s + 2)));
        };
        if (!isJump(a)) {
            a++;
            continue;
        }
        std::uint32_t end = a;
        int untraced = 0;
        while (isJump(end)) {
            untraced += !trials_.isCode(end);
            end += 3;
        }
        if ((end - a) / 3 >= shortestTable && untraced > 0) {
            TrialDecoding::Trial trial;
            bool all = true;
            for (std::uint32_t s = a; s < end && all; s += 3)
                if (!trials_.isCode(s)) all = trials_.tryCode(static_cast<std::uint16_t>(s), FoundRange{1, 0}, trial);
            if (all) {
                trials_.commit(trial);
                for (std::uint32_t s = a; s < end; s += 3)
                    found.push_back(FoundEntry{static_cast<std::uint16_t>(s), EntryReason::JumpTable,
                                               static_cast<std::uint16_t>(a)});
            } else {
                trials_.discard(trial);
            }
        }
        a = end;
    }
    return found;
}

}  // namespace tamsil
