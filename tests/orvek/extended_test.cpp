// The extended source language (-x): one line beside the bytes it must
// assemble to, one faulty line beside its messages, classic lines whose
// meaning the extension must not change, INCLUDE and the FILE:LINE
// messages of -e.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "harness.h"

namespace {

using harness::hex;

struct Form {
    const char *line;
    std::vector<unsigned char> bytes;
};

// Every line is assembled at $0000 after these definitions; ZP is a
// zero-page name defined at the end, so every use of it is a forward reference.
const char *PRELUDE = "NEAR EQU $10\nFAR EQU $1234\n";
const char *EPILOGUE = "ZP EQU $40\n";

void expectForms(const Form *begin, const Form *end) {
    for (const Form *f = begin; f != end; f++) {
        auto r = harness::assemble(std::string(PRELUDE) + f->line + "\n" + EPILOGUE, "x");
        EXPECT_EQ(hex(r.bytes), hex(f->bytes)) << f->line;
        EXPECT_TRUE(r.messages.empty()) << f->line << ": " << (r.messages.empty() ? "" : r.messages[0]);
    }
}

TEST(Extended, CommentsAndCharacterConstants) {
    const Form cases[] = {
        {"; a comment line", {}}, {"   ; indented", {}}, {"   * indented", {}}, {"HERE * after a label", {}}, {"HERE ; after a label alone", {}},
        {" RTS ;after a mnemonic alone", {0x39}}, {" NOP;joined", {0x01}}, {" LDAA #1;joined", {0x86, 0x01}},
        {" FCB 1,2 ; list", {1, 2}}, {" CLRA;", {0x4F}}, {" PSH A;x", {0x36}},
        {" LDAA #'A'", {0x86, 0x41}}, {" LDAA #'A' ;c", {0x86, 0x41}}, {"Q EQU '>'\n FCB Q", {0x3E}},
        {" LDAA #' '", {0x86, 0x20}}, {" LDAA #';'", {0x86, 0x3B}}, {" LDAA #';", {0x86, 0x3B}},
        {" LDAA #'''", {0x86, 0x27}}, {" FCB 'a','b'", {0x61, 0x62}}, {" FCC /a;b/", {0x61, 0x3B, 0x62}},
        {" FCC \"ab\";c", {0x61, 0x62}},
    };
    expectForms(std::begin(cases), std::end(cases));
}

TEST(Extended, BitInstructions) {
    const Form cases[] = {
        {" BRCLR $2E,X #$20 *", {0x1F, 0x2E, 0x20, 0xFC}}, {" BSET 0,X,#$01", {0x1C, 0x00, 0x01}},
        {" BRSET NEAR,#$80,*", {0x12, 0x10, 0x80, 0xFC}}, {" BCLR NEAR, #1", {0x15, 0x10, 0x01}},
        {" BSET 5,Y,3", {0x18, 0x1C, 0x05, 0x03}}, {" BRCLR 0,Y , $FF , *", {0x18, 0x1F, 0x00, 0xFF, 0xFB}},
        {" BSET $10 $01", {0x14, 0x10, 0x01}}, {" BSET ZP,#1", {0x14, 0x40, 0x01}},
        {" BRSET ZP,#1,*", {0x12, 0x40, 0x01, 0xFC}}, {" BSET <NEAR #1", {0x14, 0x10, 0x01}},
    };
    expectForms(std::begin(cases), std::end(cases));
}

TEST(Extended, ForcedFormsAndLeniencies) {
    const Form cases[] = {
        {" LDX >NEAR", {0xFE, 0x00, 0x10}}, {" LDAA >NEAR", {0xB6, 0x00, 0x10}}, {" LDAA <NEAR", {0x96, 0x10}},
        {" LDAA <ZP", {0x96, 0x40}}, {" STAB <ZP,X", {0xE7, 0x40}}, {" LDAA ZP", {0xB6, 0x00, 0x40}},
        {" LDAA #>FAR", {0x86, 0x12}}, {" LDAA #<FAR", {0x86, 0x34}}, {" FCB >FAR,<FAR", {0x12, 0x34}},
        {" LDA #1", {0x86, 0x01}}, {" LDA NEAR", {0x96, 0x10}}, {" STA 0,X", {0xA7, 0x00}},
        {" ORA #$0F", {0x8A, 0x0F}}, {" LDAB #-1", {0xC6, 0xFF}}, {" ADDA #-128", {0x8B, 0x80}}, {" LDA B #1", {0xC6, 0x01}}, {"V EQU #5\n FCB V", {0x05}},
        {" FCB #1, #2", {1, 2}}, {" FDB #$1234, 5", {0x12, 0x34, 0x00, 0x05}}, {" JMP #FAR", {0x7E, 0x12, 0x34}},
        {" JSR #NEAR", {0x9D, 0x10}}, {" JSR #FAR", {0xBD, 0x12, 0x34}}, {" FCB 1,  2,\t3", {1, 2, 3}},
        {" ZMB 3", {0, 0, 0}}, {" BSZ 1", {0}}, {" FILL $FF,3", {0xFF, 0xFF, 0xFF}}, {" FILL 1, 2", {1, 1}},
        {".dot NOP\n JMP .dot", {0x01, 0x7E, 0x00, 0x00}}, {"  loop: NOP\n BRA loop", {0x01, 0x20, 0xFD}},
        {"V = 7\n FCB V", {7}}, {"  W = 8\n FCB W", {8}}, {"  U .equ 3\n   T EQU 4\n FCB U,T", {3, 4}}, {"G == 9\n FCB G", {9}},
        {"glob:: NOP\n BRA glob", {0x01, 0x20, 0xFD}}, {"  in:: NOP", {0x01}},
        {" LDAA *NEAR", {0x96, 0x10}}, {" LDAA *ZP", {0x96, 0x40}}, {" BSET *NEAR,#1", {0x14, 0x10, 0x01}},
        {" BRCLR *ZP,#1,*", {0x13, 0x40, 0x01, 0xFC}}, {" JMP *", {0x7E, 0x00, 0x00}}, {" LDX **2", {0xDE, 0x00}},
        {" PAGE\n TTL title words\n SPC 2\n NOP", {0x01}}, {" BRA .", {0x20, 0xFE}},
        {" BRCLR 0,X,#$80,.", {0x1F, 0x00, 0x80, 0xFC}}, {" FDB .+2", {0x00, 0x02}},
        {"serial_receive_buffer EQU $42\n LDAA serial_receive_buffer", {0x96, 0x42}},
    };
    expectForms(std::begin(cases), std::end(cases));
}

TEST(Extended, NumbersAndParentheses) {
    const Form cases[] = {
        {" FCB 0x1F,0X20", {0x1F, 0x20}}, {" FCB 0FFh,10H,12", {0xFF, 0x10, 12}},
        {" FCB 0b1010,0B1h,0b1", {0x0A, 0xB1, 0x01}}, {" FDB 0xE000", {0xE0, 0x00}},
        {" FCB (2+3)*4", {20}}, {" FCB 2+(3*4)", {14}}, {" FCB 2+3*4", {20}}, {" FCB ((1+1)*(2+1))", {6}},
        {" LDAA (NEAR)", {0x96, 0x10}}, {" LDAA (NEAR+1),X", {0xA6, 0x11}}, {" LDAA #( 1 + 2 )", {0x86, 0x03}},
        {" FCB -(1)", {0xFF}},
    };
    expectForms(std::begin(cases), std::end(cases));
}

TEST(Extended, AsxxxxDirectives) {
    const Form cases[] = {
        {" .org $20\n NOP", {0x01}}, {"W .equ 9\n .byte W", {9}}, {" .db 1,2\n .fcb 3", {1, 2, 3}},
        {" .word 0x1234\n .dw 1\n .fdb 2", {0x12, 0x34, 0, 1, 0, 2}}, {" .ascii \"AB\"", {0x41, 0x42}},
        {" .asciz /AB/", {0x41, 0x42, 0x00}}, {" .ascis \"AB\"", {0x41, 0xC2}},
        {" .ascii \"\\n\\r\\t\\b\\f\"", {0x0A, 0x0D, 0x09, 0x08, 0x0C}},
        {" .ascii \"\\\\\\'\\\"\\0\"", {0x5C, 0x27, 0x22, 0x00}}, {" .ascii \"\\101\\0101\\7\"", {0x41, 0x08, 0x31, 0x07}},
        {" .ascii /a;b/ ; c", {0x61, 0x3B, 0x62}}, {" .blkb 2\n .ds 1\n .rmb 1\n NOP", {0x01}},
        {" .area CODE (ABS)\n .module m\n .globl a,b\n .title T\n .sbttl S\n .list\n .nlist\n .page\n NOP", {0x01}},
        {".org $30\n NOP\n .end", {0x01}},
    };
    expectForms(std::begin(cases), std::end(cases));
}

struct Fault {
    const char *line;
    std::vector<std::string> messages;
    std::vector<unsigned char> bytes;
};

TEST(Extended, Faults) {
    const Fault cases[] = {
        {" LDAA <FAR", {"value out of range"}, {0x96, 0x34}},
        {" LDAA #-129", {"value out of range"}, {0x86, 0x7F}},
        {" CLR <NEAR", {"Invalid addressing mode"}, {0x7F, 0x00, 0x10}},
        {" JMP <NEAR", {"Invalid addressing mode"}, {0x7E, 0x00, 0x10}},
        {" BSET >NEAR 1", {"operand must be in zeropage"}, {0x14, 0x10, 0x01}},
        {" BSET FAR,#1", {"operand must be in zeropage"}, {0x14, 0x34, 0x01}},
        {" BSET LATE,#1\nLATE EQU $100", {"operand must be in zeropage"}, {0x14, 0x00, 0x01}},
        {" FCB (1+2", {"Illegal char in operand"}, {0x03}},
        {" ZMB LATE\nLATE EQU 1", {"Forward reference in count"}, {0x00}},
        {" FILL 1", {"required 2nd operand"}, {}},
        {" .ascii /ab/c", {"Extra character"}, {0x61, 0x62}},
        {" LDAB #1", {}, {0xC6, 0x01}},
        {" ADD #1", {"need register operand"}, {0x8B, 0x01}},
        {" INCLUDE", {"include file '' open error"}, {}},
    };
    for (const auto &c : cases) {
        auto r = harness::assemble(std::string(PRELUDE) + c.line + "\n", "x");
        EXPECT_EQ(r.messages, c.messages) << c.line;
        EXPECT_EQ(hex(r.bytes), hex(c.bytes)) << c.line;
    }
}

// Lines that assemble without error classically keep their meaning, bytes
// and listing with -x, even where an extension could read them otherwise.
TEST(Extended, ClassicMeaningWins) {
    const char *lines[] = {
        " NAM a;b",          // listed only: the ';' stays in the operand
        " OPT x'y ; z",
        "A;B NOP",           // a ';' inside a label is part of it
        " LDAA #''",         // the quote character itself
        " LDAA #''+1",
        " FCC ;ab;",         // the delimiter, not a comment
        " FCC /a\\n/",       // FCC has no escapes
        " FCB ',",
        " BSET $10 ', *",
        " BSET $10 1 2",     // the third word of a BSET is comment
        " LDA A $10",
        " LDAA 0,X",
        " FCB 2+3*4",
        " NOP 'a' b",
        "LOOP: NOP",
        " END ; x",
        "ABCDEFGHIJKLMNOP EQU 1\nABCDEFGHIJKLMNOPQ EQU 2\n FCB ABCDEFGHIJKLMNOP",   // 16 characters
    };
    for (const char *line : lines) {
        std::string text = std::string(PRELUDE) + line + "\n";
        auto classic = harness::assemble(text);
        auto extended = harness::assemble(text, "x");
        EXPECT_TRUE(classic.messages.empty()) << line;
        EXPECT_EQ(extended.listing, classic.listing) << line;
        EXPECT_EQ(extended.srec, classic.srec) << line;
    }
}

// The examples and the golden sources: the same listing and object with -x.
TEST(Extended, ClassicProgramsUnchanged) {
    namespace fs = std::filesystem;
    int compared = 0;
    for (const char *folder : {"examples", "tests/golden/orvek/sources"}) {
        for (auto &e : fs::directory_iterator(fs::path(SOURCE_DIR) / folder)) {
            if (e.path().extension() != ".asm") continue;
            std::string text = testutil::readfile(e.path().string());
            auto classic = harness::assemble(text);
            if (classic.errors != 0) continue;
            auto extended = harness::assemble(text, "x");
            EXPECT_EQ(extended.listing, classic.listing) << e.path();
            EXPECT_EQ(extended.srec, classic.srec) << e.path();
            compared++;
        }
    }
    EXPECT_GE(compared, 3);
}

// Nesting is limited, so no line can exhaust the stack.
TEST(Extended, DeepNestingIsRefused) {
    auto r = harness::assemble(" FCB " + std::string(64, '(') + "7" + std::string(64, ')') + "\n", "x");
    EXPECT_TRUE(r.messages.empty());
    EXPECT_EQ(hex(r.bytes), hex({7}));
    r = harness::assemble(" FCB " + std::string(100000, '(') + "7\n FDB " + std::string(100000, '<') + "7\n", "x");
    // One "Syntax error" per line where the limit is reached.
    EXPECT_EQ(std::count(r.messages.begin(), r.messages.end(), "Syntax error"), 2);
}

// Lines of any length are read whole with -x; classically in 127-character pieces.
TEST(Extended, LongLinesAreReadWhole) {
    const std::string text(300, 'x');
    auto r = harness::assemble(" .ascii \"" + text + "\"\n NOP\n", "x");
    EXPECT_TRUE(r.messages.empty());
    ASSERT_EQ(r.bytes.size(), 301u);
    EXPECT_EQ(r.bytes[0], 'x');
    EXPECT_EQ(r.bytes[300], 0x01);
    auto classic = harness::assemble(" FCC /" + text + "/\n NOP\n");
    EXPECT_FALSE(classic.messages.empty());
}

TEST(Include, NestsWithPathsRelativeToTheIncludingFile) {
    harness::Files files = {
        {"regs.inc", "PORTA EQU $00\n INCLUDE \"sub/more.inc\"\n"},
        {"sub/more.inc", "PORTB EQU $04\n INCLUDE deeper.inc\n"},
        {"sub/deeper.inc", "DDRC EQU $07"},   // no line feed at its end
    };
    auto r = harness::assemble(" INCLUDE regs.inc\n LDAA PORTA\n LDAA PORTB\n LDAA DDRC\nEND NOP\n", "xs", files);
    EXPECT_TRUE(r.messages.empty()) << (r.messages.empty() ? "" : r.messages[0]);
    EXPECT_EQ(hex(r.bytes), hex({0x96, 0x00, 0x96, 0x04, 0x96, 0x07, 0x01}));
    // Included lines are listed in place with their own numbers and a '+'.
    EXPECT_NE(r.listing.find("    1+     0000       PORTA    EQU     $00"), std::string::npos) << r.listing;
    EXPECT_NE(r.listing.find("    1+     0007       DDRC     EQU     $07              \n"), std::string::npos)
        << r.listing;
    EXPECT_NE(r.listing.find("    2 0000 9600                LDAA    PORTA"), std::string::npos) << r.listing;
    // The symbol list gives the line within the file too.
    EXPECT_NE(r.listing.find("DDRC                            |  value 0007  flag   =(82)  line     1"), std::string::npos)
        << r.listing;
    EXPECT_NE(r.listing.find("END                             |  value 0006  flag    (80)  line     5"), std::string::npos)
        << r.listing;
}

TEST(Include, MissingFileCycleAndDepthAreErrorsOnTheIncludeLine) {
    auto r = harness::assemble(" NOP\n .include \"none.inc\"\n NOP\n", "x");
    EXPECT_EQ(r.messages, std::vector<std::string>{"include file 'none.inc' open error"});
    EXPECT_EQ(hex(r.bytes), hex({0x01, 0x01}));
    EXPECT_EQ(r.errors, 1);

    harness::Files cycle = {{"a.inc", " NOP\n INCLUDE b.inc\n"}, {"b.inc", " INCLUDE a.inc\n"}};
    r = harness::assemble(" INCLUDE a.inc\n RTS\n", "x", cycle);
    EXPECT_EQ(r.messages, std::vector<std::string>{"include file 'a.inc' is already being read"});
    EXPECT_EQ(hex(r.bytes), hex({0x01, 0x39}));

    harness::Files self = {{"self.inc", " NOP\n INCLUDE self.inc\n"}};
    r = harness::assemble(" INCLUDE main.asm\n", "x", self);
    EXPECT_EQ(r.messages, std::vector<std::string>{"include file 'main.asm' is already being read"});

    // A chain of 40 files: the first 32 nest, the 33rd is too deep.
    harness::Files chain;
    for (int i = 0; i < 40; i++) chain["f" + std::to_string(i)] = " NOP\n INCLUDE f" + std::to_string(i + 1) + "\n";
    r = harness::assemble(" INCLUDE f0\n", "x", chain);
    EXPECT_EQ(r.messages, std::vector<std::string>{"include file 'f32' nested too deep"});
    EXPECT_EQ(r.bytes.size(), 32u);
}

// Sources from DOS hosts: backslashes, another letter case of the file name
// (not of its folder), ^Z at the end.
TEST(Include, DosNamesAndEndOfFileMark) {
    harness::Files files = {{"inc/regs.inc", "PORTA EQU 4\n\x1A\n garbage\n"}};
    auto r = harness::assemble(" INCLUDE \"INC\\REGS.INC\"\n INCLUDE inc\\Regs.Inc\n", "x", files);
    EXPECT_EQ(r.messages, std::vector<std::string>{"include file 'INC\\REGS.INC' open error"});
    r = harness::assemble(" INCLUDE inc\\REGS.INC\n LDAA PORTA\n\x1A", "xe", files);
    EXPECT_TRUE(r.messages.empty()) << r.messages[0];
    EXPECT_EQ(hex(r.bytes), hex({0x96, 0x04}));
}

TEST(Include, OnlyInTheExtendedLanguage) {
    harness::Files files = {{"regs.inc", "PORTA EQU 0\n"}};
    auto r = harness::assemble(" INCLUDE regs.inc\n", "", files);
    EXPECT_EQ(r.messages, std::vector<std::string>{"opcode error"});
}

TEST(EditorMessages, FileAndLineOfEveryMessage) {
    harness::Files files = {{"inc/regs.inc", "\n LDAA #$100\n"}};
    const char *source = " NOP\n BRA FAR\n INCLUDE \"inc/regs.inc\"\n ZZZ\n";
    auto r = harness::assemble(std::string(PRELUDE) + source, "xe", files);
    EXPECT_EQ(r.editor,
              "main.asm:4:6: error: branch out of range: target $1234 is 4657 bytes away (-128 to +127)\n"
              "inc/regs.inc:2:7: error: value out of range: $0100 does not fit in one byte\n"
              "note: included from main.asm:5\n"
              "main.asm:6:2: error: opcode error: 'ZZZ' is no HC11 mnemonic or directive\n");
    // Everything else is as without -e.
    auto plain = harness::assemble(std::string(PRELUDE) + source, "x", files);
    EXPECT_EQ(r.console, plain.console);
    EXPECT_EQ(r.listing, plain.listing);
    EXPECT_EQ(r.srec, plain.srec);
    EXPECT_EQ(plain.editor, "");
    EXPECT_EQ(r.errors, 3);
    // Classic sources too.
    r = harness::assemble(" ZZZ\n", "e");
    EXPECT_EQ(r.editor, "main.asm:1:2: error: opcode error: 'ZZZ' is no HC11 mnemonic or directive\n");
}

}  // namespace
