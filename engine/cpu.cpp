// The instructions of the CPU core that no loop leans on: decimal adjust,
// multiply, the two divisions and the transfer into the CCR.
#include "engine/cpu.h"

namespace engine {

namespace c = hc11::ccr;

void Cpu::setCcr(Byte v) {
    // X can be cleared by TAP and RTI but not set: only reset and the XIRQ
    // entry set it. Every other bit (S included) is taken as it is.
    const bool oldX = r_.flag(c::X), oldXKnown = r_.flagKnown(c::X);
    const bool newX = oldX && (v.value & c::X) != 0;
    std::uint8_t known = v.known ? static_cast<std::uint8_t>(0xFF & ~c::X) : 0;
    // X is known where the outcome is: either side known clear, or both known.
    if ((oldXKnown && !oldX) || (v.known && !(v.value & c::X)) || (oldXKnown && v.known)) known |= c::X;
    r_.ccr = static_cast<std::uint8_t>((v.value & ~c::X) | (newX ? c::X : 0));
    r_.ccrKnown = known;
}

void Cpu::daa() {
    // The correction comes from A and the C and H the last addition left:
    // $06 when the low digit went past 9 or carried (H), $60 (and C set)
    // when the high digit did or would with the low correction, or C was
    // set. N and Z from the result; V is cleared (the manual leaves it
    // open); H is not changed.
    const std::uint8_t a = r_.a.value;
    const unsigned low = a & 0x0F, high = a >> 4;
    const bool carry = r_.flag(c::C), half = r_.flag(c::H);
    unsigned correction = 0;
    bool carryOut = carry;
    if (half || low > 9) correction |= 0x06;
    if (carry || high > 9 || (high >= 9 && low > 9)) {
        correction |= 0x60;
        carryOut = true;
    }
    const std::uint8_t r = static_cast<std::uint8_t>(a + correction);
    const bool known = r_.a.known && r_.flagKnown(c::C | c::H);
    flags(c::NZVC, static_cast<std::uint8_t>(nz8(r) | (carryOut ? c::C : 0)), known ? c::NZVC : c::V);
    r_.a = {r, known};
}

void Cpu::mul() {
    // D = A x B, unsigned; C is bit 7 of the result (of B), so that ADCA #0
    // rounds A to the upper byte.
    const unsigned product = static_cast<unsigned>(r_.a.value) * r_.b.value;
    const bool known = r_.a.known && r_.b.known;
    r_.setD({static_cast<std::uint16_t>(product), known});
    flags(c::C, product & 0x80 ? c::C : 0, known ? c::C : 0);
}

void Cpu::idiv() {
    // X = D / X, D = the remainder, unsigned. Z from the quotient, V
    // cleared, C set for a division by zero, which gives X = $FFFF and
    // leaves D as it was.
    const Word d = r_.d(), x = r_.x;
    const bool known = d.known && x.known;
    std::uint8_t f = 0;
    if (x.value == 0) {
        r_.x = {0xFFFF, known};
        f = c::C;
    } else {
        r_.x = {static_cast<std::uint16_t>(d.value / x.value), known};
        r_.setD({static_cast<std::uint16_t>(d.value % x.value), known});
        if (r_.x.value == 0) f = c::Z;
    }
    // Whether X is zero is known when X is.
    flags(c::Z | c::V | c::C, f, static_cast<std::uint8_t>(c::V | (x.known ? c::C : 0) | (known ? c::Z : 0)));
}

void Cpu::fdiv() {
    // X = (D x 65536) / X, D = the remainder: a fraction, for D < X. V set
    // when X <= D (the quotient would not fit), C for a division by zero
    // (which is such an overflow too), Z from the quotient. On an overflow
    // X = $FFFF and D keeps its value.
    const Word d = r_.d(), x = r_.x;
    const bool known = d.known && x.known;
    std::uint8_t f = 0;
    if (x.value <= d.value) {
        r_.x = {0xFFFF, known};
        f = static_cast<std::uint8_t>(c::V | (x.value == 0 ? c::C : 0));
    } else {
        const std::uint32_t dividend = static_cast<std::uint32_t>(d.value) << 16;
        r_.x = {static_cast<std::uint16_t>(dividend / x.value), known};
        r_.setD({static_cast<std::uint16_t>(dividend % x.value), known});
        if (r_.x.value == 0) f = c::Z;
    }
    flags(c::Z | c::V | c::C, f, static_cast<std::uint8_t>((x.known ? c::C : 0) | (known ? c::Z | c::V : 0)));
}

}  // namespace engine
