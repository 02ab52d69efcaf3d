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
// a routine no path reaches.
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
            if (operands.endsPath) {
                closed = true;
                break;
            }
            a += length;
        }
        // Text decodes well: "0123456789" is TSX INS PULA PULB DES TXS PSHA
        // PSHB PULX RTS.  A routine has operands and few printable bytes.
        if (!closed || count < shortestRun || withOperand * 4 < count || printableBytes * 2 > bytes) continue;
        if (trials_.accept(static_cast<std::uint16_t>(start)))
            found.push_back(FoundEntry{static_cast<std::uint16_t>(start), EntryReason::AfterPathEnd, end});
    }
    return found;
}

}  // namespace tamsil
