// The main timer system: the free-running counter TCNT with its prescaler
// (TMSK2 PR1:0), the output compares OC1-OC5 with their flags, interrupts
// and pin actions on port A (TCTL1, OC1M/OC1D, CFORC), the input captures
// (their pins never change: they never fire), the timer overflow, the
// real-time interrupt (PACTL RTR1:0) and the pulse accumulator (PACTL; its
// pin PA7 holds the level given for port A, or the level the program
// drives on it). Port A itself lives here, since its pins are the timer's.
// Takes register reads and writes at a cycle; gives the register values,
// the interrupt flags that are set and enabled, and the cycle of its next
// event, so that nothing is done between events.
#pragma once

#include <cstdint>

#include "notices.h"

namespace engine {

// The timer's interrupt sources, as bits of a set.
namespace timer_source {
constexpr std::uint32_t RealTime = 1 << 0;
constexpr std::uint32_t IC1 = 1 << 1, IC2 = 1 << 2, IC3 = 1 << 3;
constexpr std::uint32_t OC1 = 1 << 4, OC2 = 1 << 5, OC3 = 1 << 6, OC4 = 1 << 7, I4O5 = 1 << 8;
constexpr std::uint32_t Overflow = 1 << 9;
constexpr std::uint32_t PulseOverflow = 1 << 10, PulseInput = 1 << 11;
}  // namespace timer_source

class Timer {
public:
    explicit Timer(const MachineContext &context) : context_(context) {}

    void reset(std::uint64_t now, std::uint8_t portALevels);

    // Offsets $00 (PORTA), $0B-$27 of the register block. `early` is true
    // in the first 64 cycles after reset, when PR1:0 may be written.
    std::uint8_t read(unsigned offset, std::uint64_t now);
    void write(unsigned offset, std::uint8_t value, std::uint64_t now, bool early);

    void runUntil(std::uint64_t now);
    std::uint64_t nextEvent() const { return next_; }

    // The sources whose flag and enable bit are both set.
    std::uint32_t requests() const;
    // Whether an enabled source will become active as time passes.
    bool mayInterrupt() const;

    std::uint16_t counter(std::uint64_t now) const { return static_cast<std::uint16_t>(ticks(now)); }

private:
    std::uint64_t ticks(std::uint64_t now) const { return tickBase_ + (now - cycleBase_) / prescale_; }
    // The cycle at which the tick count reaches `tick`.
    std::uint64_t cycleOfTick(std::uint64_t tick) const { return cycleBase_ + (tick - tickBase_) * prescale_; }
    void scheduleCompare(int index, std::uint64_t now);
    void scheduleOverflow(std::uint64_t now);
    void scheduleRealTime(std::uint64_t now);
    // Pulse accumulator: PACNT brought up to date, its overflow scheduled.
    void settlePulse(std::uint64_t now);
    bool pulseGateOpen() const;
    void compareMatch(int index);
    void pinAction(int index);
    void writePortA(std::uint8_t value, std::uint64_t now);
    void findNext();

    const MachineContext &context_;
    std::uint32_t prescale_ = 1;
    std::uint64_t tickBase_ = 0, cycleBase_ = 0;
    std::uint16_t toc_[5] = {};
    std::uint64_t compareAt_[5] = {};
    std::uint64_t overflowAt_ = never, realTimeAt_ = never, pulseOverflowAt_ = never;
    std::uint64_t next_ = never;
    std::uint8_t tflg1_ = 0, tmsk1_ = 0, tflg2_ = 0, tmsk2_ = 0;
    std::uint8_t tctl1_ = 0, tctl2_ = 0, oc1m_ = 0, oc1d_ = 0, pactl_ = 0;
    std::uint8_t porta_ = 0;      // the output latch of port A
    std::uint8_t portALevels_ = 0;  // the levels given for its input pins
    std::uint8_t pacnt_ = 0;
    std::uint64_t pulseSince_ = 0;  // the cycle pacnt_ was counted to
    std::uint8_t latchedLow_ = 0;   // TCNT's low byte, held by a read of its high byte
    bool lowLatched_ = false;
};

}  // namespace engine
