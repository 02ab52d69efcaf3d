// The example programs assemble without error, and their listing and
// S-records match the reviewed copies in golden/examples byte for byte.
// The programs in examples/extended are written in the extended language
// and assembled with -x, next to the files they include. With -y their
// listings carry the cycle column and match golden/cycles, the S-records
// staying those of golden/examples.
// HC11_UPDATE_GOLDEN=1 rewrites those copies.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <vector>

#include "testutil.h"

namespace fs = std::filesystem;
using testutil::readfile;

namespace {

std::set<std::string> examplenames(const char *folder) {
    std::set<std::string> names;
    for (auto &e : fs::directory_iterator(fs::path(SOURCE_DIR) / folder))
        if (e.path().extension() == ".asm") names.insert(e.path().stem().string());
    return names;
}

// Assembles every program of an examples folder and compares with the golden
// copies: the S-records with golden/examples, the listings with `listings`.
void assembleFolder(const char *folder, const std::vector<std::string> &options, const std::set<std::string> &names,
                    const char *listings = "examples") {
    const fs::path golden = fs::path(GOLDEN_DIR) / "examples";
    const bool update = std::getenv("HC11_UPDATE_GOLDEN") != nullptr;
    for (const auto &name : names) {
        SCOPED_TRACE(name);
        testutil::TempDir t;
        for (auto &e : fs::directory_iterator(fs::path(SOURCE_DIR) / folder))
            if (e.is_regular_file()) fs::copy_file(e.path(), t.file(e.path().filename().string()));
        std::vector<std::string> args = {name + ".asm"};
        args.insert(args.end(), options.begin(), options.end());
        auto r = testutil::run(ORVEK_BIN, args, t.path());
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_NE(r.out.find("\nTotal error(s) =     0\t"), std::string::npos) << r.out;
        EXPECT_EQ(r.err, "") << "a clean program gets no warning";
        for (const char *ext : {".lst", ".s19"}) {
            std::string got = readfile(t.file(name + ext));
            const fs::path folder = std::string(ext) == ".lst" ? fs::path(GOLDEN_DIR) / listings : golden;
            fs::path want = folder / (name + ext);
            if (update) {
                fs::create_directories(folder);
                testutil::writefile(want.string(), got);
                continue;
            }
            ASSERT_TRUE(fs::exists(want)) << want << " is missing";
            EXPECT_EQ(got, readfile(want.string())) << name << ext << " differs from " << want;
        }
    }
}

TEST(Examples, AssembleCleanlyAndMatchGolden) {
    const auto classic = examplenames("examples");
    const auto extended = examplenames("examples/extended");
    // The quick start of the README assembles the monitor.
    ASSERT_TRUE(classic.count("monitor"));
    ASSERT_FALSE(extended.empty());
    assembleFolder("examples", {}, classic);
    assembleFolder("examples/extended", {"-x"}, extended);
    std::set<std::string> names = classic;
    names.insert(extended.begin(), extended.end());
    // Every golden file belongs to an example.
    for (const char *folder : {"examples", "cycles"}) {
        const fs::path golden = fs::path(GOLDEN_DIR) / folder;
        if (!fs::exists(golden)) continue;
        for (auto &e : fs::directory_iterator(golden))
            EXPECT_TRUE(names.count(e.path().stem().string())) << "stale golden file " << e.path();
    }
}

// The cycle column changes the listing only: the S-records are the same.
TEST(Examples, CycleListingsMatchGolden) {
    const auto classic = examplenames("examples");
    const auto extended = examplenames("examples/extended");
    assembleFolder("examples", {"-y"}, classic, "cycles");
    assembleFolder("examples/extended", {"-x", "--cycles"}, extended, "cycles");
}

}  // namespace
