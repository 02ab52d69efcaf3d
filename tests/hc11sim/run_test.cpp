// Whole runs of hc11sim: the example monitors booted and answering
// commands (golden transcripts, compared byte for byte), the timer example
// taking its interrupts at their cycles, the exact lines of the trace and
// of every stop, the refusals of the command line, the dump, and the
// coverage file that makes tamsil -a call code every byte the run executed.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>

#include "sim_helpers.h"

namespace {

using testutil::readfile;
using testutil::RunResult;
using testutil::TempDir;

// Assembles an example (copied into the folder with what it includes).
void assembleExample(const TempDir &dir, const std::string &path, bool extended) {
    // The copy gets the bare file name, because orvek runs inside the folder and leaves the .s19
    // there for sim() to find. The -x sources include hc11regs.inc, which must lie beside them.
    const std::string source = std::string(SOURCE_DIR) + "/" + path;
    const std::string name = source.substr(source.rfind('/') + 1);
    testutil::writefile(dir.file(name), readfile(source));
    const std::string folder = source.substr(0, source.rfind('/'));
    if (extended) testutil::writefile(dir.file("hc11regs.inc"), readfile(folder + "/hc11regs.inc"));
    std::vector<std::string> args = {name};
    if (extended) args.push_back("-x");
    RunResult r = testutil::run(ORVEK_BIN, args, dir.path());
    // An ASSERT in a helper leaves the helper but not the test that called it: after a failed
    // assembly the test goes on without an image, and this failure is the one to read first.
    ASSERT_EQ(r.status, 0) << r.out;
}

RunResult sim(const TempDir &dir, const std::vector<std::string> &args, const std::string &input = "") {
    // Runs in the test's folder, so the file names in args, for images, traces and dumps, can stay
    // relative.
    return testutil::run(HC11SIM_BIN, args, dir.path(), input);
}

// The last line of a text.
std::string lastLine(const std::string &text) {
    // Newlines at the end are dropped first, or the last line would be the empty text after them:
    // "a\nb\n" gives "b". A text without a newline is returned whole, and an empty one stays
    // empty.
    std::string t = text;
    while (!t.empty() && t.back() == '\n') t.pop_back();
    return t.substr(t.rfind('\n') == std::string::npos ? 0 : t.rfind('\n') + 1);
}

struct Transcript {
    // Names both the .s19 that orvek makes and the golden files, so it has to be the source's name
    // without .asm.
    const char *name;
    const char *source;
    bool extended;
};

class GoldenTranscript : public testing::TestWithParam<Transcript> {};

// Feeds <name>.in to the simulated SCI and compares the exit status, standard output and standard
// error with the golden files. The .err file holds the stop line with its cycle count, so a change
// in the timing of an instruction shows here even when the monitor's answers stay the same.
TEST_P(GoldenTranscript, BootsPromptsAndAnswersItsCommands) {
    const Transcript &t = GetParam();
    TempDir dir;
    assembleExample(dir, t.source, t.extended);
    const std::string image = std::string(t.name) + ".s19";
    const std::string golden = std::string(GOLDEN_DIR) + "/hc11sim/" + t.name;
    RunResult r = sim(dir, {image}, readfile(golden + ".in"));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, readfile(golden + ".out"));
    EXPECT_EQ(r.err, readfile(golden + ".err"));
}

INSTANTIATE_TEST_SUITE_P(Examples, GoldenTranscript,
                         testing::Values(Transcript{"monitor", "examples/monitor.asm", false},
                                         Transcript{"rom8k", "examples/extended/rom8k.asm", true}),
                         [](const testing::TestParamInfo<Transcript> &info) { return std::string(info.param.name); });

// A trace line: its cycle, PC, and whether it is an interrupt (and the vector).
struct TraceLine {
    // The count before the instruction runs: the first line of a trace is at 0.
    std::uint64_t cycle;
    unsigned pc;
    bool interrupt;
    unsigned vector;
    // bytes is the instruction in hex, without spaces, and stays empty on an interrupt line; text
    // is the whole line, kept for failure messages and for looking up registers.
    std::string bytes, text;
};

// Turns a trace into records. "3 E003 8612 ..." gives cycle 3, PC $E003 and bytes 8612; "44 E01F
// int=FFF6 ..." gives an interrupt with vector $FFF6.
std::vector<TraceLine> readTrace(const std::string &text) {
    std::vector<TraceLine> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Trace lines begin with the cycle count. Warnings and the stop line begin with "hc11sim:"
        // and are passed over, so a trace mixed with them can be read too.
        if (line.empty() || !std::isdigit(static_cast<unsigned char>(line[0]))) continue;
        // Zeroed, since vector is set on interrupt lines alone.
        TraceLine t{};
        std::istringstream fields(line);
        std::string pc, third;
        fields >> t.cycle >> pc >> third;
        t.pc = std::stoul(pc, nullptr, 16);
        t.interrupt = third.compare(0, 4, "int=") == 0;
        if (t.interrupt) t.vector = std::stoul(third.substr(4), nullptr, 16);
        else t.bytes = third;
        t.text = line;
        lines.push_back(t);
    }
    return lines;
}

// Checks the interrupts against the program's own reading of TCNT and not against fixed cycles, so
// a longer or shorter start-up does not break the timing check.
TEST(TimerExample, TakesItsOutputCompareInterruptEvery2000Cycles) {
    TempDir dir;
    assembleExample(dir, "examples/timer.asm", false);
    RunResult r = sim(dir, {"timer.s19", "--cycles=2100000", "--trace=trace.txt"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The program is waiting in WAI when the limit comes, so the count ends exactly on it; a
    // program running instructions would finish the one under way and could go past.
    EXPECT_EQ(lastLine(r.err), "hc11sim: stopped at $E027 after 2,100,000 cycles: the cycle limit 2,100,000 (--cycles)");
    const auto trace = readTrace(readfile(dir.file("trace.txt")));
    // The first compare is one period after the TCNT the program read.
    std::uint64_t read = 0;
    // FC100E is LDD $100E, the read of TCNT. The loop leaves at the first one, from which the
    // first compare is set.
    for (const TraceLine &t : trace)
        if (t.bytes == "FC100E") {
            read = t.cycle;  // TCNT counts the cycles from reset (prescaler 1)
            break;
        }
    // Zero would mean that no such instruction was found, and every cycle expected below would be
    // wrong.
    ASSERT_GT(read, 0u);
    std::vector<std::uint64_t> taken;
    for (const TraceLine &t : trace)
        if (t.interrupt) {
            EXPECT_EQ(t.vector, 0xFFE6u) << t.text;
            EXPECT_EQ(t.pc, 0xE027u) << "taken out of WAI: " << t.text;
            taken.push_back(t.cycle);
        }
    // Interrupt 1,049 comes 2,098,000 cycles after the read and still fits. Number 1,050 would
    // come 2,100,000 after it, past the limit, as the read itself is later than cycle 0.
    ASSERT_EQ(taken.size(), 1049u);
    for (std::size_t i = 0; i < taken.size(); i++) EXPECT_EQ(taken[i], read + 2000 * (i + 1)) << "interrupt " << i;
    // A thousand ticks make a second: the seconds counter on port B.
    std::string portB;
    // B71004 is STAA $1004, a store to port B. The loop keeps the last one, and the a= of its line
    // is the value stored: 1 after 1,000 of the 1,049 ticks.
    for (const TraceLine &t : trace)
        if (t.bytes == "B71004") portB = t.text;
    EXPECT_NE(portB.find("a=01"), std::string::npos) << portB;
}

// The lines of the trace, exactly: every addressing mode's operand, a
// page 2 and a page 3 instruction, SWI as one interrupt line, the handler,
// RTI, and the illegal opcode trap in place of an instruction line.
TEST(Trace, LinesAreExactlyAsDocumented) {
    // A line gives the cycle at which an instruction starts but the registers as it leaves them:
    // LDS at cycle 0 already shows s=00FF. SWI pushes nine bytes, so S goes from $00FF to $00F6,
    // and its line gives the return address $E01F. RTI goes back there, to the byte $41, whose
    // trap gives the address of the opcode itself.
    TempDir dir;
    simtest::assemble(dir,
        "         ORG     $E000\n"
        "RESET    LDS     #$00FF\n"
        "         LDAA    #$12\n"
        "         STAA    $40\n"
        "         LDX     #$0040\n"
        "         LDAB    0,X\n"
        "         LDY     #$0040\n"
        "         INC     1,Y\n"
        "         BSET    $41 $80\n"
        "         BRSET   0,X $02 NEXT\n"
        "NEXT     CPD     #$1234\n"
        "         SWI\n"
        "         FCB     $41\n"
        "SWIH     RTI\n"
        "ILLH     BRA     ILLH\n"
        "         ORG     $FFF6\n"
        "         FDB     SWIH,ILLH\n"
        "         ORG     $FFFE\n"
        "         FDB     RESET\n"
        "         END\n");
    // The limit of 90 is reached at the end of the second BRA (87 + 3). --trace=- sends the trace
    // to standard error, where it mixes with the warnings in the order of the run: the one about
    // $0041 stands just before the INC that caused it.
    RunResult r = sim(dir, {"prog.s19", "--cycles=90", "--trace=-"});
    ASSERT_EQ(r.status, 0);
    const std::string expected =
        "0 E000 8E00FF a=00 b=00 x=0000 y=0000 s=00FF ccr=D0 ; LDS #$00FF\n"
        "3 E003 8612 a=12 b=00 x=0000 y=0000 s=00FF ccr=D0 ; LDAA #$12\n"
        "5 E005 9740 a=12 b=00 x=0000 y=0000 s=00FF ccr=D0 ; STAA $40\n"
        "8 E007 CE0040 a=12 b=00 x=0040 y=0000 s=00FF ccr=D0 ; LDX #$0040\n"
        "11 E00A E600 a=12 b=12 x=0040 y=0000 s=00FF ccr=D0 ; LDAB $00,X\n"
        "15 E00C 18CE0040 a=12 b=12 x=0040 y=0040 s=00FF ccr=D0 ; LDY #$0040\n"
        "hc11sim: warning: $0041 read by $E010 before anything wrote it\n"
        "19 E010 186C01 a=12 b=12 x=0040 y=0040 s=00FF ccr=D0 ; INC $01,Y\n"
        "26 E013 144180 a=12 b=12 x=0040 y=0040 s=00FF ccr=D8 ; BSET $41 $80\n"
        "32 E016 1E000200 a=12 b=12 x=0040 y=0040 s=00FF ccr=D8 ; BRSET $00,X $02 $E01A\n"
        "39 E01A 1A831234 a=12 b=12 x=0040 y=0040 s=00FF ccr=D9 ; CPD #$1234\n"
        "44 E01F int=FFF6 a=12 b=12 x=0040 y=0040 s=00F6 ccr=D9\n"
        "58 E020 3B a=12 b=12 x=0040 y=0040 s=00FF ccr=D9 ; RTI\n"
        "70 E01F int=FFF8 a=12 b=12 x=0040 y=0040 s=00F6 ccr=D9\n"
        "84 E021 20FE a=12 b=12 x=0040 y=0040 s=00F6 ccr=D9 ; BRA $E021\n"
        "87 E021 20FE a=12 b=12 x=0040 y=0040 s=00F6 ccr=D9 ; BRA $E021\n"
        "hc11sim: stopped at $E021 after 90 cycles: the cycle limit 90 (--cycles)\n";
    // One comparison of the whole text, so an extra line, a missing one or a changed space fails
    // as well as a wrong value.
    EXPECT_EQ(r.err, expected);
}

// LDX reads two bytes, $40 and $41. The first was already named by the LDAA, so the warning from
// $E016 is for $41 alone. $42 is written before it is read and gives none. The instructions before
// HANG take 20 cycles, and 27 turns of 3 end the run at 101.
TEST(Warnings, ReadOfRamBeforeAnyWriteIsNamedOncePerAddress) {
    TempDir dir;
    simtest::assemble(dir,
        "         ORG     $E012\n"
        "RESET    LDAA    $40\n"
        "         LDAB    $40\n"
        "         LDX     $40\n"
        "         STAA    $42\n"
        "         LDAA    $42\n"
        "         STAA    $E012\n"
        "HANG     BRA     HANG\n"
        "         ORG     $FFFE\n"
        "         FDB     RESET\n");
    RunResult r = sim(dir, {"prog.s19", "--cycles=100"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err,
              "hc11sim: warning: $0040 read by $E012 before anything wrote it\n"
              "hc11sim: warning: $0041 read by $E016 before anything wrote it\n"
              "hc11sim: warning: $E012 written by $E01C, which is ROM (an image byte): the write is ignored "
              "(--writable allows it)\n"
              "hc11sim: stopped at $E01F after 101 cycles: the cycle limit 100 (--cycles)\n");
}

// Every stop, said as the run ends it.
struct StopCase {
    const char *name;
    const char *program;  // from $E000, after LDS #$00FF
    // Command line options added after the image's name.
    std::vector<std::string> options;
    // What the program receives through the SCI, given on standard input; empty for the cases that
    // read nothing.
    const char *input;
    const char *message;  // the last line of standard error
};

class Stops : public testing::TestWithParam<StopCase> {};

// Each program follows an LDS of three bytes and 3 cycles, so it begins at $E003 with the count at
// 3; the addresses and counts in the messages include that. No vector but RESET is set, which the
// cases without a handler depend on.
TEST_P(Stops, SaidWithThePlaceAndTheCycles) {
    const StopCase &c = GetParam();
    TempDir dir;
    simtest::assemble(dir, std::string("         ORG     $E000\n"
                                       "RESET    LDS     #$00FF\n") +
                               c.program +
                               "         ORG     $FFFE\n"
                               "         FDB     RESET\n");
    std::vector<std::string> args = {"prog.s19"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    RunResult r = sim(dir, args, c.input);
    // Each of these stops is a normal end with status 0, even an illegal opcode. Status 1 is what
    // the refused command lines below get.
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(lastLine(r.err), c.message) << r.err;
}

// Echoes what the SCI receives, at 2,080 cycles a byte. Reading $102E and then $102F clears RDRF,
// so LOOP waits for the next byte. The addresses are written in full because the programs that use
// it do not load X.
const char *echoLoop =
    "         LDAA    #$30\n"
    "         STAA    $102B\n"
    "         LDAA    #$0C\n"
    "         STAA    $102D\n"
    "LOOP     LDAA    $102E\n"
    "         BITA    #$20\n"
    "         BEQ     LOOP\n"
    "         LDAA    $102F\n"
    "         STAA    $102F\n"
    "         BRA     LOOP\n";

// Cycles ends at 3 + 333,333 * 3 = 1,000,002, as an instruction is not cut short. Break stops
// before the instruction at $E005 runs: 3 + 2 + 2 = 7. In StopWithSSetIsNoStop, STOP costs 2
// cycles and the run goes on to the WAI, 14 more, which gives 19. IdleAfterTheInput counts two
// frames, 4,160, then 39 for set-up and polling and the 50,000 of --idle. InterruptWithoutHandler
// is due at 8,192, just as a BRA ends (11 + 2,727 * 3), and taking it brings the count to 8,204.
INSTANTIATE_TEST_SUITE_P(Run, Stops, testing::Values(
    StopCase{"Cycles", "HANG     BRA     HANG\n", {"--cycles=1,000,000"}, "",
             "hc11sim: stopped at $E003 after 1,000,002 cycles: the cycle limit 1,000,000 (--cycles)"},
    StopCase{"Break", "         NOP\n         NOP\nHERE     NOP\n         BRA     HERE\n", {"--break=E005", "--break=$E006"}, "",
             "hc11sim: stopped at $E005 after 7 cycles: breakpoint $E005 (--break)"},
    StopCase{"StopWithSClear", "         CLRA\n         TAP\n         STOP\n", {}, "",
             "hc11sim: stopped at $E005 after 9 cycles: STOP with the S bit clear"},
    StopCase{"StopWithSSetIsNoStop", "         STOP\n         WAI\n", {}, "",
             "hc11sim: stopped at $E004 after 19 cycles: WAI with no interrupt that could ever wake it"},
    StopCase{"IdleAfterTheInput", echoLoop, {"--idle=50000"}, "ab",
             "hc11sim: stopped at $E00D after 54,199 cycles: the end of the input, then 50,000 cycles waiting for the "
             "receiver (--idle)"},
    StopCase{"UnreadInput",
             "         LDAA    #$0C\n         STAA    $102D\nHANG     BRA     HANG\n", {"--idle=10000"}, "x",
             "hc11sim: stopped at $E008 after 10,167 cycles: a received byte left unread for 10,000 cycles (--idle)"},
    StopCase{"JumpIntoNothing", "         JMP     $4000\n", {}, "",
             "hc11sim: stopped at $4000 after 6 cycles: $4000 holds no loaded or written value (reached from $E003)"},
    StopCase{"IllegalOpcodeWithoutHandler", "         FCB     $18,$41\n", {}, "",
             "hc11sim: stopped at $E003 after 18 cycles: illegal opcode $18 $41 at $E003, and the vector at $FFF8 "
             "holds no value"},
    StopCase{"InterruptWithoutHandler",
             "         LDAA    #$40\n         STAA    $1024\n         CLI\nHANG     BRA     HANG\n", {}, "",
             "hc11sim: stopped at $E009 after 8,204 cycles: interrupt through $FFF0, which holds no value"}),
    [](const testing::TestParamInfo<StopCase> &info) { return std::string(info.param.name); });

// A line end of a file is the Return key (CR), unless the input is raw.
TEST(Input, LineEndsOfAFileReachTheSciAsCarriageReturns) {
    TempDir dir;
    simtest::assemble(dir, std::string("         ORG     $E000\n"
                                       "RESET    LDS     #$00FF\n") +
                               echoLoop +
                               "         ORG     $FFFE\n"
                               "         FDB     RESET\n");
    // Holds the three kinds of line end. CR LF must arrive as a single CR, a lone LF becomes CR,
    // and a lone CR stays; echoLoop sends back what it got, so the output shows what reached the
    // SCI.
    const std::string input = "a\r\nb\nc\rd";
    EXPECT_EQ(sim(dir, {"prog.s19"}, input).out, "a\rb\rc\rd");
    EXPECT_EQ(sim(dir, {"prog.s19", "--raw-input"}, input).out, input);
}

// What the command line cannot be run with: status 1 and one message.
struct Refusal {
    const char *name;
    // The whole command line, the image's name included, since some cases give none.
    std::vector<std::string> args;
    const char *message;
};

class Refusals : public testing::TestWithParam<Refusal> {};

// Each case finds the same three files: an end record with no data, a record with letters that are
// not hex, and one byte at $E000 with no reset vector. x.s19 is not among them, so the cases that
// name it also check that the options are refused before the image is opened.
TEST_P(Refusals, EndTheRunWithStatusOne) {
    const Refusal &c = GetParam();
    TempDir dir;
    testutil::writefile(dir.file("empty.s19"), "S9030000FC\r\n");
    testutil::writefile(dir.file("bad.s19"), "S1130000GG\r\n");
    testutil::writefile(dir.file("novector.s19"), "S104E000011A\r\n");
    RunResult r = sim(dir, c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.message);
    // Nothing may reach standard output, which carries the simulated SCI's bytes.
    EXPECT_EQ(r.out, "");
}

// CannotOpen and TraceCannotBeWritten are refused because a file or folder is not there. The
// latter adds -sE000 to novector.s19, since without a start address the run would end on the
// missing reset vector and not get to the trace file.
INSTANTIATE_TEST_SUITE_P(CommandLine, Refusals, testing::Values(
    Refusal{"NoImage", {}, "hc11sim: no image given (hc11sim --help shows how)\n"},
    Refusal{"UnknownOption", {"x.s19", "--fast"}, "hc11sim: unknown option '--fast' (hc11sim --help lists them)\n"},
    Refusal{"BadCount", {"x.s19", "--cycles=12k"}, "hc11sim: '12k' in '--cycles=12k' is not a decimal number below 2^63\n"},
    Refusal{"BadBreak", {"x.s19", "--break=12345"},
            "hc11sim: '12345' in '--break=12345' is not an address (one to four hex digits)\n"},
    Refusal{"BadRange", {"x.s19", "--ram=8000-7FFF"},
            "hc11sim: '8000-7FFF' in '--ram=8000-7FFF' is not a range (XXXX-YYYY, the first not above the last)\n"},
    Refusal{"BadPort", {"x.s19", "--port=F=12"}, "hc11sim: 'F' in '--port=F=12' is no port (A, B, C, D or E)\n"},
    Refusal{"BadAdc", {"x.s19", "--adc=8=12"}, "hc11sim: '8' in '--adc=8=12' is no A/D channel (0 to 7)\n"},
    Refusal{"MissingValue", {"x.s19", "--trace="}, "hc11sim: option '--trace' needs a value: a file name\n"},
    Refusal{"FlagWithValue", {"x.s19", "--writable=1"}, "hc11sim: option '--writable' takes no value\n"},
    Refusal{"CannotOpen", {"missing.s19"}, "hc11sim: cannot open 'missing.s19'\n"},
    Refusal{"NoData", {"empty.s19"}, "hc11sim: 'empty.s19' holds no data record: nothing to run\n"},
    Refusal{"BadRecord", {"bad.s19"},
            "hc11sim: bad.s19:1: not an S-record this program can read ('G' is no hex digit)\n"},
    Refusal{"NoResetVector", {"novector.s19"},
            "hc11sim: the image holds no reset vector ($FFFE-$FFFF): give the start address with -sXXXX\n"},
    Refusal{"TraceCannotBeWritten", {"novector.s19", "-sE000", "--trace=nofolder/t.txt"},
            "hc11sim: cannot write 'nofolder/t.txt'\n"}),
    [](const testing::TestParamInfo<Refusal> &info) { return std::string(info.param.name); });

// The program writes to each kind of place: RAM at $80 and $81, a register, external RAM and ROM.
// The dump is read back with tamsil's own loader, so the test checks its contents and not how the
// bytes are split into records.
TEST(Dump, HoldsEveryByteLoadedOrWrittenAsS1Records) {
    TempDir dir;
    const tamsil::Image program = simtest::assemble(dir,
        "         ORG     $C000\n"
        "RESET    LDD     #$ABCD\n"
        "         STD     $80\n"
        "         STAA    $102B          a register: not in the dump\n"
        "         STAB    $9000          external RAM\n"
        "         STAB    $C000          ROM: ignored\n"
        "HANG     BRA     HANG\n"
        "         ORG     $FFFE\n"
        "         FDB     RESET\n");
    RunResult r = sim(dir, {"prog.s19", "--cycles=100", "--ram=9000-9FFF", "--dump=out.s19"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string text = readfile(dir.file("out.s19"));
    EXPECT_NE(text.find("\r\n"), std::string::npos);
    EXPECT_EQ(text.find("\n\n"), std::string::npos);
    tamsil::Image dumped;
    tamsil::SRecordLoader loader(dumped);
    const tamsil::LoadOutcome outcome = loader.loadText(text);
    ASSERT_EQ(outcome.result, tamsil::LoadResult::Loaded);
    EXPECT_TRUE(outcome.badChecksums.empty());
    // A 32-bit counter, because a 16-bit one would wrap from $FFFF to 0 and the loop would not
    // end. Every address is checked both ways: a byte missing from the dump fails, and so does one
    // that should not be there, such as $102B.
    for (std::uint32_t a = 0; a <= 0xFFFF; a++) {
        const bool expected = program.isLoaded(a) || a == 0x80 || a == 0x81 || a == 0x9000;
        ASSERT_EQ(dumped.isLoaded(a), expected) << std::hex << a;
        if (program.isLoaded(a)) {
            // Covers $C000 too: the STAB there is ignored, so the dump must hold the opcode that
            // was loaded.
            EXPECT_EQ(dumped.byteAt(a), program.byteAt(a)) << std::hex << a;
        }
    }
    // STD stores A at the lower address, so $ABCD gives $AB at $80 and $CD at $81. STAB then puts
    // $CD at $9000.
    EXPECT_EQ(dumped.byteAt(0x80), 0xAB);
    EXPECT_EQ(dumped.byteAt(0x81), 0xCD);
    EXPECT_EQ(dumped.byteAt(0x9000), 0xCD);
    // The start address in the end record: where the run began.
    ASSERT_TRUE(outcome.startAddress.has_value());
    EXPECT_EQ(*outcome.startAddress, 0xC000u);
}

}  // namespace

namespace {

// The code lines of an orvek listing: each instruction's address and
// length. Data lines (FCB, FDB, FCC, RMB ...) are not code.
std::map<unsigned, unsigned> codeLines(const std::string &listing) {
    // Maps the address of each instruction to its length: a listing line with number 12, address
    // E003 and bytes 8612, then LDAA #$12, gives $E003 a length of 2.
    std::map<unsigned, unsigned> code;
    std::istringstream in(listing);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream f(line);
        std::string number, address, bytes, word;
        if (!(f >> number >> address >> bytes)) continue;
        // Passes over lines that lack a four-digit address, a number in front or an even count of
        // digits in the bytes field, such as headings and lines that produce no bytes.
        if (address.size() != 4 || !std::isxdigit(static_cast<unsigned char>(address[0])) ||
            !std::isdigit(static_cast<unsigned char>(number[0])) || bytes.size() % 2 != 0 ||
            !std::isxdigit(static_cast<unsigned char>(bytes[0])))
            continue;
        // The field after the bytes: a label or the operation.
        std::vector<std::string> words;
        while (f >> word) words.push_back(word);
        hc11::Mnemonic m;
        std::string op = words.empty() ? "" : words[0];
        // If the first word is no mnemonic it is taken for a label, and the second word is tried.
        // A data line fails both times and is left out.
        if (!hc11::mnemonicNamed(op, m) && words.size() > 1) op = words[1];
        if (hc11::mnemonicNamed(op, m)) code[std::stoul(address, nullptr, 16)] = static_cast<unsigned>(bytes.size() / 2);
    }
    return code;
}

// A monitor runs its commands (a jump or call through its command table, a
// program called at an address typed in, a SWI back into it, interrupts,
// text read by its output routine); its coverage file makes tamsil -a call
// every byte it executed code, each instruction where the run found it.
struct CoverageCase {
    const char *name;
    const char *source;
    bool extended;
    std::vector<const char *> entries;  // some the file must hold
};

class CoverageRoundTrip : public testing::TestWithParam<CoverageCase> {};

// The run writes a coverage file and a trace; tamsil turns the image and the coverage file back
// into source; orvek assembles that source with a listing. The trace says what was executed and
// the listing what tamsil took for code, and the two are compared instruction by instruction.
TEST_P(CoverageRoundTrip, TamsilCallsCodeEveryByteTheRunExecuted) {
    const CoverageCase &c = GetParam();
    TempDir dir;
    assembleExample(dir, c.source, c.extended);
    const std::string image = std::string(c.name) + ".s19";
    RunResult r = sim(dir, {image, "--coverage=run.info", "--trace=trace.txt"},
                      readfile(std::string(GOLDEN_DIR) + "/hc11sim/" + c.name + ".in"));
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string info = readfile(dir.file("run.info"));
    // The CR LF in the text sought ends the address, so a longer entry cannot match by its
    // beginning.
    for (const char *entry : c.entries)
        EXPECT_NE(info.find(std::string("entry ") + entry + "\r\n"), std::string::npos) << entry << "\n" << info;
    // At least one stretch must be marked as data. Without this, a file that called the whole
    // image code would pass the checks below.
    EXPECT_NE(info.find("\r\ndata "), std::string::npos) << info;

    // tamsil writes its source on standard output; orvek lists it.
    RunResult t = testutil::run(TAMSIL_BIN, {image, "-a", "-irun.info"}, dir.path());
    ASSERT_EQ(t.status, 0) << t.out << t.err;
    testutil::writefile(dir.file("again.asm"), t.out);
    RunResult b = testutil::run(ORVEK_BIN, {"again.asm", "-l"}, dir.path());
    ASSERT_EQ(b.status, 0) << b.out;
    const auto code = codeLines(readfile(dir.file("again.lst")));
    // An empty map would mean that the listing was not understood; stopping here gives one failure
    // and not one for each trace line.
    ASSERT_FALSE(code.empty());
    std::set<unsigned> starts;
    std::vector<bool> inCode(0x10000, false);
    for (const auto &line : code) {
        starts.insert(line.first);
        // The mask keeps an instruction that runs past $FFFF inside the table of 65,536 entries.
        for (unsigned i = 0; i < line.second; i++) inCode[(line.first + i) & 0xFFFF] = true;
    }
    int checked = 0;
    for (const TraceLine &line : readTrace(readfile(dir.file("trace.txt")))) {
        if (line.interrupt || line.pc < 0xE000) continue;  // a program typed into RAM is no image byte
        // Two separate conditions: an instruction must begin where the run found it, and each of
        // its bytes must be code. Bytes covered by a neighbour decoded out of step would meet the
        // second but not the first.
        EXPECT_TRUE(starts.count(line.pc)) << "no instruction of tamsil's begins at " << line.text;
        for (unsigned i = 0; i < line.bytes.size() / 2; i++)
            ASSERT_TRUE(inCode[line.pc + i]) << "executed, not code: " << line.text;
        checked++;
    }
    // Guards against a pass with nothing compared, as an empty trace or one wholly below $E000
    // would give.
    EXPECT_GT(checked, 1000);
}

// The entries named are reached through an indexed jump or call or through a vector, where the
// address does not stand in the instruction. They show that the coverage file supplies what
// following the code from RESET could miss.
INSTANTIATE_TEST_SUITE_P(
    Examples, CoverageRoundTrip,
    testing::Values(
        // CMDDUMP is not run; CMDMOD, CMDGO, CMDHELP behind JMP 0,X; SWIHND.
        CoverageCase{"monitor", "examples/monitor.asm", false, {"E000", "E0AA", "E110", "E129", "E132"}},
        // The command handlers behind JSR 0,X, the SCI and real-time interrupts.
        CoverageCase{"rom8k", "examples/extended/rom8k.asm", true, {"E000", "E10B", "E14C", "E20A", "E21E"}}),
    [](const testing::TestParamInfo<CoverageCase> &info) { return std::string(info.param.name); });

}  // namespace
