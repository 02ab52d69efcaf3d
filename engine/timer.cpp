// The timer: TCNT counted from the cycle count, each output compare's next
// match, the overflow, the real-time interrupt and the pulse accumulator
// computed as cycles of their own, so that the machine calls it only when
// one of them is due.
#include "timer.h"

#include <algorithm>

namespace engine {

namespace {
constexpr std::uint64_t ticksPerWrap = 0x10000;
constexpr std::uint8_t DDRA7 = 0x80, PAEN = 0x40, PAMOD = 0x20, PEDGE = 0x10, DDRA3 = 0x08, I4O5 = 0x04;
constexpr std::uint8_t TOF = 0x80, RTIF = 0x40, PAOVF = 0x20, PAIF = 0x10;
}  // namespace

void Timer::reset(std::uint64_t now, std::uint8_t portALevels) {
    prescale_ = 1;
    tickBase_ = 0;
    cycleBase_ = now;
    for (std::uint16_t &t : toc_) t = 0xFFFF;
    tflg1_ = tmsk1_ = tflg2_ = tmsk2_ = tctl1_ = tctl2_ = oc1m_ = oc1d_ = pactl_ = 0;
    porta_ = 0;
    portALevels_ = portALevels;
    pacnt_ = 0;
    pulseSince_ = now;
    lowLatched_ = false;
    for (int i = 0; i < 5; i++) scheduleCompare(i, now);
    scheduleOverflow(now);
    scheduleRealTime(now);
    pulseOverflowAt_ = never;
    findNext();
}

void Timer::scheduleCompare(int index, std::uint64_t now) {
    // The flag sets at the tick that makes TCNT equal to TOCx; a value
    // equal to TCNT now has been passed and comes round again.
    const std::uint64_t t = ticks(now);
    const std::uint64_t ahead = ((toc_[index] - static_cast<std::uint16_t>(t) - 1u) & 0xFFFFu) + 1u;
    compareAt_[index] = cycleOfTick(t + ahead);
}

void Timer::scheduleOverflow(std::uint64_t now) {
    overflowAt_ = cycleOfTick((ticks(now) / ticksPerWrap + 1) * ticksPerWrap);
}

void Timer::scheduleRealTime(std::uint64_t now) {
    // E / 2^13 from the clock divider that runs from reset, times 1, 2, 4, 8.
    const std::uint64_t period = std::uint64_t{8192} << (pactl_ & 3);
    realTimeAt_ = (now / period + 1) * period;
}

bool Timer::pulseGateOpen() const {
    if (!(pactl_ & PAEN) || !(pactl_ & PAMOD)) return false;
    const bool high = (((pactl_ & DDRA7) ? porta_ : portALevels_) & 0x80) != 0;
    return (pactl_ & PEDGE) ? !high : high;
}

void Timer::settlePulse(std::uint64_t now) {
    // Gated time accumulation: PACNT counts E / 64 while the gate is open.
    if (pulseGateOpen()) {
        const std::uint64_t counted = now / 64 - pulseSince_ / 64;
        if (pacnt_ + counted > 0xFF) tflg2_ |= PAOVF;
        pacnt_ = static_cast<std::uint8_t>(pacnt_ + counted);
        pulseOverflowAt_ = (now / 64 + (0x100 - pacnt_)) * 64;
    } else {
        pulseOverflowAt_ = never;
    }
    pulseSince_ = now;
}

void Timer::pinAction(int index) {
    if (index == 0) {
        porta_ = static_cast<std::uint8_t>((porta_ & ~(oc1m_ & 0xF8)) | (oc1d_ & oc1m_ & 0xF8));
        return;
    }
    if (index == 4 && (pactl_ & I4O5)) return;  // input capture 4, not output compare 5
    // TCTL1: OMx:OLx for OC2 (PA6) to OC5 (PA3): none, toggle, clear, set.
    const int shift = 2 * (4 - index);
    const std::uint8_t pin = static_cast<std::uint8_t>(0x80 >> index);
    switch ((tctl1_ >> shift) & 3) {
    case 1: porta_ ^= pin; break;
    case 2: porta_ &= static_cast<std::uint8_t>(~pin); break;
    case 3: porta_ |= pin; break;
    default: break;
    }
}

void Timer::compareMatch(int index) {
    const std::uint64_t at = compareAt_[index];
    if (index < 4 || !(pactl_ & I4O5)) tflg1_ |= static_cast<std::uint8_t>(0x80 >> index);
    const std::uint8_t before = porta_;
    pinAction(index);
    if ((before ^ porta_) & 0x80) settlePulse(at);
    compareAt_[index] = at + ticksPerWrap * prescale_;
}

void Timer::writePortA(std::uint8_t value, std::uint64_t now) {
    const bool wasOpen = pulseGateOpen();
    const bool wasHigh = (porta_ & 0x80) != 0;
    settlePulse(now);
    porta_ = static_cast<std::uint8_t>((porta_ & 0x07) | (value & 0xF8));
    const bool high = (porta_ & 0x80) != 0;
    if ((pactl_ & DDRA7) && (pactl_ & PAEN) && high != wasHigh) {
        if (!(pactl_ & PAMOD)) {
            // Event counting: the edge PEDGE selects (0 falling, 1 rising).
            if (high == ((pactl_ & PEDGE) != 0)) {
                tflg2_ |= PAIF;
                if (++pacnt_ == 0) tflg2_ |= PAOVF;
            }
        } else if (wasOpen && !pulseGateOpen()) {
            tflg2_ |= PAIF;  // the trailing edge of the gate
        }
    }
    settlePulse(now);
}

void Timer::findNext() {
    next_ = std::min({compareAt_[0], compareAt_[1], compareAt_[2], compareAt_[3], compareAt_[4], overflowAt_,
                      realTimeAt_, pulseOverflowAt_});
}

void Timer::runUntil(std::uint64_t now) {
    while (next_ <= now) {
        const std::uint64_t at = next_;
        for (int i = 0; i < 5; i++)
            if (compareAt_[i] == at) compareMatch(i);
        if (overflowAt_ == at) {
            tflg2_ |= TOF;
            overflowAt_ = at + ticksPerWrap * prescale_;
        }
        if (realTimeAt_ == at) {
            tflg2_ |= RTIF;
            realTimeAt_ = at + (std::uint64_t{8192} << (pactl_ & 3));
        }
        if (pulseOverflowAt_ == at) settlePulse(at);
        findNext();
    }
}

std::uint8_t Timer::read(unsigned offset, std::uint64_t now) {
    switch (offset) {
    case 0x00: {
        // PA4-PA6 are outputs, PA3 and PA7 as their direction bits say.
        const std::uint8_t outputs = static_cast<std::uint8_t>(0x70 | (pactl_ & (DDRA7 | DDRA3)));
        return static_cast<std::uint8_t>((porta_ & outputs) | (portALevels_ & ~outputs));
    }
    case 0x0B: return 0;  // CFORC reads as zeros
    case 0x0C: return oc1m_;
    case 0x0D: return oc1d_;
    case 0x0E: {
        // Reading the high byte holds the low byte for the next read, so
        // that LDD TCNT gives one count.
        const std::uint16_t count = counter(now);
        latchedLow_ = static_cast<std::uint8_t>(count);
        lowLatched_ = true;
        return static_cast<std::uint8_t>(count >> 8);
    }
    case 0x0F:
        if (lowLatched_) {
            lowLatched_ = false;
            return latchedLow_;
        }
        return static_cast<std::uint8_t>(counter(now));
    case 0x10: case 0x11: case 0x12: case 0x13: case 0x14: case 0x15:
        return 0xFF;  // the captures never fire: the registers keep their reset contents
    case 0x20: return tctl1_;
    case 0x21: return tctl2_;
    case 0x22: return tmsk1_;
    case 0x23: return tflg1_;
    case 0x24: return tmsk2_;
    case 0x25: return tflg2_;
    case 0x26: return pactl_;
    case 0x27: settlePulse(now); return pacnt_;
    default:
        if (offset >= 0x16 && offset <= 0x1F) {
            const std::uint16_t t = toc_[(offset - 0x16) / 2];
            return static_cast<std::uint8_t>((offset & 1) ? t : t >> 8);
        }
        return 0;
    }
}

void Timer::write(unsigned offset, std::uint8_t value, std::uint64_t now, bool early) {
    switch (offset) {
    case 0x00: writePortA(value, now); break;
    case 0x0B: {
        // CFORC: the pin actions of the compares whose bits are set, no flag.
        const std::uint8_t before = porta_;
        for (int i = 0; i < 5; i++)
            if (value & (0x80 >> i)) pinAction(i);
        if ((before ^ porta_) & 0x80) settlePulse(now);
        break;
    }
    case 0x0C: oc1m_ = value & 0xF8; break;
    case 0x0D: oc1d_ = value & 0xF8; break;
    case 0x20: tctl1_ = value; break;
    case 0x21: tctl2_ = value; break;
    case 0x22: tmsk1_ = value; break;
    case 0x23: tflg1_ &= static_cast<std::uint8_t>(~value); break;  // a one clears its flag
    case 0x24: {
        std::uint8_t pr = tmsk2_ & 3;
        if (early) {
            pr = value & 3;
        } else if ((value & 3) != pr) {
            context_.tell(NoticeKind::ProtectedRegisterWrite, 0x24, now);
        }
        tmsk2_ = static_cast<std::uint8_t>((value & 0xF0) | pr);
        const std::uint32_t prescale = 1u << (pr == 0 ? 0 : pr + 1);  // 1, 4, 8, 16
        if (prescale != prescale_) {
            tickBase_ = ticks(now);
            cycleBase_ = now;
            prescale_ = prescale;
            for (int i = 0; i < 5; i++) scheduleCompare(i, now);
            scheduleOverflow(now);
        }
        break;
    }
    case 0x25: tflg2_ &= static_cast<std::uint8_t>(~(value & 0xF0)); break;
    case 0x26: {
        const bool wasOpen = pulseGateOpen();
        settlePulse(now);
        const bool rateChanged = ((pactl_ ^ value) & 3) != 0;
        pactl_ = value;
        if (wasOpen && !pulseGateOpen() && (pactl_ & PAEN)) tflg2_ |= PAIF;
        settlePulse(now);
        if (rateChanged) scheduleRealTime(now);
        break;
    }
    case 0x27: settlePulse(now); pacnt_ = value; settlePulse(now); break;
    default:
        if (offset >= 0x16 && offset <= 0x1F) {
            const int index = static_cast<int>(offset - 0x16) / 2;
            std::uint16_t &t = toc_[index];
            t = (offset & 1) ? static_cast<std::uint16_t>((t & 0xFF00) | value)
                             : static_cast<std::uint16_t>((t & 0x00FF) | value << 8);
            scheduleCompare(index, now);
        }
        break;
    }
    findNext();
}

std::uint32_t Timer::requests() const {
    namespace s = timer_source;
    const std::uint8_t f1 = tflg1_ & tmsk1_, f2 = tflg2_ & tmsk2_;
    if (!(f1 | (f2 & 0xF0))) return 0;
    std::uint32_t r = 0;
    if (f1 & 0x80) r |= s::OC1;
    if (f1 & 0x40) r |= s::OC2;
    if (f1 & 0x20) r |= s::OC3;
    if (f1 & 0x10) r |= s::OC4;
    if (f1 & 0x08) r |= s::I4O5;
    if (f1 & 0x04) r |= s::IC1;
    if (f1 & 0x02) r |= s::IC2;
    if (f1 & 0x01) r |= s::IC3;
    if (f2 & TOF) r |= s::Overflow;
    if (f2 & RTIF) r |= s::RealTime;
    if (f2 & PAOVF) r |= s::PulseOverflow;
    if (f2 & PAIF) r |= s::PulseInput;
    return r;
}

bool Timer::mayInterrupt() const {
    if (requests()) return true;
    const bool oc5 = !(pactl_ & I4O5);
    return (tmsk1_ & 0xF0) || ((tmsk1_ & 0x08) && oc5) || (tmsk2_ & (TOF | RTIF)) ||
           ((tmsk2_ & PAOVF) && pulseGateOpen());
}

}  // namespace engine
