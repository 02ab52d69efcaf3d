// The example programs assemble without error, and their listing and
// S-records match the reviewed copies in golden/examples byte for byte.
// HC11_UPDATE_GOLDEN=1 rewrites those copies.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>

#include "testutil.h"

namespace fs = std::filesystem;
using testutil::readfile;

namespace {

std::set<std::string> examplenames() {
    std::set<std::string> names;
    for (auto &e : fs::directory_iterator(fs::path(SOURCE_DIR) / "examples"))
        if (e.path().extension() == ".asm") names.insert(e.path().stem().string());
    return names;
}

TEST(Examples, AssembleCleanlyAndMatchGolden) {
    const auto names = examplenames();
    // The quick start of the README assembles the monitor.
    ASSERT_TRUE(names.count("monitor"));
    const fs::path golden = fs::path(GOLDEN_DIR) / "examples";
    const bool update = std::getenv("HC11_UPDATE_GOLDEN") != nullptr;
    for (const auto &name : names) {
        SCOPED_TRACE(name);
        testutil::TempDir t;
        fs::copy_file(fs::path(SOURCE_DIR) / "examples" / (name + ".asm"), t.file(name + ".asm"));
        auto r = testutil::run(ORVEK_BIN, {name + ".asm"}, t.path());
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_NE(r.out.find("\nTotal error(s) =     0\t"), std::string::npos) << r.out;
        for (const char *ext : {".lst", ".s19"}) {
            std::string got = readfile(t.file(name + ext));
            fs::path want = golden / (name + ext);
            if (update) {
                fs::create_directories(golden);
                testutil::writefile(want.string(), got);
                continue;
            }
            ASSERT_TRUE(fs::exists(want)) << want << " is missing";
            EXPECT_EQ(got, readfile(want.string())) << name << ext << " differs from " << want;
        }
    }
    // Every golden pair belongs to an example.
    if (fs::exists(golden)) {
        for (auto &e : fs::directory_iterator(golden))
            EXPECT_TRUE(names.count(e.path().stem().string())) << "stale golden file " << e.path();
    }
}

}  // namespace
