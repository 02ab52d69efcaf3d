// The machine and its peripherals, run with the CPU on small programs
// assembled by orvek: the cycles at which the SCI sends and receives, the
// timer's interrupts, the COP's reset, EEPROM programming, INIT, and the
// notices of reads and writes the memory map refuses.
#include <gtest/gtest.h>

#include "sim_helpers.h"

namespace {

using engine::NoticeKind;
using simtest::Rig;

// After reset the S bit is set and STOP does nothing: the programs clear
// it first, so that their STOP ends the run.
const char *prologue =
    "REGS     EQU     $1000\n"
    "         ORG     $E000\n"
    "RESET    LDS     #$01FF\n"
    "         LDX     #REGS\n";
// Clears bit 7 of the CCR, the S bit, and keeps the other bits. The value passes through A, so a
// program must store what it wants checked from A before it gets here; B, X and Y come through
// unchanged. The four instructions take 8 cycles.
const char *stopHere =
    "         TPA\n"
    "         ANDA    #$7F\n"
    "         TAP\n"
    "         STOP\n";

// BAUD $30 at an E clock of 2 MHz: 9615 baud, 16 * 13 cycles a bit.
constexpr std::uint64_t frame = 10 * 16 * 13;

// Cycle 14 is where the STAA to $2D,X begins: LDS 3, LDX 3, LDAA 2, STAA 4, LDAA 2. A frame is
// 2,080 cycles, so the preamble ends at 2,094, where A starts; B starts at 4,174, C at 6,254, and
// the line is idle from 8,334. Polling TC before STOP keeps the run going until the last frame is
// out.
TEST(Sci, TransmitterSendsAFrameTimeApartAfterItsPreamble) {
    testutil::TempDir dir;
    auto image = simtest::assemble(dir, std::string(prologue) +
        "         LDAA    #$30\n"
        "         STAA    $2B,X\n"
        "         LDAA    #$08\n"
        "         STAA    $2D,X          TE on at cycle 14\n"
        "         LDY     #TEXT\n"
        "NEXT     LDAA    0,Y\n"
        "         BEQ     DONE\n"
        "WAIT     BRCLR   $2E,X $80 WAIT\n"
        "         STAA    $2F,X\n"
        "         INY\n"
        "         BRA     NEXT\n"
        "DONE     BRCLR   $2E,X $40 DONE\n" + std::string(stopHere) +
        "BADINT   RTI\n"
        "TEXT     FCC     /ABC/\n"
        "         FCB     0\n" + simtest::vectorTable());
    Rig rig(image);
    // The limit lies far past 8,334, so the run should end on its own STOP. The check of stopped()
    // below tells that end from a program stuck in one of its polling loops.
    rig.runTo(100000);
    // An ASSERT, since the checks below index the first three bytes sent and would read past the
    // end of a shorter list.
    ASSERT_EQ(rig.link.text(), "ABC");
    // The first byte waits in the data register while the preamble goes
    // out; each next one follows the frame before it at once.
    EXPECT_EQ(rig.link.sent[0].cycle, 14 + frame);
    // B and C can follow without a gap because TDRE returns as soon as a byte leaves the data
    // register for the shifter: the program has nearly a whole frame to store the next one.
    EXPECT_EQ(rig.link.sent[1].cycle, 14 + 2 * frame);
    EXPECT_EQ(rig.link.sent[2].cycle, 14 + 3 * frame);
    // TC once the last frame is out: the loop on TC ends within one pass.
    EXPECT_GE(rig.machine.cycles(), 14 + 4 * frame);
    // A BRCLR pass begun just before TC sets costs up to 7 cycles, the pass that sees it 7 more,
    // and the stop sequence 8: 22 in all, within the 23 allowed here.
    EXPECT_LE(rig.machine.cycles(), 14 + 4 * frame + 7 + 16);
    EXPECT_TRUE(rig.cpu.stopped());
    EXPECT_TRUE(rig.link.notices.empty());
}

// Each byte gets four cells of RAM from Y on: the data at 0, SCSR read afterwards at 1, TCNT at 2
// and 3. H fills $40-$43 and I $44-$47, and the loop ends when Y reaches $48. TCNT is read before
// the data, so that it lies as near as possible to the moment RDRF was seen.
TEST(Sci, ReceiverSetsRdrfAFrameAfterTheLineBeginsAndScdrReadClearsIt) {
    testutil::TempDir dir;
    auto image = simtest::assemble(dir, std::string(prologue) +
        "         LDAA    #$30\n"
        "         STAA    $2B,X\n"
        "         LDAA    #$04\n"
        "         STAA    $2D,X          RE on at cycle 14\n"
        "         LDY     #$0040\n"
        "WAIT     BRCLR   $2E,X $20 WAIT\n"
        "         LDD     $0E,X          TCNT when RDRF was seen\n"
        "         STD     2,Y\n"
        "         LDAA    $2F,X\n"
        "         STAA    0,Y\n"
        "         LDAB    $2E,X          RDRF clear again?\n"
        "         STAB    1,Y\n"
        "         LDAB    #4\n"
        "         ABY\n"
        "         CPY     #$0048\n"
        "         BNE     WAIT\n" + std::string(stopHere) +
        "BADINT   RTI\n" + simtest::vectorTable());
    Rig rig(image);
    // Set before the run starts, because the first byte begins to arrive as soon as RE goes on at
    // cycle 14.
    rig.link.input = "HI";
    rig.runTo(100000);
    ASSERT_TRUE(rig.cpu.stopped());
    EXPECT_EQ(rig.machine.peek(0x40), 'H');
    EXPECT_EQ(rig.machine.peek(0x44), 'I');
    // RDRF clears in two steps: SCSR read with the flag set, which the BRCLR does, then SCDR read.
    // The LDAB comes long before the second frame can be over, so a set bit here would be the
    // first byte's flag left standing.
    EXPECT_EQ(rig.machine.peek(0x41) & 0x20, 0) << "RDRF after SCSR then SCDR";
    // The program stores TCNT high byte first. With the prescaler at 1, TCNT counts cycles from
    // reset, and both readings fall well below 65,536, so they compare with cycle numbers without
    // allowing for a wrap.
    const unsigned seen1 = rig.machine.peek(0x42) << 8 | rig.machine.peek(0x43);
    const unsigned seen2 = rig.machine.peek(0x46) << 8 | rig.machine.peek(0x47);
    EXPECT_GE(seen1, 14 + frame);
    EXPECT_LT(seen1, 14 + frame + 8);  // one pass of the BRCLR loop
    // The next byte begins when the first is taken and takes a frame.
    EXPECT_GE(seen2, seen1 + frame);
    // SCDR is read 11 cycles after the LDD that took TCNT (LDD 5, STD 6), and the second frame
    // counts from there. Polling then adds less than two passes of 7, so the gap stays under a
    // frame and 25 cycles.
    EXPECT_LT(seen2, seen1 + frame + 30);
}

// The timer: each interrupt taken at the cycle its flag sets, in the
// chip's order when two are due at once, and as HPRIO promotes one.
struct TimerCase {
    const char *name;
    const char *setup;  // after the prologue, before CLI
    // In the order they are taken, and at least one, since the test takes the length of its run
    // from the last entry.
    std::vector<std::pair<std::uint64_t, std::uint16_t>> expected;  // the first interrupts: cycle, vector
    std::uint8_t portA = 0;  // the levels of port A's input pins (PA7: the pulse accumulator's)
};

class TimerInterrupts : public testing::TestWithParam<TimerCase> {};

// The program waits in WAI, so an interrupt is taken at the cycle its flag sets, with no
// instruction to finish first. A handler must clear its flag before RTI, or the same interrupt
// would be taken again at once. LDAA 2, STAA 4 and RTI 12 make the 18 cycles. The handlers reach
// the registers through X, which still holds REGS.
TEST_P(TimerInterrupts, TakenAtTheirCycles) {
    testutil::TempDir dir;
    const TimerCase &c = GetParam();
    auto image = simtest::assemble(dir, std::string(prologue) + c.setup +
        "         CLI\n"
        "LOOP     WAI\n"
        "         BRA     LOOP\n"
        "* Each handler clears its own flag (a one written to it) and returns:\n"
        "* 18 cycles.\n"
        "OC1INT   LDAA    #$80\n"
        "         STAA    $23,X\n"
        "         RTI\n"
        "OC2INT   LDAA    #$40\n"
        "         STAA    $23,X\n"
        "         RTI\n"
        "RTIINT   LDAA    #$40\n"
        "         STAA    $25,X\n"
        "         RTI\n"
        "TOFINT   LDAA    #$80\n"
        "         STAA    $25,X\n"
        "         RTI\n"
        "PAOVINT  LDAA    #$20\n"
        "         STAA    $25,X\n"
        "         RTI\n"
        "BADINT   RTI\n" +
        simtest::vectorTable({{0xFFE8, "OC1INT"}, {0xFFE6, "OC2INT"}, {0xFFF0, "RTIINT"}, {0xFFDE, "TOFINT"},
                              {0xFFDC, "PAOVINT"}}));
    engine::MachineOptions options;
    // The levels run from port A at index 0 to port E at index 4. A case that names no level
    // leaves PA7 low.
    options.portLevels[0] = c.portA;
    Rig rig(image, options);
    // Running one cycle past the last expected interrupt is enough to record it. An extra
    // interrupt before it would shift the list and fail at its index.
    rig.runTo(c.expected.back().first + 1);
    ASSERT_GE(rig.interrupts.size(), c.expected.size());
    for (std::size_t i = 0; i < c.expected.size(); i++) {
        EXPECT_EQ(rig.interrupts[i].cycle, c.expected[i].first) << "interrupt " << i;
        EXPECT_EQ(rig.interrupts[i].vector, c.expected[i].second) << "interrupt " << i;
    }
}

// A second interrupt due at the same cycle is taken right after the first
// one's RTI: the entry from WAI, then the handler's 18 cycles.
constexpr std::uint64_t after = engine::wakeCycles + 18;
// With prescaler 1, a compare at $1000 comes at that cycle and again 65,536 later. PACTL's low two
// bits set the real-time period: 0 gives 8,192, 2 gives 32,768, and 3 gives 65,536, which
// coincides with the TCNT overflow and makes two interrupts due at once. PrescalerSixteen works
// out to 8 + 248 * 16 = 3,976. The gated accumulator overflows at 1,024, then 256 counts later at
// 17,408. With the gate closed, the first interrupt is the compare at 65,536: a counting PACNT
// would have come in long before it.
INSTANTIATE_TEST_SUITE_P(Machine, TimerInterrupts, testing::Values(
    TimerCase{"OutputCompare1EveryWrap",
              "         LDD     #$1000\n"
              "         STD     $16,X\n"
              "         LDAA    #$80\n"
              "         STAA    $22,X\n",
              {{0x1000, 0xFFE8}, {0x11000, 0xFFE8}}},
    TimerCase{"RealTimeInterruptEvery8192",
              "         LDAA    #$40\n"
              "         STAA    $24,X\n",
              {{8192, 0xFFF0}, {16384, 0xFFF0}, {24576, 0xFFF0}}},
    TimerCase{"RealTimeRateFromPactl",
              "         LDAA    #$02\n"
              "         STAA    $26,X\n"
              "         LDAA    #$40\n"
              "         STAA    $24,X\n",
              {{32768, 0xFFF0}, {65536, 0xFFF0}}},
    TimerCase{"RealTimeBeforeOverflowAtOnce",
              "         LDAA    #$03\n"
              "         STAA    $26,X\n"
              "         LDAA    #$C0\n"
              "         STAA    $24,X\n",
              {{65536, 0xFFF0}, {65536 + after, 0xFFDE}, {131072, 0xFFF0}}},
    TimerCase{"HprioPromotesTheOverflow",
              "         LDAA    #$00\n"
              "         STAA    $3C,X\n"
              "         LDAA    #$03\n"
              "         STAA    $26,X\n"
              "         LDAA    #$C0\n"
              "         STAA    $24,X\n",
              {{65536, 0xFFDE}, {65536 + after, 0xFFF0}}},
    TimerCase{"OutputCompare1Before2",
              "         LDD     #$0800\n"
              "         STD     $16,X\n"
              "         STD     $18,X\n"
              "         LDAA    #$C0\n"
              "         STAA    $22,X\n",
              {{0x800, 0xFFE8}, {0x800 + after, 0xFFE6}}},
    TimerCase{"PrescalerSixteen",
              "         LDAA    #$03\n"
              "         STAA    $24,X          PR1:0 in the first 64 cycles\n"
              "         LDD     #$0100\n"
              "         STD     $16,X\n"
              "         LDAA    #$80\n"
              "         STAA    $22,X\n",
              // TCNT is 8 when PR1:0 changes at cycle 8, then counts every 16.
              {{8 + (0x100 - 8) * 16, 0xFFE8}}},
    // Gated time accumulation: PACNT counts E / 64 while PA7 is high, from
    // $F0 here: 16 counts to the overflow.
    TimerCase{"PulseAccumulatorGatedByPa7",
              "         LDAA    #$F0\n"
              "         STAA    $27,X\n"
              "         LDAA    #$60\n"
              "         STAA    $26,X          PAEN, PAMOD: gated, counting while PA7 is high\n"
              "         LDAA    #$20\n"
              "         STAA    $24,X          PAOVI\n",
              {{16 * 64, 0xFFDC}, {(16 + 256) * 64, 0xFFDC}}, 0x80},
    TimerCase{"PulseAccumulatorClosedGate",
              "         LDAA    #$F0\n"
              "         STAA    $27,X\n"
              "         LDAA    #$60\n"
              "         STAA    $26,X\n"
              "         LDAA    #$20\n"
              "         STAA    $24,X\n"
              "         LDD     #$0000\n"
              "         STD     $16,X\n"
              "         LDAA    #$80\n"
              "         STAA    $22,X          OC1 at TCNT $0000: after the wrap\n",
              {{65536, 0xFFE8}}, 0x00}),
    [](const testing::TestParamInfo<TimerCase> &info) { return std::string(info.param.name); });

// A pass of SERVE takes 14,021 cycles: 2,000 turns of DEY and BNE at 7 each, and 21 around them.
// The last service comes nine passes after the first, and the reset 131,072 cycles after that. A
// boot thus lasts a little over 257,000 cycles, and 1,000,000 cycles hold three resets.
TEST(Cop, ResetsAProgramThatStopsServingItWithANotice) {
    testutil::TempDir dir;
    // Each boot serves the watchdog ten times, about every 14,000 cycles,
    // then stops serving it.
    auto image = simtest::assemble(dir, std::string(prologue) +
        "         LDAA    #$01\n"
        "         STAA    $39,X          COP rate: 2^15 * 4 cycles\n"
        "         INC     $40            boots so far (RAM keeps it)\n"
        "         LDAB    #10\n"
        "SERVE    LDAA    #$55\n"
        "         STAA    $3A,X\n"
        "         LDAA    #$AA\n"
        "         STAA    $3A,X\n"
        "         LDY     #2000\n"
        "DELAY    DEY\n"
        "         BNE     DELAY\n"
        "         DECB\n"
        "         BNE     SERVE\n"
        "HANG     BRA     HANG\n"
        "BADINT   RTI\n" + simtest::vectorTable({{0xFFFA, "RESET"}}));
    engine::MachineOptions options;
    // $0B is 0000 1011 in binary: bit 2, NOCOP, is 0, which turns the watchdog on.
    options.config = 0x0B;  // NOCOP clear
    Rig rig(image, options);
    rig.runTo(1'000'000);
    ASSERT_GE(rig.interrupts.size(), 3u);
    // A reset is recorded among the interrupts under the vector it goes through. $FFFA is the
    // COP's own, and the table above points it at RESET so that each time-out boots the program
    // again.
    for (const auto &taken : rig.interrupts) EXPECT_EQ(taken.vector, 0xFFFA);
    EXPECT_EQ(rig.link.count(NoticeKind::CopTimeout), static_cast<int>(rig.interrupts.size()));
    for (const engine::Notice &n : rig.link.notices) {
        if (n.kind == NoticeKind::CopTimeout) {
            EXPECT_EQ(n.value, 4u * 32768);
        }
    }
    // Every boot runs alike: the resets come at equal distances, the last
    // service one time-out before each.
    const std::uint64_t period = rig.interrupts[1].cycle - rig.interrupts[0].cycle;
    EXPECT_EQ(rig.interrupts[2].cycle - rig.interrupts[1].cycle, period);
    // Nine passes lie between the first service and the last, so 9 * 14,000 falls just short of
    // the true length, while 10 * 14,200 leaves room for the boot code: 257,072 to 273,072.
    EXPECT_GT(period, 4u * 32768 + 9 * 14000);
    EXPECT_LT(period, 4u * 32768 + 10 * 14200);
    // The first boot is not a COP reset and has no entry in the list, hence the + 1: three resets
    // leave 4 in $40.
    EXPECT_EQ(rig.machine.peek(0x40), rig.interrupts.size() + 1);
}

// One image runs twice, so CONFIG alone makes the difference. The program leaves OPTION as reset
// sets it, which gives the time-out of 32,768 cycles.
TEST(Cop, OffWhenConfigSaysSo) {
    testutil::TempDir dir;
    auto image = simtest::assemble(dir, std::string(prologue) + "HANG     BRA     HANG\nBADINT   RTI\n" +
                                            simtest::vectorTable({{0xFFFA, "RESET"}}));
    Rig rig(image);
    rig.runTo(1'000'000);
    EXPECT_TRUE(rig.interrupts.empty());
    EXPECT_TRUE(rig.link.notices.empty());
    engine::MachineOptions on;
    on.config = 0x0B;
    Rig second(image, on);
    second.runTo(100'000);
    // Three time-outs take 98,304 cycles plus at most a few for the BRA each one waits for; a
    // fourth would need more than 131,000.
    ASSERT_EQ(second.interrupts.size(), 3u);
    // At the end of the instruction running when the time-out comes (BRA: 3 cycles).
    EXPECT_GE(second.interrupts[0].cycle, 32768u);
    EXPECT_LT(second.interrupts[0].cycle, 32768u + 3);
}

// EEPROM programming through PPROG, as the program does it.
struct EepromCase {
    const char *name;
    const char *bprot;   // the first instruction: clear BPROT, or not
    // The two values stored in PPROG, one before the data write and one after it. In an ordinary
    // case the first sets EELAT and the kind of operation, and the second adds EPGM.
    std::uint8_t pprogLatch, pprogProgram;
    unsigned delay;      // passes of a 6-cycle loop with EPGM set
    // The image's byte at $B620, the byte the program stores there, and the byte that must be
    // left.
    std::uint8_t before, data, after;
    NoticeKind notice;   // UnwrittenRead: none expected
};

class EepromProgramming : public testing::TestWithParam<EepromCase> {};

// The program keeps the order PPROG needs: latch, store to the address, start the pump, wait,
// clear. The store has to fall between the two PPROG writes, since it supplies the address and the
// data. The arguments of the format follow the order of the source lines, so a step moved in the
// text must be moved in the list as well.
TEST_P(EepromProgramming, AsTheChipDoes) {
    testutil::TempDir dir;
    const EepromCase &c = GetParam();
    char source[2048];
    std::snprintf(source, sizeof source,
                  "%s%s"
                  "         LDAA    #$%02X\n"
                  "         STAA    $3B,X\n"
                  "         LDAA    #$%02X\n"
                  "         STAA    $B620\n"
                  "         LDAA    #$%02X\n"
                  "         STAA    $3B,X\n"
                  "         LDY     #%u\n"
                  "DELAY    DEY\n"
                  "         BNE     DELAY\n"
                  "         CLR     $3B,X\n"
                  "%s"
                  "BADINT   RTI\n"
                  "         ORG     $B620\n"
                  "         FCB     $%02X\n",
                  prologue, c.bprot, c.pprogLatch, c.data, c.pprogProgram, c.delay, stopHere, c.before);
    auto image = simtest::assemble(dir, source + simtest::vectorTable());
    Rig rig(image);
    rig.runTo(1'000'000);
    ASSERT_TRUE(rig.cpu.stopped());
    EXPECT_EQ(rig.machine.peek(0xB620), c.after);
    // UnwrittenRead means that no complaint is expected; a successful operation may still report
    // EepromProgrammed, so that kind is let through. A complaint that is expected must come
    // exactly once.
    if (c.notice == NoticeKind::UnwrittenRead) {
        EXPECT_TRUE(rig.link.notices.empty() || rig.link.notices[0].kind == NoticeKind::EepromProgrammed);
    } else {
        EXPECT_EQ(rig.link.count(c.notice), 1);
    }
}

// Programming can only clear bits: $F3 and $5A leave $52. An erase gives $FF whatever byte was
// stored. $16 is BYTE, ERASE and EELAT, $0E is ROW, ERASE and EELAT, and the value after each adds
// EPGM. The chip lets BPROT be cleared only in the first 64 cycles, so the CLR stands right after
// the prologue; a NOP in its place leaves the byte protected. TooShort still expects $5A: the byte
// is programmed and the short time reported.
INSTANTIATE_TEST_SUITE_P(Machine, EepromProgramming, testing::Values(
    // 10 ms is 20,000 cycles: 3,400 passes of 6 cycles are enough.
    EepromCase{"ProgramClearsBits", "         CLR     $35,X\n", 0x02, 0x03, 3400, 0xF3, 0x5A, 0x52,
               NoticeKind::UnwrittenRead},
    EepromCase{"ByteErase", "         CLR     $35,X\n", 0x16, 0x17, 3400, 0x12, 0x00, 0xFF, NoticeKind::UnwrittenRead},
    EepromCase{"RowErase", "         CLR     $35,X\n", 0x0E, 0x0F, 3400, 0x12, 0x00, 0xFF, NoticeKind::UnwrittenRead},
    EepromCase{"ProtectedByBprot", "         NOP\n", 0x02, 0x03, 3400, 0xFF, 0x5A, 0xFF, NoticeKind::EepromProtected},
    EepromCase{"TooShort", "         CLR     $35,X\n", 0x02, 0x03, 10, 0xFF, 0x5A, 0x5A,
               NoticeKind::EepromShortProgramming},
    EepromCase{"WithoutEelat", "         CLR     $35,X\n", 0x00, 0x01, 3400, 0xFF, 0x5A, 0xFF,
               NoticeKind::EepromWriteUnlatched},
    // EPGM set in the same write as EELAT does not start the pump.
    EepromCase{"EpgmWithEelatAtOnce", "         CLR     $35,X\n", 0x03, 0x02, 3400, 0xFF, 0x5A, 0xFF,
               NoticeKind::UnwrittenRead}),
    [](const testing::TestParamInfo<EepromCase> &info) { return std::string(info.param.name); });

// The program leaves ports A, C and E in $40 to $42, ADCTL as read right after the start in $43,
// and the four results in $44 to $47.
TEST(Ports, ReadTheGivenLevelsAndTheConverterTheGivenValues) {
    testutil::TempDir dir;
    auto image = simtest::assemble(dir, std::string(prologue) +
        "         LDAA    #$80\n"
        "         STAA    $39,X          ADPU\n"
        "         LDAA    #$0F\n"
        "         STAA    $07,X          DDRC: PC0-PC3 outputs\n"
        "         LDAA    #$05\n"
        "         STAA    $03,X\n"
        "         LDAA    $00,X\n"
        "         STAA    $40\n"
        "         LDAA    $03,X\n"
        "         STAA    $41\n"
        "         LDAA    $0A,X\n"
        "         STAA    $42\n"
        "         LDAA    #$12\n"
        "         STAA    $30,X          MULT: channels 0-3\n"
        "         LDAA    $30,X          CCF not yet\n"
        "         STAA    $43\n"
        "WAIT     BRCLR   $30,X $80 WAIT\n"
        "         LDD     $31,X\n"
        "         STD     $44\n"
        "         LDD     $33,X\n"
        "         STD     $46\n" + std::string(stopHere) +
        "BADINT   RTI\n" + simtest::vectorTable());
    engine::MachineOptions options;
    // Port A has its levels all 1 and its latch 0, so each bit of $8F shows where it came from.
    // For port C, the latch gives $05 under DDRC $0F and the pins give $A0 above it: $A5.
    options.portLevels = {0xFF, 0x00, 0xA0, 0x00, 0x3C};
    // Four different values, so that a result in the wrong register shows. The program starts with
    // $12, whose bit 1 is set, but with MULT the low two channel bits do not count and the scan
    // still begins at channel 0.
    options.adcValues = {0x11, 0x22, 0x33, 0x44, 0, 0, 0, 0};
    Rig rig(image, options);
    rig.runTo(10000);
    ASSERT_TRUE(rig.cpu.stopped());
    EXPECT_EQ(rig.machine.peek(0x40), 0x8F) << "PA0-PA3 and PA7 the levels (DDRA3, DDRA7 clear), PA4-PA6 the latch";
    EXPECT_EQ(rig.machine.peek(0x41), 0xA5) << "port C: the latch where DDRC is 1";
    EXPECT_EQ(rig.machine.peek(0x42), 0x3C);
    // Writing ADCTL clears CCF and the conversions take time. If the flag stood at once, the WAIT
    // loop would not be waiting for anything.
    EXPECT_EQ(rig.machine.peek(0x43) & 0x80, 0);
    EXPECT_EQ(rig.machine.peek(0x44), 0x11);
    EXPECT_EQ(rig.machine.peek(0x45), 0x22);
    EXPECT_EQ(rig.machine.peek(0x46), 0x33);
    EXPECT_EQ(rig.machine.peek(0x47), 0x44);
    EXPECT_TRUE(rig.link.notices.empty() || rig.link.notices[0].kind == NoticeKind::UnwrittenRead);
    EXPECT_EQ(rig.link.count(NoticeKind::AdcPoweredDown), 0);
}

// $51 sets SPE, MSTR and a clock of E/4, so eight bits take 32 cycles. The second STAA to SPDR
// begins at cycle 18, in the middle of the transfer, and must raise WCOL without disturbing the
// byte under way.
TEST(Spi, MasterTransferTakesEightBitTimesAndReadsMiso) {
    testutil::TempDir dir;
    auto image = simtest::assemble(dir, std::string(prologue) +
        "         LDAA    #$51\n"
        "         STAA    $28,X          SPE, MSTR, E/4\n"
        "         LDAA    #$A5\n"
        "         STAA    $2A,X          the transfer begins at cycle 14\n"
        "         STAA    $2A,X          during it: WCOL, lost\n"
        "WAIT     BRCLR   $29,X $80 WAIT\n"
        "         LDD     $0E,X          TCNT when SPIF was seen\n"
        "         STD     $40\n"
        "         LDAA    $29,X\n"
        "         STAA    $42\n"
        "         LDAA    $2A,X          SPSR then SPDR: clears SPIF and WCOL\n"
        "         STAA    $43\n"
        "         LDAA    $29,X\n"
        "         STAA    $44\n" + std::string(stopHere) +
        "BADINT   RTI\n" + simtest::vectorTable());
    engine::MachineOptions options;
    // MISO is PD2. Held high for the whole transfer, it shifts in eight ones, hence the $FF below.
    options.portLevels[static_cast<int>(engine::Port::D)] = 0x04;  // MISO high
    Rig rig(image, options);
    rig.runTo(10000);
    ASSERT_TRUE(rig.cpu.stopped());
    const unsigned seen = rig.machine.peek(0x40) << 8 | rig.machine.peek(0x41);
    // The transfer ends at 46. The BRCLR passes begin at 22 and come every 7 cycles, so the one at
    // 50 finds SPIF and the LDD follows at 57, under the limit of 60.
    EXPECT_GE(seen, 14u + 8 * 4);
    EXPECT_LT(seen, 14u + 8 * 4 + 14);  // the BRCLR pass that sees it, and its end
    EXPECT_EQ(rig.machine.peek(0x42), 0xC0) << "SPIF and WCOL";
    EXPECT_EQ(rig.machine.peek(0x43), 0xFF) << "what MISO brought";
    // Both flags clear through SPSR read while they are set, then SPDR accessed. Another order of
    // the two loads in the program would leave them standing.
    EXPECT_EQ(rig.machine.peek(0x44), 0x00);
}

// $02 in INIT puts the registers at $2000 and keeps RAM at $0000, so $40 and $41 still serve for
// results. The second write begins at cycle 15, well inside the 64, so its refusal here rests on
// INIT taking one write after a reset.
TEST(Init, MovesTheRegisterBlockInTheFirst64CyclesOnly) {
    testutil::TempDir dir;
    auto image = simtest::assemble(dir,
        "         ORG     $E000\n"
        "RESET    LDAA    #$02\n"
        "         STAA    $103D          registers to $2000\n"
        "         LDAA    $202E          SCSR there: TDRE and TC\n"
        "         STAA    $40\n"
        "         LDAA    #$03\n"
        "         STAA    $203D          too late, and only once\n"
        "         LDAA    $203D\n"
        "         STAA    $41\n" + std::string(stopHere) +
        "BADINT   RTI\n" + simtest::vectorTable());
    Rig rig(image);
    rig.runTo(10000);
    EXPECT_EQ(rig.machine.registerBase(), 0x2000);
    // $C0 is SCSR as reset leaves it, with TDRE and TC set, so the load from $202E did reach the
    // moved block.
    EXPECT_EQ(rig.machine.peek(0x40), 0xC0);
    EXPECT_EQ(rig.machine.peek(0x41), 0x02);
    EXPECT_EQ(rig.link.count(NoticeKind::ProtectedRegisterWrite), 1);
}

// The repeated accesses to $40 and $E000 check that one address gives one notice of a kind. $4000
// is both read and written, and gets one notice for each, since the kinds differ.
TEST(MemoryMap, NamesEachRefusedReadAndWriteOncePerAddress) {
    testutil::TempDir dir;
    auto image = simtest::assemble(dir,
        "         ORG     $E000\n"
        "RESET    LDAA    $40            RAM nobody wrote\n"
        "         LDAA    $40\n"
        "         STAA    $41\n"
        "         LDAA    $41            written: no notice\n"
        "         STAA    $E000          ROM\n"
        "         STAA    $E000\n"
        "         LDAB    $4000          no memory there\n"
        "         STAB    $42\n"
        "         STAA    $4000\n"
        "         LDAA    $8000          external RAM\n"
        "         STAA    $8001\n" + std::string(stopHere) +
        "BADINT   RTI\n" + simtest::vectorTable());
    engine::MachineOptions options;
    options.ram = {{0x8000, 0x80FF}};
    Rig rig(image, options);
    rig.runTo(10000);
    ASSERT_TRUE(rig.cpu.stopped());
    EXPECT_EQ(rig.link.count(NoticeKind::UnwrittenRead), 2);  // $0040 and $8000
    EXPECT_EQ(rig.link.notices[0].address, 0x0040);
    EXPECT_EQ(rig.link.notices[0].pc, 0xE000);
    EXPECT_EQ(rig.link.count(NoticeKind::RomWrite), 1);
    EXPECT_EQ(rig.link.count(NoticeKind::UnmappedRead), 1);
    EXPECT_EQ(rig.link.count(NoticeKind::UnmappedWrite), 1);
    // $96 is the opcode of LDAA with a direct address, the first byte at RESET.
    EXPECT_EQ(rig.machine.peek(0xE000), 0x96) << "the ROM byte kept";
    EXPECT_EQ(rig.machine.peek(0x42), 0xFF) << "no memory reads as $FF";
    EXPECT_TRUE(rig.machine.holdsData(0x8001));

    engine::MachineOptions writable;
    writable.writableImage = true;
    Rig second(image, writable);
    second.runTo(10000);
    EXPECT_EQ(second.link.count(NoticeKind::RomWrite), 0);
    // A is 0 at both stores to $E000: it was loaded from $41, which had received the 0 read from
    // the unwritten $40. The opcode replaced has already run, so the change does not disturb the
    // program.
    EXPECT_EQ(second.machine.peek(0xE000), 0x00);
}

// The RAM range covers the register block too, and the load from $102E shows that the registers
// win there. Nothing else is refused: $B600 and $4000 take the byte, and so does $E000, since the
// image is writable.
TEST(MemoryMap, WholeAddressSpaceAsRamOutsideTheRegisterBlock) {
    testutil::TempDir dir;
    auto image = simtest::assemble(dir,
        "         ORG     $E000\n"
        "RESET    LDAA    #$11\n"
        "         STAA    $B600          no EEPROM: plain memory\n"
        "         STAA    $4000\n"
        "         STAA    $E000\n"
        "         LDAB    $102E          still the SCI\n" + std::string(stopHere) +
        "BADINT   RTI\n" + simtest::vectorTable());
    engine::MachineOptions options;
    options.ram = {{0x0000, 0xFFFF}};
    options.writableImage = true;
    Rig rig(image, options);
    rig.runTo(1000);
    EXPECT_EQ(rig.machine.peek(0xB600), 0x11);
    EXPECT_EQ(rig.machine.peek(0x4000), 0x11);
    EXPECT_EQ(rig.machine.peek(0xE000), 0x11);
    // Read from the CPU and not from memory, as the stop sequence leaves B alone. $C0 is TDRE and
    // TC; RAM at $102E would not hold it, and reading it unwritten would also bring a notice.
    EXPECT_EQ(rig.cpu.registers().b.value, 0xC0);
    EXPECT_TRUE(rig.link.notices.empty());
}

}  // namespace
