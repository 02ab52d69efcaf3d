// Output files are replaced only by complete output: a run whose writes
// fail leaves the files of the last good run as they were and nothing else
// in the folder; a good run replaces them with the mode of a plain create,
// and writes through a symbolic link to its target.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>

#include "testutil.h"

namespace fs = std::filesystem;
using testutil::readfile;

namespace {

std::set<std::string> folder(const testutil::TempDir &t) {
    std::set<std::string> names;
    for (auto &e : fs::directory_iterator(t.path())) names.insert(e.path().filename().string());
    return names;
}

// A program whose listing is far longer than 4 KiB.
std::string longProgram() {
    std::string s = " ORG $E000\n";
    for (int i = 0; i < 400; i++) s += "L" + std::to_string(i) + " LDAA #$" + std::to_string(i % 90 + 10) + " load\n";
    return s;
}

mode_t permissions(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

class Replace : public ::testing::Test {
protected:
    void SetUp() override { saved_ = umask(022); }
    void TearDown() override { umask(saved_); }
    mode_t saved_;
};

TEST_F(Replace, OrvekKeepsTheLastGoodFiles) {
    testutil::TempDir t;
    testutil::writefile(t.file("prog.asm"), " NOP\n");
    ASSERT_EQ(testutil::run(ORVEK_BIN, {"prog"}, t.path()).status, 0);
    const std::string object = readfile(t.file("prog.s19")), listing = readfile(t.file("prog.lst"));
    const auto before = folder(t);

    testutil::writefile(t.file("prog.asm"), longProgram());
    auto r = testutil::run(ORVEK_BIN, {"prog"}, t.path(), "", 4096);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Write error on 'prog.lst'\n");
    EXPECT_EQ(readfile(t.file("prog.s19")), object);
    EXPECT_EQ(readfile(t.file("prog.lst")), listing);
    EXPECT_EQ(folder(t), before);

    // A run that ends with assembly errors still writes both files.
    testutil::writefile(t.file("prog.asm"), longProgram() + " ZZZ\n");
    r = testutil::run(ORVEK_BIN, {"prog"}, t.path());
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(readfile(t.file("prog.lst")), listing);
    EXPECT_EQ(permissions(t.file("prog.s19")), 0644u);
    EXPECT_EQ(permissions(t.file("prog.lst")), 0644u);
    EXPECT_EQ(folder(t), before);
}

TEST_F(Replace, TamsilKeepsTheLastGoodSource) {
    testutil::TempDir t;
    testutil::writefile(t.file("prog.asm"), longProgram());
    ASSERT_EQ(testutil::run(ORVEK_BIN, {"prog", "-o"}, t.path()).status, 0);
    fs::rename(t.file("prog.s19"), t.file("prog.S19"));
    testutil::writefile(t.file("prog.ASM"), "* hand-made comments\n");
    const auto before = folder(t);

    auto r = testutil::run(TAMSIL_BIN, {"prog", "-f"}, t.path(), "", 4096);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Write error on 'prog.ASM'\n");
    EXPECT_EQ(readfile(t.file("prog.ASM")), "* hand-made comments\n");
    EXPECT_EQ(folder(t), before);

    // An input that cannot be read never touches the old source either.
    testutil::writefile(t.file("prog.S19"), "S1junk\n");
    EXPECT_EQ(testutil::run(TAMSIL_BIN, {"prog", "-f"}, t.path()).status, 1);
    EXPECT_EQ(readfile(t.file("prog.ASM")), "* hand-made comments\n");
    EXPECT_EQ(folder(t), before);
}

TEST_F(Replace, ALinkIsWrittenThroughToItsTarget) {
    testutil::TempDir t;
    fs::create_directory(t.file("keep"));
    testutil::writefile(t.file("keep/object.s19"), "old\n");
    fs::create_symlink("keep/object.s19", t.file("prog.s19"));
    testutil::writefile(t.file("prog.asm"), " NOP\n");
    ASSERT_EQ(testutil::run(ORVEK_BIN, {"prog"}, t.path()).status, 0);
    EXPECT_TRUE(fs::is_symlink(t.file("prog.s19")));
    EXPECT_EQ(testutil::lf(readfile(t.file("keep/object.s19"))), "S104000001FA\nS9030000FC\n");
    std::set<std::string> kept;
    for (auto &e : fs::directory_iterator(t.file("keep"))) kept.insert(e.path().filename().string());
    EXPECT_EQ(kept, std::set<std::string>{"object.s19"});
}

}  // namespace
