// How the generated source writes a traced instruction.  Takes the
// Instruction the decoder gave at an address the trace marked as code, the
// image it was read from and the generation options; gives the form of its
// line and how many bytes of the image that line holds.  An instruction is
// written as an instruction line when the assembler gives back exactly its
// bytes; as an FCB of its bytes with the instruction in the comment when
// the assembler would encode its text otherwise; and as plain data when it
// cannot stand in the source as an instruction at all.  The classic
// emitter, the extended writer and the cross-references all take this one
// decision, so that both sources hold the same bytes and no use is counted
// from an instruction the source does not write.
#pragma once

#include <cstdint>

#include "decoder.h"
#include "generation_options.h"
#include "image.h"

namespace tamsil {

enum class LineForm : std::uint8_t {
    Instruction,       // the instruction line
    InstructionBytes,  // FCB of its bytes, the instruction text as comment
    Data,              // data bytes, with nothing of the instruction
};

struct WrittenForm {
    LineForm form;
    // The bytes from the instruction's address that the line holds; never
    // past $FFFF.
    std::uint32_t length;
};

WrittenForm writtenForm(const Instruction &instruction, const Image &image, const GenerationOptions &options);

}  // namespace tamsil
