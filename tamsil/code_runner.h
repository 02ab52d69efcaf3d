// Running code for the analysis (-a). Takes the image and runs its code on
// the engine's CPU (engine/cpu.h) over an AnalysisBus: the image's bytes
// known, registers, RAM and inputs unknown. Where a branch depends on an
// unknown value both ways are followed, each a copy of the CPU and its
// memory; two ways that meet in the same state go on as one. Every run is
// bounded in ways and instructions; what it cannot know it says so. Gives
// back plain values:
//   - runCall: what a routine does when called from a site, with the
//     return address on the stack known: every way comes back to one
//     address (the byte after the call, or further on: the bytes between
//     are the call's text or parameters), no way comes back, or unknown
//     (a jump through an unknown address, unknown code, a trap, the bound,
//     or ways that disagree).
//   - runEntry: what a run from an entry point finds: known code
//     addresses stored into memory, jumps through registers to known
//     addresses (tables with a known index, pushed addresses), and code
//     copied from the image into RAM and entered there.
// It writes no text and decides nothing about the listing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "image.h"

namespace tamsil {

struct CallOutcome {
    enum class Kind : std::uint8_t { Unknown, Returns, NeverReturns };
    Kind kind = Kind::Unknown;
    // Returns: where every way came back to.
    std::uint16_t to = 0;
    // Whether a way read the return address other than by the RTS that
    // returned: the outcome may differ from one call site to the next.
    // Unknown: whether a way read it before the run gave up.
    bool readsReturnAddress = false;
};

struct RunFinding {
    enum class Kind : std::uint8_t {
        Stored,  // a known address in the image stored into `where` (a word)
        Jumped,  // a jump through a register, or a return, to it from the instruction at `where`
        Copied,  // code copied from the image at `address` entered at `where` in RAM
        Copy,    // a byte of the image at `address` copied to `where` in RAM, entered or not
    };
    Kind kind;
    std::uint16_t address;
    std::uint16_t where;
    // Stored: the byte before the word is a JMP opcode the run wrote there.
    bool jumpSlot = false;
};

// How the routine of a call run was entered: by JSR or BSR (the return
// address alone on the stack), or by SWI (the nine bytes of the registers,
// the return address last pushed and first at the top).
enum class CallFrame : std::uint8_t { Subroutine, Interrupt };

class CodeRunner {
public:
    // The stack window: a page the call runs keep their stack in, plain
    // RAM whatever the image holds there.
    CodeRunner(const Image &image, std::uint8_t stackPage) : image_(image), stackPage_(stackPage) {}

    CallOutcome runCall(std::uint16_t routine, std::uint16_t returnAddress,
                        CallFrame entered = CallFrame::Subroutine);
    // At most `bound` instructions (entrySteps for an entry of the chip).
    std::vector<RunFinding> runEntry(std::uint16_t entry, std::size_t bound = entrySteps);

    // Instructions run so far, all runs together.
    std::size_t steps() const { return steps_; }

    // The bounds of one run.
    static constexpr std::size_t callSteps = 8192, callWays = 64;
    static constexpr std::size_t entrySteps = 32768, entryWays = 256;
    // An entry run forks at one branch at most this often.
    static constexpr unsigned forksPerBranch = 4;

private:
    const Image &image_;
    std::uint8_t stackPage_;
    std::size_t steps_ = 0;
    std::vector<std::uint8_t> forks_;    // by branch, the forks of the current entry run
    std::vector<std::uint16_t> forked_;  // where they are not 0
};

}  // namespace tamsil
