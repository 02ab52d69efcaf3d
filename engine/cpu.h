// The MC68HC11 CPU core. It takes a bus (engine/bus.h: memory, interrupt
// requests and the passing of E-clock cycles) and runs one instruction, one
// interrupt entry or one cycle of waiting per step, reading what each opcode
// is (mnemonic, addressing mode, length, cycles) from the one description of
// the instruction set (hc11/instruction_set.h). It gives back a Step: what
// happened, the cycles it took, where it began, the bytes of the instruction
// and, for an interrupt or trap, its vector and the address it stacked.
//
// Every register carries whether its value is known, the CCR bit by bit. A
// result computed from an unknown input is unknown; an address computed from
// an unknown register or operand byte is unknown. What the CPU does with an
// unknown is the caller's choice (Unknowns):
//   - Report (the analysis): a step that would branch on an unknown
//     condition, or read, write or jump through an unknown address, or run
//     an unknown opcode byte, does nothing and says so. An unknown branch
//     stays pending with both ways given; the caller copies the CPU (it is a
//     small value) and completes each copy with completeBranch(taken).
//     proceed() runs a reported instruction once as the chip would.
//   - RunOn (the simulator): every unknown is taken as the chip would take
//     its value; results stay marked unknown.
// In both, an opcode byte that holds no known value (nobody loaded or wrote
// it) is reported before it runs (UnknownCode); proceed() runs it.
// The CPU holds no bus: each call is given one, so a copy of the CPU and a
// copy of the caller's memory make a fork. It writes no text and owns no file.
#pragma once

#include <array>
#include <cstdint>
#include <type_traits>

#include "engine/bus.h"
#include "hc11/instruction_set.h"

namespace engine {

// What a step did.
enum class Status : std::uint8_t {
    Executed,        // an instruction ran (WAI included: the CPU then waits)
    Interrupt,       // an interrupt was taken: vector, returnAddress
    Trap,            // SWI or the illegal opcode trap (TEST included) was taken: vector, returnAddress
    Reset,           // a reset the bus asked for: vector
    Waiting,         // one cycle passed waiting (after WAI) for an interrupt
    WaitingForever,  // waiting, and the bus says no interrupt could ever come; no cycle passed
    Stopped,         // STOP ran with the S bit clear, or the CPU is still stopped
    // Report only; nothing was done and no cycle passed, unless said otherwise:
    UnknownCode,     // the opcode byte at PC (or the one after a prefix) holds no known value, or
                     // (Report) PC itself is unknown: target = the byte's address. Also under RunOn.
    UnknownBranch,   // a conditional branch on an unknown flag or operand: target (taken) and next
                     // (not taken); pending until completeBranch (an operand byte has been read)
    UnknownRead,     // a read through an unknown address (the stack's included): target = its value
    UnknownWrite,    // a write through an unknown address (pushes and interrupt stacking included)
    UnknownJump,     // a jump, call, return or taken branch to an unknown address: target = its value
};

// Whether a step ran nothing (one of the Unknown statuses).
constexpr bool reportsUnknown(Status status) { return status >= Status::UnknownCode; }

// What the CPU does with an unknown value (see the top of this header).
enum class Unknowns : std::uint8_t { Report, RunOn };

struct Registers {
    Byte a{0, true};
    Byte b{0, true};
    Word x{0, true};
    Word y{0, true};
    Word sp{0, true};
    Word pc{0, true};
    std::uint8_t ccr = 0xD0;       // S, X and I set, as after reset
    std::uint8_t ccrKnown = 0xFF;  // one bit for each bit of the CCR: set where it is known

    Word d() const {
        return {static_cast<std::uint16_t>(a.value << 8 | b.value), a.known && b.known};
    }
    void setD(Word v) {
        a = {static_cast<std::uint8_t>(v.value >> 8), v.known};
        b = {static_cast<std::uint8_t>(v.value), v.known};
    }
    bool flag(std::uint8_t bit) const { return (ccr & bit) != 0; }
    bool flagKnown(std::uint8_t bit) const { return (ccrKnown & bit) == bit; }
};

// One step, enough for a trace line.
struct Step {
    Status status = Status::Executed;
    std::uint8_t length = 0;               // instruction bytes, prefix included (0: no instruction)
    std::array<std::uint8_t, 5> bytes{};   // the first `length` are the instruction's
    std::uint16_t cycles = 0;              // E-clock cycles of this step (the bus was advanced by them)
    std::uint16_t pc = 0;                  // where the step began
    std::uint16_t vector = 0;              // Interrupt, Trap, Reset: the vector's address
    std::uint16_t returnAddress = 0;       // Interrupt, Trap: the address stacked (or already stacked by WAI)
    std::uint16_t target = 0;              // the Unknown statuses: see there
    std::uint16_t next = 0;                // UnknownBranch: the address after the branch
    const hc11::OpcodeRow *row = nullptr;  // the instruction decoded, or null
};

// E-clock cycles of an interrupt entry: the nine bytes stacked, the vector
// fetched. From the wait state the registers are on the stack already and
// the 14 cycles of WAI count the vector fetch: no further cycles.
constexpr unsigned interruptCycles = 12;
constexpr unsigned wakeCycles = 0;
// The illegal opcode trap, as SWI; one more for the prefix byte read first.
constexpr unsigned illegalOpcodeCycles = 14;
constexpr unsigned illegalPrefixedCycles = 15;

class Cpu {
public:
    Cpu() = default;

    // During a step, while the bus is called, PC is still the address of
    // the instruction (or of the place an interrupt is taken at).
    const Registers &registers() const { return r_; }
    void setRegisters(const Registers &registers) { r_ = registers; }
    void setPc(std::uint16_t pc) { r_.pc = {pc, true}; }

    Unknowns unknowns() const { return unknowns_; }
    void setUnknowns(Unknowns unknowns) { unknowns_ = unknowns; }

    bool waiting() const { return state_ == State::Waiting; }
    bool stopped() const { return state_ == State::Stopped; }
    bool branchPending() const { return state_ == State::BranchPending; }

    // The chip's reset (or a reset through another vector: COP, clock
    // monitor): A, B, X, Y and SP 0, CCR $D0 (S, X, I set), all known; PC
    // from the vector (known as its bytes are). Takes no cycle.
    template <class Bus>
    Step reset(Bus &bus, std::uint16_t vector = static_cast<std::uint16_t>(Vector::Reset));

    // One instruction, interrupt entry or cycle of waiting.
    template <class Bus>
    Step step(Bus &bus) {
        Step s;
        if (unknowns_ == Unknowns::Report)
            execute<true>(bus, s, false);
        else
            execute<false>(bus, s, false);
        return s;
    }

    // Completes the pending unknown branch the way given; returns the
    // instruction's Step (Executed, its cycles). Without one it is step().
    template <class Bus>
    Step completeBranch(Bus &bus, bool taken);

    // Runs what the last step reported as the chip would (an unknown branch
    // the way its values say, an unknown address as its value; what is
    // read through it is unknown), then goes on reporting.
    template <class Bus>
    Step proceed(Bus &bus) {
        if (state_ == State::BranchPending) return completeBranch(bus, pendingTaken_);
        Step s;
        execute<false>(bus, s, true);
        return s;
    }

private:
    enum class State : std::uint8_t { Running, Waiting, Stopped, BranchPending };
    enum class Unary : std::uint8_t { Asl, Asr, Lsr, Rol, Ror, Neg, Com, Dec, Inc, Tst, Clr };

    // Report: what Unknowns::Report says, compiled apart from RunOn.
    template <bool report, class Bus>
    void execute(Bus &bus, Step &s, bool runUnknownCode);
    // An instruction's operands and operation, for one addressing mode.
    template <hc11::Mode mode, bool report, class Bus>
    void run(Bus &bus, Step &s, std::uint16_t pc, int n, const hc11::OpcodeRow *row);
    template <class Bus>
    void idle(Bus &bus, Step &s, bool report);
    template <class Bus>
    void enter(Bus &bus, Step &s, std::uint16_t vector, std::uint16_t returnAddress, bool stack,
               unsigned cycles, Status status, bool report);

    template <class Bus>
    void push8(Bus &bus, Byte v) {
        bus.write(r_.sp.value, v);
        r_.sp.value = static_cast<std::uint16_t>(r_.sp.value - 1);
    }
    template <class Bus>
    void push16(Bus &bus, Word v) {
        push8(bus, {static_cast<std::uint8_t>(v.value), v.known});
        push8(bus, {static_cast<std::uint8_t>(v.value >> 8), v.known});
    }
    template <class Bus>
    Byte pull8(Bus &bus) {
        r_.sp.value = static_cast<std::uint16_t>(r_.sp.value + 1);
        Byte v = bus.read(r_.sp.value);
        v.known = v.known && r_.sp.known;
        return v;
    }
    template <class Bus>
    Word pull16(Bus &bus) {
        const Byte h = pull8(bus), l = pull8(bus);
        return {static_cast<std::uint16_t>(h.value << 8 | l.value), h.known && l.known};
    }

    // Sets the CCR bits of `mask` to those of `values`, known where `known` says.
    void flags(std::uint8_t mask, std::uint8_t values, std::uint8_t known) {
        r_.ccr = static_cast<std::uint8_t>((r_.ccr & ~mask) | (values & mask));
        r_.ccrKnown = static_cast<std::uint8_t>((r_.ccrKnown & ~mask) | (known & mask));
    }
    Byte ccrByte() const { return {r_.ccr, r_.ccrKnown == 0xFF}; }
    // TAP and RTI: every bit from the byte, but X can be cleared, not set.
    void setCcr(Byte v);

    static std::uint8_t nz8(std::uint8_t r) {
        return static_cast<std::uint8_t>((r & 0x80 ? hc11::ccr::N : 0) | (r == 0 ? hc11::ccr::Z : 0));
    }
    static std::uint8_t nz16(std::uint16_t r) {
        return static_cast<std::uint8_t>((r & 0x8000 ? hc11::ccr::N : 0) | (r == 0 ? hc11::ccr::Z : 0));
    }
    // The result of a load, store, logic operation or transfer: N, Z, V cleared.
    void logic8(Byte r) { flags(hc11::ccr::NZV, nz8(r.value), r.known ? hc11::ccr::NZV : hc11::ccr::V); }
    void logic16(Word r) { flags(hc11::ccr::NZV, nz16(r.value), r.known ? hc11::ccr::NZV : hc11::ccr::V); }
    template <class Op>
    Byte logicOp(Byte a, Byte m, Op op) {
        const Byte r{static_cast<std::uint8_t>(op(a.value, m.value)), a.known && m.known};
        logic8(r);
        return r;
    }
    // V of the shifts and rotates: N exclusive-or C, both after the shift.
    static std::uint8_t shiftOverflow(std::uint8_t f) {
        return ((f & hc11::ccr::N) != 0) != ((f & hc11::ccr::C) != 0) ? hc11::ccr::V : 0;
    }
    Byte add8(Byte a, Byte m, bool withCarry);
    Byte sub8(Byte a, Byte m, bool withCarry);
    Word add16(Word a, Word m);
    Word sub16(Word a, Word m);
    Byte unary(Unary op, Byte v);
    void daa();
    void mul();
    void idiv();
    void fdiv();
    // Whether a branch condition holds and whether the flags it reads are known.
    bool condition(hc11::Condition c, bool &known) const;

    Registers r_;
    Unknowns unknowns_ = Unknowns::RunOn;
    State state_ = State::Running;
    bool iDelayed_ = false;  // I was cleared by the last instruction
    // The unknown branch waiting for completeBranch.
    bool pendingTaken_ = false;
    bool pendingTargetKnown_ = false;
    std::uint8_t pendingCycles_ = 0;
    Step pendingStep_;
};

// The arithmetic the instructions share, with the condition codes as the
// reference manual defines them. A flag computed from an unknown input is
// unknown; one an instruction sets to a constant is known.

inline Byte Cpu::add8(Byte a, Byte m, bool withCarry) {
    namespace c = hc11::ccr;
    const unsigned carryIn = withCarry && r_.flag(c::C) ? 1 : 0;
    const bool known = a.known && m.known && (!withCarry || r_.flagKnown(c::C));
    const std::uint8_t r = static_cast<std::uint8_t>(a.value + m.value + carryIn);
    // A carry out of bit 3 (H) and of bit 7 (C).
    const unsigned carries = (a.value & m.value) | (m.value & ~r) | (~r & a.value);
    const std::uint8_t f = static_cast<std::uint8_t>(nz8(r) | (carries & 0x08 ? c::H : 0) | (carries & 0x80 ? c::C : 0) |
                                                     ((a.value ^ r) & (m.value ^ r) & 0x80 ? c::V : 0));
    flags(c::HNZVC, f, known ? c::HNZVC : 0);
    return {r, known};
}

inline Byte Cpu::sub8(Byte a, Byte m, bool withCarry) {
    namespace c = hc11::ccr;
    const unsigned borrowIn = withCarry && r_.flag(c::C) ? 1 : 0;
    const bool known = a.known && m.known && (!withCarry || r_.flagKnown(c::C));
    const std::uint8_t r = static_cast<std::uint8_t>(a.value - m.value - borrowIn);
    const unsigned borrows = (~a.value & m.value) | (m.value & r) | (r & ~a.value);
    const std::uint8_t f = static_cast<std::uint8_t>(nz8(r) | (borrows & 0x80 ? c::C : 0) |
                                                     ((a.value ^ m.value) & (a.value ^ r) & 0x80 ? c::V : 0));
    flags(c::NZVC, f, known ? c::NZVC : 0);
    return {r, known};
}

inline Word Cpu::add16(Word a, Word m) {
    namespace c = hc11::ccr;
    const bool known = a.known && m.known;
    const std::uint16_t r = static_cast<std::uint16_t>(a.value + m.value);
    const unsigned carries = (a.value & m.value) | (m.value & ~r) | (~r & a.value);
    const std::uint8_t f = static_cast<std::uint8_t>(nz16(r) | (carries & 0x8000 ? c::C : 0) |
                                                     ((a.value ^ r) & (m.value ^ r) & 0x8000 ? c::V : 0));
    flags(c::NZVC, f, known ? c::NZVC : 0);
    return {r, known};
}

inline Word Cpu::sub16(Word a, Word m) {
    namespace c = hc11::ccr;
    const bool known = a.known && m.known;
    const std::uint16_t r = static_cast<std::uint16_t>(a.value - m.value);
    const unsigned borrows = (~a.value & m.value) | (m.value & r) | (r & ~a.value);
    const std::uint8_t f = static_cast<std::uint8_t>(nz16(r) | (borrows & 0x8000 ? c::C : 0) |
                                                     ((a.value ^ m.value) & (a.value ^ r) & 0x8000 ? c::V : 0));
    flags(c::NZVC, f, known ? c::NZVC : 0);
    return {r, known};
}

inline Byte Cpu::unary(Unary op, Byte in) {
    namespace c = hc11::ccr;
    const std::uint8_t v = in.value;
    bool known = in.known;
    std::uint8_t r = 0, f = 0, mask = c::NZVC, constant = 0;
    switch (op) {
    case Unary::Asl:
        r = static_cast<std::uint8_t>(v << 1);
        f = static_cast<std::uint8_t>(nz8(r) | (v & 0x80 ? c::C : 0));
        f = static_cast<std::uint8_t>(f | shiftOverflow(f));
        break;
    case Unary::Asr:
        r = static_cast<std::uint8_t>((v >> 1) | (v & 0x80));
        f = static_cast<std::uint8_t>(nz8(r) | (v & 1 ? c::C : 0));
        f = static_cast<std::uint8_t>(f | shiftOverflow(f));
        break;
    case Unary::Lsr:
        r = static_cast<std::uint8_t>(v >> 1);
        f = static_cast<std::uint8_t>(nz8(r) | (v & 1 ? c::C : 0));
        f = static_cast<std::uint8_t>(f | shiftOverflow(f));
        constant = c::N;
        break;
    case Unary::Rol:
        r = static_cast<std::uint8_t>(v << 1 | (r_.flag(c::C) ? 1 : 0));
        f = static_cast<std::uint8_t>(nz8(r) | (v & 0x80 ? c::C : 0));
        f = static_cast<std::uint8_t>(f | shiftOverflow(f));
        known = known && r_.flagKnown(c::C);
        break;
    case Unary::Ror:
        r = static_cast<std::uint8_t>(v >> 1 | (r_.flag(c::C) ? 0x80 : 0));
        f = static_cast<std::uint8_t>(nz8(r) | (v & 1 ? c::C : 0));
        f = static_cast<std::uint8_t>(f | shiftOverflow(f));
        known = known && r_.flagKnown(c::C);
        break;
    case Unary::Neg:
        // Overflow only for $80, whose negation is itself; a carry (borrow)
        // for every operand but 0.
        r = static_cast<std::uint8_t>(-v);
        f = static_cast<std::uint8_t>(nz8(r) | (r == 0x80 ? c::V : 0) | (r != 0 ? c::C : 0));
        break;
    case Unary::Com:
        r = static_cast<std::uint8_t>(~v);
        f = static_cast<std::uint8_t>(nz8(r) | c::C);
        constant = c::V | c::C;
        break;
    case Unary::Dec:
        r = static_cast<std::uint8_t>(v - 1);
        f = static_cast<std::uint8_t>(nz8(r) | (v == 0x80 ? c::V : 0));
        mask = c::NZV;
        break;
    case Unary::Inc:
        r = static_cast<std::uint8_t>(v + 1);
        f = static_cast<std::uint8_t>(nz8(r) | (v == 0x7F ? c::V : 0));
        mask = c::NZV;
        break;
    case Unary::Tst:
        r = v;
        f = nz8(r);
        constant = c::V | c::C;
        break;
    case Unary::Clr:
        r = 0;
        f = c::Z;
        known = true;
        break;
    }
    flags(mask, f, known ? mask : constant);
    return {r, known};
}

inline bool Cpu::condition(hc11::Condition condition, bool &known) const {
    using C = hc11::Condition;
    namespace c = hc11::ccr;
    const bool cf = r_.flag(c::C), vf = r_.flag(c::V), zf = r_.flag(c::Z), nf = r_.flag(c::N);
    std::uint8_t needs = 0;
    bool holds = false;
    switch (condition) {
    case C::Always: holds = true; break;
    case C::Never: holds = false; break;
    case C::HI: holds = !(cf || zf); needs = c::C | c::Z; break;
    case C::LS: holds = cf || zf; needs = c::C | c::Z; break;
    case C::CC: holds = !cf; needs = c::C; break;
    case C::CS: holds = cf; needs = c::C; break;
    case C::NE: holds = !zf; needs = c::Z; break;
    case C::EQ: holds = zf; needs = c::Z; break;
    case C::VC: holds = !vf; needs = c::V; break;
    case C::VS: holds = vf; needs = c::V; break;
    case C::PL: holds = !nf; needs = c::N; break;
    case C::MI: holds = nf; needs = c::N; break;
    case C::GE: holds = nf == vf; needs = c::N | c::V; break;
    case C::LT: holds = nf != vf; needs = c::N | c::V; break;
    case C::GT: holds = !zf && nf == vf; needs = c::Z | c::N | c::V; break;
    case C::LE: holds = zf || nf != vf; needs = c::Z | c::N | c::V; break;
    case C::None:
    case C::BitsClear:
    case C::BitsSet: break;
    }
    known = (r_.ccrKnown & needs) == needs;
    return holds;
}


static_assert(std::is_trivially_copyable<Cpu>::value, "a fork copies the CPU as bytes");

template <class Bus>
Step Cpu::reset(Bus &bus, std::uint16_t vector) {
    Step s;
    s.pc = r_.pc.value;
    r_ = Registers{};
    state_ = State::Running;
    iDelayed_ = false;
    const Byte h = bus.fetch(vector), l = bus.fetch(static_cast<std::uint16_t>(vector + 1));
    r_.pc = {static_cast<std::uint16_t>(h.value << 8 | l.value), h.known && l.known};
    s.status = Status::Reset;
    s.vector = vector;
    return s;
}

template <class Bus>
void Cpu::enter(Bus &bus, Step &s, std::uint16_t vector, std::uint16_t returnAddress, bool stack,
                unsigned cycles, Status status, bool report) {
    namespace c = hc11::ccr;
    if (stack) {
        if (report && !r_.sp.known) {
            s.status = Status::UnknownWrite;
            s.target = r_.sp.value;
            return;
        }
        // The return address first, the CCR last: PCL at SP, CCR at SP-8.
        push16(bus, {returnAddress, r_.pc.known});
        push16(bus, r_.y);
        push16(bus, r_.x);
        push8(bus, r_.a);
        push8(bus, r_.b);
        push8(bus, ccrByte());
    }
    const std::uint8_t mask = vector == static_cast<std::uint16_t>(Vector::Xirq) ? (c::I | c::X) : c::I;
    flags(mask, mask, mask);
    const Byte h = bus.fetch(vector), l = bus.fetch(static_cast<std::uint16_t>(vector + 1));
    r_.pc = {static_cast<std::uint16_t>(h.value << 8 | l.value), h.known && l.known};
    state_ = State::Running;
    iDelayed_ = false;
    bus.advance(cycles);
    s.status = status;
    s.vector = vector;
    s.returnAddress = returnAddress;
    s.cycles = static_cast<std::uint16_t>(cycles);
}

template <class Bus>
void Cpu::idle(Bus &bus, Step &s, bool report) {
    if (state_ == State::BranchPending) {
        s = pendingStep_;
        return;
    }
    s.pc = r_.pc.value;
    if (const std::uint16_t v = bus.pendingReset()) {
        s = reset(bus, v);
        return;
    }
    const bool xMasked = r_.flag(hc11::ccr::X), iMasked = r_.flag(hc11::ccr::I);
    const std::uint16_t v = bus.pendingInterrupt(xMasked, iMasked);
    if (state_ == State::Waiting) {
        // WAI stacked the registers already.
        if (v) return enter(bus, s, v, r_.pc.value, false, wakeCycles, Status::Interrupt, report);
        if (!bus.canWake(xMasked, iMasked)) {
            s.status = Status::WaitingForever;
            return;
        }
        bus.advance(1);
        s.cycles = 1;
        s.status = Status::Waiting;
        return;
    }
    // Stopped: an interrupt the bus still raises starts the clocks again.
    if (v) return enter(bus, s, v, r_.pc.value, true, interruptCycles, Status::Interrupt, report);
    s.status = Status::Stopped;
}

template <class Bus>
Step Cpu::completeBranch(Bus &bus, bool taken) {
    if (state_ != State::BranchPending) return step(bus);
    Step s = pendingStep_;
    state_ = State::Running;
    iDelayed_ = false;
    r_.pc = taken ? Word{s.target, pendingTargetKnown_} : Word{s.next, r_.pc.known};
    bus.advance(pendingCycles_);
    s.status = Status::Executed;
    s.cycles = pendingCycles_;
    s.target = 0;
    s.next = 0;
    return s;
}

template <bool report, class Bus>
void Cpu::execute(Bus &bus, Step &s, bool runUnknownCode) {
    using M = hc11::Mnemonic;
    namespace c = hc11::ccr;

    if (state_ != State::Running) return idle(bus, s, report);
    if (const std::uint16_t v = bus.pendingReset()) {
        s = reset(bus, v);
        return;
    }
    const std::uint16_t pc = r_.pc.value;
    s.pc = pc;
    // CLI and TAP clear I one cycle late: the instruction after them runs
    // before an interrupt that was waiting.
    if (!iDelayed_) {
        if (const std::uint16_t v = bus.pendingInterrupt(r_.flag(c::X), r_.flag(c::I)))
            return enter(bus, s, v, pc, true, interruptCycles, Status::Interrupt, report);
    }

    // The opcode, or a prefix and the opcode after it.
    const Byte first = bus.fetch(pc);
    s.bytes[0] = first.value;
    if (!runUnknownCode && !(first.known && (r_.pc.known || !report))) {
        s.status = Status::UnknownCode;
        s.target = pc;
        return;
    }
    const hc11::OpcodeRow *row = hc11::find(hc11::Page::Plain, first.value);
    int n = 1;
    if (row == nullptr) {
        const hc11::Page page = hc11::pageOpenedBy(first.value);
        if (page != hc11::Page::Plain) {
            const Byte second = bus.fetch(static_cast<std::uint16_t>(pc + 1));
            if (!runUnknownCode && !second.known) {
                s.status = Status::UnknownCode;
                s.target = static_cast<std::uint16_t>(pc + 1);
                return;
            }
            s.bytes[1] = second.value;
            n = 2;
            row = hc11::find(page, second.value);
        }
    }
    if (row == nullptr || row->mnemonic == M::TEST) {
        // No opcode here (or TEST, outside the test modes): the trap stacks
        // the address of the first byte, prefix included.
        s.length = static_cast<std::uint8_t>(n);
        s.row = row;
        return enter(bus, s, static_cast<std::uint16_t>(Vector::IllegalOpcode), pc, true,
                     n == 2 ? illegalPrefixedCycles : illegalOpcodeCycles, Status::Trap, report);
    }

    // The rest is compiled once for each addressing mode.
    switch (row->mode) {
    case hc11::Mode::Inherent: return run<hc11::Mode::Inherent, report>(bus, s, pc, n, row);
    case hc11::Mode::Immediate8: return run<hc11::Mode::Immediate8, report>(bus, s, pc, n, row);
    case hc11::Mode::Immediate16: return run<hc11::Mode::Immediate16, report>(bus, s, pc, n, row);
    case hc11::Mode::Direct: return run<hc11::Mode::Direct, report>(bus, s, pc, n, row);
    case hc11::Mode::Extended: return run<hc11::Mode::Extended, report>(bus, s, pc, n, row);
    case hc11::Mode::IndexedX: return run<hc11::Mode::IndexedX, report>(bus, s, pc, n, row);
    case hc11::Mode::IndexedY: return run<hc11::Mode::IndexedY, report>(bus, s, pc, n, row);
    case hc11::Mode::Relative: return run<hc11::Mode::Relative, report>(bus, s, pc, n, row);
    case hc11::Mode::DirectMask: return run<hc11::Mode::DirectMask, report>(bus, s, pc, n, row);
    case hc11::Mode::IndexedXMask: return run<hc11::Mode::IndexedXMask, report>(bus, s, pc, n, row);
    case hc11::Mode::IndexedYMask: return run<hc11::Mode::IndexedYMask, report>(bus, s, pc, n, row);
    case hc11::Mode::DirectMaskBranch: return run<hc11::Mode::DirectMaskBranch, report>(bus, s, pc, n, row);
    case hc11::Mode::IndexedXMaskBranch: return run<hc11::Mode::IndexedXMaskBranch, report>(bus, s, pc, n, row);
    case hc11::Mode::IndexedYMaskBranch: return run<hc11::Mode::IndexedYMaskBranch, report>(bus, s, pc, n, row);
    }
}

template <hc11::Mode mode, bool report, class Bus>
void Cpu::run(Bus &bus, Step &s, std::uint16_t pc, int n, const hc11::OpcodeRow *row) {
    using M = hc11::Mnemonic;
    using Md = hc11::Mode;
    namespace c = hc11::ccr;

    // The operand bytes (none to three) and the address they name.
    constexpr int operands = hc11::operandBytes(mode);
    const int length = n + operands;
    std::uint8_t o0 = 0, o1 = 0, o2 = 0;
    bool operandKnown = true;
    if (operands > 0) {
        const Byte b0 = bus.fetch(static_cast<std::uint16_t>(pc + n));
        o0 = b0.value;
        operandKnown = b0.known;
    }
    if (operands > 1) {
        const Byte b1 = bus.fetch(static_cast<std::uint16_t>(pc + n + 1));
        o1 = b1.value;
        operandKnown = operandKnown && b1.known;
    }
    if (operands > 2) {
        const Byte b2 = bus.fetch(static_cast<std::uint16_t>(pc + n + 2));
        o2 = b2.value;
        operandKnown = operandKnown && b2.known;
    }
    s.bytes[n] = o0;
    s.bytes[n + 1] = o1;
    s.bytes[n + 2] = o2;
    s.length = static_cast<std::uint8_t>(length);
    s.row = row;
    const std::uint16_t next = static_cast<std::uint16_t>(pc + length);
    std::uint16_t ea = 0;
    bool eaKnown = operandKnown;
    switch (mode) {
    case Md::Direct:
    case Md::DirectMask:
    case Md::DirectMaskBranch: ea = o0; break;
    case Md::Extended: ea = static_cast<std::uint16_t>(o0 << 8 | o1); break;
    case Md::IndexedX:
    case Md::IndexedXMask:
    case Md::IndexedXMaskBranch:
        ea = static_cast<std::uint16_t>(r_.x.value + o0);
        eaKnown = eaKnown && r_.x.known;
        break;
    case Md::IndexedY:
    case Md::IndexedYMask:
    case Md::IndexedYMaskBranch:
        ea = static_cast<std::uint16_t>(r_.y.value + o0);
        eaKnown = eaKnown && r_.y.known;
        break;
    case Md::Relative:
        ea = static_cast<std::uint16_t>(next + static_cast<std::int8_t>(o0));
        eaKnown = eaKnown && r_.pc.known;
        break;
    default: break;
    }
    const M mnemonic = row->mnemonic;
    const hc11::MnemonicFacts &facts = hc11::facts(mnemonic);
    if (report) {
        if (!eaKnown && hc11::addressesMemory(mode)) {
            s.status = facts.flow == hc11::Flow::Jump || facts.flow == hc11::Flow::Call ? Status::UnknownJump
                       : facts.access == hc11::Access::Read                             ? Status::UnknownRead
                                                                                       : Status::UnknownWrite;
            s.target = ea;
            return;
        }
        if (!r_.sp.known && facts.stack != 0 && mnemonic != M::INS && mnemonic != M::DES) {
            s.status = facts.stack > 0 ? Status::UnknownWrite : Status::UnknownRead;
            s.target = r_.sp.value;
            return;
        }
    }

    // The memory or immediate operand and the store to the operand's address.
    auto read8 = [&]() -> Byte {
        if (mode == Md::Immediate8) return {o0, operandKnown};
        Byte v = bus.read(ea);
        v.known = v.known && eaKnown;
        return v;
    };
    auto read16 = [&]() -> Word {
        if (mode == Md::Immediate16) return {static_cast<std::uint16_t>(o0 << 8 | o1), operandKnown};
        const Byte h = bus.read(ea), l = bus.read(static_cast<std::uint16_t>(ea + 1));
        return {static_cast<std::uint16_t>(h.value << 8 | l.value), h.known && l.known && eaKnown};
    };
    auto write8 = [&](Byte v) { bus.write(ea, v); };
    auto write16 = [&](Word v) {
        bus.write(ea, {static_cast<std::uint8_t>(v.value >> 8), v.known});
        bus.write(static_cast<std::uint16_t>(ea + 1), {static_cast<std::uint8_t>(v.value), v.known});
    };
    // A branch: taken or not, with whether the condition and the target are known.
    std::uint16_t target = ea;
    bool targetKnown = eaKnown;
    if (hc11::branches(mode) && mode != Md::Relative) {
        target = static_cast<std::uint16_t>(next + static_cast<std::int8_t>(o2));
        targetKnown = operandKnown && r_.pc.known;
    }

    Word newPc{next, r_.pc.known};
    bool delayInterrupts = false;
    unsigned cycles = row->cycles;
    Status status = Status::Executed;
    auto branch = [&](bool taken, bool known) -> bool {
        if (report) {
            if (!known) {
                state_ = State::BranchPending;
                pendingTaken_ = taken;
                pendingTargetKnown_ = targetKnown;
                pendingCycles_ = static_cast<std::uint8_t>(cycles);
                s.status = Status::UnknownBranch;
                s.target = target;
                s.next = next;
                pendingStep_ = s;
                return false;
            }
            if (taken && !targetKnown) {
                s.status = Status::UnknownJump;
                s.target = target;
                return false;
            }
        }
        if (taken) newPc = {target, targetKnown};
        return true;
    };

    switch (mnemonic) {
    // Arithmetic on the accumulators.
    case M::ABA: r_.a = add8(r_.a, r_.b, false); break;
    case M::ADDA: r_.a = add8(r_.a, read8(), false); break;
    case M::ADDB: r_.b = add8(r_.b, read8(), false); break;
    case M::ADCA: r_.a = add8(r_.a, read8(), true); break;
    case M::ADCB: r_.b = add8(r_.b, read8(), true); break;
    case M::SBA: r_.a = sub8(r_.a, r_.b, false); break;
    case M::SUBA: r_.a = sub8(r_.a, read8(), false); break;
    case M::SUBB: r_.b = sub8(r_.b, read8(), false); break;
    case M::SBCA: r_.a = sub8(r_.a, read8(), true); break;
    case M::SBCB: r_.b = sub8(r_.b, read8(), true); break;
    case M::CBA: sub8(r_.a, r_.b, false); break;
    case M::CMPA: sub8(r_.a, read8(), false); break;
    case M::CMPB: sub8(r_.b, read8(), false); break;
    case M::ADDD: r_.setD(add16(r_.d(), read16())); break;
    case M::SUBD: r_.setD(sub16(r_.d(), read16())); break;
    case M::CPD: sub16(r_.d(), read16()); break;
    case M::CPX: sub16(r_.x, read16()); break;
    case M::CPY: sub16(r_.y, read16()); break;
    case M::DAA: daa(); break;
    case M::MUL: mul(); break;
    case M::IDIV: idiv(); break;
    case M::FDIV: fdiv(); break;

    // Logic, loads, stores and tests.
    case M::ANDA: r_.a = logicOp(r_.a, read8(), [](unsigned x, unsigned y) { return x & y; }); break;
    case M::ANDB: r_.b = logicOp(r_.b, read8(), [](unsigned x, unsigned y) { return x & y; }); break;
    case M::ORAA: r_.a = logicOp(r_.a, read8(), [](unsigned x, unsigned y) { return x | y; }); break;
    case M::ORAB: r_.b = logicOp(r_.b, read8(), [](unsigned x, unsigned y) { return x | y; }); break;
    case M::EORA: r_.a = logicOp(r_.a, read8(), [](unsigned x, unsigned y) { return x ^ y; }); break;
    case M::EORB: r_.b = logicOp(r_.b, read8(), [](unsigned x, unsigned y) { return x ^ y; }); break;
    case M::BITA: logicOp(r_.a, read8(), [](unsigned x, unsigned y) { return x & y; }); break;
    case M::BITB: logicOp(r_.b, read8(), [](unsigned x, unsigned y) { return x & y; }); break;
    case M::LDAA: r_.a = read8(); logic8(r_.a); break;
    case M::LDAB: r_.b = read8(); logic8(r_.b); break;
    case M::LDD:
        // A and B each known as its own byte is.
        if (mode == Md::Immediate16) {
            r_.setD(read16());
        } else {
            r_.a = bus.read(ea);
            r_.b = bus.read(static_cast<std::uint16_t>(ea + 1));
            r_.a.known = r_.a.known && eaKnown;
            r_.b.known = r_.b.known && eaKnown;
        }
        logic16(r_.d());
        break;
    case M::LDX: r_.x = read16(); logic16(r_.x); break;
    case M::LDY: r_.y = read16(); logic16(r_.y); break;
    case M::LDS: r_.sp = read16(); logic16(r_.sp); break;
    case M::STAA: write8(r_.a); logic8(r_.a); break;
    case M::STAB: write8(r_.b); logic8(r_.b); break;
    case M::STD:
        bus.write(ea, r_.a);
        bus.write(static_cast<std::uint16_t>(ea + 1), r_.b);
        logic16(r_.d());
        break;
    case M::STX: write16(r_.x); logic16(r_.x); break;
    case M::STY: write16(r_.y); logic16(r_.y); break;
    case M::STS: write16(r_.sp); logic16(r_.sp); break;
    case M::TAB: r_.b = r_.a; logic8(r_.b); break;
    case M::TBA: r_.a = r_.b; logic8(r_.a); break;

    // Read-modify-write on memory and the accumulators.
    case M::ASL: write8(unary(Unary::Asl, read8())); break;
    case M::ASR: write8(unary(Unary::Asr, read8())); break;
    case M::LSR: write8(unary(Unary::Lsr, read8())); break;
    case M::ROL: write8(unary(Unary::Rol, read8())); break;
    case M::ROR: write8(unary(Unary::Ror, read8())); break;
    case M::NEG: write8(unary(Unary::Neg, read8())); break;
    case M::COM: write8(unary(Unary::Com, read8())); break;
    case M::DEC: write8(unary(Unary::Dec, read8())); break;
    case M::INC: write8(unary(Unary::Inc, read8())); break;
    case M::TST: unary(Unary::Tst, read8()); break;
    case M::CLR: write8(unary(Unary::Clr, Byte{})); break;
    case M::ASLA: r_.a = unary(Unary::Asl, r_.a); break;
    case M::ASLB: r_.b = unary(Unary::Asl, r_.b); break;
    case M::ASRA: r_.a = unary(Unary::Asr, r_.a); break;
    case M::ASRB: r_.b = unary(Unary::Asr, r_.b); break;
    case M::LSRA: r_.a = unary(Unary::Lsr, r_.a); break;
    case M::LSRB: r_.b = unary(Unary::Lsr, r_.b); break;
    case M::ROLA: r_.a = unary(Unary::Rol, r_.a); break;
    case M::ROLB: r_.b = unary(Unary::Rol, r_.b); break;
    case M::RORA: r_.a = unary(Unary::Ror, r_.a); break;
    case M::RORB: r_.b = unary(Unary::Ror, r_.b); break;
    case M::NEGA: r_.a = unary(Unary::Neg, r_.a); break;
    case M::NEGB: r_.b = unary(Unary::Neg, r_.b); break;
    case M::COMA: r_.a = unary(Unary::Com, r_.a); break;
    case M::COMB: r_.b = unary(Unary::Com, r_.b); break;
    case M::DECA: r_.a = unary(Unary::Dec, r_.a); break;
    case M::DECB: r_.b = unary(Unary::Dec, r_.b); break;
    case M::INCA: r_.a = unary(Unary::Inc, r_.a); break;
    case M::INCB: r_.b = unary(Unary::Inc, r_.b); break;
    case M::TSTA: unary(Unary::Tst, r_.a); break;
    case M::TSTB: unary(Unary::Tst, r_.b); break;
    case M::CLRA: r_.a = unary(Unary::Clr, r_.a); break;
    case M::CLRB: r_.b = unary(Unary::Clr, r_.b); break;
    case M::ASLD: {
        const Word d = r_.d();
        const std::uint16_t r = static_cast<std::uint16_t>(d.value << 1);
        std::uint8_t f = static_cast<std::uint8_t>(nz16(r) | (d.value & 0x8000 ? c::C : 0));
        f = static_cast<std::uint8_t>(f | shiftOverflow(f));
        flags(c::NZVC, f, d.known ? c::NZVC : 0);
        r_.setD({r, d.known});
        break;
    }
    case M::LSRD: {
        const Word d = r_.d();
        const std::uint16_t r = static_cast<std::uint16_t>(d.value >> 1);
        std::uint8_t f = static_cast<std::uint8_t>(nz16(r) | (d.value & 1 ? c::C : 0));
        f = static_cast<std::uint8_t>(f | shiftOverflow(f));
        flags(c::NZVC, f, d.known ? c::NZVC : c::N);
        r_.setD({r, d.known});
        break;
    }
    case M::BSET:
    case M::BCLR: {
        const Byte m = read8();
        const Byte r{static_cast<std::uint8_t>(mnemonic == M::BSET ? m.value | o1 : m.value & ~o1),
                     m.known && operandKnown};
        write8(r);
        logic8(r);
        break;
    }

    // Index registers and the stack pointer.
    case M::ABX: r_.x = {static_cast<std::uint16_t>(r_.x.value + r_.b.value), r_.x.known && r_.b.known}; break;
    case M::ABY: r_.y = {static_cast<std::uint16_t>(r_.y.value + r_.b.value), r_.y.known && r_.b.known}; break;
    case M::INX: r_.x.value++; flags(c::Z, r_.x.value == 0 ? c::Z : 0, r_.x.known ? c::Z : 0); break;
    case M::DEX: r_.x.value--; flags(c::Z, r_.x.value == 0 ? c::Z : 0, r_.x.known ? c::Z : 0); break;
    case M::INY: r_.y.value++; flags(c::Z, r_.y.value == 0 ? c::Z : 0, r_.y.known ? c::Z : 0); break;
    case M::DEY: r_.y.value--; flags(c::Z, r_.y.value == 0 ? c::Z : 0, r_.y.known ? c::Z : 0); break;
    case M::INS: r_.sp.value++; break;
    case M::DES: r_.sp.value--; break;
    case M::TSX: r_.x = {static_cast<std::uint16_t>(r_.sp.value + 1), r_.sp.known}; break;
    case M::TSY: r_.y = {static_cast<std::uint16_t>(r_.sp.value + 1), r_.sp.known}; break;
    case M::TXS: r_.sp = {static_cast<std::uint16_t>(r_.x.value - 1), r_.x.known}; break;
    case M::TYS: r_.sp = {static_cast<std::uint16_t>(r_.y.value - 1), r_.y.known}; break;
    case M::XGDX: {
        const Word d = r_.d();
        r_.setD(r_.x);
        r_.x = d;
        break;
    }
    case M::XGDY: {
        const Word d = r_.d();
        r_.setD(r_.y);
        r_.y = d;
        break;
    }
    case M::PSHA: push8(bus, r_.a); break;
    case M::PSHB: push8(bus, r_.b); break;
    case M::PSHX: push16(bus, r_.x); break;
    case M::PSHY: push16(bus, r_.y); break;
    case M::PULA: r_.a = pull8(bus); break;
    case M::PULB: r_.b = pull8(bus); break;
    case M::PULX: r_.x = pull16(bus); break;
    case M::PULY: r_.y = pull16(bus); break;

    // The condition code register.
    case M::CLC: flags(c::C, 0, c::C); break;
    case M::SEC: flags(c::C, c::C, c::C); break;
    case M::CLI:
        delayInterrupts = r_.flag(c::I);
        flags(c::I, 0, c::I);
        break;
    case M::SEI: flags(c::I, c::I, c::I); break;
    case M::CLV: flags(c::V, 0, c::V); break;
    case M::SEV: flags(c::V, c::V, c::V); break;
    case M::TAP:
        delayInterrupts = r_.flag(c::I) && !(r_.a.value & c::I);
        setCcr(r_.a);
        break;
    case M::TPA: r_.a = ccrByte(); break;

    // Branches, jumps, calls and returns.
    case M::BRA:
    case M::BRN:
    case M::BHI:
    case M::BLS:
    case M::BCC:
    case M::BCS:
    case M::BNE:
    case M::BEQ:
    case M::BVC:
    case M::BVS:
    case M::BPL:
    case M::BMI:
    case M::BGE:
    case M::BLT:
    case M::BGT:
    case M::BLE: {
        bool known = true;
        const bool taken = condition(facts.condition, known);
        if (!branch(taken, known)) return;
        break;
    }
    case M::BRSET:
    case M::BRCLR: {
        const Byte m = read8();
        const std::uint8_t bits = mnemonic == M::BRSET ? static_cast<std::uint8_t>(~m.value & o1)
                                                       : static_cast<std::uint8_t>(m.value & o1);
        if (!branch(bits == 0, m.known && operandKnown)) return;
        break;
    }
    case M::JMP: newPc = {ea, eaKnown}; break;
    case M::BSR:
        if (report && !eaKnown) {
            s.status = Status::UnknownJump;
            s.target = ea;
            return;
        }
        push16(bus, newPc);
        newPc = {ea, eaKnown};
        break;
    case M::JSR:
        push16(bus, newPc);
        newPc = {ea, eaKnown};
        break;
    case M::RTS: {
        const std::uint16_t sp = r_.sp.value;
        const Word to = pull16(bus);
        if (report && !to.known) {
            r_.sp.value = sp;
            s.status = Status::UnknownJump;
            s.target = to.value;
            return;
        }
        newPc = to;
        break;
    }
    case M::RTI: {
        const Registers before = r_;
        const Byte ccr = pull8(bus);
        r_.b = pull8(bus);
        r_.a = pull8(bus);
        r_.x = pull16(bus);
        r_.y = pull16(bus);
        const Word to = pull16(bus);
        if (report && !to.known) {
            r_ = before;
            s.status = Status::UnknownJump;
            s.target = to.value;
            return;
        }
        setCcr(ccr);
        newPc = to;
        break;
    }

    // Traps, waiting and stopping.
    case M::SWI:
        return enter(bus, s, static_cast<std::uint16_t>(Vector::Swi), next, true, cycles, Status::Trap, report);
    case M::WAI:
        push16(bus, newPc);
        push16(bus, r_.y);
        push16(bus, r_.x);
        push8(bus, r_.a);
        push8(bus, r_.b);
        push8(bus, ccrByte());
        state_ = State::Waiting;
        break;
    case M::STOP:
        if (!r_.flag(c::S)) {
            state_ = State::Stopped;
            status = Status::Stopped;
        }
        break;
    case M::NOP:
    case M::TEST: break;
    }
    r_.pc = newPc;
    iDelayed_ = delayInterrupts;
    bus.advance(cycles);
    s.status = status;
    s.cycles = static_cast<std::uint16_t>(cycles);
}

}  // namespace engine
