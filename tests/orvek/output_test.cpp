// The S-record writer, the symbol list, the line numbers of the listing,
// and runs too long for 16-bit counters.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "harness.h"

namespace {

TEST(Srec, RecordsBreakOnlyByCountOrGap) {
    struct {
        const char *source, *records;
    } cases[] = {
        {" ORG $0100\n LDAA #1\n", "S1050100860172\nS9030000FC\n"},
        {" RMB 2\n", "S9030000FC\n"},
        // A run over 00FF/0100 stays in one record; at FFFF the addresses
        // wrap, and the record ends there.
        {" ORG $FF\n FCB 1,2\n ORG $FFFF\n FCB 3,4\n", "S10500FF0102F8\nS104FFFF03FA\nS104000004F7\nS9030000FC\n"},
        // A gap or a jump backwards starts a new record; nothing is merged.
        {" FCB 1\n RMB 1\n FCB 2\n ORG 0\n FCB 9\n",
         "S104000001FA\nS104000202F7\nS104000009F2\nS9030000FC\n"},
    };
    for (const auto &c : cases) EXPECT_EQ(harness::assemble(c.source).srec, c.records) << c.source;

    std::string src = " FCB 0";
    for (int i = 1; i < 33; i++) src += "," + std::to_string(i);
    auto r = harness::assemble(src + "\n");
    EXPECT_EQ(r.srec,
              "S1230000000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1FEC\n"
              "S104002020BB\n"
              "S9030000FC\n");
    EXPECT_EQ(r.bytes.size(), 33u);
    EXPECT_EQ(r.bytes[32], 32);
    EXPECT_EQ(harness::assemble(" NOP\n", "l").srec, "");
}

TEST(Symbols, ListShowsStateOfEveryRecord) {
    auto r = harness::assemble(
        "FWD EQU LATER\n"
        "NEVER EQU NOTHING\n"
        "HERE ORG $E000\n"
        "CNT SET 1\n"
        "CNT SET 2\n"
        "LATER NOP\n"
        "LATER NOP\n"
        "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345 NOP\n",
        "s");
    const char *want =
        "\nSymbols:\n\n"
        "FWD                             |  value E000  flag   =(82)  line    -1\n"
        "NEVER                           |  value 0000  flag U =(02)  line    -1\n"
        "HERE                            |  value E000  flag    (81)  line     3\n"
        "CNT                             |  value 0002  flag   =(86)  line     4\n"
        "LATER                           |  value E000  flag  M (C0)  line     6\n"
        "LATER                           |  value E001  flag  M (C0)  line     7\n"
        "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345|  value E002  flag    (80)  line     8\n"
        "\n";
    EXPECT_NE(r.listing.find(want), std::string::npos) << r.listing;
    // Without a listing file the list goes to the console.
    EXPECT_NE(harness::assemble("X NOP\n", "os").console.find("\nSymbols:\n\nX  "), std::string::npos);
    EXPECT_EQ(harness::assemble("", "s").listing, "\nSymbols:\n\n\n");
}

// Line numbers and the error count keep counting past 65,535.
TEST(Scale, CountersDoNotWrap) {
    std::string src;
    for (int i = 0; i < 65530; i++) src += " NAM x\n";
    src += " LDAA LATE\n";   // line 65531: forward in both passes
    for (int i = 0; i < 8; i++) src += " NAM x\n";
    src += "LATE EQU 5\n";   // line 65540
    src += "SOON EQU LATER\n";
    src += "LATER EQU 6\n";
    src += " LDAA LATE\n";
    auto r = harness::assemble(src, "s");
    EXPECT_TRUE(r.messages.empty());
    EXPECT_EQ(r.bytes, (std::vector<unsigned char>{0xB6, 0x00, 0x05, 0x96, 0x05}));
    EXPECT_NE(r.listing.find("SOON                            |  value 0006  flag   =(82)  line    -1"),
              std::string::npos);
    EXPECT_NE(r.listing.find("65543 0003 9605"), std::string::npos);

    std::string bad;
    for (int i = 0; i < 65536; i++) bad += " ZZZ\n";
    auto e = harness::assemble(bad, "o");
    EXPECT_EQ(e.errors, 65536);
    EXPECT_NE(e.console.find("65536  opcode error\n"), std::string::npos);
}

// Every listing line begins with its number, right-aligned in five
// columns, or wider from 100000 on: counted on from line to line through
// every carry, whatever the kind of line.
TEST(Listing, LineNumbersCountOn) {
    constexpr int LINES = 100003;
    std::string src;
    for (int i = 1; i <= LINES; i++) src += i % 997 == 0 ? " NOP\n" : i % 10 == 0 ? "\n" : "*\n";
    const auto r = harness::assemble(src, "l");
    std::istringstream listing(r.listing);
    std::string line;
    int number = 0;
    char field[16];
    while (number < LINES && std::getline(listing, line)) {
        number++;
        const int n = std::snprintf(field, sizeof field, "%5d", number);
        ASSERT_EQ(line.substr(0, static_cast<std::size_t>(n)), field);
        ASSERT_TRUE(line.size() == static_cast<std::size_t>(n) || line[static_cast<std::size_t>(n)] == ' ') << line;
    }
    EXPECT_EQ(number, LINES);
}

// An included file numbers its lines from 1, marked '+'; the lines after
// the INCLUDE go on with the number of their own file.
TEST(Listing, IncludedLinesNumberedInTheirFile) {
    std::string inc;
    for (int i = 0; i < 11; i++) inc += " NOP\n";
    const auto r = harness::assemble(" NOP\n NOP\n INCLUDE \"inc.asm\"\n NOP\n", harness::options("x"),
                                     {{"inc.asm", inc}});
    std::istringstream listing(r.listing);
    std::string numbers, line;
    while (std::getline(listing, line))
        if (line.size() > 6 && line[0] == ' ') numbers += line.substr(0, 6) + "|";
    EXPECT_EQ(numbers,
              "    1 |    2 |    3 |    1+|    2+|    3+|    4+|    5+|    6+|    7+|    8+|    9+|   10+|   11+|"
              "    4 |");
}

}  // namespace
