// The SCI: frames timed by the baud rate, the flags and their clearing
// sequences (SCSR read, then SCDR read or write), the paced line input.
#include "sci.h"

#include <algorithm>

namespace engine {

void Sci::reset(std::uint64_t now) {
    baud_ = sccr1_ = sccr2_ = 0;
    tdrFull_ = shifting_ = false;
    shiftEnd_ = never;
    quietSince_ = now;
    tc_ = true;
    rdrf_ = overrun_ = idle_ = receiving_ = false;
    receiveEnd_ = nextTry_ = idleAt_ = never;
    seen_ = 0;
    quietPolls_ = 0;
    awaitingAnswer_ = false;
    lastActivity_ = now;
}

std::uint64_t Sci::frameCycles() const {
    // BAUD: SCP1:0 (bits 5:4) divide the E clock by 1, 3, 4 or 13, then
    // SCR2:0 (bits 2:0) by 1 to 128; the receiver samples 16 times a bit.
    static constexpr unsigned prescale[4] = {1, 3, 4, 13};
    const std::uint64_t bit = 16u * prescale[(baud_ >> 4) & 3] << (baud_ & 7);
    return bit * ((sccr1_ & 0x10) ? 11 : 10);
}

std::uint8_t Sci::status() const {
    return static_cast<std::uint8_t>((tdrFull_ ? 0 : TDRE) | (tc_ ? TC : 0) | (rdrf_ ? RDRF : 0) |
                                     (idle_ ? IDLE : 0) | (overrun_ ? OR : 0));
}

std::uint8_t Sci::read(unsigned offset, std::uint64_t now) {
    switch (offset) {
    case 0x2B: return baud_;
    // R8, the ninth bit of a 9-bit frame, is received as 1 (a mark).
    case 0x2C: return static_cast<std::uint8_t>((sccr1_ & 0x7F) | ((sccr1_ & 0x10) ? 0x80 : 0));
    case 0x2D: return sccr2_;
    case 0x2E:
        seen_ = status();
        if (!shifting_ && !tdrFull_ && ++quietPolls_ == quietPollsNeeded && awaitingAnswer_)
            nextTry_ = std::min(nextTry_, now);
        return seen_;
    case 0x2F: {
        // Reading SCDR after SCSR clears the receive flags that read saw.
        const std::uint8_t clear = seen_ & (RDRF | OR | IDLE);
        if (clear) {
            if (clear & RDRF) rdrf_ = false, lastActivity_ = now;
            if (clear & OR) overrun_ = false;
            if (clear & IDLE) idle_ = false;
            seen_ &= static_cast<std::uint8_t>(~clear);
            if (!rdrf_ && !receiving_ && (sccr2_ & RE) && !inputEnded_) nextTry_ = std::min(nextTry_, now);
        }
        return rdr_;
    }
    default: return 0;
    }
}

void Sci::write(unsigned offset, std::uint8_t value, std::uint64_t now) {
    switch (offset) {
    case 0x2B: baud_ = value; break;
    case 0x2C: sccr1_ = value & 0x7F; break;
    case 0x2D: {
        const std::uint8_t old = sccr2_;
        sccr2_ = value;
        // Turning the transmitter on sends a preamble: one idle frame.
        if ((value & TE) && !(old & TE) && !shifting_) {
            shifting_ = true;
            tc_ = false;
            shiftEnd_ = now + frameCycles();
        }
        if ((value & RE) && !(old & RE) && !receiving_ && !rdrf_ && !inputEnded_) nextTry_ = std::min(nextTry_, now);
        break;
    }
    case 0x2F:
        // Writing SCDR after SCSR clears TC (TDRE follows the data register).
        if (seen_ & (TDRE | TC)) {
            if (seen_ & TC) tc_ = false;
            seen_ &= static_cast<std::uint8_t>(~(TDRE | TC));
        }
        if (tdrFull_) context_.tell(NoticeKind::TransmitOverwrite, 0x2F, now, tdr_);
        tdr_ = value;
        tdrFull_ = true;
        if ((sccr2_ & TE) && !shifting_) startFrame(now);
        break;
    default: break;
    }
}

void Sci::startFrame(std::uint64_t at) {
    tdrFull_ = false;
    if (context_.link) context_.link->transmit(tdr_, at);
    shifting_ = true;
    shiftEnd_ = at + frameCycles();
    tc_ = false;
    quietPolls_ = 0;
    lastActivity_ = at;
}

void Sci::endTransmitFrame() {
    const std::uint64_t at = shiftEnd_;
    shifting_ = false;
    shiftEnd_ = never;
    if ((sccr2_ & TE) && tdrFull_) {
        startFrame(at);
        return;
    }
    tc_ = true;
    quietSince_ = at;
}

void Sci::tryReceive(std::uint64_t now) {
    nextTry_ = never;
    if (!(sccr2_ & RE) || receiving_ || rdrf_ || inputEnded_) return;
    if (lastWasLineEnd_) {
        // After a line end the typist waits for the answer: the transmitter
        // quiet, and the program polling SCSR for the next key (or, for a
        // program whose receiver interrupt fills a buffer, quiet long).
        if (shifting_ || tdrFull_) {
            nextTry_ = shifting_ ? shiftEnd_ + 1 : now + frameCycles();
            return;
        }
        const std::uint64_t patience = std::max(quietSince_, lineEndAt_) + quietFrames * frameCycles();
        if (quietPolls_ < quietPollsNeeded && now < patience) {
            awaitingAnswer_ = true;
            nextTry_ = patience;
            return;
        }
    }
    awaitingAnswer_ = false;
    std::uint8_t byte = 0;
    switch (context_.link ? context_.link->receive(byte) : LineInput::Ended) {
    case LineInput::Byte:
        incoming_ = byte;
        receiving_ = true;
        receiveEnd_ = now + frameCycles();
        idleAt_ = never;
        lastWasLineEnd_ = byte == 0x0D || byte == 0x0A;
        if (lastWasLineEnd_) {
            // The answer is counted from the end of this frame.
            quietPolls_ = 0;
            lineEndAt_ = receiveEnd_;
        }
        lastActivity_ = now;
        break;
    case LineInput::NotYet: nextTry_ = now + frameCycles(); break;
    case LineInput::Ended: inputEnded_ = true; break;
    }
}

void Sci::endReceiveFrame() {
    const std::uint64_t at = receiveEnd_;
    receiving_ = false;
    receiveEnd_ = never;
    if (rdrf_) {
        overrun_ = true;  // the new byte is lost, the data register keeps the old
    } else {
        rdr_ = incoming_;
        rdrf_ = true;
    }
    idleAt_ = at + frameCycles();
    lastActivity_ = at;
}

std::uint64_t Sci::nextEvent() const { return std::min(std::min(shiftEnd_, receiveEnd_), std::min(nextTry_, idleAt_)); }

void Sci::runUntil(std::uint64_t now) {
    for (;;) {
        const std::uint64_t at = nextEvent();
        if (at > now) return;
        if (at == shiftEnd_) endTransmitFrame();
        else if (at == receiveEnd_) endReceiveFrame();
        else if (at == idleAt_) {
            idleAt_ = never;
            if (!receiving_) idle_ = true;
        } else tryReceive(at);
    }
}

bool Sci::interruptRequested() const {
    return ((sccr2_ & TIE) && !tdrFull_) || ((sccr2_ & TCIE) && tc_) || ((sccr2_ & RIE) && (rdrf_ || overrun_)) ||
           ((sccr2_ & ILIE) && idle_);
}

bool Sci::mayInterrupt() const {
    if (interruptRequested()) return true;
    const bool moreInput = (sccr2_ & RE) && (receiving_ || !inputEnded_);
    return ((sccr2_ & (RIE | ILIE)) && (moreInput || ((sccr2_ & ILIE) && idleAt_ != never))) ||
           ((sccr2_ & TCIE) && shifting_) || ((sccr2_ & TIE) && shifting_);
}

}  // namespace engine
