// Runs of code on the engine for the analysis: from a call site, and from
// an entry point forward.
#include "code_runner.h"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "analysis_bus.h"
#include "engine/cpu.h"

namespace tamsil {

namespace {

using engine::Cpu;
using engine::Status;
using engine::Step;

// One way through the code: the CPU, its memory, and the return addresses
// of the calls it made, to tell a return from a jump through a pushed word.
struct Way {
    Cpu cpu;
    AnalysisBus bus;
    struct Call {
        std::uint16_t returnAddress;  // the byte after the call
        std::uint16_t sp;             // the stack pointer before it
    };
    std::vector<Call> calls;
    std::uint32_t id = 0;  // which way, for a way that comes back to a state of its own
    // The instructions it ran, and the last that used X, Y as an index.
    std::uint32_t steps = 0, indexedX = 0, indexedY = 0;
    // The loops this way is in, by the jump back that closes each.
    struct Loop {
        std::uint16_t at;
        std::uint16_t rounds;
        std::uint32_t imageReads;  // at the end of the last round
        std::uint32_t since;       // the way's steps then
        bool readsImage;           // a round read bytes of the image
        bool counted;              // its counts were made unknown once
        std::shared_ptr<const std::pair<engine::Registers, AnalysisBus>> before;
    };
    // At most loopsOfAWay of them, kept in place: a fork copies them.
    std::array<Loop, 8> loops;
    std::uint8_t loopCount = 0;
    // The highest the stack pointer has been since it was known: the bytes
    // above the stack pointer up to it are the stack's (return addresses,
    // saved registers, the locals of a frame).
    std::uint16_t stackTop = 0;
    bool topKnown = false;
    // The instruction before: CMPA or CMPB of an unknown register with a
    // constant ('A' or 'B'; 0: none), and the constant.
    char compared = 0;
    std::uint8_t bound = 0;
};

// Whether the straight code from an address jumps or calls through X or
// Y within a few instructions: the use of an index that makes it worth
// running each of its values.
bool jumpsThroughRegisterSoon(const Image &image, std::uint32_t a) {
    for (int i = 0; i < 12 && a <= 0xFFFF && image.isLoaded(a); i++) {
        hc11::Page page = hc11::Page::Plain;
        std::uint8_t op = image.byteAt(a);
        if (op == 0x18 || op == 0x1A || op == 0xCD) {
            page = op == 0x18 ? hc11::Page::Page2 : op == 0x1A ? hc11::Page::Page3 : hc11::Page::Page4;
            if (a + 1 > 0xFFFF || !image.isLoaded(a + 1)) return false;
            op = image.byteAt(a + 1);
        }
        const hc11::OpcodeRow *row = hc11::find(page, op);
        if (!row) return false;
        if (hc11::jumpsThroughRegister(*row)) return true;
        if (hc11::facts(*row).flow != hc11::Flow::Next) return false;
        a += row->length;
    }
    return false;
}

// An index compared with a small bound before a branch (CMPB #5 / BHS
// out, then a table read through it and a jump): the side on which it is
// below the bound runs once for each of its values.
constexpr unsigned smallestIndexRange = 2, largestIndexRange = 16;

struct IndexSide {
    bool taken = false;  // the side of the small values: taken or not
    unsigned count = 0;  // its values, 0 .. count - 1
};

std::optional<IndexSide> indexSide(const Way &w, const engine::Step &s, const Image &image) {
    if (!w.compared || !s.row) return std::nullopt;
    IndexSide side;
    switch (hc11::facts(*s.row).mnemonic) {
    case hc11::Mnemonic::BCC: side = {false, w.bound}; break;       // BHS: not taken below it
    case hc11::Mnemonic::BCS: side = {true, w.bound}; break;        // BLO: taken below it
    case hc11::Mnemonic::BHI: side = {false, w.bound + 1u}; break;  // not taken up to it
    case hc11::Mnemonic::BLS: side = {true, w.bound + 1u}; break;   // taken up to it
    default: return std::nullopt;
    }
    if (side.count < smallestIndexRange || side.count > largestIndexRange) return std::nullopt;
    if (!jumpsThroughRegisterSoon(image, side.taken ? s.target : s.next)) return std::nullopt;
    return side;
}

// A loop on known values (a delay, a count down, a wait of so many rounds)
// would be run round by round, thousands of them. After a few rounds the
// values that changed from one round to the next become unknown, and both
// ways of the loop's test are followed: out of it with the count unknown,
// as nothing after a delay depends on it. Kept then are the pointers: an
// index register the round used, a register or a word of memory that
// points into the image before and after the round; and the registers of
// a loop that reads the image (the count of a text). After many more
// rounds every value that changed becomes unknown. A call's loop that
// reads the image (a text after the call, its parameters) keeps all its
// values for as many rounds as the longest text has characters.
constexpr unsigned roundsOfACount = 8, roundsOfAPointer = 256;
constexpr std::size_t loopsOfAWay = std::tuple_size<decltype(Way::loops)>::value;

void forgetCounts(engine::Registers &r, const engine::Registers &was, const Image &image, bool all, bool keepX,
                  bool keepY) {
    auto byte = [](engine::Byte &b, engine::Byte old) {
        if (b.known && old.known && b.value != old.value) b.known = false;
    };
    auto word = [&](engine::Word &w, engine::Word old, bool keep) {
        if (!all && (keep || (image.isLoaded(w.value) && image.isLoaded(old.value)))) return;
        if (w.known && old.known && w.value != old.value) w.known = false;
    };
    byte(r.a, was.a);
    byte(r.b, was.b);
    word(r.x, was.x, keepX);
    word(r.y, was.y, keepY);
    r.ccrKnown = static_cast<std::uint8_t>(r.ccrKnown & ~((r.ccr ^ was.ccr) & was.ccrKnown));
}

// The end of a round of the loop closed by the jump back at `at`; `forText`
// for the runs from a call.
void endRound(Way &w, std::uint16_t at, const Image &image, bool forText) {
    Way::Loop *loop = nullptr;
    for (std::size_t i = 0; i < w.loopCount; i++)
        if (w.loops[i].at == at) loop = &w.loops[i];
    const std::uint32_t reads = w.bus.imageReads();
    if (!loop) {
        // A new loop takes the place of the one left longest ago.
        Way::Loop fresh{at, 1, reads, w.steps, false, false, nullptr};
        if (w.loopCount < loopsOfAWay) {
            w.loops[w.loopCount++] = std::move(fresh);
        } else {
            *std::min_element(w.loops.begin(), w.loops.end(),
                              [](const Way::Loop &a, const Way::Loop &b) { return a.since < b.since; }) = std::move(fresh);
        }
        return;
    }
    loop->readsImage = loop->readsImage || reads != loop->imageReads;
    loop->imageReads = reads;
    const bool usedX = w.indexedX > loop->since, usedY = w.indexedY > loop->since;
    loop->since = w.steps;
    loop->rounds++;
    const bool all = loop->counted || (forText && loop->readsImage);
    const unsigned limit = all ? roundsOfAPointer : roundsOfACount;
    if (loop->rounds + 1u == limit) {
        loop->before = std::make_shared<const std::pair<engine::Registers, AnalysisBus>>(w.cpu.registers(), w.bus);
    } else if (loop->rounds >= limit && loop->before) {
        // A loop that reads the image counts its characters or records in
        // a register: those wait for the many rounds.
        engine::Registers r = w.cpu.registers();
        if (all || !loop->readsImage) forgetCounts(r, loop->before->first, image, all, usedX, usedY);
        w.cpu.setRegisters(r);
        w.bus.forgetChangesSince(loop->before->second, !all);
        loop->before.reset();
        loop->rounds = 0;
        loop->counted = true;
    }
}

// A branch back that was not taken leaves its loop: the next time in,
// its counts start known again.
void leftLoop(Way &w, std::uint16_t at) {
    for (std::size_t i = 0; i < w.loopCount; i++)
        if (w.loops[i].at == at) {
            w.loops[i] = std::move(w.loops[--w.loopCount]);
            w.loops[w.loopCount] = Way::Loop{};
            return;
        }
}

// After an instruction ran: what it used as an index; a loop it left.
void ran(Way &w, const Step &s) {
    w.steps++;
    if (s.row && hc11::facts(*s.row).flow == hc11::Flow::Branch && w.cpu.registers().pc.value > s.pc)
        leftLoop(w, s.pc);
    if (!s.row || !hc11::indexed(s.row->mode)) return;
    (hc11::indexedByY(s.row->mode) ? w.indexedY : w.indexedX) = w.steps;
}

// The state of a way, for two ways that meet: registers, what was written,
// how deep in calls.
std::uint64_t stateOf(const Way &w) {
    const engine::Registers &r = w.cpu.registers();
    std::uint64_t h = w.bus.fingerprint();
    auto mix = [&h](std::uint64_t v) {
        h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    };
    // An unknown value is one state whatever the bits it happens to hold.
    auto known = [](auto v) { return v.known ? static_cast<std::uint64_t>(v.value) << 1 | 1u : 0u; };
    mix(known(r.a));
    mix(known(r.b));
    mix(known(r.x));
    mix(known(r.y));
    mix(known(r.sp));
    mix(known(r.pc));
    mix(static_cast<std::uint64_t>(r.ccr & r.ccrKnown) << 8 | r.ccrKnown);
    mix(w.calls.size());
    return h;
}

// Registers, RAM and inputs unknown; the CCR too.
engine::Registers unknownRegisters(std::uint16_t pc) {
    engine::Registers r;
    r.a = {0, false};
    r.b = {0, false};
    r.x = {0, false};
    r.y = {0, false};
    r.sp = {0, false};
    r.pc = {pc, true};
    r.ccr = 0;
    r.ccrKnown = 0;
    return r;
}

// How an instruction that ran left the path.
hc11::Flow flowOf(const Step &s) { return s.row ? hc11::facts(*s.row).flow : hc11::Flow::Next; }

// Runs an unknown access once so the way goes on: a read gives an unknown
// value, a write through an unknown address is dropped.
Step goOn(Way &w, const Step &reported) {
    if (reported.status == Status::UnknownWrite) {
        w.bus.setDropWrites(true);
        Step s = w.cpu.proceed(w.bus);
        w.bus.setDropWrites(false);
        return s;
    }
    return w.cpu.proceed(w.bus);
}

// The way a conditional branch did not take, after it ran as the chip
// would: its target or the next instruction. The offset is its last byte.
std::uint16_t otherWay(const Way &w, const Step &s) {
    const auto next = static_cast<std::uint16_t>(s.pc + s.length);
    const auto target = static_cast<std::uint16_t>(next + static_cast<std::int8_t>(s.bytes[s.length - 1u]));
    return w.cpu.registers().pc.value == next ? target : next;
}

}  // namespace

CallOutcome CodeRunner::runCall(std::uint16_t routine, std::uint16_t returnAddress, CallFrame entered) {
    CallOutcome outcome;
    // Nothing known; whether some way read the return address, which tells
    // whether another call site could fare otherwise.
    auto unknownAfter = [&outcome](const Way &w) {
        CallOutcome unknown;
        unknown.readsReturnAddress = outcome.readsReturnAddress || w.bus.frameReads() > 0;
        return unknown;
    };
    // The return address at frame, frame + 1, as JSR leaves it; the stack
    // grows down from below it through the window.
    const std::uint16_t first = static_cast<std::uint16_t>(stackPage_ << 8);
    const std::uint16_t frame = static_cast<std::uint16_t>(first + 0xFD);
    // SWI has pushed Y, X, A, B and the CCR below the return address
    // (unknown, as their registers were).
    const std::uint16_t sp = static_cast<std::uint16_t>(frame - (entered == CallFrame::Interrupt ? 8 : 1));
    std::vector<Way> work;
    {
        Way w{Cpu(), AnalysisBus(image_), {}, 0, 0, 0, 0, {}, 0};
        w.bus.setStackWindow(first, static_cast<std::uint16_t>(first + 0xFF), frame);
        w.bus.watch(returnAddress, static_cast<std::uint16_t>(std::min(0xFFFF, returnAddress + 0xFF)));
        w.bus.write(frame, {static_cast<std::uint8_t>(returnAddress >> 8), true});
        w.bus.write(static_cast<std::uint16_t>(frame + 1), {static_cast<std::uint8_t>(returnAddress), true});
        engine::Registers r = unknownRegisters(routine);
        r.sp = {sp, true};
        w.cpu.setRegisters(r);
        w.cpu.setUnknowns(engine::Unknowns::Report);
        work.push_back(std::move(w));
    }
    std::unordered_set<std::uint64_t> seen;
    // The state at each backward jump, and the way that was in it.
    std::unordered_map<std::uint64_t, std::uint32_t> looped;
    std::uint32_t ids = 1;
    std::size_t steps = 0;
    bool returned = false, loops = false, leaves = false, disagree = false;
    std::uint16_t to = 0;
    // Where the ways left to, and whether each read bytes after the call
    // (the highest of them): a dispatch reads a table there.
    std::vector<std::uint16_t> exits;
    bool everyExitReadAfter = true;
    std::int32_t highestAfter = -1;
    while (!work.empty()) {
        Way w = std::move(work.back());
        work.pop_back();
        for (;;) {
            if (steps++ == callSteps) {
                steps--;
                steps_ += steps;
                return unknownAfter(w);
            }
            w.bus.beginStep();
            Step s = w.cpu.step(w.bus);
            if (s.status == Status::UnknownBranch) {
                if (work.size() >= callWays) {
                    steps_ += steps;
                    return unknownAfter(w);
                }
                Way taken = w;
                taken.id = ids++;
                taken.cpu.completeBranch(taken.bus, true);
                // A branch to itself waits for an input: the way out is the other.
                if (s.target != s.pc && seen.insert(stateOf(taken)).second) work.push_back(std::move(taken));
                w.cpu.completeBranch(w.bus, false);
                leftLoop(w, s.pc);
                if (!seen.insert(stateOf(w)).second) break;
                continue;
            }
            const bool readUnknown = s.status == Status::UnknownRead;
            if (s.status == Status::UnknownRead || s.status == Status::UnknownWrite) s = goOn(w, s);
            // A bit branch through an unknown address (BRCLR SCSR,Y): both ways.
            if (readUnknown && s.status == Status::Executed && flowOf(s) == hc11::Flow::Branch) {
                if (work.size() >= callWays) {
                    steps_ += steps;
                    return unknownAfter(w);
                }
                const std::uint16_t other = otherWay(w, s);
                if (other != s.pc) {
                    Way o = w;
                    o.id = ids++;
                    o.cpu.setPc(other);
                    if (seen.insert(stateOf(o)).second) work.push_back(std::move(o));
                }
                if (w.cpu.registers().pc.value == s.pc || !seen.insert(stateOf(w)).second) break;
                continue;
            }
            // A return through the stack above the return address, which the
            // routine pulled before: back to its caller's caller (a BSR over
            // the table whose address the routine pulls, an error exit that
            // drops its return address). This way does not come back.
            if (s.status == Status::UnknownJump && flowOf(s) == hc11::Flow::Return && w.calls.empty() &&
                w.cpu.registers().sp.known && w.cpu.registers().sp.value >= frame + 1u) {
                leaves = true;
                if (w.bus.frameReads() > 0) outcome.readsReturnAddress = true;
                break;
            }
            if (s.status != Status::Executed) {
                // A jump through an unknown address, code nobody knows, a
                // trap or a wait: nothing more can be known of the call.
                steps_ += steps;
                return unknownAfter(w);
            }
            ran(w, s);
            const engine::Registers &r = w.cpu.registers();
            const hc11::Flow flow = flowOf(s);
            const std::uint16_t pc = r.pc.value;
            if (flow == hc11::Flow::Call) {
                // The stack pointer before the call: its length is known.
                const auto before = static_cast<std::uint16_t>(r.sp.value + 2);
                w.calls.push_back({static_cast<std::uint16_t>(s.pc + s.length), before});
                continue;
            }
            const bool popped = r.sp.known && r.sp.value > sp;
            bool out = false;
            if (flow == hc11::Flow::Return || flow == hc11::Flow::ReturnFromInterrupt) {
                // A nested call returns where the stack is as before it: after
                // the call, or past the text of a print routine it called.
                if (!w.calls.empty() && (w.calls.back().returnAddress == pc ||
                                         (r.sp.known && r.sp.value == w.calls.back().sp))) {
                    w.calls.pop_back();
                    continue;
                }
                out = popped && w.calls.empty();
                if (!out) {
                    steps_ += steps;
                    return unknownAfter(w);
                }
                // The RTS itself read the two bytes.
                if (w.bus.frameReads() > 2) outcome.readsReturnAddress = true;
            } else if (flow == hc11::Flow::Jump && hc11::indexed(s.row->mode) && !w.calls.empty() && r.sp.known &&
                       r.sp.value == w.calls.back().sp) {
                // A nested routine that pulled its return address and jumps
                // through it (past its text).
                w.calls.pop_back();
                continue;
            } else if (flow == hc11::Flow::Jump && hc11::indexed(s.row->mode) && popped && w.calls.empty()) {
                out = true;
                if (w.bus.frameReads() > 0) outcome.readsReturnAddress = true;
            }
            if (out) {
                // Past the call to an address computed from an unknown value.
                if (!r.pc.known) {
                    steps_ += steps;
                    return unknownAfter(w);
                }
                if (returned && to != pc) disagree = true;
                if (std::find(exits.begin(), exits.end(), pc) == exits.end()) exits.push_back(pc);
                const std::int32_t read = w.bus.highestWatched();
                everyExitReadAfter = everyExitReadAfter && w.bus.frameReads() > 0 && read >= 0 &&
                                     (pc < returnAddress || pc > read);
                highestAfter = std::max(highestAfter, read);
                // Ways that disagree and are no dispatch: nothing more to learn.
                if (disagree && !everyExitReadAfter) {
                    steps_ += steps;
                    return unknownAfter(w);
                }
                if (!returned) to = pc;
                returned = true;
                break;
            }
            // Back in a state it was in before: this way never comes back,
            // unless it reads what it wrote outside the image (a flag an
            // interrupt handler sets, a peripheral on the bus such as the
            // busy bit of a display): that is forgotten once, as with an
            // entry's run. One in the state of another way goes on as that
            // one does.
            if (flow != hc11::Flow::Next && pc <= s.pc) {
                endRound(w, s.pc, image_, true);
                const auto [at, fresh] = looped.emplace(stateOf(w), w.id);
                if (!fresh) {
                    if (at->second != w.id) break;
                    if (!w.bus.forgetReads()) {
                        loops = true;
                        if (w.bus.frameReads() > 0) outcome.readsReturnAddress = true;
                        break;
                    }
                }
                w.bus.clearReads();
            }
        }
    }
    steps_ += steps;
    if (returned && disagree) {
        // Ways that leave for different addresses: a dispatch when each
        // read the bytes after the call through its return address and
        // left for an address those bytes hold (a switch of compiled C, a
        // table of cases after the call), none of them back among those
        // bytes. The call does not come back; else nothing is known.
        bool dispatch = everyExitReadAfter;
        for (std::uint16_t t : exits) {
            bool named = false;
            for (std::int32_t b = returnAddress; b < highestAfter && !named; b++)
                named = (image_.byteAt(static_cast<std::uint32_t>(b)) << 8 | image_.byteAt(static_cast<std::uint32_t>(b) + 1)) == t;
            dispatch = dispatch && named && (t < returnAddress || t > highestAfter);
        }
        outcome.kind = dispatch ? CallOutcome::Kind::NeverReturns : CallOutcome::Kind::Unknown;
        if (dispatch) outcome.readsReturnAddress = true;
    } else if (returned) {
        outcome.kind = CallOutcome::Kind::Returns;
        outcome.to = to;
    } else if (loops || leaves) {
        outcome.kind = CallOutcome::Kind::NeverReturns;
    }
    return outcome;
}

std::vector<RunFinding> CodeRunner::runEntry(std::uint16_t entry, std::size_t bound) {
    std::vector<RunFinding> found;
    std::unordered_set<std::uint64_t> reported;
    auto report = [&](RunFinding f) {
        const std::uint64_t key = static_cast<std::uint64_t>(f.kind) << 32 | static_cast<std::uint64_t>(f.address) << 16 |
                                  f.where;
        if (reported.insert(key).second) found.push_back(f);
    };
    std::vector<Way> work;
    {
        Way w{Cpu(), AnalysisBus(image_), {}, 0, 0, 0, 0, {}, 0};
        w.cpu.setRegisters(unknownRegisters(entry));
        w.cpu.setUnknowns(engine::Unknowns::Report);
        work.push_back(std::move(w));
    }
    std::unordered_set<std::uint64_t> seen;
    std::unordered_map<std::uint64_t, std::uint32_t> looped;
    std::uint32_t ids = 1;
    // The forks at each branch, kept from run to run and cleared where this
    // run forked: a run from each of thousands of entries clears no 64 KiB.
    if (forks_.empty()) forks_.assign(0x10000, 0);
    std::vector<std::uint8_t> &forks = forks_;
    struct Cleared {
        std::vector<std::uint8_t> &forks;
        std::vector<std::uint16_t> &at;
        ~Cleared() {
            for (std::uint16_t a : at) forks[a] = 0;
            at.clear();
        }
    } cleared{forks_, forked_};
    std::size_t ways = 1, steps = 0;
    // A further way, a copy of `from` with A (or B) known to hold `v`.
    auto wayWith = [&](const Way &from, bool a, unsigned v) {
        if (ways >= entryWays) return;
        Way one = from;
        one.id = ids++;
        engine::Registers r = one.cpu.registers();
        (a ? r.a : r.b) = {static_cast<std::uint8_t>(v), true};
        one.cpu.setRegisters(r);
        if (seen.insert(stateOf(one)).second) {
            ways++;
            work.push_back(std::move(one));
        }
    };
    while (!work.empty() && steps < bound) {
        Way w = std::move(work.back());
        work.pop_back();
        while (++steps <= bound) {
            w.bus.beginStep();
            Step s = w.cpu.step(w.bus);
            // A branch that has forked as often as it may goes on one way:
            // out of its loop, or on into the code after it.
            if (s.status == Status::UnknownBranch) {
                if (forks[s.pc] >= forksPerBranch) {
                    w.cpu.completeBranch(w.bus, false);
                leftLoop(w, s.pc);
                    if (!seen.insert(stateOf(w)).second) break;
                    continue;
                }
                if (forks[s.pc]++ == 0) forked_.push_back(s.pc);
                if (const std::optional<IndexSide> side = indexSide(w, s, image_)) {
                    // Both sides, the small one a way for each value.
                    Way small = w;
                    small.cpu.completeBranch(small.bus, side->taken);
                    w.cpu.completeBranch(w.bus, !side->taken);
                    small.compared = 0;
                    for (unsigned v = 0; v < side->count; v++) wayWith(small, w.compared == 'A', v);
                    w.compared = 0;
                    if (!seen.insert(stateOf(w)).second) break;
                    continue;
                }
                if (ways < entryWays && s.target != s.pc) {
                    Way taken = w;
                    taken.id = ids++;
                    taken.cpu.completeBranch(taken.bus, true);
                    if (seen.insert(stateOf(taken)).second) {
                        ways++;
                        work.push_back(std::move(taken));
                    }
                }
                w.cpu.completeBranch(w.bus, false);
                leftLoop(w, s.pc);
                if (!seen.insert(stateOf(w)).second) break;
                continue;
            }
            const bool readUnknown = s.status == Status::UnknownRead;
            if (s.status == Status::UnknownRead || s.status == Status::UnknownWrite) s = goOn(w, s);
            if (readUnknown && s.status == Status::Executed && flowOf(s) == hc11::Flow::Branch) {
                if (forks[s.pc] >= forksPerBranch) {
                    if (w.cpu.registers().pc.value == s.pc) w.cpu.setPc(otherWay(w, s));
                    if (!seen.insert(stateOf(w)).second) break;
                    continue;
                }
                if (forks[s.pc]++ == 0) forked_.push_back(s.pc);
                const std::uint16_t other = otherWay(w, s);
                if (ways < entryWays && other != s.pc) {
                    Way o = w;
                    o.id = ids++;
                    o.cpu.setPc(other);
                    if (seen.insert(stateOf(o)).second) {
                        ways++;
                        work.push_back(std::move(o));
                    }
                }
                if (w.cpu.registers().pc.value == s.pc || !seen.insert(stateOf(w)).second) break;
                continue;
            }
            if (s.status != Status::Executed) break;
            ran(w, s);
            const engine::Registers &r = w.cpu.registers();
            const hc11::Flow flow = flowOf(s);
            const std::uint16_t pc = r.pc.value;
            w.compared = 0;
            if (s.row->mode == hc11::Mode::Immediate8) {
                const hc11::Mnemonic m = hc11::facts(*s.row).mnemonic;
                if (m == hc11::Mnemonic::CMPA && !r.a.known) w.compared = 'A';
                if (m == hc11::Mnemonic::CMPB && !r.b.known) w.compared = 'B';
                w.bound = s.bytes[s.length - 1u];
                // An index masked to a few values (ANDB #$07) before a jump
                // through a table: a way for each value it can take.
                const std::uint8_t mask = s.bytes[s.length - 1u];
                const bool isA = m == hc11::Mnemonic::ANDA, isB = m == hc11::Mnemonic::ANDB;
                if (((isA && !r.a.known) || (isB && !r.b.known)) && mask > 0 && mask < largestIndexRange &&
                    jumpsThroughRegisterSoon(image_, pc)) {
                    for (unsigned v = 1; v <= mask; v++)
                        if ((v & ~static_cast<unsigned>(mask)) == 0) wayWith(w, isA, v);
                    engine::Registers e = w.cpu.registers();
                    (isA ? e.a : e.b) = {0, true};
                    w.cpu.setRegisters(e);
                }
            }
            // Bytes of the image copied into RAM: a routine there may be
            // entered by code the run does not reach.
            for (std::size_t i = 0; i < w.bus.writeCount(); i++) {
                const std::uint16_t to = w.bus.writeAt(i).address;
                const AnalysisBus::Cell c = w.bus.peek(to);
                if (c.from >= 0 && !image_.isLoaded(to))
                    report({RunFinding::Kind::Copy, static_cast<std::uint16_t>(c.from), to});
            }
            if (r.sp.known && (!w.topKnown || r.sp.value > w.stackTop)) {
                w.stackTop = r.sp.value;
                w.topKnown = true;
            }
            // A word of known value stored at a known address: STD, STX, STY;
            // not into the stack, where a pointer is a local's value.
            const bool intoStack = r.sp.known && w.topKnown && w.bus.writeCount() > 0 &&
                                   w.bus.writeAt(0).address > r.sp.value && w.bus.writeAt(0).address <= w.stackTop;
            if (hc11::facts(*s.row).access == hc11::Access::Write && hc11::facts(*s.row).width == 2 &&
                w.bus.writeCount() == 2 && !intoStack) {
                const AnalysisBus::Write &h = w.bus.writeAt(0), &l = w.bus.writeAt(1);
                if (h.byte.known && l.byte.known && l.address == static_cast<std::uint16_t>(h.address + 1)) {
                    const auto value = static_cast<std::uint16_t>(h.byte.value << 8 | l.byte.value);
                    const AnalysisBus::Cell before = w.bus.peek(static_cast<std::uint16_t>(h.address - 1));
                    const bool slot = before.written && before.byte.known && before.byte.value == 0x7E;
                    if (image_.isLoaded(value)) report({RunFinding::Kind::Stored, value, h.address, slot});
                }
            }
            if (flow == hc11::Flow::Next) continue;
            // A jump or return to an unknown address (one pulled through an
            // unknown stack pointer among them): the way ends, and the value
            // bits the CPU holds tell nothing.
            if (!r.pc.known) break;
            if (flow == hc11::Flow::Call)
                w.calls.push_back({static_cast<std::uint16_t>(s.pc + s.length), static_cast<std::uint16_t>(r.sp.value + 2)});
            bool through = hc11::jumpsThroughRegister(*s.row);
            if (flow == hc11::Flow::Return) {
                // A return elsewhere than after its call: a pushed address,
                // or one the routine moved past its text.
                if (w.calls.empty() || w.calls.back().returnAddress != pc) through = true;
                if (!w.calls.empty()) w.calls.pop_back();
            } else if (through && !w.calls.empty() && r.sp.known && r.sp.value == w.calls.back().sp) {
                w.calls.pop_back();  // a JMP 0,X through the return address it pulled
            }
            // Code the run wrote into RAM, entered: where it was copied from.
            if (w.bus.written(pc) && (!w.bus.written(s.pc) || s.row->mode == hc11::Mode::Extended)) {
                const AnalysisBus::Cell c = w.bus.peek(pc);
                if (c.from >= 0) report({RunFinding::Kind::Copied, static_cast<std::uint16_t>(c.from), pc});
            } else if (through && image_.isLoaded(pc) && !w.bus.written(pc)) {
                report({RunFinding::Kind::Jumped, pc, s.pc});
            }
            if (pc == s.pc) break;  // a loop on itself
            // Back in a state of its own: a loop that waits for RAM an
            // interrupt handler changes. What it read is forgotten once;
            // a loop that reads nothing of the kind ends the way.
            if (pc <= s.pc) {
                endRound(w, s.pc, image_, false);
                const auto [at, fresh] = looped.emplace(stateOf(w), w.id);
                if (!fresh && (at->second != w.id || !w.bus.forgetReads())) break;
                w.bus.clearReads();
            }
        }
    }
    steps_ += steps;
    return found;
}

}  // namespace tamsil
