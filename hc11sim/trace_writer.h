// The trace of a run: one line per instruction,
//   CYCLES PC BYTES a=AA b=BB x=XXXX y=YYYY s=SSSS ccr=CC ; MNEMONIC OPERAND
// and one per interrupt, trap or reset taken,
//   CYCLES PC int=VVVV a=AA b=BB x=XXXX y=YYYY s=SSSS ccr=CC
// CYCLES is the cycle count when the step began (decimal), PC where the
// instruction lies or, for an interrupt, the return address it stacked,
// BYTES the instruction's bytes (prefix included), VVVV the vector's
// address; the registers are those after the step. Operands are written as
// orvek reads them: #$12, #$1234, $12 (direct), $1234, $12,X, $12,Y, the
// target of a branch, the mask of the bit instructions after a blank. Takes
// the steps of the CPU; gives text to a stream, each line ended as the
// caller says (LF on the console, CR LF in a file).
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "engine/cpu.h"

namespace hc11sim {

class TraceWriter {
public:
    TraceWriter(std::ostream &out, const char *lineEnd) : out_(out), lineEnd_(lineEnd) {}

    void instruction(std::uint64_t cycle, const engine::Step &step, const engine::Registers &after);
    void interrupt(std::uint64_t cycle, std::uint16_t returnAddress, std::uint16_t vector,
                   const engine::Registers &after);

    // The operand text of an instruction, as the trace writes it.
    static std::string operandText(const engine::Step &step);

private:
    void registers(const engine::Registers &r);

    std::ostream &out_;
    const char *lineEnd_;
    std::string line_;
};

}  // namespace hc11sim
