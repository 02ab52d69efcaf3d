// The trace pass: entry points, the paths it follows and where it stops;
// and the work-list trace against the rescanning one on random images.
#include <gtest/gtest.h>

#include <random>

#include "helpers.h"

using namespace tamsil;
using namespace tamsiltest;

namespace {

AddressFlag flagFor(ReferenceKind kind) {
    return kind == ReferenceKind::Label  ? AddressFlag::Label
           : kind == ReferenceKind::Byte ? AddressFlag::ByteReference
           : kind == ReferenceKind::Word ? AddressFlag::WordReference
                                         : AddressFlag::ImmediateValue;
}

// The plain trace, kept as the reference for the work-list one: after every
// path it rescans the flags from the bottom of the range for the lowest
// entry that has a label and no code yet.
TraceResult traceReference(const Image &image, const std::vector<std::uint16_t> &starts) {
    Decoder decoder(image);
    TraceResult r{startFlags(starts), {}, false, {}};
    if (image.highest() == 0xFFFF) {
        for (unsigned v = 0xFFF8; v <= 0xFFFE; v += 2)
            r.flags.mark(static_cast<std::uint16_t>(image.byteAt(v) << 8 | image.byteAt(v + 1)), AddressFlag::Label);
    } else {
        r.flags.mark(image.lowest(), AddressFlag::Label);
    }
    for (;;) {
        std::uint32_t pc = image.lowest();
        while (pc <= image.highest() && !r.flags.isPendingEntry(static_cast<std::uint16_t>(pc))) pc++;
        if (pc > image.highest()) return r;
        for (;;) {
            Instruction insn = decoder.decode(pc);
            if (insn.length) r.flags.mark(static_cast<std::uint16_t>(pc), AddressFlag::Code);
            if (insn.runsPastEnd) return r;
            for (int i = 0; i < insn.referenceCount; i++) {
                const OperandReference &ref = insn.references[i];
                if (ref.direct && ref.address >= image.lowest() && ref.address >= static_cast<std::uint16_t>(pc))
                    r.earlyZeroPage[ref.address] = true;
                if (ref.kind != ReferenceKind::None) r.flags.mark(ref.address, flagFor(ref.kind));
            }
            if (insn.endsPath) break;
            pc += insn.length;
        }
    }
}

// Runs both traces on an image of the pieces with the -s marks; they must
// agree, and the flags are returned.
AddressFlags traced(const std::vector<Piece> &pieces, const std::vector<std::uint16_t> &starts = {}) {
    Image image = imageOf(pieces);
    TraceResult fast = traceOf(image, starts);
    TraceResult plain = traceReference(image, starts);
    EXPECT_TRUE(fast.flags == plain.flags);
    EXPECT_EQ(fast.earlyZeroPage, plain.earlyZeroPage);
    return fast.flags;
}

std::vector<unsigned> codeat(const AddressFlags &flags) {
    std::vector<unsigned> v;
    for (unsigned a = 0; a < 0x10000; a++)
        if (flags.has(static_cast<std::uint16_t>(a), AddressFlag::Code)) v.push_back(a);
    return v;
}

constexpr std::uint8_t LC = 0x80 | 0x40;  // label and code

}  // namespace

TEST(Trace, VectorsSeedWhenTheImageReachesTheTop) {
    Bytes top(0x2000, 0x01);  // NOPs from $E000 to $FFFF
    top[0x0000] = 0x39;       // $E000: RTS
    top[0x0010] = 0x39;       // $E010: RTS
    top[0x0020] = 0x39;       // $E020: RTS, named by the SCI vector only
    auto vec = [&](unsigned addr, unsigned target) {
        top[addr - 0xE000] = static_cast<std::uint8_t>(target >> 8);
        top[addr - 0xE000 + 1] = static_cast<std::uint8_t>(target);
    };
    vec(0xFFF6, 0xE020);
    vec(0xFFF8, 0xE010);
    vec(0xFFFA, 0xE010);
    vec(0xFFFC, 0xE010);
    vec(0xFFFE, 0xE000);
    auto flags = traced({{0xE000, top}});
    EXPECT_EQ(codeat(flags), (std::vector<unsigned>{0xE000, 0xE010}));
    EXPECT_EQ(flags.bits(0xE000), LC);
    EXPECT_EQ(flags.bits(0xE010), LC);
    EXPECT_EQ(flags.bits(0xE020), 0);
}

TEST(Trace, AllVectorsWithOption) {
    Bytes top(0x2000, 0x39);  // RTS from $E000 to $FFFF
    auto vec = [&](unsigned addr, unsigned target) {
        top[addr - 0xE000] = static_cast<std::uint8_t>(target >> 8);
        top[addr - 0xE000 + 1] = static_cast<std::uint8_t>(target);
    };
    vec(0xFFD6, 0xE020);  // SCI
    vec(0xFFF0, 0xFFFF);  // real-time interrupt, erased
    vec(0xFFFE, 0xE000);  // reset
    Image image = imageOf({{0xE000, top}});
    TraceResult all = traceOf(image, {}, GenerationOptions{false, true});
    EXPECT_EQ(codeat(all.flags), (std::vector<unsigned>{0xE000, 0xE020}));
    // A vector into the table itself is no entry point.
    EXPECT_TRUE(all.flags.none(0xFFFF));
    EXPECT_EQ(codeat(traceOf(image).flags), (std::vector<unsigned>{0xE000}));
}

TEST(Trace, LowestAddressSeedsOtherwise) {
    Bytes code(0x100, 0x39);  // RTS everywhere, $1000 to $10FF
    EXPECT_EQ(codeat(traced({{0x1000, code}})), (std::vector<unsigned>{0x1000}));
    // A -s address adds to the seed at lowaddr.
    EXPECT_EQ(codeat(traced({{0x1000, code}}, {0x1080})), (std::vector<unsigned>{0x1000, 0x1080}));
    // Entries outside the range keep their mark and are not followed.
    auto flags = traced({{0x1000, code}}, {0x0800, 0x2000});
    EXPECT_EQ(flags.bits(0x0800), 0x80);
    EXPECT_EQ(flags.bits(0x2000), 0x80);
}

TEST(Trace, Paths) {
    struct Case {
        const char *what;
        std::vector<Piece> pieces;
        std::vector<unsigned> code;
        std::vector<std::pair<std::uint16_t, std::uint8_t>> flags;
    };
    const Case cases[] = {
        {"branch to itself", {{0x1000, {0x20, 0xFE, 0x01}}}, {0x1000}, {{0x1000, LC}, {0x1002, 0}}},
        {"a call is not followed by its path",
         {{0x1000, {0x8D, 0x0E, 0x39}}, {0x1010, {0x39}}},
         {0x1000, 0x1002, 0x1010},
         {{0x1010, LC}, {0x1002, 0x40}}},
        {"a branch back into data is found by the next scan",
         [] {
             Bytes b(0x81, 0x41);  // undefined opcodes between the routines
             b[0x00] = 0x7E, b[0x01] = 0x10, b[0x02] = 0x80;  // JMP $1080
             b[0x40] = 0x39;                                   // $1040: RTS
             b[0x80] = 0x20;                                   // $1080: BRA $1040
             b.push_back(0xBE);
             return std::vector<Piece>{{0x1000, b}};
         }(),
         {0x1000, 0x1040, 0x1080},
         {{0x1040, LC}, {0x1080, LC}}},
        {"a branch into an instruction decodes it anew",
         {{0x1000, {0x26, 0xFF, 0x39, 0x00, 0x39}}},  // BNE $1001; $1001 reads as STX $3900
         {0x1000, 0x1001, 0x1002, 0x1004},
         {{0x1001, LC}, {0x3900, 0x10}}},
        {"running off the end stops the whole trace",
         {{0x1000, {0x20, 0x02, 0x39, 0x00, 0x26, 0xFC, 0x01}}},  // BRA $1004; BNE $1002; NOP
         {0x1000, 0x1004, 0x1006},
         {{0x1002, 0x80}}},
        {"an unprogrammed reset vector",
         {{0xFFF0, Bytes(16, 0xFF)}},
         {0xFFFF},
         {{0xFFFF, LC}, {0x0000, 0x10}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto flags = traced(c.pieces);
        EXPECT_EQ(codeat(flags), c.code);
        for (auto [addr, f] : c.flags) EXPECT_EQ(flags.bits(addr), f) << std::hex << addr;
    }
}

TEST(Trace, NothingLoaded) {
    TraceResult r = traceOf(Image());  // the range $FFFF..$0000
    for (unsigned a = 0; a < 0x10000; a++) ASSERT_EQ(r.flags.bits(static_cast<std::uint16_t>(a)), a == 0xFFFF ? 0x80 : 0) << a;
}

TEST(Trace, PrefixRunningPastTheEndStillStartsAnInstruction) {
    auto flags = traced({{0xE000, {0x01, 0x18}}}, {0xE001});
    EXPECT_EQ(flags.bits(0xE001), LC);
    EXPECT_EQ(codeat(flags), (std::vector<unsigned>{0xE000, 0xE001}));
}

TEST(Trace, EarlyZeroPageLabels) {
    // At $0002 LDAA $05, at $0004 LDAA $01, at $0006 LDAA $00, at $0008
    // LDAA $08: only a label above its use or on its own line is early,
    // none below the range.
    TraceResult r = traceOf(imageOf({{0x0001, {0x01, 0x96, 0x05, 0x96, 0x01, 0x96, 0x00, 0x96, 0x08, 0x39}}}));
    EXPECT_TRUE(r.earlyZeroPage[0x05]);
    EXPECT_TRUE(r.earlyZeroPage[0x08]);
    EXPECT_EQ(r.earlyZeroPage.count(), 2u);
    // The extended form of the same address is no forward reference.
    EXPECT_EQ(traceOf(imageOf({{0x0001, {0xB6, 0x00, 0x05, 0x39}}})).earlyZeroPage.count(), 0u);
}

TEST(Trace, WorkListAgreesWithRescanning) {
    std::mt19937 rng(20240611);
    // Opcodes that shape the control flow, mixed into random bytes.
    const std::uint8_t flow[] = {0x20, 0x26, 0x8D, 0x39, 0x3B, 0x7E, 0xBD, 0x12, 0x1E, 0x18, 0x1A, 0xCD, 0x41, 0x6E, 0x96, 0x9D};
    for (int round = 0; round < 300; round++) {
        unsigned size = 1 + rng() % 3000;
        // A quarter of the images end at the top, a quarter start in zero page.
        std::uint16_t at = round % 4 == 0   ? static_cast<std::uint16_t>(0x10000 - size)
                           : round % 4 == 1 ? static_cast<std::uint16_t>(rng() % 0x100)
                                            : static_cast<std::uint16_t>(rng());
        Bytes bytes(size);
        for (auto &b : bytes) b = rng() % 3 ? static_cast<std::uint8_t>(rng()) : flow[rng() % sizeof flow];
        // Branch and jump targets are drawn near the image, so paths meet.
        for (unsigned i = 0; i + 2 < size; i++)
            if (bytes[i] == 0x7E || bytes[i] == 0xBD) {
                std::uint16_t target = static_cast<std::uint16_t>(at + rng() % size);
                bytes[i + 1] = static_cast<std::uint8_t>(target >> 8);
                bytes[i + 2] = static_cast<std::uint8_t>(target);
            }
        if (at + size > 0xFFFF) {
            // Some vectors point into the image.
            for (unsigned v = 0xFFF8; v <= 0xFFFE && v - at + 1 < size; v += 2) {
                std::uint16_t target = static_cast<std::uint16_t>(at + rng() % size);
                bytes[v - at] = static_cast<std::uint8_t>(target >> 8);
                bytes[v - at + 1] = static_cast<std::uint8_t>(target);
            }
        }
        std::vector<std::uint16_t> starts;
        for (unsigned k = rng() % 4; k > 0; k--) starts.push_back(static_cast<std::uint16_t>(at + rng() % (size + 16)));
        SCOPED_TRACE(round);
        traced({{at, bytes}}, starts);
        if (HasFailure()) break;
    }
}
