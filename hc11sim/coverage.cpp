// Marking what ran and writing the info file for tamsil.
#include "coverage.h"

#include "messages.h"

namespace hc11sim {

// Keeps one byte of flag bits for each of the 65,536 addresses and turns them into text at the
// end. step() only ever sets bits, and its order matters: a call or an interrupt marks the address
// it will come back to, so that a later return there is recognised as ordinary. write() then joins
// these marks with what the machine knows of loaded and read bytes.
void Coverage::step(const engine::Step &step, std::uint16_t newPc) {
    using engine::Status;
    using hc11::Flow;
    switch (step.status) {
    case Status::Executed:
    case Status::Stopped: {
        if (!step.row) return;
        // The cast wraps the address, so an instruction that starts at $FFFF goes on at $0000
        // instead of indexing past the marks.
        for (int i = 0; i < step.length; i++) marks_[static_cast<std::uint16_t>(step.pc + i)] |= Executed;
        const hc11::OpcodeRow &row = *step.row;
        const Flow flow = hc11::facts(row).flow;
        // A three-byte call at $E000 marks $E003; a return to $E003 then adds nothing, while a
        // return to an address without that mark makes it an entry.
        if (flow == Flow::Call) marks_[static_cast<std::uint16_t>(step.pc + row.length)] |= ReturnPoint;
        if (hc11::jumpsThroughRegister(row)) marks_[newPc] |= Entry;
        if (flow == Flow::Return && !(marks_[newPc] & ReturnPoint)) marks_[newPc] |= Entry;
        if (flow == Flow::ReturnFromInterrupt && !(marks_[newPc] & Interrupted)) marks_[newPc] |= Entry;
        break;
    }
    case Status::Interrupt:
        marks_[step.returnAddress] |= Interrupted;
        marks_[newPc] |= Entry;
        break;
    case Status::Trap:
        // SWI ran; an illegal opcode is no code. RTI back after a SWI is
        // an entry: a trace does not go on after SWI.
        if (step.row && step.row->mnemonic == hc11::Mnemonic::SWI) marks_[step.pc] |= Executed;
        marks_[newPc] |= Entry;
        break;
    case Status::Reset: marks_[newPc] |= Entry; break;
    default: break;
    }
}

void Coverage::write(std::ostream &out, const engine::Machine &machine, const std::string &heading,
                     const char *lineEnd) const {
    out << "* " << heading << lineEnd;
    out << "* entries the run reached that a trace does not follow, data it read and never ran" << lineEnd;
    for (std::uint32_t a = 0; a <= 0xFFFF; a++) {
        const auto address = static_cast<std::uint16_t>(a);
        // An entry the run reached but stopped before executing is left out.
        if ((marks_[a] & Entry) && (marks_[a] & Executed) && machine.wasLoaded(address))
            out << "entry " << hex4(a) << lineEnd;
    }
    // Wider than 16 bits, so that the count can pass $FFFF and end the loop.
    std::uint32_t a = 0;
    while (a <= 0xFFFF) {
        const auto isData = [&](std::uint32_t x) {
            const auto address = static_cast<std::uint16_t>(x);
            return machine.wasLoaded(address) && !machine.inRegisterBlock(address) &&
                   (machine.usageOf(address) & engine::usage::DataRead) && !(marks_[x] & Executed);
        };
        if (!isData(a)) {
            a++;
            continue;
        }
        const std::uint32_t first = a;
        while (a + 1 <= 0xFFFF && isData(a + 1)) a++;
        out << "data " << hex4(first);
        if (a != first) out << '-' << hex4(a);
        out << lineEnd;
        a++;
    }
}

}  // namespace hc11sim
