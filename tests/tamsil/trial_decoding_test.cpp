// The trial decoding alone: which guesses hold, what a failure leaves in
// the map of the round, and where a path stops at a call.
#include <gtest/gtest.h>

#include "helpers.h"
#include "trial_decoding.h"

using namespace tamsil;
using namespace tamsiltest;

namespace {

// Reset at $E000 running BRA *; the guesses below lie in bytes no path reaches.
Image guesses() {
    return imageOf({{0xE000, {0x20, 0xFE}},
                    {0xE100, {0x86, 0x01, 0x97, 0x10, 0x39}},  // LDAA #1, STAA $10, RTS
                    {0xE200, {0x01, 0x41}},                    // NOP, an undefined opcode
                    {0xE300, {0x01, 0x01, 0x39}},              // NOP, NOP, RTS
                    {0xE400, {0xBD, 0xE5, 0x00, 0x01, 0x01, 0x39}},  // JSR $E500, two bytes, RTS
                    {0xE500, {0x39}},
                    // JSR $E700, '?', CR, LF, 0, RTS; at $E700 PULX, PSHX, RTS
                    {0xE600, {0xBD, 0xE7, 0x00, 0x3F, 0x0D, 0x0A, 0x00, 0x39}},
                    {0xE700, {0x38, 0x3C, 0x39}},
                    {0xE900, {0xBD, 0xE5, 0x00, 0x00, 0x39}},  // JSR $E500, TEST, RTS
                    {0xFFFE, {0xE0, 0x00}}});
}

struct Round {
    Image image = guesses();
    Decoder decoder{image};
    TraceResult trace;
    TrialDecoding trials;
    explicit Round(TrialDecoding::CallEnds callEnds)
        : trials(image, decoder, nullptr, std::move(callEnds)) {
        GenerationOptions options;
        options.allVectors = true;
        trace = Tracer(image, decoder, options).trace(AddressFlags());
        trials.newRound(trace, Findings{});
    }
};

}  // namespace

TEST(TrialDecoding, TakesWhatHoldsAndRemembersWhatFails) {
    Round r([](std::uint16_t) { return false; });
    EXPECT_TRUE(r.trials.isCode(0xE000));
    EXPECT_TRUE(r.trials.isFree(0xE100));
    ASSERT_TRUE(r.trials.accept(0xE100));
    for (std::uint16_t a : {0xE100, 0xE102, 0xE104}) EXPECT_TRUE(r.trials.isCode(a)) << std::hex << a;
    EXPECT_FALSE(r.trials.isFree(0xE101));  // inside LDAA #1
    EXPECT_FALSE(r.trials.isCode(0xE101));

    // The path runs into an undefined opcode: nothing of it is kept, and the
    // guess fails again at once.
    EXPECT_FALSE(r.trials.accept(0xE200));
    EXPECT_TRUE(r.trials.failed(0xE200));
    EXPECT_TRUE(r.trials.isFree(0xE200));
    EXPECT_FALSE(r.trials.accept(0xE200));

    // Code that runs into the bytes the guess itself claims as data fails
    // for that claim only.
    TrialDecoding::Trial trial;
    EXPECT_FALSE(r.trials.tryCode(0xE300, FoundRange{0xE301, 0xE301}, trial));
    EXPECT_FALSE(r.trials.failed(0xE300));
    EXPECT_TRUE(trial.instructions.empty());
    EXPECT_TRUE(r.trials.accept(0xE300));

    // Bytes the findings name as data are no code.
    r.trials.markData(0xE400, 0xE405);
    EXPECT_FALSE(r.trials.accept(0xE400));
}

TEST(TrialDecoding, APathStopsAtACallThatDoesNotComeBack) {
    for (bool ends : {false, true}) {
        SCOPED_TRACE(ends ? "the routine reads what follows its calls" : "the routine returns");
        Round r([ends](std::uint16_t routine) { return ends && routine == 0xE500; });
        TrialDecoding::Trial trial;
        ASSERT_TRUE(r.trials.tryCode(0xE400, FoundRange{1, 0}, trial));
        EXPECT_EQ(trial.leavesText, ends);
        r.trials.commit(trial);
        EXPECT_TRUE(r.trials.isCode(0xE400));
        EXPECT_TRUE(r.trials.isCode(0xE500));
        EXPECT_EQ(r.trials.isCode(0xE403), !ends);
        EXPECT_EQ(r.trials.isFree(0xE403), ends);
    }
}

// A routine the analysis does not know yet that pulls its return address
// may read a text after its call: a path that fails there stops at the
// call; after a routine that leaves the stack alone it fails.
TEST(TrialDecoding, APathThatFailsAfterACallOfAPullingRoutineStopsThere) {
    Round r([](std::uint16_t) { return false; });
    TrialDecoding::Trial trial;
    ASSERT_TRUE(r.trials.tryCode(0xE600, FoundRange{1, 0}, trial));
    EXPECT_TRUE(trial.leavesText);
    r.trials.commit(trial);
    EXPECT_TRUE(r.trials.isCode(0xE600));
    EXPECT_TRUE(r.trials.isCode(0xE700));
    EXPECT_TRUE(r.trials.isFree(0xE603));
    EXPECT_FALSE(r.trials.accept(0xE900));
}
