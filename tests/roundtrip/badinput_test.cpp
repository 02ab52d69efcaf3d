// Bad input for both programs: each case ends with a defined status and a
// clear message, never a crash or a hang, and writes only the files it names.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>

#include "testutil.h"

namespace fs = std::filesystem;

namespace {

// Runs both programs on damaged, empty or unusable input and checks how each run ends. Each
// BadCase row prepares a temporary folder through its setup; the loop then runs the program there
// and compares status, message, standard error and the names new in the folder. The names must be
// noted between setup and run, or the input itself would count as output. A second test covers
// output that can be opened but not written, by way of /dev/full.
struct BadCase {
    const char *what;
    const char *program;                      // ORVEK_BIN or TAMSIL_BIN
    std::function<void(const testutil::TempDir &)> setup;
    std::vector<std::string> args;
    int status;
    const char *out;                          // text the console must hold
    std::vector<std::string> created;         // files the run must leave behind
};

void file(const testutil::TempDir &t, const std::string &name, const std::string &content) {
    testutil::writefile(t.file(name), content);
}

// An n of zero or less gives an empty string. The "huge count" record uses 40 times "00": it
// announces 255 bytes (FF) and holds 42 with its address.
std::string repeat(const std::string &s, int n) {
    std::string r;
    for (int i = 0; i < n; i++) r += s;
    return r;
}

TEST(BadInput, EveryCaseEndsCleanly) {
    // The table keeps c_str() pointers into these two strings, so they must outlive it.
    const std::string O = ORVEK_BIN, T = TAMSIL_BIN;
    // An S-record count covers address, data and checksum: S10501008601 announces 5 bytes and
    // holds 4, and the 02 in S1020100FC leaves no room for a checksum after the address. In the
    // wrapping record the data 01 02 03 04 land at $FFFE, $FFFF, $0000 and $0001, so the source
    // from $0000 starts with FDIV (03) and LSRD (04).
    const BadCase cases[] = {
        {"empty source", O.c_str(), [](auto &t) { file(t, "p.asm", ""); }, {"p"}, 0,
         "Total error(s) =     0", {"p.s19", "p.lst"}},
        // One line of 1000 characters: its pieces after the first are too long.
        {"source of NUL bytes", O.c_str(), [](auto &t) { file(t, "p.asm", std::string(1000, '\0')); }, {"p"}, 3,
         "Total error(s) =     7", {"p.s19", "p.lst"}},
        {"binary garbage", O.c_str(),
         [](auto &t) {
             std::string g;
             // 7919 is odd, so the bytes pass through all 256 values before they repeat, NUL and
             // line feed included: 13, 252, 235 and so on. Each run gets the same garbage.
             for (int i = 0; i < 5000; i++) g += (char)((i * 7919 + 13) % 256);
             file(t, "p.asm", g);
         },
         {"p"}, 3, "opcode error", {"p.s19", "p.lst"}},
        {"a folder as source", O.c_str(), [](auto &t) { fs::create_directory(t.file("p.asm")); }, {"p"}, 1,
         "source file 'p.asm' open error", {}},
        {"missing source", O.c_str(), [](auto &) {}, {"p"}, 1, "source file 'p.asm' open error", {}},
        {"a 1 MB line", O.c_str(), [](auto &t) { file(t, "p.asm", "*" + std::string(1 << 20, 'x') + "\n"); },
         {"p"}, 3, "Multi defined label", {"p.s19", "p.lst"}},
        {"white space only", O.c_str(), [](auto &t) { file(t, "p.asm", " \t \n\t\n    "); }, {"p"}, 0,
         "Total error(s) =     0", {"p.s19", "p.lst"}},
        // A lone carriage return is no line end: the text is one line.
        {"lines ending in CR alone", O.c_str(), [](auto &t) { file(t, "p.asm", " NOP\r NOP\r"); }, {"p"}, 3,
         "opcode error", {"p.s19", "p.lst"}},
        {"object file cannot be created", O.c_str(),
         [](auto &t) {
             file(t, "p.asm", " NOP\n");
             // The folder occupies the object file's name, so opening fails although the source is
             // good. It exists before the run and so does not count as created.
             fs::create_directory(t.file("p.s19"));
         },
         {"p"}, 1, "object file 'p.s19' open error", {}},
        {"listing file cannot be created", O.c_str(),
         [](auto &t) {
             file(t, "p.asm", " NOP\n");
             fs::create_directory(t.file("p.lst"));
         },
         {"p"}, 1, "listing file 'p.lst' open error", {}},  // the object file begun first is removed

        {"empty S-record file", T.c_str(), [](auto &t) { file(t, "p.S19", ""); }, {"p"}, 1,
         "no data record in 'p.S19'\n", {}},
        {"file of NUL bytes", T.c_str(), [](auto &t) { file(t, "p.S19", std::string(1000, '\0')); }, {"p"}, 1,
         "no data record in 'p.S19'\n", {}},
        {"binary garbage", T.c_str(),
         [](auto &t) {
             std::string g;
             for (int i = 0; i < 5000; i++) g += (char)((i * 7919 + 13) % 256);
             // The leading S1 makes tamsil take the garbage for a record and reject its format,
             // where the NUL bytes above end in "no data record".
             file(t, "p.S19", "S1" + g);
         },
         {"p"}, 1, "s1-s9 record format error in 'p.S19'", {}},
        {"a folder as input", T.c_str(), [](auto &t) { fs::create_directory(t.file("p.S19")); }, {"p"}, 1,
         "s1-s9 record cannot open 'p.S19'", {}},
        {"missing input", T.c_str(), [](auto &) {}, {"p"}, 1, "s1-s9 record cannot open 'p.S19'", {}},
        {"a 1 MB line", T.c_str(), [](auto &t) { file(t, "p.S19", "S1" + std::string(1 << 20, '0') + "\n"); },
         {"p"}, 1, "s1-s9 record format error", {}},
        {"white space only", T.c_str(), [](auto &t) { file(t, "p.S19", " \t\n\n "); }, {"p"}, 1,
         "no data record in 'p.S19'\n", {}},
        {"records ending in CR alone", T.c_str(), [](auto &t) { file(t, "p.S19", "S1050100860172\rS9030000FC\r"); },
         {"p"}, 0, "L0100\tLDAA \t#$01", {}},
        {"truncated record", T.c_str(), [](auto &t) { file(t, "p.S19", "S10501008601"); }, {"p"}, 1,
         "s1-s9 record format error in 'p.S19'", {}},
        {"huge count", T.c_str(), [](auto &t) { file(t, "p.S19", "S1FF0100" + repeat("00", 40) + "\n"); }, {"p"},
         1, "s1-s9 record format error", {}},
        {"count below 03", T.c_str(), [](auto &t) { file(t, "p.S19", "S1020100FC\n"); }, {"p"}, 1,
         "s1-s9 record format error", {}},
        // Bytes past $FFFF go on at $0000, which joins the range.
        {"record wrapping past $FFFF", T.c_str(), [](auto &t) { file(t, "p.S19", "S107FFFE0102030474\n"); },
         {"p", "-g"}, 0, "\tORG\t$0000\nL0000\tFDIV \t                   \n\tLSRD ", {}},
        {"vectors pointing outside the image", T.c_str(),
         [](auto &t) { file(t, "p.S19", "S10BFFF8200020002000200020\n"); }, {"p"}, 0, "L2000\tEQU\t$2000\n", {}},
        {"output file cannot be created", T.c_str(),
         [](auto &t) {
             file(t, "p.S19", "S1050100860172\n");
             fs::create_directory(t.file("p.ASM"));
         },
         {"p", "-f"}, 1, "Can't open File [p.ASM]", {}},
    };
    for (const auto &c : cases) {
        testutil::TempDir t;
        c.setup(t);
        std::set<std::string> before;
        for (auto &e : fs::directory_iterator(t.path())) before.insert(e.path().filename().string());
        auto r = testutil::run(c.program, c.args, t.path());
        SCOPED_TRACE(std::string(c.program) + ": " + c.what);
        EXPECT_EQ(r.status, c.status);
        // tamsil writing its source to standard output puts its messages on standard error.
        const bool split = c.program == T && std::find(c.args.begin(), c.args.end(), "-f") == c.args.end();
        EXPECT_NE((r.out + r.err).find(c.out), std::string::npos) << r.out.substr(0, 2000);
        // rfind from position 0 can match only at the start. An empty prefix matches there
        // whatever r.err holds, so this line tests only tamsil runs without -f.
        EXPECT_EQ(r.err.rfind(split ? "Source generater" : "", 0), 0u) << r.err;
        // tamsil with -f: standard error holds at most the message that ended the run.
        if (c.program == T && !split) {
            // The comparison is with the whole message, so a tamsil row with -f needs its full
            // text in out, not a fragment.
            EXPECT_TRUE(r.err.empty() || r.err == "tamsil: " + std::string(c.out) + "\n") << r.err;
        }
        std::set<std::string> made;
        for (auto &e : fs::directory_iterator(t.path()))
            if (!before.count(e.path().filename().string())) made.insert(e.path().filename().string());
        EXPECT_EQ(made, std::set<std::string>(c.created.begin(), c.created.end()));
    }
}

// A console or file that cannot take the whole output is a failure.
TEST(BadInput, WriteFailuresEndWithStatusOne) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    testutil::TempDir t;
    testutil::writefile(t.file("p.asm"), " NOP\n");
    // Through the link the open succeeds and the write fails for lack of space; the folders in the
    // table above fail at the open.
    fs::create_symlink("/dev/full", t.file("p.s19"));
    auto r = testutil::run(ORVEK_BIN, {"p"}, t.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Write error on 'p.s19'\n");

    fs::remove(t.file("p.s19"));
    // create_symlink throws when the name is taken, so any listing left by the first run must go.
    // Removing a missing file is no error, and removing a link leaves its target alone.
    fs::remove(t.file("p.lst"));
    fs::create_symlink("/dev/full", t.file("p.lst"));
    r = testutil::run(ORVEK_BIN, {"p"}, t.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Write error on 'p.lst'\n");

    // The shell is needed for the redirection, and the single quotes keep a program path with
    // blanks in one piece. Standard error is not redirected, so the message still arrives in
    // r.err.
    r = testutil::run("/bin/sh", {"-c", std::string("'") + ORVEK_BIN + "' p -c > /dev/full"}, t.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Write error on 'standard output'\n");
}

}  // namespace
