// The one decision of how a traced instruction is written.
#include "written_form.h"

#include <algorithm>

namespace tamsil {

namespace {

// More bytes come only from repeated prefixes; such an instruction is
// written as data so that no byte is lost.
constexpr std::uint32_t longestInstruction = 5;

// The assembler's counter goes from $FFFF on to $0000.
constexpr std::uint32_t memoryEnd = 0x10000;

}  // namespace

WrittenForm writtenForm(const Instruction &insn, const Image &image, const GenerationOptions &options) {
    // A run of prefixes that reaches the end of the range: its first byte
    // alone, and the next byte is looked at again.
    if (insn.runsPastEnd) return {LineForm::Data, 1};
    // -g: the bytes before the first unloaded one; the gap comes next.
    if (options.keepGaps && insn.readsUnloaded) {
        std::uint32_t loaded = 1;
        while (image.isLoaded(insn.address + loaded)) loaded++;
        return {LineForm::Data, loaded};
    }
    // An opcode the chip does not define, or a run of prefixes too long to
    // be one; or an instruction whose last bytes would lie past $FFFF,
    // which assembled would put bytes at $0000 that the image does not hold
    // there: the data of its bytes up to $FFFF.
    if (insn.undefined || insn.length > longestInstruction || insn.address + insn.length > memoryEnd)
        return {LineForm::Data, std::min(insn.length, memoryEnd - insn.address)};
    if (insn.textAssemblesDifferently) return {LineForm::InstructionBytes, insn.length};
    return {LineForm::Instruction, insn.length};
}

}  // namespace tamsil
