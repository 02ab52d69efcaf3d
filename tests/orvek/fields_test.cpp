// Cutting a line into label, mnemonic, operand and comment, and matching the
// mnemonic against the instruction table.
#include <gtest/gtest.h>

#include <cstring>

#include "harness.h"
#include "line_splitter.h"

namespace {

using orvek::InstructionKind;
using K = orvek::InstructionKind;

struct Split {
    std::string label, mnemonic, operand, rest;
    InstructionKind kind;
    std::string chip;
    long errors;
};

// The fields of the first line of text, the chip's instruction its mnemonic
// names with its register letter, and the number of faults the splitter found.
Split split(const std::string &text) {
    orvek::SourceReader reader(text);
    orvek::SourceLine line;
    EXPECT_TRUE(reader.next(line));
    orvek::ParsedLine p = orvek::LineSplitter().split(line);
    Split s{std::string(p.label), std::string(p.mnemonic.view()), std::string(p.operand.view()), std::string(p.rest),
            p.kind(), {}, long(p.invalidLabel) + long(p.extraAfterString)};
    if (p.kind() != InstructionKind::Unknown && p.kind() != InstructionKind::Directive) {
        hc11::Mnemonic m = p.instruction->instruction;
        orvek::instruction_table::registerForm(*p.instruction, p.registerLetter, m);
        s.chip = hc11::name(m);
    }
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
    EXPECT_EQ(s.kind, InstructionKind::Unknown);
}

TEST(Fields, LongLinesArriveInPieces) {
    std::string line(200, 'x');
    auto r = harness::assemble("*" + line + "\n");
    // 127 characters, then the 74 that are left with the line end, which
    // are not what the line meant.
    EXPECT_EQ(r.listing, "    1                 *" + std::string(126, 'x') + "    2 0000            " +
                             std::string(32, 'x') + "\nline too long\n");
}

TEST(Table, Matching) {
    struct {
        const char *mnemonic;
        InstructionKind kind;
        const char *chip;   // the chip's instruction it names
    } cases[] = {
        {"ldaa", K::Accumulator, "LDAA"}, {"LDAB", K::Accumulator, "LDAB"}, {"LDA", K::Accumulator, "LDAA"},
        {"XGD", K::Inherent, "XGDX"}, {"XGDY", K::Inherent, "XGDY"}, {"BRC", K::BitBranch, "BRCLR"},
        {"brs", K::BitBranch, "BRSET"}, {"BCL", K::BitSetClear, "BCLR"}, {"BSE", K::BitSetClear, "BSET"},
        {"FDI", K::Inherent, "FDIV"}, {"IDI", K::Inherent, "IDIV"}, {"TES", K::Inherent, "TEST"},
        {"BHS", K::Branch, "BCC"}, {"BLO", K::Branch, "BCS"},
        // D is no register form of NEG: the memory form; X none of CLR
        {"NEGD", K::ReadModifyWrite, "NEG"}, {"CLRX", K::ReadModifyWrite, "CLR"}, {"clrb", K::ReadModifyWrite, "CLRB"},
        // PSH has no D form: the A form, assembled after the message
        {"PSHD", K::Stack, "PSHA"}, {"PULY", K::Stack, "PULY"}, {"LSLD", K::Shift, "ASLD"}, {"LSL", K::Shift, "ASL"},
        {"lslb", K::Shift, "ASLB"}, {"SubD", K::AddSubtract, "SUBD"}, {"ADDB", K::AddSubtract, "ADDB"},
        {"STY", K::StoreY, "STY"}, {"staB", K::StoreAccumulator, "STAB"}, {"cpd", K::CompareD, "CPD"},
        {"fcb", K::Directive, ""},
        // rejected: wrong letter, too long, a letter on a class without one, too short
        {"LDAQ", K::Unknown, ""}, {"LDAAX", K::Unknown, ""}, {"BRCLRX", K::Unknown, ""}, {"NOPX", K::Unknown, ""},
        {"XGDZ", K::Unknown, ""}, {"BRAX", K::Unknown, ""}, {"JMPA", K::Unknown, ""}, {"ORGA", K::Unknown, ""},
        {"LDDA", K::Unknown, ""}, {"LD", K::Unknown, ""}, {"ZZZ", K::Unknown, ""},
    };
    for (const auto &c : cases) {
        Split s = split(std::string(" ") + c.mnemonic + "\n");
        EXPECT_EQ(s.kind, c.kind) << c.mnemonic;
        EXPECT_EQ(s.chip, c.chip) << c.mnemonic;
    }
}

// A register letter written apart joins its stem only on the classes that
// turn it into a register form, and only when it stands alone.
TEST(Table, RegisterLetterApart) {
    struct {
        const char *line, *mnemonic, *operand;
        InstructionKind kind;
    } cases[] = {
        {" LDA A #1\n", "LDA A", "#1", K::Accumulator},  {" lda b 5,X\n", "lda b", "5,X", K::Accumulator},
        {" CLR B\n", "CLR B", "", K::ReadModifyWrite},       {" ASL D\n", "ASL D", "", K::Shift},
        {" PSH Y\n", "PSH Y", "", K::Stack},       {" SUB D #1\n", "SUB D", "#1", K::AddSubtract},
        {" LDA ADDR\n", "LDA", "ADDR", K::Accumulator},  {" LSL X\n", "LSL", "X", K::Shift},
        {" STA X\n", "STA", "X", K::StoreAccumulator},        {" NOP A\n", "NOP", "", K::Inherent},
    };
    for (const auto &c : cases) {
        Split s = split(c.line);
        EXPECT_EQ(s.mnemonic, c.mnemonic) << c.line;
        EXPECT_EQ(s.operand, c.operand) << c.line;
        EXPECT_EQ(s.kind, c.kind) << c.line;
    }
}

}  // namespace
