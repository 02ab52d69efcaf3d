// Cutting a line into label, mnemonic, operand and comment, and matching the
// mnemonic against the instruction table.
#include <gtest/gtest.h>

#include <cstring>

#include "harness.h"

namespace {

struct Split {
    std::string label, mnemonic, operand, rest;
    int cls;
    std::vector<unsigned char> op;
    long errors;
};

Split split(const std::string &line) {
    std::istringstream in;
    std::ostringstream out, errs;
    orvek::Orvek a(in, out, errs);
    a.pass = 2;
    a.src = line;
    EXPECT_TRUE(a.getln());
    a.getlabel();
    a.getmnem();
    if (!(a.cls == 1 || a.cls == 9 || (a.cls == 0 && a.opcode == orvek::D_END) || a.cls == -1)) a.getoperand();
    Split s{a.label, a.mnemonic, a.operand, a.buf + a.b, a.cls, {}, a.err};
    if (a.cls != -1) s.op.assign(a.op, a.op + a.len);
    a.errorout();
    return s;
}

TEST(Fields, LabelField) {
    struct {
        const char *line, *label, *mnemonic;
        long errors;
    } cases[] = {
        {"LOOP NOP\n", "LOOP", "NOP", 0},
        {"LOOP:NOP\n", "LOOP", "NOP", 0},
        {"LOOP:  NOP\n", "LOOP", "NOP", 0},
        {":NOP\n", "", "NOP", 0},
        {" NOP\n", "", "NOP", 0},
        {"\tNOP\n", "", "NOP", 0},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ012345: NOP\n", "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345", "NOP", 0},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ012:456789 NOP\n", "ABCDEFGHIJKLMNOPQRSTUVWXYZ012", "456789", 0},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ01234567:9 NOP\n", "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345", "NOP", 0},
        {"9LIVES NOP\n", "9LIVES", "NOP", 1},
        {".DOT NOP\n", ".DOT", "NOP", 1},
        {"\xE9T\xE9 NOP\n", "\xE9T\xE9", "NOP", 1},
        {"A-B+C NOP\n", "A-B+C", "NOP", 0},
        {"_X NOP", "_X", "NOP", 0},
        {"   \t  \n", "", "", 0},
    };
    for (const auto &c : cases) {
        Split s = split(c.line);
        EXPECT_EQ(s.label, c.label) << c.line;
        EXPECT_EQ(s.mnemonic, c.mnemonic) << c.line;
        EXPECT_EQ(s.errors, c.errors) << c.line;
    }
}

TEST(Fields, OperandField) {
    struct {
        const char *line, *operand, *rest;
    } cases[] = {
        {" LDAA #$10 load\n", "#$10", "load\n"},
        {" LDAA #' \n", "#' ", "\n"},        // a quoted blank stays in the field
        {" LDAA #'\n", "#' ", "\n"},         // a quote at the line end gets a blank
        {" LDAA #'\tx\n", "#' ", "x\n"},     // a tab after a quote ends the field
        {" LDAA #'''x\n", "#'''x", "\n"},
        {" FCC /AB C/ text\n", "/AB C/", "text\n"},
        {" FCC /AB/X\n", "/AB/", "X\n"},
        {" FCC /open string\n", "/open string", "\n"},
        {" FCC\n", "", "\n"},
        {" BSET $10  $01 comment\n", "$10 $01", "comment\n"},
        {" BSET $10\t\t$01\n", "$10 $01", "\n"},
        {" BSET $10\n", "$10 ", "\n"},
        {" BRSET 0,X 1 * go\n", "0,X 1 *", "go\n"},
        {" BRSET 0,X\n", "0,X  ", "\n"},
        {" CLRA $10 comment\n", "", "$10 comment\n"},
        {" LSRD x\n", "", "x\n"},
        {" NEGD $10\n", "$10", "\n"},
        {" NOP #$10\n", "", "#$10\n"},
        {" PSHA X\n", "", "X\n"},
        {" END start\n", "", "start\n"},
        {" LDAA 1", "1", ""},
    };
    for (const auto &c : cases) {
        Split s = split(c.line);
        EXPECT_EQ(s.operand, c.operand) << c.line;
        EXPECT_EQ(s.rest, c.rest) << c.line;
    }
}

TEST(Fields, ExtraCharacterAfterString) {
    EXPECT_EQ(split(" FCC /AB/X\n").errors, 1);
    EXPECT_EQ(split(" FCC /AB/ X\n").errors, 0);
}

TEST(Fields, LongMnemonicNamesNothing) {
    std::string line = " " + std::string(100, 'L') + " 1\n";
    Split s = split(line);
    EXPECT_EQ(s.mnemonic, std::string(100, 'L'));
    EXPECT_EQ(s.cls, -1);
}

TEST(Fields, LongLinesArriveInPieces) {
    std::string line(200, 'x');
    auto r = harness::assemble("*" + line + "\n");
    // 127 characters, then the 74 that are left with the line end.
    EXPECT_EQ(r.listing, "    1                 *" + std::string(126, 'x') + "    2 0000            " +
                             std::string(32, 'x') + "\n");
}

TEST(Table, Matching) {
    struct {
        const char *mnemonic;
        int cls;
        std::vector<unsigned char> op;
    } cases[] = {
        {"ldaa", 8, {0x86}}, {"LDAA", 8, {0x86}}, {"LDA", 8, {0x86}}, {"XGD", 1, {0x8F}},
        {"XGDY", 1, {0x18, 0x8F}}, {"BRC", 14, {0x1F}}, {"brs", 14, {0x1E}}, {"BCL", 13, {0x1D}},
        {"BSE", 13, {0x1C}}, {"FDI", 1, {0x03}}, {"IDI", 1, {0x02}}, {"TES", 1, {0x00}},
        {"BHS", 2, {0x24}}, {"BLO", 2, {0x25}}, {"NEGD", 3, {0x40}}, {"CLRX", 3, {0x4F}},
        {"PSHD", 9, {0x36}}, {"LSLD", 10, {0x48}}, {"SubD", 11, {0x80}}, {"STY", 16, {0x18, 0xCF}},
        {"cpd", 17, {0x1A, 0x83}}, {"fcb", 0, {}}, {"LDAA", 8, {0x86}},
        // rejected: wrong letter, too long, a letter on a class without one, too short
        {"LDAQ", -1, {}}, {"LDAAX", -1, {}}, {"BRCLRX", -1, {}}, {"NOPX", -1, {}}, {"XGDZ", -1, {}},
        {"BRAX", -1, {}}, {"JMPA", -1, {}}, {"ORGA", -1, {}}, {"LDDA", -1, {}}, {"LD", -1, {}},
        {"ZZZ", -1, {}},
    };
    for (const auto &c : cases) {
        Split s = split(std::string(" ") + c.mnemonic + "\n");
        EXPECT_EQ(s.cls, c.cls) << c.mnemonic;
        EXPECT_EQ(s.op, c.op) << c.mnemonic;
    }
}

// A register letter written apart joins its stem only on the classes that
// turn it into a register form, and only when it stands alone.
TEST(Table, RegisterLetterApart) {
    struct {
        const char *line, *mnemonic, *operand;
        int cls;
    } cases[] = {
        {" LDA A #1\n", "LDA A", "#1", 8},  {" lda b 5,X\n", "lda b", "5,X", 8},
        {" CLR B\n", "CLR B", "", 3},       {" ASL D\n", "ASL D", "", 10},
        {" PSH Y\n", "PSH Y", "", 9},       {" SUB D #1\n", "SUB D", "#1", 11},
        {" LDA ADDR\n", "LDA", "ADDR", 8},  {" LSL X\n", "LSL", "X", 10},
        {" STA X\n", "STA", "X", 4},        {" NOP A\n", "NOP", "", 1},
    };
    for (const auto &c : cases) {
        Split s = split(c.line);
        EXPECT_EQ(s.mnemonic, c.mnemonic) << c.line;
        EXPECT_EQ(s.operand, c.operand) << c.line;
        EXPECT_EQ(s.cls, c.cls) << c.line;
    }
}

}  // namespace
