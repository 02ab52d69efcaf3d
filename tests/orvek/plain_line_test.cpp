// The plain lines of the first pass: the one scan reads what the full
// split reads, steps aside where it cannot be sure, and a whole assembly
// gives the same bytes, listing and messages with it as without it.
#include <gtest/gtest.h>

#include <string>

#include "harness.h"
#include "line_splitter.h"
#include "plain_line.h"

namespace {

using orvek::PlainOperand;

using namespace std::string_view_literals;

struct Shape {
    std::string_view text;
    bool plain;
    PlainOperand operand;
};

// Lines the scan reads, with the shape of their operand, and lines it must leave to the full split.
const Shape SHAPES[] = {
    {"L000000  LDAA    V00          load\n", true, PlainOperand::Name},
    {"         STAA    L000035\n", true, PlainOperand::Name},
    {"         LDX     #L000009\n", true, PlainOperand::Immediate},
    {"\tldab\t#'A\n", false, PlainOperand::None},              // a quote: the character after it is the field's
    {"         BNE     L000001\n", true, PlainOperand::None},  // a branch is two bytes whatever its target
    {"L1       BSET    $60 $01\n", true, PlainOperand::Number},
    {"         BRCLR   0,X $FE L1\n", true, PlainOperand::IndexedX},
    {" LDAA ,Y\n", true, PlainOperand::IndexedY},
    {" LDAA $1F,x", true, PlainOperand::IndexedX},
    {" STAA 4096\n", true, PlainOperand::Number},
    {" CLRA  anything at all\n", true, PlainOperand::None},
    {" PSHX\r\n", false, PlainOperand::None},                 // a CR ends no field
    {"_start NOP", true, PlainOperand::None},
    {" LDAA .dot$name\n", true, PlainOperand::Name},
    {" LDA A $10\n", false, PlainOperand::None},              // the letter apart
    {" LDAA\n", false, PlainOperand::None},                   // no operand
    {"LOOP: LDAA #1\n", false, PlainOperand::None},           // a colon after the label
    {"1LABEL LDAA #1\n", false, PlainOperand::None},          // no label begins with a digit
    {"LABEL\n", false, PlainOperand::None},                   // a label alone
    {"T FCB $00,$01,L1,9\n", true, PlainOperand::Data},
    {" FDB L1,$1234 words\n", true, PlainOperand::Data},
    {"S FCC /BK 02/ text\n", true, PlainOperand::Data},
    {" FCC \"open to the end", true, PlainOperand::Data},
    {" FCB 1,,3\n", false, PlainOperand::None},              // an empty item
    {" FCB 1,2,\n", false, PlainOperand::None},
    {" FCB 'A,2\n", false, PlainOperand::None},              // a character constant
    {" FCB 1+2\n", false, PlainOperand::None},               // an expression
    {" FCB $,2\n", false, PlainOperand::None},
    {" FCB\n", false, PlainOperand::None},
    {" FCC\n", false, PlainOperand::None},
    {"X EQU 5\n", false, PlainOperand::None},                // a directive other than data
    {" ORG $100\n", false, PlainOperand::None},
    {" MOVW $10\n", false, PlainOperand::None},               // no HC11 mnemonic
    {" LDAA V+1\n", false, PlainOperand::None},               // an expression
    {" LDAA $\n", false, PlainOperand::None},
    {" LDAA $12345\n", false, PlainOperand::None},
    {" LDAA 70000\n", false, PlainOperand::None},
    {" LDAA 12AB\n", false, PlainOperand::None},
    {" LDAA 1?,X\n", false, PlainOperand::None},
    {" LDAA A,X\n", false, PlainOperand::None},
    {" LDAA ABCDEFGHIJKLMNOPQ\n", false, PlainOperand::None}, // a reference longer than 16 characters
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456 NOP\n", false, PlainOperand::None},   // a label cut to 32
    {"  LDAA V\0 1\n"sv, false, PlainOperand::None},   // a NUL ends the field elsewhere
    {"         BSET    $60  $01\n", true, PlainOperand::Number},   // fields apart by more than one blank
    {" BRSET $60\t$01 L1\n", true, PlainOperand::Number},
    {" BRSET $60 $01\n", true, PlainOperand::Number},              // the target missing
    {" BCLR 4,Y $'A\n", true, PlainOperand::IndexedY},   // a quote in a later field: its fields are not kept
    {" RTS   return\t\n", true, PlainOperand::None},
    {" BRA\n", true, PlainOperand::None},                           // a branch without its target
    {" BRA *\n", true, PlainOperand::None},
    // Lines the extended language reads otherwise (their fields join, or a name means more).
    {" LDAA 0 ,X\n", true, PlainOperand::Number},
    {" LDAA V00 + 1\n", true, PlainOperand::Name},
    {" LDAA V00 * 2\n", true, PlainOperand::Name},
    {" FCB 1 ,2\n", true, PlainOperand::Data},
    {" FCB 5 DUP 0\n", true, PlainOperand::Data},
    {" LDAA V00 ; load\n", true, PlainOperand::Name},
    {" FDB $1234 ;word\n", true, PlainOperand::Data},
    {" CMPX #1\n", true, PlainOperand::Immediate},
    {" LDAA .\n", true, PlainOperand::Name},
};

// The lines the extended language reads as the classic one.
TEST(PlainLine, ReadsAlikeInTheExtendedLanguage) {
    const std::pair<std::string_view, bool> lines[] = {
        {" LDAA V00 ; load\n", true}, {" LDAA V00 load\n", true}, {" LDAA V00\n", true},  {" FDB $1234 ;word\n", true},
        {" FCB 1,2 bytes\n", false},  {" LDAA 0 ,X\n", false},    {" LDAA V00 + 1\n", false}, {" FCB 5 DUP 0\n", false},
        {" CMPX #1\n", false},        {" LDAA .\n", false},       {" BSET $60  $01\n", false}, {" LDAA V00 (x)\n", false},
    };
    for (const auto &[text, alike] : lines) {
        orvek::PlainLine p;
        ASSERT_TRUE(orvek::PlainLineScanner::scan(text, p)) << text;
        EXPECT_EQ(orvek::PlainLineScanner::readsAlikeExtended(p, text), alike) << text;
    }
}

// Whether the fields the scan gives for the pass that reports are the split's.
void expectSplitFields(const orvek::PlainLine &p, std::string_view text, const orvek::ParsedLine &full) {
    const orvek::PlainFields &f = p.fields;
    if (!f.listed) return;
    EXPECT_EQ(text.substr(0, f.labelEnd), full.label) << text;
    EXPECT_EQ(text.substr(f.mnemonicAt, f.mnemonicEnd - f.mnemonicAt), full.mnemonic.view()) << text;
    EXPECT_EQ(text.substr(f.operandAt, f.operandEnd - f.operandAt), full.operand.view()) << text;
    EXPECT_EQ(text.substr(f.restAt), full.rest) << text;
}

TEST(PlainLine, ReadsTheFieldsTheSplitterReads) {
    const orvek::LineSplitter splitter;
    const orvek::LineSplitter extendedSplitter(orvek::SourceLanguage::Extended);
    for (const Shape &s : SHAPES) {
        const std::string text(s.text);
        orvek::SourceLine source;
        source.number = 1;
        source.text = text;
        orvek::PlainLine p;
        const bool plain = orvek::PlainLineScanner::scan(text, p);
        EXPECT_EQ(plain, s.plain) << text;
        if (!plain || !s.plain) continue;
        EXPECT_EQ(p.operand, s.operand) << text;
        const orvek::ParsedLine full = splitter.split(source);
        expectSplitFields(p, text, full);
        // Where the extended language reads it alike, its split cuts the same fields.
        if (orvek::PlainLineScanner::readsAlikeExtended(p, text)) {
            const orvek::ParsedLine extended = extendedSplitter.split(source);
            expectSplitFields(p, text, extended);
            EXPECT_EQ(extended.instruction, full.instruction) << text;
        }
        EXPECT_EQ(p.label, full.label) << text;
        EXPECT_EQ(p.row, full.instruction) << text;
        if (s.operand == PlainOperand::Data) continue;
        EXPECT_EQ(p.registerLetter, full.registerLetter) << text;
        if (s.operand == PlainOperand::Name || s.operand == PlainOperand::Number) {
            const std::string_view first = full.operand.view().substr(0, full.operand.view().find(' '));
            if (s.operand == PlainOperand::Name) {
                EXPECT_EQ(p.name, first) << text;
            }
        }
    }
}

// The fields are kept for the pass that reports only where each stands as
// the split gives it: one blank between the fields of a bit instruction,
// and every field there.
TEST(PlainLine, KeepsFieldsOnlyAsWritten) {
    const std::pair<std::string_view, bool> lines[] = {
        {"L1 BRCLR $60 $FE L1 loop\n", true}, {" BSET $60  $01\n", false}, {" BRSET $60\t$01 L1\n", false},
        {" BRSET $60 $01\n", false},           {" BRA\n", false},          {" RTS   return\n", true},
        {" LDAA V00 load\n", true},            {" CLRA ignored\n", true},   {" FCB 1,2\n", true},
        {" FCC /ab/ c\n", true},               {" FCC /ab/c\n", false},     {" FCC /open\n", true},
    };
    for (const auto &[text, kept] : lines) {
        orvek::PlainLine p;
        ASSERT_TRUE(orvek::PlainLineScanner::scan(text, p)) << text;
        EXPECT_EQ(p.fields.listed, kept) << text;
    }
}

// Sources whose forms depend on what the first pass knows of each name.
const char *const SOURCES[] = {
    // Direct and extended by value, defined before and after use.
    "ZP EQU $40\nHI EQU $1234\n ORG $100\nA1 LDAA ZP\n LDAA HI\n LDAA LATER\n STAA ZP\n JSR SUB\nLATER EQU $20\n"
    "SUB RTS\n",
    // A line's own label as its operand, direct when the line is low.
    " ORG $40\nL0040 LDAA L0040\nNEXT LDAB NEXT\n ORG $2000\nBIG LDAA BIG\n",
    // Names in any letter case, and a name defined twice.
    " ORG $10\nlow NOP\n LDAA LOW\n LDAA low\nlow NOP\n STAA Low\n",
    // Immediates where the chip has none, and on words and bytes.
    " ORG $100\n STAA #1\n JMP #2\n CLR #3\n JSR #4\n LDD #$1234\n LDAA #$123\n BSET #1 $01\n",
    // Bit instructions: direct page, indexed, beyond the direct page, forward.
    " ORG $100\n BSET $60 $01\n BCLR 0,X $02\n BRSET 4,Y $04 *\n BRCLR $1234 $08 *\n BSET FWD $10\nFWD EQU $30\n",
    // Indexed offsets, accumulator forms, stack letters, a stem without its letter.
    " ORG $100\n LDAA 255,X\n LDAA 256,X\n STAA $1F,Y\n NEGA\n LSRD\n PSHY\n PULZ\n LDA $10\n ASL A\n",
    // Branches out of range and to forward labels, labels defined twice.
    " ORG $100\nTOP BRA FAR\n BNE TOP\n RMB 200\nFAR NOP\nTOP NOP\n",
    // Data lines: their counts place the labels after them.
    " ORG $100\nT1 FCB 1,2,T2,$FF\nT2 FDB T1,T3,7\nT3 FCC /ab c/\nT4 FCC 'unclosed\nT5 FCB 1,,2\nT6 FCC //\n"
    " LDAA T6\n LDAA T5\n",
    // Tabs, CR LF line ends and a long line.
    "\tORG\t$100\r\nX1\tLDAA\tX1\r\n\tLDX\t#X1\t; comment\r\n LDAA QQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQ"
    "QQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQ NOP\r\n",
    // The pass that reports: a label that moved (a phase error), a name
    // never defined, values a form has no room for, a name set again.
    " ORG $100\n LDAA LATER\nHERE NOP\nLATER EQU $20\n LDAA NOWHERE\n LDAA 300,X\n BSET $60 $1FF\n ADDA #$100\n"
    "N SET 1\n LDAA N\nN SET $80\n LDAA N\n LDAB #N\n BRSET 0,Y N HERE\n BRA HERE\n BSET $60  $01\n BSET $60\n",
    // Data in the pass that reports: bytes past the first four, values
    // beyond a byte, a name not defined, text right after a string.
    " ORG $100\nD1 FCB 300,NOPE,1\n FCC /xy/z\n FDB FWD,1,2,3,4\nFWD FCB $1,$2,$3,$4,$5,$6,$7,$8,$9\n"
    "S1 FCC \"12345678\" digits\n FCC /open to the end\n FDB D1,S1\n",
    // Labels the first pass placed elsewhere: a forward ORG and RMB.
    " ORG $100\n ORG NEXT\nL1 LDAA $10\n RMB CNT\nL2 NOP\n BRA L2\nNEXT EQU $200\nCNT EQU 4\n",
    // The extended language: '1$' labels scoped by the plain labels before
    // them, data and operands joined across blanks, CMPX, '.', a stem
    // without its letter, a ';' comment.
    " ORG $100\nFIRST NOP\n1$ BRA 1$\nSECOND NOP\n1$ BNE 1$\n LDAA 0 ,X\n FCB 5 DUP 0\n FCB 1 ,2\n"
    " LDAA FIRST + 1\n CMPX #1\n LDAA .\n LDA $10\n LDAA SECOND ; load\n STAA $1234 ;store\n",
    // -z: forward addresses direct until they must grow, a SET name the
    // checking pass changes, data between them.
    " ORG $10\nN SET 1\n LDAA FWD\n STAA FAR\n LDAA N\n FCB FWD,FAR\n FCC /ab/\nN SET $200\n LDAA N\nFWD NOP\n"
    " BSET FWD $01\n BRCLR FWD $01 FWD\n ORG $300\nFAR NOP\n LDAA FAR\n",
    // A byte written twice.
    " ORG $100\nW1 LDX #W1\n ORG $101\nW2 LDAA W2\n STAA W1\n",
};

TEST(PlainLine, AssemblesAsTheFullWay) {
    for (const char *text : SOURCES) {
        for (const char *letters : {"", "s", "y", "ce", "t", "x", "xsy", "z", "xz"}) {
            orvek::AssemblerOptions plain = harness::options(letters), full = plain;
            full.plainLines = false;
            const harness::Assembled a = harness::assemble(text, plain, {}, {});
            const harness::Assembled b = harness::assemble(text, full, {}, {});
            EXPECT_EQ(a.listing, b.listing) << text;
            EXPECT_EQ(a.srec, b.srec) << text;
            EXPECT_EQ(a.console, b.console) << text;
            EXPECT_EQ(a.editor, b.editor) << text;
            EXPECT_EQ(a.errors, b.errors) << text;
        }
    }
}

// Included lines, and an INCLUDE whose condition rests on a name defined
// further down: the lines after an INCLUDE are taken the full way.
TEST(PlainLine, LinesAfterAnInclude) {
    const std::string text = " ORG $100\nL0 LDAA L1\n INCLUDE \"part.asm\"\nL1 LDAA L2\n IF LATER\n INCLUDE \"part.asm\"\n"
                             " ENDIF\nL2 LDAB L1\n STAA $1234\nLATER EQU 1\n";
    const harness::Files files = {{"part.asm", "P1 NOP\n LDAA P1\n LDAB L0\n"}};
    for (const char *letters : {"x", "xz"}) {
        orvek::AssemblerOptions plain = harness::options(letters), full = plain;
        full.plainLines = false;
        const harness::Assembled a = harness::assemble(text, plain, files), b = harness::assemble(text, full, files);
        EXPECT_EQ(a.listing, b.listing) << letters;
        EXPECT_EQ(a.srec, b.srec) << letters;
        EXPECT_EQ(a.console, b.console) << letters;
        EXPECT_EQ(a.editor, b.editor) << letters;
    }
}

// The forms the first pass chose hold in the second: no phase error, and
// the sizes that a wrong guess would change.
TEST(PlainLine, FormsOfTheFirstPass) {
    const harness::Assembled a =
        harness::assemble(" ORG $100\n LDAA LATER\n LDAA ZP\nLATER EQU $20\nZP EQU $30\n LDAA ZP\nEND NOP\n", "");
    EXPECT_EQ(a.errors, 0);
    // A forward name is extended even below $100; a known one is direct.
    EXPECT_EQ(harness::hex(a.bytes), "B6 00 20 B6 00 30 96 30 01 ");
}

}  // namespace
