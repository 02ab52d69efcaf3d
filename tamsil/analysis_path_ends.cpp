// The search for routines right after the end of a path (analysis_path_ends.h).
#include "analysis_path_ends.h"

#include <algorithm>

#include "analysis_rules.h"
#include "generation_options.h"
#include "hex_text.h"

namespace tamsil {

using namespace analysis_rules;

// Right after a path ends (RTS, RTI, JMP, BRA), bytes that decode as a run
// of instructions ending a path of their own, with nothing undefined, are
// a routine no path reaches. A run too short to tell (IDIV / RTS, a
// library's smallest routine) counts together with the runs right after
// it, each of which then begins a routine.
std::vector<FoundEntry> PathEndSearch::run() {
    std::vector<FoundEntry> found;
    for (std::uint16_t end : trials_.starts()) {
        Opcode op = opcodeAt(image_, end);
        // Defined by the chip: RTS, RTI, JMP, BRA.
        if (!op.row || !op.reading->endsPath) continue;
        const std::uint32_t start = end + trials_.lengthAt(end);
        if (!trials_.isFree(start) || trials_.failed(start)) continue;
        std::uint32_t a = start;
        int count = 0, withOperand = 0;
        std::uint32_t bytes = 0, printableBytes = 0;
        bool closed = false;
        bool lastSeldom = false;
        // The routines of the run, and the figures at the last path end.
        std::vector<std::uint32_t> routines{start};
        std::vector<std::uint16_t> ends{end};
        std::size_t closedRoutines = 0;
        int closedCount = 0, closedWithOperand = 0;
        std::uint32_t closedBytes = 0, closedPrintable = 0;
        while (count < longestRun && trials_.isFree(a)) {
            const std::uint32_t length = trials_.lengthAt(a);
            if (trials_.heldLength(a) == 0) break;
            bool free = true;
            for (std::uint32_t i = 1; i < length; i++) free = free && trials_.isFree(a + i);
            if (!free) break;
            Opcode here = opcodeAt(image_, a);
            bool seldom = seldomInCode(here);
            if (seldom && lastSeldom) break;
            lastSeldom = seldom;
            count++;
            withOperand += length > (here.prefix ? 2u : 1u);
            // A routine reads and writes what the rest of the program does:
            // the zero page, the image, or addresses the traced code names.
            const Instruction operands = decoder_.decodeWithoutText(a);
            bool known = true;
            for (int r = 0; r < operands.referenceCount; r++) {
                const OperandReference &ref = operands.references[r];
                if (ref.kind != ReferenceKind::Byte && ref.kind != ReferenceKind::Word) continue;
                known = known && (ref.address < 0x100 || image_.contains(ref.address) ||
                                  trace_.flags.hasAny(ref.address, namingFlags));
            }
            if (!known) break;
            for (std::uint32_t i = 0; i < length; i++) printableBytes += printable(image_.byteAt(a + i));
            bytes += length;
            const auto at = static_cast<std::uint16_t>(a);
            a += length;
            if (operands.endsPath) {
                closed = true;
                closedRoutines = routines.size();
                closedCount = count;
                closedWithOperand = withOperand;
                closedBytes = bytes;
                closedPrintable = printableBytes;
                if (count >= shortestRun || !trials_.isFree(a) || trials_.failed(a)) break;
                routines.push_back(a);
                ends.push_back(at);
                lastSeldom = false;
            }
        }
        // Text decodes well: "0123456789" is TSX INS PULA PULB DES TXS PSHA
        // PSHB PULX RTS.  A routine has operands and few printable bytes.
        if (!closed || closedCount < shortestRun || closedWithOperand * 4 < closedCount ||
            closedPrintable * 2 > closedBytes)
            continue;
        for (std::size_t r = 0; r < closedRoutines; r++) {
            const auto routine = static_cast<std::uint16_t>(routines[r]);
            if (!trials_.accept(routine)) break;
            found.push_back(FoundEntry{routine, EntryReason::AfterPathEnd, ends[r]});
        }
    }
    return found;
}

}  // namespace tamsil
