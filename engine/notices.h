// What the machine tells its owner while it runs: the events a user should
// hear of (a read of memory nobody wrote, a write to ROM, a COP time-out
// ...), each with the address it concerns, the instruction that caused it
// and the cycle, and the serial line of the SCI (the bytes it sends, the
// bytes it asks to receive). The engine writes no text: hc11sim turns a
// notice into its message, a test counts them. Nothing here keeps state.
#pragma once

#include <cstdint>

namespace engine {

enum class NoticeKind : std::uint8_t {
    UnwrittenRead,           // RAM read before anything wrote it (once per address)
    UnmappedRead,            // no memory at the address: read as $FF (once per address)
    UnmappedWrite,           // no memory at the address: the write is lost (once per address)
    RomWrite,                // an image byte, which is ROM: the write is ignored (once per address)
    EepromWriteUnlatched,    // EEPROM written without PPROG's EELAT: ignored (once per address)
    EepromReadLatched,       // EEPROM read while EELAT is set: not readable (once per address)
    EepromProtected,         // programming of a block BPROT protects: nothing changes
    EepromShortProgramming,  // EPGM cleared before 10 ms (value: the cycles it was on)
    EepromProgrammed,        // not a fault: a byte programmed (value: the new byte); no message
    ProtectedRegisterWrite,  // INIT, OPTION, TMSK2, BPROT bits after the first 64 cycles (once per register)
    CopTimeout,              // the COP was not served in time: reset (value: the time-out in cycles)
    TransmitOverwrite,       // SCDR written while the transmit data register was full (value: the byte lost)
    AdcPoweredDown,          // A/D conversion started with OPTION's ADPU clear (once)
};

struct Notice {
    NoticeKind kind;
    std::uint16_t address;  // the memory address or register concerned
    std::uint16_t pc;       // the instruction that caused it
    std::uint64_t cycle;
    std::uint32_t value;
};

// What the serial line of the SCI gives when the receiver is ready for a
// byte.
enum class LineInput : std::uint8_t { Byte, NotYet, Ended };

// The owner of a machine: its messages and the far end of the SCI's line.
class MachineLink {
public:
    virtual ~MachineLink() = default;
    virtual void notice(const Notice &) {}
    // A byte begins to go out on the transmit line at a cycle.
    virtual void transmit(std::uint8_t, std::uint64_t) {}
    // The receiver is free for the next byte: Byte with it, NotYet when
    // none has arrived yet (asked again later), Ended when none will come.
    virtual LineInput receive(std::uint8_t &) { return LineInput::Ended; }
};

constexpr std::uint64_t never = ~std::uint64_t{0};

}  // namespace engine

namespace engine {

// What every peripheral of a machine shares: the owner to tell, and the
// address of the instruction running now, for its notices.
struct MachineContext {
    MachineLink *link = nullptr;
    std::uint16_t pc = 0;
    void tell(NoticeKind kind, std::uint16_t address, std::uint64_t cycle, std::uint32_t value = 0) const {
        if (link) link->notice(Notice{kind, address, pc, cycle, value});
    }
};

}  // namespace engine
