// Cutting a line into label, mnemonic, operand and comment, and matching the
// mnemonic against the instruction table.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <cctype>
#include <vector>

#include "harness.h"
#include "line_memo.h"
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
        // Runs of blanks longer than a word, a tab among them or last, and
        // a run that reaches the line end
        {"LOOP            LDAA            #1              rest\n", "#1", "rest\n"},
        {" LDAA        \t   $10       \t  x\n", "$10", "x\n"},
        {" LDAA \t\t\t\t\t\t\t\t\t\t V\n", "V", "\n"},
        {" LDAA $10                    \n", "$10", "\n"},
        {" LDAA $10                    ", "$10", ""},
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

// A field names its row in any letter case at every length, and a byte
// above 0x7F is never taken for the letter it would be without its high bit.
TEST(Table, AnyCaseAtEveryLength) {
    const char *names[] = {"ABA", "LDAA", "BRSET", "BRCLR", "ORG", "FCB", "XGDX", "IDIV", "PSHX", "LSRD",
                           "SUBD", "LDA", "STAB", "BHS", "FDIV", "TEST", "BSET", "CPD", "NOP", "NAM"};
    for (const char *name : names) {
        std::string lower = name, mixed = name;
        for (char &c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        for (std::size_t i = 0; i < mixed.size(); i += 2) mixed[i] = lower[i];
        const orvek::MnemonicMatch m = orvek::instruction_table::match(name);
        EXPECT_NE(m.row->kind, K::Unknown) << name;
        for (const std::string &other : {lower, mixed}) {
            const orvek::MnemonicMatch o = orvek::instruction_table::match(other);
            EXPECT_EQ(o.row, m.row) << other;
            EXPECT_EQ(o.registerLetter != 0, m.registerLetter != 0) << other;
        }
    }
    for (const char *field : {"A", "AB", "LDA\xC1", "\xC1" "BA", "N\xCFP", "ABCDEFGH", "BRCLRXY", "l\xe4" "aa"})
        EXPECT_EQ(orvek::instruction_table::match(field).row->kind, K::Unknown) << field;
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

namespace {

// Every field of a split, to compare two of them whole.
std::string fieldsOf(const orvek::ParsedLine &p) {
    return std::string(p.label) + '|' + std::string(p.mnemonic.view()) + '|' + std::string(p.operand.view()) + '|' +
           std::string(p.rest) + '|' + std::string(p.fromOperand) + '|' + std::string(p.cutLabel) + '|' +
           std::string(p.instruction->mnemonic) + '|' + std::string(1, p.registerLetter ? p.registerLetter : '0') +
           (p.invalidLabel ? "i" : "") + (p.extraAfterString ? "e" : "") + (p.stringItems ? "s" : "");
}

}  // namespace

// The first pass keeps each line's split; the passes after it get back
// exactly what the splitter would give again, also for the lines whose
// fields are not as written (those are split again), in both languages.
TEST(Fields, KeptSplitIsTheSplit) {
    const std::string lines[] = {
        "LOOP LDAA #$10  comment\n", " NOP\n", "\n", "LABEL\n", "LABEL:  NOP  x\n", " LDA A 1,X\n",
        " LDA\tA\t1\n", " PSH X\n", " BSET 1 2\n", " BSET 1\t2\n", " BSET 1  2 more\n", " BRCLR 1,X $10 L1\n",
        " BRSET 1\n", " LDAA #'\t\n", " LDAA #'\n", " LDAA #' x\n", " FCB ''',1\n", " FCC /ab c/x\n",
        " FCC 'ab c'\n", "9BAD NOP\n", "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 NOP\n", " ASLA more\n", " ASL B x\n",
        " LDAA LDAA\n", " CLR CLR\n", " RMB 4 ; note\n", " END START\n", "\tIF X=1\n", " .byte 1, 2 ; x\n",
        "loop: nop\n", "  PORTA = $1000\n", " FCB 'a,'b\n", "X:: ldd #1\n",
        // A bit instruction without its operands: the splitter's operand is no piece of the text.
        "\tBCL \n", "X\tBSET \n",
        // A mnemonic field longer than its room, of a line a byte can still place.
        " " + std::string(150, 'M') + " 1\n",
    };
    for (const orvek::SourceLanguage language : {orvek::SourceLanguage::Classic, orvek::SourceLanguage::Extended}) {
        std::string text;
        for (const std::string &l : lines) text += l;
        orvek::SourceReader reader(text, "t.asm", language);
        const orvek::LineSplitter splitter(language);
        orvek::LineMemo memo;
        orvek::SourceLine line;
        std::vector<std::string> first;
        while (reader.next(line)) {
            orvek::ParsedLine p;
            EXPECT_FALSE(memo.recall(line, p));
            splitter.split(line, p);
            first.push_back(fieldsOf(p));
            memo.keep(line, p);
        }
        reader.rewind();
        std::size_t k = 0, recalled = 0;
        while (reader.next(line)) {
            SCOPED_TRACE(std::string(line.text));
            orvek::ParsedLine p;
            if (memo.recall(line, p))
                recalled++;
            else
                splitter.split(line, p);
            ASSERT_LT(k, first.size());
            EXPECT_EQ(fieldsOf(p), first[k++]);
        }
        // Most lines are given back, not split again.
        EXPECT_GT(recalled, first.size() / 2);
    }
    // A line whose text differs from the one kept is not given back.
    orvek::LineMemo memo;
    orvek::SourceReader a(" LDAA #1\n"), b(" LDAA #12\n");
    orvek::SourceLine line;
    ASSERT_TRUE(a.next(line));
    orvek::ParsedLine p;
    orvek::LineSplitter().split(line, p);
    memo.keep(line, p);
    ASSERT_TRUE(b.next(line));
    orvek::ParsedLine q;
    EXPECT_FALSE(memo.recall(line, q));
}
