// The command line of the real program: usage, options, response files,
// the output file and its guards, exit statuses and write failures.
#include <gtest/gtest.h>

#include <filesystem>

#include "helpers.h"
#include "testutil.h"

using namespace tamsiltest;
using testutil::RunResult;
using testutil::TempDir;

namespace {

const std::string BANNER = "Source generater for MC68HC11 microprocessor ver1.00\n\n";

// LDAA #$12, then BRA to itself, at $1000.
const Bytes PROGRAM = {0x86, 0x12, 0x20, 0xFE};
const std::string BODY =
    "\tORG\t$1000\n"
    "L1000\tLDAA \t#$12               \n"
    "L1002\tBRA  \tL1002              \n";
const std::string END = "\tEND\n";

RunResult runtamsil(const TempDir &dir, const std::vector<std::string> &args) {
    return testutil::run(TAMSIL_BIN, args, dir.path());
}

// A folder holding the program as prog.S19.
struct Folder : TempDir {
    Folder() { testutil::writefile(file("prog.S19"), srecfile(0x1000, PROGRAM)); }
};

}  // namespace

TEST(Driver, UsageWithoutArguments) {
    Folder dir;
    RunResult r = runtamsil(dir, {});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, BANNER +
                         "usage: tamsil file[.S19] [-f] [-a] [-g] [-v] [-x] [-b[XXXX]] [-iFILE]... [@resfile] [-sXXXX]...\n\n"
                         "\t-f : generate source to file.asm\n"
                         "\t-a : find the code reached through tables, pointers and pseudo-vectors\n"
                         "\t-g : keep the gaps: the source loads only the loaded addresses\n"
                         "\t-v : trace from all 21 interrupt vectors, vector table as FDB\n"
                         "\t-x : extended source to keep: names, users, text, FILL (orvek -x)\n"
                         "\t-b[XXXX] : raw binary file loaded at XXXX (default: ending at $FFFF)\n"
                         "\t-iFILE : info file of entries, names, tables and comments\n"
                         "\t-sXXXX : start address of code segment\n"
                         "\t@resfile : response file containing start address\n");
}

TEST(Driver, SourceGoesToStandardOutput) {
    Folder dir;
    // Standard output holds the source alone; the banner goes to standard error.
    RunResult r = runtamsil(dir, {"prog"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, BODY + END);
    EXPECT_EQ(r.err, BANNER);
    EXPECT_FALSE(testutil::fileexists(dir.file("prog.ASM")));
}

TEST(Driver, FileOutputWithStartAddresses) {
    Folder dir;
    RunResult r = runtamsil(dir, {"prog", "-f", "-sE000", "-S0100"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, BANNER + "Input  file:[prog.S19]\nOutput file:[prog.ASM]\n");
    std::string text = testutil::readfile(dir.file("prog.ASM"));
    EXPECT_EQ(text, "L0100\tEQU\t$0100\r\n"
                    "\tORG\t$1000\r\n"
                    "L1000\tLDAA \t#$12               \r\n"
                        "L1002\tBRA  \tL1002              \r\n"
                        "LE000\tEQU\t$E000\r\n\tEND\r\n");
}

TEST(Driver, OptionLetters) {
    Folder dir;
    // The first argument is the file name when a file has its name.
    testutil::writefile(dir.file("-f.S19"), srecfile(0x1000, {0x01}));
    RunResult r = runtamsil(dir, {"-f", "prog"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "\tORG\t$1000\nL1000\tNOP  \t                   \n" + END);
    EXPECT_EQ(r.err, BANNER + "tamsil: 'prog' ignored (options begin with '-')\n");
    // Otherwise options may come first.
    std::filesystem::remove(dir.file("-f.S19"));
    r = runtamsil(dir, {"-f", "prog"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, BANNER + "Input  file:[prog.S19]\nOutput file:[prog.ASM]\n");
    EXPECT_EQ(testutil::lf(testutil::readfile(dir.file("prog.ASM"))), BODY + END);
    std::filesystem::remove(dir.file("prog.ASM"));

    r = runtamsil(dir, {"prog", "-q", "-", "x", "-sE000"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, BANNER + "Unknown option 'q'\nUnknown option '" + std::string(1, '\0') + "'\n" +
                         "tamsil: 'x' ignored (options begin with '-')\n");
    EXPECT_EQ(r.out, BODY + "LE000\tEQU\t$E000\n" + END);

    // Only the second character counts: "-fast" asks for the file.
    r = runtamsil(dir, {"prog", "-fast"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "tamsil: in '-fast' only 'f' counts\n");
    EXPECT_EQ(testutil::lf(testutil::readfile(dir.file("prog.ASM"))), BODY + END);

    // -g and -v are options, also as longer words in capitals; the program
    // has neither gaps nor vectors.
    r = runtamsil(dir, {"prog", "-Gaps", "-Vectors"});
    EXPECT_EQ(r.out, BODY + END);
    EXPECT_EQ(r.err, BANNER + "tamsil: in '-Gaps' only 'G' counts\ntamsil: in '-Vectors' only 'V' counts\n");

    // Lower-case digits and fewer than four of them.
    r = runtamsil(dir, {"prog", "-se0", "-s5"});
    EXPECT_EQ(r.out, "L0005\tEQU\t$0005\nL00E0\tEQU\t$00E0\n" + BODY + END);
}

// --cycles belongs to -x: without it the run says so and writes what it
// writes without the option.
TEST(Driver, CyclesWithoutExtendedSourceIsANotice) {
    Folder dir;
    RunResult r = runtamsil(dir, {"prog", "--cycles"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, BODY + END);
    EXPECT_EQ(r.err, BANNER + "tamsil: --cycles writes the cycles into the comments of -x: ignored without -x\n");
    r = runtamsil(dir, {"--cycles", "-f", "prog"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, BANNER + "Input  file:[prog.S19]\nOutput file:[prog.ASM]\n");
    EXPECT_EQ(r.err, "tamsil: --cycles writes the cycles into the comments of -x: ignored without -x\n");
    EXPECT_EQ(testutil::lf(testutil::readfile(dir.file("prog.ASM"))), BODY + END);
    // With -x, no notice; other long words stay unknown options.
    r = runtamsil(dir, {"prog", "-x", "--cycles"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, BANNER);
    EXPECT_NE(r.out.find("\tLDAA\t#$12\t; [2]\n"), std::string::npos) << r.out;
    r = runtamsil(dir, {"prog", "--cycle"});
    EXPECT_EQ(r.err, BANNER + "Unknown option '-'\n");
}

TEST(Driver, ResponseFiles) {
    Folder dir;
    testutil::writefile(dir.file("resp"), "-sE000\t-f\r\n  -S0100\n@other\n");
    RunResult r = runtamsil(dir, {"prog", "@resp"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "L0100\tEQU\t$0100\n" + BODY + "LE000\tEQU\t$E000\n" + END);
    EXPECT_FALSE(testutil::fileexists(dir.file("prog.ASM")));

    // A byte-order mark before the first token is skipped.
    testutil::writefile(dir.file("marked"), "\xEF\xBB\xBF-sE000\n");
    r = runtamsil(dir, {"prog", "@marked"});
    EXPECT_EQ(r.out, BODY + "LE000\tEQU\t$E000\n" + END);

    r = runtamsil(dir, {"prog", "@nofile", "-x"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, BANNER + "response file open error'nofile'\n");
}

TEST(Driver, InvalidStartAddressEndsBeforeAnyFile) {
    struct Case {
        std::vector<std::string> args;
        std::string response;  // content of the file "resp", when used
        std::string token;
    };
    const Case cases[] = {
        {{"prog", "-f", "-sXYZ"}, "", "-sXYZ"},
        {{"prog", "-f", "-s"}, "", "-s"},
        {{"prog", "-f", "-s12345"}, "", "-s12345"},
        {{"prog", "-f", "-SE000x"}, "", "-SE000x"},
        {{"prog", "-f", "@resp"}, "-sE000 -s E000\n", "-s"},
        {{"prog", "-f", "@resp"}, "-s0100\n-s+100\n", "-s+100"},
    };
    for (const Case &c : cases) {
        Folder dir;
        if (!c.response.empty()) testutil::writefile(dir.file("resp"), c.response);
        RunResult r = runtamsil(dir, c.args);
        EXPECT_EQ(r.status, 1) << c.token;
        EXPECT_EQ(r.out, BANNER + "Invalid start address '" + c.token + "'\n");
        // With -f every message that ends the run is also on standard error.
        EXPECT_EQ(r.err, "tamsil: Invalid start address '" + c.token + "'\n");
        EXPECT_FALSE(testutil::fileexists(dir.file("prog.ASM"))) << c.token;
    }
}

// -iFILE, glued like -s, any number of times, in any letter case.
TEST(Driver, InfoFiles) {
    Folder dir;
    testutil::writefile(dir.file("names.info"), "label 1000 Start\r\n");
    testutil::writefile(dir.file("more.info"), "lcomment 1002 forever\n");
    RunResult r = runtamsil(dir, {"prog", "-inames.info", "-Imore.info"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out,
              "\tORG\t$1000\n"
              "Start\tLDAA \t#$12               \n"
              "L1002\tBRA  \tL1002              \tforever\n" +
                  END);
}

// Every info file error is said with its place, before any file exists.
TEST(Driver, InfoFileErrorsEndBeforeAnyFile) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {{"prog", "-f", "-ibad.info"}, "bad.info:2: unknown command 'lable'"},
        {{"prog", "-f", "-inone.info"}, "Info file cannot open 'none.info'"},
        {{"prog", "-f", "-i."}, "Info file cannot open '.'"},
        {{"prog", "-f", "-i"}, "Info file name missing in '-i'"},
        {{"prog", "-f", "-iloop.info"}, "loop.info:1: info file includes itself: 'loop.info'"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        Folder dir;
        testutil::writefile(dir.file("bad.info"), "entry 1000\nlable 1000 Start\n");
        testutil::writefile(dir.file("loop.info"), "include loop.info\n");
        RunResult r = runtamsil(dir, c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, BANNER + c.message + "\n");
        EXPECT_FALSE(testutil::fileexists(dir.file("prog.ASM")));
    }
}

// A bare hc11.info is found in the source tree when tamsil runs from the
// build folder; a name with a folder part is only taken as given.
TEST(Driver, TheRegisterFileIsFoundByItsBareName) {
    TempDir dir;
    // LDAA SCDR; RTS
    testutil::writefile(dir.file("prog.S19"), srecfile(0xE000, {0xB6, 0x10, 0x2F, 0x39}));
    RunResult r = runtamsil(dir, {"prog", "-ihc11.info"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\tLDAA \tSCDR               \n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("SCDR\tEQU\t$102F\t\tSCI data\n"), std::string::npos) << r.out;
    EXPECT_EQ(runtamsil(dir, {"prog", "-i./hc11.info"}).status, 1);
    // An include of the bare name that is not beside its file finds it too.
    testutil::writefile(dir.file("rom.info"), "include hc11.info\nlabel E000 Start\n");
    RunResult included = runtamsil(dir, {"prog", "-irom.info"});
    EXPECT_EQ(included.status, 0) << included.err;
    EXPECT_NE(included.out.find("Start\tLDAA \tSCDR"), std::string::npos) << included.out;
}

TEST(Driver, BinaryInput) {
    TempDir dir;
    testutil::writefile(dir.file("rom.bin"), std::string(PROGRAM.begin(), PROGRAM.end()));
    // -bXXXX loads at XXXX; the name is taken as given, the output named as
    // for S-records.
    RunResult r = runtamsil(dir, {"rom.bin", "-B1000", "-f"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, BANNER + "Input  file:[rom.bin]\nOutput file:[rom.ASM]\n");
    EXPECT_EQ(testutil::lf(testutil::readfile(dir.file("rom.ASM"))), BODY + END);
    // -b alone ends the file at $FFFF; the last -b counts.
    r = runtamsil(dir, {"rom.bin", "-b1000", "-b"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("\tORG\t$FFFC\n"), std::string::npos);
    EXPECT_EQ(runtamsil(dir, {"rom.bin", "-bFFFC"}).out, r.out);
}

TEST(Driver, BinaryFailuresEndBeforeAnyFile) {
    struct Case {
        std::vector<std::string> args;
        std::size_t size;  // of rom.bin
        std::string message;
    };
    const Case cases[] = {
        {{"rom.bin", "-f", "-b"}, 0, "binary file 'rom.bin' is empty"},
        {{"rom.bin", "-f", "-b"}, 0x10001, "binary file 'rom.bin' does not fit below $10000"},
        {{"rom.bin", "-f", "-bFFFD"}, 4, "binary file 'rom.bin' does not fit below $10000"},
        {{"other.bin", "-f", "-b"}, 4, "binary file cannot open 'other.bin'"},
        {{".", "-f", "-b"}, 4, "binary file cannot open '.'"},
        {{"rom.bin", "-f", "-bXYZ"}, 4, "Invalid load address '-bXYZ'"},
        {{"rom.bin", "-f", "-b12345"}, 4, "Invalid load address '-b12345'"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        TempDir dir;
        testutil::writefile(dir.file("rom.bin"), std::string(c.size, '\x01'));
        RunResult r = runtamsil(dir, c.args);
        EXPECT_EQ(r.status, 1);
        // The file names come first, as for S-records, unless an option is refused.
        const std::string names = c.message.rfind("Invalid", 0) == 0 ? "" : "Input  file:[" + c.args[0] + "]\nOutput file:[" +
                                  c.args[0].substr(0, c.args[0].find('.')) + ".ASM]\n";
        EXPECT_EQ(r.out, BANNER + names + c.message + "\n");
        EXPECT_EQ(r.err, "tamsil: " + c.message + "\n");
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
    }
    // The largest binary fits exactly.
    TempDir dir;
    testutil::writefile(dir.file("rom.bin"), std::string(0x10000, '\x01'));
    EXPECT_EQ(runtamsil(dir, {"rom.bin", "-b"}).status, 0);
}

TEST(Driver, OutputFileNames) {
    // The output name is cut before the first '.' of the file name; a '.'
    // in a folder name does not count, and the output lands beside the input.
    TempDir dir;
    std::filesystem::create_directory(dir.file("sub.dir"));
    testutil::writefile(dir.file("sub.dir/prog.S19"), srecfile(0x1000, PROGRAM));
    RunResult r = runtamsil(dir, {"sub.dir/prog", "-f"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, BANNER + "Input  file:[sub.dir/prog.S19]\nOutput file:[sub.dir/prog.ASM]\n");
    EXPECT_EQ(testutil::lf(testutil::readfile(dir.file("sub.dir/prog.ASM"))), BODY + END);

    // The line shows the file read, with its own extension.
    testutil::writefile(dir.file("p.hex"), srecfile(0x1000, PROGRAM));
    r = runtamsil(dir, {"p.hex", "-f"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, BANNER + "Input  file:[p.hex]\nOutput file:[p.ASM]\n");
    EXPECT_EQ(testutil::lf(testutil::readfile(dir.file("p.ASM"))), BODY + END);
}

TEST(Driver, OutputThatIsTheInputIsRefused) {
    const std::string srec = srecfile(0x1000, PROGRAM);
    {
        Folder dir;
        testutil::writefile(dir.file("prog.ASM"), srec);
        RunResult r = runtamsil(dir, {"prog.ASM", "-f"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, BANNER + "Input  file:[prog.ASM]\nOutput file:[prog.ASM]\n" +
                             "Output file [prog.ASM] is the input file\n");
        EXPECT_EQ(testutil::readfile(dir.file("prog.ASM")), srec);
    }
    {
        // Another spelling of the same path.
        Folder dir;
        testutil::writefile(dir.file("prog.ASM"), srec);
        std::string name = dir.path() + "//prog.ASM";
        RunResult r = runtamsil(dir, {name, "-f"});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.out.find("is the input file"), std::string::npos);
        EXPECT_EQ(testutil::readfile(dir.file("prog.ASM")), srec);
    }
    {
        // The output name is a link to the input.
        Folder dir;
        std::filesystem::create_symlink("prog.S19", dir.file("prog.ASM"));
        RunResult r = runtamsil(dir, {"prog", "-f"});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.out.find("Output file [prog.ASM] is the input file\n"), std::string::npos);
        EXPECT_EQ(testutil::readfile(dir.file("prog.S19")), srec);
    }
    {
        // An input missing under the output's own name must not be created.
        TempDir dir;
        RunResult r = runtamsil(dir, {"prog.ASM", "-f"});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.out.find("is the input file"), std::string::npos);
        EXPECT_FALSE(testutil::fileexists(dir.file("prog.ASM")));
    }
    {
        // Names that differ in case are different files here.
        Folder dir;
        testutil::writefile(dir.file("prog.asm"), srec);
        RunResult r = runtamsil(dir, {"prog.asm", "-f"});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(testutil::lf(testutil::readfile(dir.file("prog.ASM"))), BODY + END);
    }
}

TEST(Driver, FileFailures) {
    {
        // The output is begun before the input is opened, and removed again.
        TempDir dir;
        RunResult r = runtamsil(dir, {"prog", "-f"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, BANNER + "Input  file:[prog.S19]\nOutput file:[prog.ASM]\n" +
                             "s1-s9 record cannot open 'prog.S19'\n");
        EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    }
    {
        Folder dir;
        std::filesystem::create_directory(dir.file("prog.ASM"));
        RunResult r = runtamsil(dir, {"prog", "-f"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, BANNER + "Input  file:[prog.S19]\nOutput file:[prog.ASM]\n" +
                             "Can't open File [prog.ASM]\n");
    }
    {
        Folder dir;
        testutil::writefile(dir.file("bad.S19"), "S1050100860172\nS1Z\n");
        RunResult r = runtamsil(dir, {"bad"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, BANNER + "s1-s9 record format error in 'bad.S19', line 2\n"
                                  "bad.S19:2: error: s1-s9 record format error: 'Z' is no hex digit\n");
    }
    // The format is told from the first record, whatever the extension.
    const std::pair<const char *, const char *> named[] = {
        {":0110000011DE\n:0110000011DF\n",
         "Intel HEX record format error in 'bad.S19', line 2\n"
         "bad.S19:2: error: Intel HEX record format error: bad checksum (the record says $DF, its bytes give $DE)\n"},
        {"S2060100000102F5\n",
         "address above $FFFF in 'bad.S19', line 1\n"
         "bad.S19:1: error: address above $FFFF: the record begins at $10000 (memory ends at $FFFF)\n"},
    };
    for (const auto &[content, message] : named) {
        Folder dir;
        testutil::writefile(dir.file("bad.S19"), content);
        RunResult r = runtamsil(dir, {"bad"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, BANNER + message);
        EXPECT_EQ(r.out, "");
    }
    {
        Folder dir;
        testutil::writefile(dir.file("rom.s19"), ":03E000008601395D\n:00000001FF\n");
        RunResult r = runtamsil(dir, {"rom.s19"});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "\tORG\t$E000\nLE000\tLDAA \t#$01               \n\tRTS  \t                   \n\tEND\n");
        // Cut before its end record: the same source, and a warning.
        testutil::writefile(dir.file("cut.hex"), ":03E000008601395D\n");
        RunResult cut = runtamsil(dir, {"cut.hex"});
        EXPECT_EQ(cut.status, 0);
        EXPECT_EQ(cut.out, r.out);
        EXPECT_EQ(cut.err, BANNER + "tamsil: warning: 'cut.hex' ends before its end record (type 01): loaded what it holds\n");
    }
    {
        // -a on 64 KiB of noise: the search for tables goes through all of
        // it, stopped by no count, and the source assembles back.
        Folder dir;
        std::string noise(0x10000, '\0');
        std::uint32_t x = 12345;
        for (char &c : noise) c = static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
        testutil::writefile(dir.file("noise.bin"), noise);
        RunResult r = runtamsil(dir, {"noise.bin", "-b", "-a"});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, BANNER) << r.err;
    }
}

// With -x -a the header says what found each entry point.
TEST(Driver, ExtendedHeaderNamesWhatTheAnalysisFound) {
    Folder dir;
    // LDX #$E005 / JMP 0,X / RTS: the analysis takes $E005 for code, and
    // the run that jumps there names it.
    testutil::writefile(dir.file("ptr.S19"), srecfile(0xE000, {0xCE, 0xE0, 0x05, 0x6E, 0x00, 0x39}));
    RunResult r = runtamsil(dir, {"ptr", "-a", "-x"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find(";   $E005  loc_E005  (-a: jumped to from $E003 in the run of the code at $E000)\n"), std::string::npos) << r.out;
}

TEST(Driver, WriteFailuresAreReported) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    Folder dir;
    // Enough data lines to overflow any pipe buffer.
    testutil::writefile(dir.file("big.S19"), srecfile(0x2000, Bytes(0x8000, 0x00)));
    const std::string bin = TAMSIL_BIN;

    RunResult r = testutil::run("/bin/sh", {"-c", "\"$0\" prog >/dev/full", bin}, dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, BANNER + "Write error on 'standard output'\n");

    r = testutil::run("/bin/bash", {"-c", "\"$0\" big | true; echo \"${PIPESTATUS[0]}\"", bin}, dir.path());
    EXPECT_EQ(r.out, "1\n");
    EXPECT_EQ(r.err, BANNER + "Write error on 'standard output'\n");

    std::filesystem::create_symlink("/dev/full", dir.file("big.ASM"));
    r = testutil::run(bin, {"big", "-f"}, dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Write error on 'big.ASM'\n");
}
