// The serial communications interface (SCI): BAUD, SCCR1, SCCR2, SCSR and
// SCDR. Takes register reads and writes at a cycle and the passing of
// cycles; gives the register values, its interrupt request and the cycle of
// its next event. The far end of the line is the machine's link: a byte is
// handed to it as it enters the transmit shift register, and the receiver
// asks it for the next byte when a frame could begin. Frames take 10 bit
// times (11 with SCCR1's M bit) at the rate BAUD gives, so a polling loop
// sees TDRE, TC, RDRF and IDLE when the chip would. Input is paced as a
// typist's: a byte only when the receive data register is empty (no
// overrun from the line), and after a line end only once the program has
// answered: the transmitter quiet and SCSR read 20 times since (the
// program polls for the next key), or quiet for 20 frames.
#pragma once

#include <cstdint>

#include "notices.h"

namespace engine {

class Sci {
public:
    explicit Sci(const MachineContext &context) : context_(context) {}

    void reset(std::uint64_t now);

    // Offsets $2B-$2F of the register block.
    std::uint8_t read(unsigned offset, std::uint64_t now);
    void write(unsigned offset, std::uint8_t value, std::uint64_t now);

    // Runs every event up to and including `now`.
    void runUntil(std::uint64_t now);
    std::uint64_t nextEvent() const;

    bool interruptRequested() const;
    // Whether an enabled source of its interrupt may still become active.
    bool mayInterrupt() const;

    // For the idle stop: input has ended, the receiver holds and receives
    // nothing, and when the program last sent, received or read a byte.
    bool inputEnded() const { return inputEnded_ && !receiving_ && !rdrf_; }
    bool receiverEnabled() const { return (sccr2_ & RE) != 0; }
    // A received byte waits in the data register, not yet read.
    bool holdsUnread() const { return rdrf_; }
    std::uint64_t lastActivity() const { return lastActivity_; }

    // E-clock cycles of one frame at the present BAUD and SCCR1.
    std::uint64_t frameCycles() const;

private:
    static constexpr std::uint8_t TIE = 0x80, TCIE = 0x40, RIE = 0x20, ILIE = 0x10, TE = 0x08, RE = 0x04;
    static constexpr std::uint8_t TDRE = 0x80, TC = 0x40, RDRF = 0x20, IDLE = 0x10, OR = 0x08;

    std::uint8_t status() const;
    void startFrame(std::uint64_t at);
    void endTransmitFrame();
    void tryReceive(std::uint64_t now);
    void endReceiveFrame();

    const MachineContext &context_;
    std::uint8_t baud_ = 0, sccr1_ = 0, sccr2_ = 0;
    // Transmitter: the data register, the shift register's frame.
    std::uint8_t tdr_ = 0;
    bool tdrFull_ = false;
    bool shifting_ = false;
    std::uint64_t shiftEnd_ = never;
    std::uint64_t quietSince_ = 0;  // when the transmitter last fell idle
    bool tc_ = true;
    // Receiver.
    std::uint8_t rdr_ = 0, incoming_ = 0;
    bool rdrf_ = false, overrun_ = false, idle_ = false;
    bool receiving_ = false;
    std::uint64_t receiveEnd_ = never;
    std::uint64_t nextTry_ = never;   // when to ask the line again
    std::uint64_t idleAt_ = never;    // when IDLE sets after the last frame
    bool inputEnded_ = false;
    bool lastWasLineEnd_ = false;
    // The pacing after a line end: SCSR reads while the transmitter is quiet.
    static constexpr unsigned quietPollsNeeded = 20, quietFrames = 20;
    unsigned quietPolls_ = 0;
    std::uint64_t lineEndAt_ = 0;
    bool awaitingAnswer_ = false;
    // The flags the last SCSR read saw set, for the clearing sequences.
    std::uint8_t seen_ = 0;
    std::uint64_t lastActivity_ = 0;
};

}  // namespace engine
