// The in-process assembly that the fuzz target of tamsil uses gives the
// whole object text, as the program writes it to its file, also when that
// text is longer than one piece of the text outputs (64 KiB).
#include <gtest/gtest.h>

#include <string>

#include "in_process.h"
#include "testutil.h"

namespace {

// A program of 28 KiB of data and code from $0000 on: its object text is
// about 87 KiB.
std::string largeProgram(bool extended) {
    std::string text = " ORG $0000\n";
    for (int line = 0; line < 4096; line++) {
        text += line % 2 ? " FCB " : " FDB ";
        for (int i = 0; i < (line % 2 ? 8 : 4); i++) text += (i ? "," : "") + std::to_string((line * 7 + i) & 0xFF);
        text += line % 5 ? "\n" : "\n LDX #$1234\n LDAA 5,Y\n";
    }
    text += extended ? "\tEND\n" : " END\n";
    return text;
}

TEST(InProcessAssembly, ObjectLongerThanOnePieceIsWhole) {
    for (bool extended : {false, true}) {
        SCOPED_TRACE(extended ? "-x" : "classic");
        const std::string source = largeProgram(extended);
        const roundtrip::InProcessAssembly got = roundtrip::assembleInProcess(source, extended);
        ASSERT_EQ(got.errors, 0);

        // The same name as in process: -x writes it into the S0 record.
        testutil::TempDir dir;
        testutil::writefile(dir.file("again.asm"), source);
        std::vector<std::string> args = {"again.asm", "-o"};
        if (extended) args.push_back("-x");
        const testutil::RunResult r = testutil::run(ORVEK_BIN, args, dir.path());
        ASSERT_EQ(r.status, 0) << r.out;
        const std::string want = testutil::readfile(dir.file("again.s19"));
        ASSERT_GT(want.size(), std::size_t(1) << 16);
        EXPECT_EQ(got.object.size(), want.size());
        EXPECT_TRUE(got.object == want) << "the in-process object text differs from the file";
    }
}

}  // namespace
