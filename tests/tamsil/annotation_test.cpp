// What an info file changes in the generated source: names in definitions
// and operands, tables as FDB lines, consts, comments, and the defined
// results of tables and ranges that do not fit the code.
#include <gtest/gtest.h>

#include "helpers.h"

using namespace tamsil;
using namespace tamsiltest;

namespace {

// One instruction line: label, TAB, the 25-character instruction text, and
// a comment field when given.
std::string code(const std::string &label, const std::string &name, const std::string &operand = "",
                 const std::string &comment = "") {
    std::string text = name;
    text.resize(5, ' ');
    text += '\t' + operand;
    text.resize(25, ' ');
    return label + "\t" + text + (comment.empty() ? "" : "\t" + comment) + "\n";
}

const std::string ORG1000 = "\tORG\t$1000\n";
const std::string END = "\tEND\n";

}  // namespace

// The program of the README: LDX #TABLE, ABX, LDX 0,X, JMP 0,X.  Without
// the info file the handlers are data; with it they are traced.
TEST(Annotations, AJumpTableLeadsTheTraceToItsHandlers) {
    const Bytes rom = {0xCE, 0x10, 0x0A, 0x3A, 0xEE, 0x00, 0x6E, 0x00, 0x01, 0x01,
                       0x10, 0x0E, 0x10, 0x10, 0x39, 0x00, 0x86, 0x3F, 0x39};
    const std::string info =
        "entry 1000 Start\n"
        "label 100A Table\n"
        "vector 100A-100D\n"
        "label 100E One\n"
        "comment 100E the first handler\n"
        "lcomment 1010 the second\n";
    EXPECT_EQ(generateAnnotated(imageOf({{0x1000, rom}}), info),
              ORG1000 + code("Start", "LDX", "#Table") + code("", "ABX") + code("", "LDX", "$00,X") +
                  code("", "JMP", "$00,X") +
                  "* L1008\n"
                  "\tFCB\t$01,$01\n"
                  "Table\tFDB\tOne\n"
                  "\tFDB\tL1010\n"
                  "* the first handler\n" +
                  code("One", "RTS") +
                  "* L100F\n"
                  "\tFCB\t$00\n" +
                  code("L1010", "LDAA", "#$3F", "the second") + code("", "RTS") + END);
}

TEST(Annotations, NamesStandInDefinitionsOperandsAndComments) {
    const Bytes rom = {0x96, 0x10, 0xB6, 0x10, 0x00, 0x20, 0xFA};
    const std::string info =
        "entry 1000 Go\n"
        "label 10 Counter\n"
        "lcomment 1002 load\n"
        "lcomment 1003 inside\n"
        "comment 10 outside\n";
    EXPECT_EQ(generateAnnotated(imageOf({{0x1000, rom}}), info),
              "* outside\n"
              "Counter\tEQU\t$0010\n" +
                  ORG1000 + code("Go", "LDAA", "Counter") + "L1001\tEQU\t$1001\n" +
                  code("", "LDAA", "Go", "load; inside") + code("", "BRA", "L1001") + END);
    // An instruction written as its bytes names its operand in the comment.
    EXPECT_EQ(generateAnnotated(imageOf({{0x1000, {0x18, 0x7E, 0x10, 0x00}}}), "entry 1000 Start\n"),
              ORG1000 + "Start\tFCB\t$18,$7E,$10,$00\t\tJMP Start\n" + END);
}

// Each case that does not fit the code has one defined result, and every
// byte is written.
TEST(Annotations, TablesAndRangesThatDoNotFit) {
    struct Case {
        const char *what;
        Bytes rom;
        const char *info;
        std::string source;
    };
    const Case cases[] = {
        {"an odd last byte of a table is a byte",
         {0x12, 0x34, 0x56},
         "word 1000-1002\n",
         ORG1000 + "L1000\tFDB\t$1234\n\tFCC\t'V'\n" + END},
        {"a pointer into an instruction names its byte by value",
         {0x86, 0x12, 0x39, 0x10, 0x01},
         "entry 1000\npointer 1003-1004\n",
         ORG1000 + code("L1000", "LDAA", "#$12") + "L1001\tEQU\t$1001\n" + code("", "RTS") +
             "* L1003\n\tFDB\tL1001\n" + END},
        {"a data range that cuts an instruction ends the path before it",
         {0x86, 0x12, 0x39},
         "entry 1000\ndata 1001\n",
         ORG1000 + "L1000\tFCB\t$86,$12\n\tFCC\t'9'\n" + END},
        {"a vector outside the image is defined and not traced",
         {0xE0, 0x00},
         "vector 1000-1001\n",
         ORG1000 + "L1000\tFDB\tLE000\nLE000\tEQU\t$E000\n" + END},
        {"a const immediate is a number; the next one still names its address",
         {0xCC, 0x3F, 0x0D, 0xCE, 0x3F, 0x0D, 0x39},
         "entry 1000\nconst 1000\n",
         ORG1000 + code("L1000", "LDD", "#$3F0D") + code("", "LDX", "#L3F0D") + code("", "RTS") +
             "L3F0D\tEQU\t$3F0D\n" + END},
        {"an entry into a table is not decoded",
         {0x39, 0x39},
         "entry 1000\nword 1000-1001\n",
         ORG1000 + "L1000\tFDB\t$3939\n" + END},
    };
    for (const Case &c : cases)
        EXPECT_EQ(generateAnnotated(imageOf({{0x1000, c.rom}}), c.info), c.source) << c.what;
}

// With gaps kept, an item whose second byte is not loaded is a byte.
TEST(Annotations, ATableItemNeedsBothBytesLoadedWithGapsKept) {
    GenerationOptions gaps;
    gaps.keepGaps = true;
    EXPECT_EQ(generateAnnotated(imageOf({{0x1000, {0x12, 0x34, 0x56}}, {0x1004, {0x78}}}), "word 1000-1005\n", gaps),
              ORG1000 + "L1000\tFDB\t$1234\n\tFCC\t'V'\n\tORG\t$1004\n* L1004\n\tFCC\t'x'\n" + END);
}

// Without an info file nothing changes: an empty one gives the classic text.
TEST(Annotations, AnEmptyInfoFileChangesNothing) {
    const Image image = imageOf({{0x1000, {0xCE, 0x10, 0x04, 0x39, 0x10, 0x00}}});
    EXPECT_EQ(generateAnnotated(image, "* nothing\n"), generate(image));
}
