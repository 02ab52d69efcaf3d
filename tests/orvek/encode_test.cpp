// Encodings: one source line beside the bytes it must assemble to, and one
// faulty line beside the messages it must draw.
#include <gtest/gtest.h>

#include "harness.h"

namespace {

// A line that must assemble without any message, to exactly these bytes.
struct Enc {
    const char *line;
    std::vector<unsigned char> bytes;
};

using harness::hex;

// Every line is assembled at $0000 after two defining lines.
const char *PRELUDE = "NEAR EQU $10\nFAR EQU $1234\n";

// The EQU lines of the prelude emit nothing, so the bytes are those of the tested line alone. NEAR
// is below $100 and can take the direct form; FAR cannot.
void expectbytes(const Enc &e) {
    auto r = harness::assemble(std::string(PRELUDE) + e.line + "\n");
    EXPECT_EQ(hex(r.bytes), hex(e.bytes)) << e.line;
    EXPECT_TRUE(r.messages.empty()) << e.line << ": " << (r.messages.empty() ? "" : r.messages[0]);
}

// Branch offsets count from the end of the two-byte instruction, so 'BRA *' gives -2, or $FE. The
// two limits are here: *+129 gives 127 ($7F) and *-126 gives -128 ($80). Words after an
// instruction that takes no operand are comment, and letter case does not matter.
TEST(Encode, InherentStackAndBranches) {
    const Enc cases[] = {
        {" NOP", {0x01}}, {" TEST", {0x00}}, {" XGDX", {0x8F}}, {" XGD", {0x8F}}, {" XGDY", {0x18, 0x8F}},
        {" ABY", {0x18, 0x3A}}, {" DEY", {0x18, 0x09}}, {" INY", {0x18, 0x08}}, {" TSY", {0x18, 0x30}},
        {" TYS", {0x18, 0x35}}, {" FDIV", {0x03}}, {" IDIV", {0x02}}, {" STOP", {0xCF}}, {" sto", {0xCF}},
        {" RTI extra words", {0x3B}}, {" PSHA", {0x36}}, {" PSHB", {0x37}}, {" PSHX", {0x3C}},
        {" pshy", {0x18, 0x3C}}, {" PULA", {0x32}}, {" PULB", {0x33}}, {" PULX", {0x38}}, {" PULY", {0x18, 0x38}},
        {" PSH Y", {0x18, 0x3C}}, {" BRA *", {0x20, 0xFE}}, {" BHS *+2", {0x24, 0x00}}, {" BLO *", {0x25, 0xFE}},
        {" BSR *+129", {0x8D, 0x7F}}, {" BRN *-126", {0x21, 0x80}},
    };
    for (const auto &e : cases) expectbytes(e);
}

// A known address below $100 takes the direct form where the instruction has one; CLR, NEG and JMP
// have none, so 'CLR $10' is 7F 00 10. An offset left out before ',X' is 0. The prefix depends on
// register and index together: STX 0,Y starts with $CD, STY 1,X with $1A and STAB 2,Y with $18.
TEST(Encode, MemoryOperandForms) {
    const Enc cases[] = {
        {" LDAA #$10", {0x86, 0x10}}, {" ldab #'a", {0xC6, 0x61}}, {" LDAA $10", {0x96, 0x10}},
        {" LDAA $0100", {0xB6, 0x01, 0x00}}, {" LDAA 5,Y", {0x18, 0xA6, 0x05}}, {" LDAA ,X", {0xA6, 0x00}},
        {" LDAA NEAR", {0x96, 0x10}}, {" LDA A NEAR", {0x96, 0x10}}, {" LDAB FAR", {0xF6, 0x12, 0x34}},
        {" CLR $10", {0x7F, 0x00, 0x10}}, {" CLRA", {0x4F}}, {" CLRB comment", {0x5F}}, {" CLR B", {0x5F}},
        {" NEG 1,Y", {0x18, 0x60, 0x01}}, {" NEGX $1000", {0x70, 0x10, 0x00}}, {" LSRD", {0x04}},
        {" ASLD", {0x05}}, {" LSLD", {0x05}}, {" ASL D", {0x05}}, {" LSR 0,X", {0x64, 0x00}},
        {" JMP $10", {0x7E, 0x00, 0x10}}, {" JMP 0,X", {0x6E, 0x00}}, {" JMP 3,Y", {0x18, 0x6E, 0x03}},
        {" JSR $10", {0x9D, 0x10}}, {" JSR FAR", {0xBD, 0x12, 0x34}}, {" STAA $10", {0x97, 0x10}},
        {" STAB 2,X", {0xE7, 0x02}}, {" STAB 2,Y", {0x18, 0xE7, 0x02}}, {" STD $1000", {0xFD, 0x10, 0x00}},
        {" STS 0,Y", {0x18, 0xAF, 0x00}}, {" STX 0,Y", {0xCD, 0xEF, 0x00}}, {" STX 0,X", {0xEF, 0x00}},
        {" STY $1234", {0x18, 0xFF, 0x12, 0x34}}, {" STY 1,X", {0x1A, 0xEF, 0x01}}, {" STY $10", {0x18, 0xDF, 0x10}},
        {" LDD #-1", {0xCC, 0xFF, 0xFF}}, {" LDS #$FF", {0x8E, 0x00, 0xFF}}, {" LDX 0,Y", {0xCD, 0xEE, 0x00}},
        {" LDY ,X", {0x1A, 0xEE, 0x00}}, {" LDY #FAR", {0x18, 0xCE, 0x12, 0x34}}, {" CPD 3,Y", {0xCD, 0xA3, 0x03}},
        {" CPD 3,X", {0x1A, 0xA3, 0x03}}, {" CPD #1", {0x1A, 0x83, 0x00, 0x01}}, {" CPX $10", {0x9C, 0x10}},
        {" CPY $10", {0x18, 0x9C, 0x10}}, {" CPY 0,X", {0x1A, 0xAC, 0x00}}, {" ADDD #$1234", {0xC3, 0x12, 0x34}},
        {" SUBD #1", {0x83, 0x00, 0x01}}, {" SUB D $10", {0x93, 0x10}}, {" ADDA 1,X", {0xAB, 0x01}},
        {" ORAB $FFFF", {0xFA, 0xFF, 0xFF}}, {" BITA #%1010", {0x85, 0x0A}}, {" EORB NEAR", {0xD8, 0x10}},
    };
    for (const auto &e : cases) expectbytes(e);
}

// The bytes run opcode, address or offset, mask, then branch offset, which counts from the end of
// the whole instruction: 'BRSET $10 $01 *' is four bytes long and gives $FC, while the prefixed Y
// form has five and gives $FB. An index offset of 300 ($12C) is cut to $2C without a message here,
// unlike the offset of LDAA in the diagnostics below.
TEST(Encode, BitInstructions) {
    const Enc cases[] = {
        {" BSET $10 $01", {0x14, 0x10, 0x01}}, {" BCLR 5,X $80", {0x1D, 0x05, 0x80}},
        {" BSET 5,Y 3", {0x18, 0x1C, 0x05, 0x03}}, {" BRSET $10 $01 *", {0x12, 0x10, 0x01, 0xFC}},
        {" BRCLR 0,Y $FF *", {0x18, 0x1F, 0x00, 0xFF, 0xFB}}, {" BSET $10\t \t$01", {0x14, 0x10, 0x01}},
        {" BSET $10 -1", {0x14, 0x10, 0xFF}}, {" BSET 300,X 1", {0x1C, 0x2C, 0x01}},
        {" BRCLR NEAR 1 *+4", {0x13, 0x10, 0x01, 0x00}},
    };
    for (const auto &e : cases) expectbytes(e);
}

// Operators have no precedence: 2+3*4 is (2+3)*4, or 20. Values are cut to 16 bits, so 65536 is 0
// and $E010*$E010 is $0100; FCB then keeps the low byte, so 256 gives 0 without a message. A
// string that lacks its closing delimiter runs to the end of the line.
TEST(Encode, Directives) {
    const Enc cases[] = {
        {" FCB 1,2,3", {1, 2, 3}}, {" FDB $1234,5", {0x12, 0x34, 0x00, 0x05}}, {" FCC /AB C/", {0x41, 0x42, 0x20, 0x43}},
        {" FCC #x#", {0x78}}, {" FCC /ABC", {0x41, 0x42, 0x43}}, {" FCB -1,256", {0xFF, 0x00}},
        {" FCB 2+3*4,10/3,$FF&$0F|$30", {20, 3, 0x3F}}, {" FCB 65536,%11-2", {0, 1}}, {" FDB $E010*$E010", {0x01, 0x00}},
    };
    for (const auto &e : cases) expectbytes(e);
}

// Messages are listed in the order they are reported. The bytes matter too: a faulty line mostly
// still emits code, and its length moves the labels that follow.
struct Bad {
    const char *line;
    std::vector<std::string> messages;
    std::vector<unsigned char> bytes;
};

// The branch rows lie one step past each limit: *+130 gives 128, stored as $80, and *-127 gives
// -129, stored as $7F. An undefined name counts as 0 in the extended form, three bytes in all. An
// unknown mnemonic leaves a single 00. The row 'BSET $10 1 2' expects no message, because a third
// word is comment, whereas '1;2' is a fault: the classic language gives ';' no meaning inside an
// operand.
TEST(Encode, Diagnostics) {
    const Bad cases[] = {
        {" LDAA #$100", {"value out of range"}, {0x86, 0x00}},
        {" LDAA #-1", {"value out of range"}, {0x86, 0xFF}},
        {" LDAA -1,X", {"value out of range"}, {0xA6, 0xFF}},
        {" LDAA 256,X", {"value out of range"}, {0xA6, 0x00}},
        {" STAA #1", {"immediet not allowed"}, {0x97, 0x01}},
        {" NEG #1", {"immediet not allowed"}, {0x70, 0x00, 0x01}},
        {" JMP #1", {"Invalid addressing mode"}, {0x7E, 0x00, 0x01}},
        {" LDAX #1", {"need register operand"}, {0x86, 0x01}},
        {" LDA #1", {"need register operand"}, {0x86, 0x01}},
        {" PSHD", {"need register operand"}, {0x36}},
        {" LDAA 5,Z", {"syntax error"}, {0x86}},
        {" CLR 5,Z", {"syntax error", "immediet not allowed"}, {0x7F, 0x00, 0x05}},
        {" LDAA #5,X", {"immediet or index"}, {0x86, 0x05}},
        {" LDAA 5,X+1", {"syntax error"}, {0x86}},
        {" LDAA #'A'", {"Illegal char in operand", "extra character in operand"}, {0x86, 0x41}},
        {" LDAA #", {"Syntax error"}, {0x86, 0x00}},
        {" LDAA #1+", {"Syntax error"}, {0x86, 0x01}},
        {" LDAA NOWHERE", {"Undefined label"}, {0xB6, 0x00, 0x00}},
        {" LDAA #1/0", {"Division by zero"}, {0x86, 0x00}},
        {" BRA #$10", {"Syntax error", "extra character in operand"}, {0x20, 0xFE}},
        {" BRA 0,X", {"extra character in operand"}, {0x20, 0xFE}},
        {" BRA *+130", {"branch out of range"}, {0x20, 0x80}},
        {" BRA *-127", {"branch out of range"}, {0x20, 0x7F}},
        {" BSET $1000 1", {"operand must be in zeropage"}, {0x14, 0x00, 0x01}},
        {" BSET #1 2", {"Immediate not allowed"}, {0x1C, 0x01, 0x02}},
        {" BSET $10 $100", {"value out of range"}, {0x14, 0x10, 0x00}},
        {" BSET $10,$01", {"syntax error", "Syntax error"}, {0x1C, 0x10, 0x00}},
        {" BSET $10", {"Syntax error"}, {0x14, 0x10, 0x00}},
        {" BSET $10 1 2", {}, {0x14, 0x10, 0x01}},
        {" BSET $10 1;2", {"extra character in operand"}, {0x14, 0x10, 0x01}},
        {" BRSET $10 1 *+200", {"branch out of range"}, {0x12, 0x10, 0x01, 0xC4}},
        {" FCB 1;2", {"extra character in operand"}, {0x01}},
        {" FCB %102", {"extra character in operand"}, {0x02}},
        {" FCC /AB/X", {"Extra character"}, {0x41, 0x42}},
        {" LDAAX 1", {"opcode error"}, {0x00}},
        {" ORGA 1", {"opcode error"}, {0x00}},
        {" NOPX", {"opcode error"}, {0x00}},
        {" LDAQ", {"opcode error"}, {0x00}},
        {" LD", {"opcode error"}, {0x00}},
        {" ZZZ", {"opcode error"}, {0x00}},
        {" ;comment", {"opcode error"}, {0x00}},
        {"1ABEL NOP", {"invalid label"}, {0x01}},
        {" EQU 5", {"equ need label"}, {}},
        {" ORG LATER\nLATER NOP", {"Forward reference in org"}, {0x01}},
        {" RMB LATER\nLATER NOP", {"Forward reference in rmb"}, {0x01}},
    };
    for (const auto &c : cases) {
        auto r = harness::assemble(std::string(PRELUDE) + c.line + "\n");
        std::vector<std::string> want;
        for (auto m : c.messages) want.push_back(m);
        EXPECT_EQ(r.messages, want) << c.line;
        EXPECT_EQ(hex(r.bytes), hex(c.bytes)) << c.line;
        // The error count must match the messages, so none is shown without being counted, or
        // counted twice.
        EXPECT_EQ(r.errors, (long)c.messages.size()) << c.line;
    }
}

// Both passes must give every instruction the same length, so the label
// after it keeps its address and no phase error appears.
TEST(Encode, ForwardReferencesKeepTheirLength) {
    auto r = harness::assemble(
        " LDAA FWD\n"        // forward: extended in both passes
        " BSET FWD 1\n"      // forward: reported, direct form kept
        " LDAA EQ\n"         // EQU resting on a later label: undefined above it
        "EQ EQU FWD\n"
        "FWD FCB 0\n"
        " LDAA FWD\n"        // backward, below $100: direct
        " LDAA EQ\n");       // the EQU keeps its forward mark: extended
    // The first three instructions take three bytes each, which puts FWD at 9. If one changed its
    // length between the passes, the address 09 in these bytes would be wrong.
    EXPECT_EQ(hex(r.bytes), hex({0xB6, 0x00, 0x09, 0x14, 0x09, 0x01, 0xB6, 0x00, 0x00, 0x00, 0x96, 0x09,
                                 0xB6, 0x00, 0x09}));
    EXPECT_EQ(r.messages, (std::vector<std::string>{"operand must be in zeropage", "Undefined label"}));
}

// Pass 1 ends with V at 2, and pass 2 starts from there, so the first FCB emits 2; then the SET
// lines run again and give 1 and 2. SET on the EQU name W is reported, yet W still takes the new
// value 8.
TEST(Encode, SetReassignsInBothPasses) {
    auto r = harness::assemble(
        " FCB V\n"    // above the first SET: the last value of pass 1
        "V SET 1\n"
        " FCB V\n"
        "V SET V+1\n"
        " FCB V\n"
        "W EQU 7\n"
        "W SET 8\n"
        " FCB W\n");
    EXPECT_EQ(hex(r.bytes), hex({2, 1, 2, 8}));
    EXPECT_EQ(r.messages, std::vector<std::string>{"SET changed another label"});
}

TEST(Encode, LabelsAndPhases) {
    // A label defined twice: both lines report, references use the first.
    auto r = harness::assemble("A NOP\nA NOP\n LDAA A\n");
    EXPECT_EQ(r.messages, (std::vector<std::string>{"Multi defined label", "Multi defined label"}));
    // The first A is at 0 and the second at 1; the operand 00 shows which one the reference takes.
    EXPECT_EQ(hex(r.bytes), hex({0x01, 0x01, 0x96, 0x00}));
    // An RMB whose size changes between the passes shifts the later labels.
    r = harness::assemble(" RMB N\nX NOP\nY NOP\nN EQU 2\n");
    // In pass 1 N is not yet known and RMB reserves nothing, so X is 0 and Y is 1. In pass 2 N is
    // 2 and they land at 2 and 3. Each message gives the new address, then the label with the one
    // from pass 1.
    EXPECT_EQ(r.messages, (std::vector<std::string>{"Forward reference in rmb",
                                                    "Phase error between phases at 0002 (X:0000)",
                                                    "Phase error between phases at 0003 (Y:0001)"}));
    // Case is ignored: 'loop' then 'LOOP' is a multiple definition.
    r = harness::assemble("loop NOP\nLOOP NOP\n");
    EXPECT_EQ(r.messages.size(), 2u);
    // Only 16 characters of a reference count.
    r = harness::assemble("ABCDEFGHIJKLMNOPQ NOP\n LDAA ABCDEFGHIJKLMNOPQ\n");
    // The name has 17 characters, so the reference fails although the definition spells it the
    // same way; the definition itself draws no message.
    EXPECT_EQ(r.messages, std::vector<std::string>{"Undefined label"});
}

}  // namespace
