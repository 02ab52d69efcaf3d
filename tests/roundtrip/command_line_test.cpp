// Both programs on a Unix command line: the file names they read and write,
// standard output holding tamsil's source alone, --help and --version, a
// byte-order mark, and a file system that is blind to letter case.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "testutil.h"

namespace fs = std::filesystem;
using testutil::readfile;
using testutil::writefile;

namespace {

// Runs both programs as a user would from a shell and checks file names, output streams and exit
// status. PROGRAM is the source behind nearly all the tests: orvek turns it into S-records, which
// are then fed to tamsil or compared with a second assembly. The name tests work from a table of
// folders and files, each case in a fresh temporary folder. The last test needs a mounted FAT
// image, which its fixture builds and unmounts, and is skipped where the tools for it are absent.
const std::string PROGRAM = " ORG $E000\nSTART LDAA #1\n BRA START\n";
const std::string TAMSIL_BANNER = "Source generater for MC68HC11 microprocessor ver1.00\n\n";

// A run in a folder below a fresh temporary one, with the given files.
struct Case {
    const char *what;
    // Entries are made in this order, so a folder must come before the files in it. Since empty
    // content means a folder, an empty file cannot be given here.
    std::vector<std::pair<std::string, std::string>> files;   // path, content ("" for a folder)
    const char *program;                                       // "orvek" or "tamsil"
    std::string cwd;                                           // below the temporary folder
    std::vector<std::string> args;
    std::string shown;                                         // a console line the run must print
    // Paths count from the temporary folder, not from cwd. Files beyond this list are allowed,
    // unlike in the bad-input table.
    std::vector<std::string> written;                          // files that must exist afterwards
};

TEST(CommandLine, NamesReadAndWritten) {
    std::string srec;
    {
        testutil::TempDir t;
        writefile(t.file("p.asm"), PROGRAM);
        // The test must stop here on failure: with an empty srec the tamsil cases would create a
        // folder where the image should be.
        ASSERT_EQ(testutil::run(ORVEK_BIN, {"p", "-o"}, t.path()).status, 0);
        srec = readfile(t.file("p.s19"));
    }
    // The junk in prog.ASM would not assemble, so a wrong choice between the two spellings shows
    // in the status as well as in the printed name. The dot cases belong together: a.b.asm gives
    // a.lst, cut at the first dot, while the dot in v1.2/prog belongs to the folder and must
    // neither cut the name nor pass for an extension.
    const Case cases[] = {
        {"orvek NAME reads NAME.asm", {{"prog.asm", PROGRAM}}, "orvek", "", {"prog"}, "Source file:prog.asm\n",
         {"prog.s19", "prog.lst"}},
        {"orvek NAME falls back to NAME.ASM", {{"prog.ASM", PROGRAM}}, "orvek", "", {"prog"},
         "Source file:prog.ASM\n", {"prog.s19", "prog.lst"}},
        {"orvek prefers NAME.asm", {{"prog.ASM", "junk\n"}, {"prog.asm", PROGRAM}}, "orvek", "", {"prog"},
         "Source file:prog.asm\n", {"prog.s19"}},
        {"orvek writes beside a source in another folder", {{"src", ""}, {"src/prog.asm", PROGRAM}, {"build", ""}},
         "orvek", "build", {"../src/prog.asm"}, "Object file:../src/prog.s19\n", {"src/prog.s19", "src/prog.lst"}},
        {"orvek adds .asm after a folder with a dot", {{"v1.2", ""}, {"v1.2/prog.asm", PROGRAM}}, "orvek", "",
         {"v1.2/prog"}, "Source file:v1.2/prog.asm\n", {"v1.2/prog.s19", "v1.2/prog.lst"}},
        {"orvek cuts at the first dot of the file name", {{"a.b.asm", PROGRAM}}, "orvek", "", {"a.b.asm"},
         "List   file:a.lst\n", {"a.s19", "a.lst"}},
        {"tamsil NAME falls back to NAME.s19", {{"prog.s19", srec}}, "tamsil", "", {"prog", "-f"},
         "Input  file:[prog.s19]\n", {"prog.ASM"}},
        {"tamsil writes beside an image in another folder", {{"img", ""}, {"img/rom.s19", srec}, {"work", ""}},
         "tamsil", "work", {"../img/rom.s19", "-f"}, "Output file:[../img/rom.ASM]\n", {"img/rom.ASM"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        testutil::TempDir t;
        for (const auto &[path, content] : c.files) {
            if (content.empty())
                fs::create_directory(t.file(path));
            else
                writefile(t.file(path), content);
        }
        auto r = testutil::run(std::string(c.program) == "orvek" ? ORVEK_BIN : TAMSIL_BIN, c.args,
                               c.cwd.empty() ? t.path() : t.file(c.cwd));
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_NE(r.out.find(c.shown), std::string::npos) << r.out;
        for (const auto &w : c.written) EXPECT_TRUE(fs::exists(t.file(w))) << w;
    }
}

// tamsil's standard output is the source alone, and orvek assembles it back.
TEST(CommandLine, SourceOnStandardOutputAssemblesBack) {
    testutil::TempDir t;
    writefile(t.file("x.asm"), PROGRAM);
    ASSERT_EQ(testutil::run(ORVEK_BIN, {"x", "-o"}, t.path()).status, 0);
    const std::string original = readfile(t.file("x.s19"));
    auto r = testutil::run(TAMSIL_BIN, {"x.s19"}, t.path());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, TAMSIL_BANNER);
    // The same image goes through tamsil a second time, now into x.ASM, to show that both ways of
    // output give the same source.
    ASSERT_EQ(testutil::run(TAMSIL_BIN, {"x.s19", "-f"}, t.path()).status, 0);
    EXPECT_EQ(r.out, testutil::lf(readfile(t.file("x.ASM"))));
    writefile(t.file("y.asm"), r.out);
    auto again = testutil::run(ORVEK_BIN, {"y", "-o"}, t.path());
    EXPECT_EQ(again.status, 0) << again.out;
    // The S-record text itself is compared, so the division into records must agree as well as the
    // bytes. The name y keeps this run from overwriting x.s19.
    EXPECT_EQ(readfile(t.file("y.s19")), original);
}

TEST(CommandLine, HelpAndVersion) {
    struct {
        const char *program, *arg;
        std::string starts;   // the first characters of standard output
    } cases[] = {
        {ORVEK_BIN, "--version", "orvek 1.00\n"},
        {TAMSIL_BIN, "--version", "tamsil 1.00\n"},
        {ORVEK_BIN, "--help", "ORVEK motorola's MC68HC11 Cross assembler"},
        {TAMSIL_BIN, "--help", TAMSIL_BANNER + "usage: tamsil file[.S19]"},
    };
    testutil::TempDir t;
    for (const auto &c : cases) {
        auto r = testutil::run(c.program, {c.arg}, t.path());
        EXPECT_EQ(r.status, 0) << c.arg;
        EXPECT_EQ(r.out.rfind(c.starts, 0), 0u) << r.out;
        EXPECT_EQ(r.err, "");
        if (std::string(c.arg) == "--version") {
            EXPECT_EQ(r.out, c.starts);
        }
    }
    auto r = testutil::run(ORVEK_BIN, {"--help"}, t.path());
    EXPECT_NE(r.out.find("-h -H -? : help"), std::string::npos);
    // Neither --help nor --version may leave a file behind in any of the runs above.
    EXPECT_TRUE(fs::is_empty(t.path()));
}

TEST(CommandLine, ByteOrderMarkIsSkipped) {
    testutil::TempDir t;
    writefile(t.file("plain.asm"), PROGRAM);
    // PROGRAM starts with a blank, so a mark left in place would put characters where a label
    // stands. The listing is compared too, which would show any trace of it.
    writefile(t.file("marked.asm"), "\xEF\xBB\xBF" + PROGRAM);
    ASSERT_EQ(testutil::run(ORVEK_BIN, {"plain"}, t.path()).status, 0);
    auto r = testutil::run(ORVEK_BIN, {"marked"}, t.path());
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(readfile(t.file("marked.s19")), readfile(t.file("plain.s19")));
    EXPECT_EQ(readfile(t.file("marked.lst")), readfile(t.file("plain.lst")));
}

// A FAT file system mounted through FUSE: PROG.ASM and prog.asm are one file.
class CaseBlindFolder : public ::testing::Test {
protected:
    void SetUp() override {
        std::string mkfs = testutil::findonpath("mkfs.vfat");
        // The sbin folders are often not on an ordinary user's path.
        if (mkfs.empty() && fs::exists("/usr/sbin/mkfs.vfat")) mkfs = "/usr/sbin/mkfs.vfat";
        if (!fs::exists("/dev/fuse") || testutil::findonpath("fusefat").empty() || mkfs.empty())
            GTEST_SKIP() << "needs /dev/fuse, fusefat and mkfs.vfat";
        image_ = tmp_.file("fat.img");
        mount_ = tmp_.file("mnt");
        fs::create_directory(mount_);
        // The first argument after the script becomes $0, so the path of mkfs.vfat reaches the
        // shell without being pasted into the script. The image is 2 blocks of 1 MB, and a failure
        // of dd also ends in a status other than 0.
        auto made = testutil::run("/bin/sh", {"-c", "dd if=/dev/zero of=fat.img bs=1M count=2 2>/dev/null && \"$0\" fat.img", mkfs},
                                  tmp_.path());
        if (made.status != 0) GTEST_SKIP() << "mkfs.vfat failed: " << made.err;
        auto mounted = testutil::run(testutil::findonpath("fusefat"), {"-o", "rw+", image_, mount_});
        if (mounted.status != 0) GTEST_SKIP() << "fusefat cannot mount here: " << mounted.err;
        mountedOk_ = true;
    }
    // googletest calls this even when SetUp skipped, hence the flag, which is set only after a
    // successful mount. It runs before tmp_ is destroyed, so the image is unmounted while its
    // folder still exists.
    void TearDown() override {
        if (!mountedOk_) return;
        std::string unmount = testutil::findonpath("fusermount");
        testutil::run(unmount.empty() ? "/bin/umount" : unmount, unmount.empty() ? std::vector<std::string>{mount_}
                                                                                  : std::vector<std::string>{"-u", mount_});
    }
    testutil::TempDir tmp_;
    std::string image_, mount_;
    bool mountedOk_ = false;
};

TEST_F(CaseBlindFolder, TamsilNeverReplacesTheSourceOfAnotherSpelling) {
    writefile(mount_ + "/timer.asm", PROGRAM);
    ASSERT_EQ(testutil::run(ORVEK_BIN, {"timer"}, mount_).status, 0);
    auto r = testutil::run(TAMSIL_BIN, {"timer.s19", "-f"}, mount_);
    EXPECT_EQ(r.status, 1);
    // On this file system timer.ASM opens the existing timer.asm, so writing the output would
    // destroy the source it came from. With -f the message is expected on standard output.
    EXPECT_NE(r.out.find("Output file [timer.ASM] would replace [timer.asm], which differs only in letter case\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(readfile(mount_ + "/timer.asm"), PROGRAM);
    // Another name is written as usual.
    fs::rename(mount_ + "/timer.s19", mount_ + "/image.s19");
    // The output is now image.ASM, which matches no existing file in any spelling, so the run must
    // succeed.
    EXPECT_EQ(testutil::run(TAMSIL_BIN, {"image", "-f"}, mount_).status, 0);
    EXPECT_EQ(readfile(mount_ + "/timer.asm"), PROGRAM);
}

}  // namespace
