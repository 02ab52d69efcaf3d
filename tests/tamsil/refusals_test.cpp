// The warnings and refusals of the real program, case by case: standard
// output, standard error, the files of the folder afterwards and the
// status; and that a warning or a notice never changes what a run writes.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "helpers.h"
#include "testutil.h"

using namespace tamsiltest;
using testutil::RunResult;

namespace fs = std::filesystem;

namespace {

// Comes out on standard output when -f sends the source to a .ASM file, and on standard error when
// standard output is to hold the source alone. The expected texts of the cases put it on one
// stream or the other accordingly, and the out-of-memory test takes it as the sign that the
// program got started.
const std::string BANNER = "Source generater for MC68HC11 microprocessor ver1.00\n\n";

// LDAA #$12, then BRA to itself, at $1000.
const std::string ROM = srecfile(0x1000, {0x86, 0x12, 0x20, 0xFE});
// The text ROM must give, compared byte for byte, trailing blanks included. The name is padded to
// 5 characters, a TAB follows, and the whole is filled to 25: "LDAA " and the TAB make 6, "#$12"
// makes 10, so 15 blanks follow. The branch 20 FE at $1002 adds -2 to the next address $1004 and
// so names its own line.
const std::string ROM_SOURCE =
    "\tORG\t$1000\n"
    "L1000\tLDAA \t#$12               \n"
    "L1002\tBRA  \tL1002              \n"
    "\tEND\n";

// A file of the folder; "->TARGET" makes a symbolic link, "/" a folder.
struct File {
    // The content doubles as the kind of entry, so a plain file whose text is exactly "/" or
    // begins with "->" cannot be described here.
    std::string name, content;
};

// Creates the entries in the order given, directly in the test's folder. A failing file system
// call throws, which ends the test as failed.
void make(const testutil::TempDir &t, const std::vector<File> &files) {
    for (const File &f : files) {
        // A folder in place of an input file gives a read that fails whatever the user's rights
        // are; taking away read permission would not stop root.
        if (f.content == "/")
            fs::create_directory(t.file(f.name));
        else if (f.content.rfind("->", 0) == 0)
            fs::create_symlink(f.content.substr(2), t.file(f.name));
        else
            testutil::writefile(t.file(f.name), f.content);
    }
}

// The bare names of the entries directly in the folder: files, links and subfolders alike, without
// descending. A set makes the comparison independent of the order in which the directory is
// listed.
std::set<std::string> names(const testutil::TempDir &t) {
    std::set<std::string> found;
    for (auto &e : fs::directory_iterator(t.path())) found.insert(e.path().filename().string());
    return found;
}

// One run of the program in a folder of its own. The table fills the members by position, so a new
// member or another order means changing each row.
struct Case {
    const char *what;
    // Present before the run; an empty list starts the program in an empty folder.
    std::vector<File> files;
    std::vector<std::string> args;
    int status;
    // Compared whole, not searched. With -f a refusal is expected on both streams: the plain
    // message on standard output after the file lines, and a form with "tamsil: " or file and line
    // in front on standard error.
    std::string out, err;
    // Empty for the runs that write to standard output and for the refused ones, which must leave
    // no output file behind.
    std::vector<std::string> made;  // files the run adds to the folder
};

TEST(Refusals, EveryCase) {
    // Stops after the opening quote; each row adds the file name and the closing quote.
    const std::string noData = "no data record in '";
    // Expected checksums can be worked out by hand: the record 07 10 00 86 12 20 FE sums to $1CD,
    // whose low byte inverted is the $32 that the warnings quote. A binary with a bare -b is
    // expected to end at $FFFF, so four bytes begin at $FFFC.
    const Case cases[] = {
        // Nothing loaded: no output file, status 1, the message where the
        // loader's others go.
        {"Intel HEX without data", {{"p.hex", ":020000020000FC\n:00000001FF\n"}}, {"p.hex", "-f"}, 1,
         BANNER + "Input  file:[p.hex]\nOutput file:[p.ASM]\n" + noData + "p.hex'\n", "tamsil: " + noData + "p.hex'\n", {}},
        {"S2 records without data", {{"p.s19", "S204001000EB\nS9030000FC\n"}}, {"p"}, 1, "",
         BANNER + noData + "p.s19'\n", {}},
        {"an S2 record above $FFFF", {{"p.s19", "S2080100000102030400\nS9030000FC\n"}}, {"p"}, 1, "",
         BANNER + "address above $FFFF in 'p.s19', line 1\n"
                  "p.s19:1: error: address above $FFFF: the record begins at $10000 (memory ends at $FFFF)\n", {}},
        {"a text", {{"p.S19", "hello world\n"}}, {"p"}, 1, "", BANNER + noData + "p.S19'\n", {}},
        {"an empty file", {{"p.S19", ""}}, {"p", "-f"}, 1,
         BANNER + "Input  file:[p.S19]\nOutput file:[p.ASM]\n" + noData + "p.S19'\n", "tamsil: " + noData + "p.S19'\n", {}},
        {"records without data", {{"p.S19", "S1031000EC\nS9030000FC\n"}}, {"p"}, 1, "",
         BANNER + noData + "p.S19'\n", {}},
        {"the previous source stays", {{"p.S19", ""}, {"p.ASM", "old\n"}}, {"p", "-f"}, 1,
         BANNER + "Input  file:[p.S19]\nOutput file:[p.ASM]\n" + noData + "p.S19'\n", "tamsil: " + noData + "p.S19'\n", {}},

        // Arguments and letters that are not read are named.
        {"an address after -b", {{"boot.bin", std::string("\x86\x12\x20\xFE", 4)}}, {"boot.bin", "-b", "E000"}, 0,
         "L0000\tEQU\t$0000\nL20FE\tEQU\t$20FE\nL8612\tEQU\t$8612\n\tORG\t$FFFC\n* LFFFC\n\tFCB\t$86,$12\n"
         "\tFCC\t' '\n\tFCB\t$FE\n\tEND\n",
         BANNER + "tamsil: 'E000' ignored: write -bE000\n", {}},
        {"a C address after -b", {{"boot.bin", std::string("\x86\x12\x20\xFE", 4)}}, {"boot.bin", "-b", "0x8000", "-b1000"},
         0, ROM_SOURCE,
         BANNER + "tamsil: '0x8000' ignored: write -b8000\n", {}},
        {"a second file name", {{"rom.S19", ROM}}, {"rom", "two.s19"}, 0, ROM_SOURCE,
         BANNER + "tamsil: 'two.s19' ignored (options begin with '-')\n", {}},
        {"letters after a flag", {{"rom.S19", ROM}}, {"rom", "-gv"}, 0, ROM_SOURCE,
         BANNER + "tamsil: in '-gv' only 'g' counts: write -g -v\n", {}},
        {"letters after -a", {{"rom.S19", ROM}}, {"rom", "-ag"}, 0,
         "\tORG\t$1000\n* entry: lowest address\n" + ROM_SOURCE.substr(ROM_SOURCE.find("L1000")),
         BANNER + "tamsil: in '-ag' only 'a' counts: write -a -g\n", {}},
        {"letters that are no options", {{"rom.S19", ROM}}, {"rom", "-gs"}, 0, ROM_SOURCE,
         BANNER + "tamsil: in '-gs' only 'g' counts\n", {}},
        {"options before the file name", {{"rom.s19", ROM}}, {"-f", "-v", "rom.s19"}, 0,
         BANNER + "Input  file:[rom.s19]\nOutput file:[rom.ASM]\n", "", {"rom.ASM"}},
        {"a file named like the option is read", {{"-f.S19", ROM}, {"rom.s19", ROM}}, {"-f", "rom.s19"}, 0, ROM_SOURCE,
         BANNER + "tamsil: 'rom.s19' ignored (options begin with '-')\n", {}},
        {"no file name at all", {}, {"-f", "-v"}, 1, "", BANNER + "s1-s9 record cannot open '-f.S19'\n", {}},

        // A binary that cannot be used gets the file lines first, as an
        // S-record input does.
        {"an empty binary", {{"rom.bin", ""}}, {"rom.bin", "-b", "-f"}, 1,
         BANNER + "Input  file:[rom.bin]\nOutput file:[rom.ASM]\nbinary file 'rom.bin' is empty\n",
         "tamsil: binary file 'rom.bin' is empty\n", {}},
        {"an unreadable binary", {{"rom.bin", "/"}}, {"rom.bin", "-b", "-f"}, 1,
         BANNER + "Input  file:[rom.bin]\nOutput file:[rom.ASM]\nbinary file cannot open 'rom.bin'\n",
         "tamsil: binary file cannot open 'rom.bin'\n", {}},

        // A record past $FFFF goes on at $0000, named by its line.
        {"a record past $FFFF", {{"w.s19", s1(0x1000, {0x01}) + "\n" + s1(0xFFFE, {0x01, 0x02, 0x08, 0x39}) + "\n"}},
         {"w.s19", "-g", "-s0"}, 0,
         "\tORG\t$0000\nL0000\tINX  \t                   \n\tRTS  \t                   \nL0102\tEQU\t$0102\n"
         "\tORG\t$1000\n* L1000\n\tFCB\t$01\n\tORG\t$FFFE\n* LFFFE\n\tFCB\t$01,$02\n\tEND\n",
         BANNER + "w.s19:2: warning: record runs past $FFFF and wraps to $0000\n", {}},
        {"Intel HEX data past $FFFF", {{"w.hex", ":0110000011DE\n:02FFFF000102FD\n:00000001FF\n"}}, {"w.hex", "-g"}, 0,
         "\tORG\t$0000\nL0000\tIDIV \t                   \nL0001\tEQU\t$0001\n\tORG\t$1000\n* L1000\n\tFCB\t$11\n"
         "\tORG\t$FFFF\n* LFFFF\n\tFCB\t$01\n\tEND\n",
         BANNER + "w.hex:2: warning: record runs past $FFFF and wraps to $0000\n", {}},
        // Records after the end record are not read, and that is told.
        {"an S1 record after S9", {{"e.s19", s1(0x1000, {0x01}) + "\nS9030000FC\n" + s1(0x2000, {0x01}) + "\n"}},
         {"e.s19", "-g"}, 0, "\tORG\t$1000\nL1000\tNOP  \t                   \n\tEND\n",
         BANNER + "e.s19:3: warning: a record after the end record is not read\n", {}},
        {"an Intel HEX record after type 01", {{"e.hex", ":0110000001EE\n:00000001FF\n:0120000001DE\n"}},
         {"e.hex", "-g"}, 0, "\tORG\t$1000\nL1000\tNOP  \t                   \n\tEND\n",
         BANNER + "e.hex:3: warning: a record after the end record is not read\n", {}},
        // The line told is that of the first data record after it, as for S-records.
        {"an Intel HEX data record after type 01 and 02",
         {{"f.hex", ":03E000008601395D\n:00000001FF\n:020000020000FC\n:01E10000AA74\n"}}, {"f.hex", "-g"}, 0,
         "\tORG\t$E000\nLE000\tLDAA \t#$01               \n\tRTS  \t                   \n\tEND\n",
         BANNER + "f.hex:4: warning: a record after the end record is not read\n", {}},
        // The last instruction's operand would lie past $FFFF.
        {"an instruction at $FFFF", {{"t.s19", s1(0xFFFF, {0x87}) + "\n"}}, {"t.s19", "-sFFFF"}, 0,
         "L0000\tEQU\t$0000\nL0087\tEQU\t$0087\n\tORG\t$FFFF\nLFFFF\tFCB\t$87\n\tEND\n", BANNER, {}},

        // Endless and oversized inputs stop at 16 MiB.
        {"an endless image", {{"z.s19", "->/dev/zero"}}, {"z.s19", "-f"}, 1,
         BANNER + "Input  file:[z.s19]\nOutput file:[z.ASM]\ninput file 'z.s19' is larger than 16 MiB\n",
         "tamsil: input file 'z.s19' is larger than 16 MiB\n", {}},
        {"an endless info file", {{"rom.S19", ROM}, {"z.info", "->/dev/zero"}}, {"rom", "-iz.info"}, 1, "",
         BANNER + "Info file 'z.info' is larger than 16 MiB\n", {}},
        {"an endless include", {{"rom.S19", ROM}, {"a.info", "include /dev/zero\n"}}, {"rom", "-ia.info", "-f"}, 1,
         BANNER + "a.info:1: info file '/dev/zero' is larger than 16 MiB\n",
         "tamsil: a.info:1: info file '/dev/zero' is larger than 16 MiB\n", {}},
        {"an endless response file", {{"rom.S19", ROM}, {"z", "->/dev/zero"}}, {"rom", "@z"}, 1, "",
         BANNER + "response file 'z' is larger than 16 MiB\n", {}},

        // A record that cannot be read is named by its line, with what is
        // wrong with it; a wrong checksum is told and the record loads.
        {"a character that is no hex digit", {{"d.s19", "S107E0008601C602C9\nS105E00801G012\n"}}, {"d.s19", "-f"}, 1,
         BANNER + "Input  file:[d.s19]\nOutput file:[d.ASM]\ns1-s9 record format error in 'd.s19', line 2\n",
         "d.s19:2: error: s1-s9 record format error: 'G' is no hex digit\n", {}},
        {"a record cut short", {{"d.s19", "\n\nS107E004860\n"}}, {"d.s19", "-f"}, 1,
         BANNER + "Input  file:[d.s19]\nOutput file:[d.ASM]\ns1-s9 record format error in 'd.s19', line 3\n",
         "d.s19:3: error: s1-s9 record format error: the record ends after 4 of the 8 bytes its count gives\n", {}},
        {"a record without its count", {{"d.s19", "S1\n"}}, {"d.s19", "-f"}, 1,
         BANNER + "Input  file:[d.s19]\nOutput file:[d.ASM]\ns1-s9 record format error in 'd.s19', line 1\n",
         "d.s19:1: error: s1-s9 record format error: the record ends before its count\n", {}},
        {"a count too small", {{"d.s19", "S102E000\n"}}, {"d.s19", "-f"}, 1,
         BANNER + "Input  file:[d.s19]\nOutput file:[d.ASM]\ns1-s9 record format error in 'd.s19', line 1\n",
         "d.s19:1: error: s1-s9 record format error: its count $02 leaves no room for the address and the checksum\n",
         {}},
        {"Intel HEX: a bad checksum is refused", {{"d.hex", ":03E000008601395C\n:00000001FF\n"}}, {"d.hex", "-f"}, 1,
         BANNER + "Input  file:[d.hex]\nOutput file:[d.ASM]\nIntel HEX record format error in 'd.hex', line 1\n",
         "d.hex:1: error: Intel HEX record format error: bad checksum (the record says $5C, its bytes give $5D)\n", {}},
        {"Intel HEX: a count that is not the length", {{"d.hex", "\n:04E000008601395D\n"}}, {"d.hex", "-f"}, 1,
         BANNER + "Input  file:[d.hex]\nOutput file:[d.ASM]\nIntel HEX record format error in 'd.hex', line 2\n",
         "d.hex:2: error: Intel HEX record format error: its count $04 gives 9 bytes, the line holds 8 bytes\n", {}},
        {"Intel HEX: no hex digit", {{"d.hex", ":03E0000086O1395D\n"}}, {"d.hex", "-f"}, 1,
         BANNER + "Input  file:[d.hex]\nOutput file:[d.ASM]\nIntel HEX record format error in 'd.hex', line 1\n",
         "d.hex:1: error: Intel HEX record format error: 'O' is no hex digit\n", {}},
        {"Intel HEX: a record without its mark", {{"d.hex", ":03E000008601395D\n03E000008601395D\n"}}, {"d.hex", "-f"}, 1,
         BANNER + "Input  file:[d.hex]\nOutput file:[d.ASM]\nIntel HEX record format error in 'd.hex', line 2\n",
         "d.hex:2: error: Intel HEX record format error: '0' where a record begins with ':'\n", {}},
        {"Intel HEX: an unknown type", {{"d.hex", ":00000007F9\n"}}, {"d.hex", "-f"}, 1,
         BANNER + "Input  file:[d.hex]\nOutput file:[d.ASM]\nIntel HEX record format error in 'd.hex', line 1\n",
         "d.hex:1: error: Intel HEX record format error: record type $07 is none of 00 to 05\n", {}},
        {"S2: a bad checksum loads, told", {{"d.s19", "S2070010008601C600\nS804000000FB\n"}}, {"d.s19", "-f"}, 0,
         BANNER + "Input  file:[d.s19]\nOutput file:[d.ASM]\n",
         "d.s19:1: warning: bad checksum (the record says $00, its bytes give $9B)\n", {"d.ASM"}},
        {"a bad checksum", {{"rom.s19", "S0030000FC\nS1071000861220FE00\nS9030000FC\n"}}, {"rom.s19"}, 0, ROM_SOURCE,
         BANNER + "rom.s19:2: warning: bad checksum (the record says $00, its bytes give $32)\n", {}},
        {"bad checksums before a bad record", {{"d.s19", "S1071000861220FE00\nS1Z\n"}}, {"d.s19"}, 1, "",
         BANNER + "d.s19:1: warning: bad checksum (the record says $00, its bytes give $32)\n"
                  "s1-s9 record format error in 'd.s19', line 2\n"
                  "d.s19:2: error: s1-s9 record format error: 'Z' is no hex digit\n",
         {}},
    };
    for (const Case &c : cases) {
        // Adds the row's description to each failure below, which otherwise would show just the
        // line number shared by all rows.
        SCOPED_TRACE(c.what);
        testutil::TempDir t;
        make(t, c.files);
        // Must be taken before the run: it is the folder as prepared, to which the files the run
        // may add are joined. Taken afterwards, it would accept whatever the run left.
        std::set<std::string> expected = names(t);
        expected.insert(c.made.begin(), c.made.end());
        // Started inside the folder, so that the relative names in the arguments, and in the
        // expected messages, refer to the files just made.
        RunResult r = testutil::run(TAMSIL_BIN, c.args, t.path());
        // EXPECT rather than ASSERT, so a wrong status still lets the streams and the folder be
        // compared, and the remaining rows run.
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
        // Equality works in both directions: a stray output file fails, and so does an expected
        // one that is missing or an input that was removed.
        EXPECT_EQ(names(t), expected);
        // Made a std::string so that the texts are compared, not two pointers. The literal must
        // match the row's description; if the two drift apart, this check silently no longer runs.
        if (c.what == std::string("the previous source stays")) {
            // The set of names cannot tell this: p.ASM exists before and after, even if the
            // refused run had overwritten it.
            EXPECT_EQ(testutil::readfile(t.file("p.ASM")), "old\n");
        }
    }
}

// A run that draws a notice writes what the run without the ignored part
// writes, byte for byte, with the same status.
TEST(Refusals, NoticesChangeNothing) {
    // In each pair the first run draws the notice or has its arguments in the unusual order, the
    // second is the plain form. All have -f, so there is a file to compare. two.s19 is not put in
    // the folder, so a run that needed it could not succeed.
    const std::vector<std::string> pairs[][2] = {
        {{"rom.s19", "-gv", "-f"}, {"rom.s19", "-g", "-f"}},
        {{"rom.s19", "-ag", "-f"}, {"rom.s19", "-a", "-f"}},
        {{"boot.bin", "-b", "E000", "-f"}, {"boot.bin", "-b", "-f"}},
        {{"rom.s19", "two.s19", "-f"}, {"rom.s19", "-f"}},
        {{"-f", "-v", "rom.s19"}, {"rom.s19", "-f", "-v"}},
        {{"-b", "boot.bin", "-f"}, {"boot.bin", "-b", "-f"}},
    };
    for (const auto &pair : pairs) {
        SCOPED_TRACE(pair[0][0] + " " + pair[0][1]);
        std::string text[2], out[2];
        int status[2];
        // Each run gets a new folder; in a shared one, the second could pass by finding the file
        // that the first wrote.
        for (int i = 0; i < 2; i++) {
            testutil::TempDir t;
            make(t, {{"rom.s19", ROM}, {"boot.bin", std::string("\x86\x12\x20\xFE", 4)}});
            RunResult r = testutil::run(TAMSIL_BIN, pair[i], t.path());
            status[i] = r.status;
            out[i] = r.out;
            // The input is the first or the second argument, depending on the pair: "-b boot.bin
            // -f" gives boot.ASM through the second. Where neither is boot.bin, as in "-f -v
            // rom.s19", the input is rom.s19.
            const std::string written = t.file(pair[i][0] == "boot.bin" || pair[i][1] == "boot.bin" ? "boot.ASM" : "rom.ASM");
            text[i] = testutil::readfile(written);
        }
        // Without this, two runs that fail alike would count as agreeing.
        EXPECT_EQ(status[0], 0);
        EXPECT_EQ(status[0], status[1]);
        // Standard error is left out of the comparison, since that is where the notices may
        // differ.
        EXPECT_EQ(out[0], out[1]);
        // Two empty texts would be equal as well and prove nothing.
        EXPECT_FALSE(text[0].empty());
        EXPECT_EQ(text[0], text[1]);
    }
}

// A regular file larger than 16 MiB is refused before it is read.
TEST(Refusals, ALargeImage) {
    testutil::TempDir t;
    testutil::writefile(t.file("big.s19"), ROM);
    // Growing a file fills it with zero bytes, so the 32 bytes of ROM stay in front and the size
    // becomes 16777217, one byte over the limit.
    fs::resize_file(t.file("big.s19"), (16u << 20) + 1);
    RunResult r = testutil::run(TAMSIL_BIN, {"big.s19"}, t.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, BANNER + "input file 'big.s19' is larger than 16 MiB\n");
    // Exactly 16 MiB is read.
    fs::resize_file(t.file("big.s19"), 16u << 20);
    r = testutil::run(TAMSIL_BIN, {"big.s19"}, t.path());
    EXPECT_EQ(r.status, 0);
    // The zero bytes that follow the S9 record add nothing to the source.
    EXPECT_EQ(r.out, ROM_SOURCE);
}

// With the address space limited, an endless input ends with tamsil's own
// message and status 1 wherever memory runs out, never with an abort.
TEST(Refusals, OutOfMemory) {
#ifdef HC11_SANITIZED
    // Returns from the test, so nothing after it runs in such a build.
    GTEST_SKIP() << "the sanitizers reserve more address space than any limit leaves";
#endif
    testutil::TempDir t;
    // One endless link serves both runs below, once as the image and once as the info file of rom.
    make(t, {{"z.s19", "->/dev/zero"}, {"rom.S19", ROM}});
    int outOfMemory = 0;
    // The limits go up in small steps so that memory runs out at different points of the run.
    for (int megabytes = 4; megabytes <= 64; megabytes += 4) {
        SCOPED_TRACE(megabytes);
        for (const char *arg : {"z.s19", "-iz.s19"}) {
            // The shell sets the limit, in KiB (4 becomes 4096), for itself and what it starts,
            // not for the test process. The first word after the script is its $0, here the
            // program, and the rest become "$@". Through exec the program replaces the shell, so
            // the status seen is its own.
            std::vector<std::string> args = {"-c", "ulimit -v " + std::to_string(megabytes * 1024) + "; exec \"$0\" \"$@\"",
                                             TAMSIL_BIN, arg, "-f"};
            // Index 3 is just behind "-c", the script and the program, which makes the command
            // "rom -iz.s19 -f".
            if (arg[0] == '-') args.insert(args.begin() + 3, "rom");
            RunResult r = testutil::run("/bin/sh", args, t.path());
            // Too little room to start the program at all says nothing.
            if (r.out.rfind(BANNER, 0) != 0) continue;
            EXPECT_EQ(r.status, 1) << arg;
            // The whole of standard error must be this line; any addition, such as a message from
            // the C++ runtime, makes it false.
            const bool own = r.err == "tamsil: out of memory\n";
            outOfMemory += own;
            // Two endings are right: memory runs out first, or the limit leaves enough room to
            // reach the 16 MiB bound. The latter is sought on standard output, where -f puts the
            // message.
            EXPECT_TRUE(own || r.out.find("is larger than 16 MiB\n") != std::string::npos) << r.out << r.err;
            // z.ASM would come from the image run, rom.ASM from the info file run. All runs share
            // the folder, so a file left by one fails the later ones too.
            EXPECT_FALSE(fs::exists(t.file("z.ASM")) || fs::exists(t.file("rom.ASM")));
        }
    }
    // Keeps the test from passing empty: if each run were skipped above or reached the size bound,
    // running out of memory would not have been tried at all.
    EXPECT_GT(outOfMemory, 0);
}

}  // namespace
