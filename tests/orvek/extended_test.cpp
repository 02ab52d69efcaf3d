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

// Data directives of other assemblers, string items and DUP in data lists.
TEST(Extended, DataDirectivesStringsAndDup) {
    const Form cases[] = {
        {" DB 1,2\n DEFB 3\n DC.B 4\n .db 5", {1, 2, 3, 4, 5}},
        {" DW $1234\n DEFW 5\n DC.W 6\n .dw 7\n dw 8", {0x12, 0x34, 0, 5, 0, 6, 0, 7, 0, 8}},
        {" DS 2\n DEFS 1\n DS.B 1\n .ds 1\n DS.W 2\n FCB *", {0x09}},
        {" FCB 'text',$0D,$0A,0", {0x74, 0x65, 0x78, 0x74, 0x0D, 0x0A, 0x00}},
        {" FCB 'Ready',13,10,0", {0x52, 0x65, 0x61, 0x64, 0x79, 0x0D, 0x0A, 0x00}},
        {" DB \"Hi there\",0", {0x48, 0x69, 0x20, 0x74, 0x68, 0x65, 0x72, 0x65, 0x00}},
        {" FCB 'M,'C,'P,0", {0x4D, 0x43, 0x50, 0x00}},   // classic character constants
        {" FCB 'a,'b'", {0x61, 0x62}}, {" FCB '',0", {0x27, 0x00}}, {" FCB '\\',0", {0x5C, 0x00}},
        {" FCB 'a;b' ; c", {0x61, 0x3B, 0x62}}, {" FCB 'a'+1", {0x62}}, {" FCB \"\",1", {0x01}},
        {" FCB \"a\\n\\t\\\\\\\"\",'\\''", {0x61, 0x0A, 0x09, 0x5C, 0x22, 0x27}},
        {" FCB \"A\\101\\0\"", {0x41, 0x41, 0x00}}, {" .db 'ab', \"c d\"", {0x61, 0x62, 0x63, 0x20, 0x64}},
        {" DB 3 DUP $FF,0", {0xFF, 0xFF, 0xFF, 0x00}}, {" DW 2 dup $1234", {0x12, 0x34, 0x12, 0x34}},
        {" ORG $FC\n DB $0100-* DUP $FF", {0xFF, 0xFF, 0xFF, 0xFF}}, {" FCB 0 DUP 1,2", {0x02}},
        {" FCB 2 DUP", {0x02}},   // DUP without a value is comment
    };
    expectForms(std::begin(cases), std::end(cases));
    auto r = harness::assemble(" FCB N DUP 1\nN EQU 2\n", "x");
    EXPECT_EQ(r.messages, std::vector<std::string>{"Forward reference in count"});
    // A string item is listed as written, four bytes a line.
    r = harness::assemble(" FCB 'Hi there',0\n", "x");
    EXPECT_NE(r.listing.find("    1 0000 48692074            FCB     'Hi there',0     \n      0004 68657265 \n      0008 00"),
              std::string::npos)
        << r.listing;
    // Classically a string item is nothing of the kind.
    r = harness::assemble(" FCB 'ab',0\n");
    EXPECT_FALSE(r.messages.empty());
}

TEST(Extended, ProcessorLines) {
    const Form cases[] = {
        {" CPU 6811\n cpu 68hc11\n .cpu 68HC711\n PROCESSOR 68HC811\n processor HC11\n CPU 68HC11A1\n NOP", {0x01}},
        {" CPU MC68HC711E9\n NOP", {0x01}},
    };
    expectForms(std::begin(cases), std::end(cases));
    for (const char *other : {" CPU 6809", " CPU 68HC12", " .cpu z80", " CPU"}) {
        auto r = harness::assemble(std::string(other) + "\n", "x");
        EXPECT_EQ(r.messages, std::vector<std::string>{"unsupported processor"}) << other;
    }
}

// -z: forward references below $100 in the direct form, from the short
// layout; a line grows only when its value comes out at $100 or more.
TEST(DirectForward, FromTheShortLayout) {
    // ROUTINE lands at $00FF only when both calls before it are direct.
    const std::string source =
        " ORG $00F0\n JSR ROUTINE\n LDAA VAR\n RMB 11\nROUTINE RTS\nVAR EQU $10\n";
    auto r = harness::assemble(source, "z");
    EXPECT_TRUE(r.messages.empty()) << r.messages[0];
    EXPECT_EQ(hex(r.bytes), hex({0x9D, 0xFF, 0x96, 0x10, 0x39}));
    // Without -z every forward reference is extended.
    r = harness::assemble(source);
    EXPECT_EQ(hex(r.bytes), hex({0xBD, 0x01, 0x01, 0xB6, 0x00, 0x10, 0x39}));
    // A chain of growths: PAD at $00FF moves to $0100 once LATE's call grows.
    const std::string chain = " JSR PAD\n JSR LATE\n RMB $FF-4\nPAD RTS\nLATE RTS\n";
    r = harness::assemble(chain, "z");
    EXPECT_TRUE(r.messages.empty());
    EXPECT_EQ(hex(r.bytes), hex({0xBD, 0x01, 0x01, 0xBD, 0x01, 0x02, 0x39, 0x39}));
    // Bit instructions get their only form; -z works with -x too.
    r = harness::assemble(" BSET FLAGS,#1\n BRCLR FLAGS,#2,*\nFLAGS EQU $40\n", "xz");
    EXPECT_TRUE(r.messages.empty());
    EXPECT_EQ(hex(r.bytes), hex({0x14, 0x40, 0x01, 0x13, 0x40, 0x02, 0xFC}));
    r = harness::assemble(" BSET FLAGS 1\nFLAGS EQU $40\n", "z");
    EXPECT_TRUE(r.messages.empty());
    EXPECT_EQ(hex(r.bytes), hex({0x14, 0x40, 0x01}));
    // Instructions without a direct form stay extended; undefined names are
    // reported once, as without -z.
    r = harness::assemble(" CLR CNT\n JMP GO\nCNT RMB 1\nGO LDAA NONE\n", "z");
    EXPECT_EQ(hex(r.bytes), hex({0x7F, 0x00, 0x06, 0x7E, 0x00, 0x07, 0x96, 0x00}));
    EXPECT_EQ(r.messages, std::vector<std::string>{"Undefined label"});
}

// Blanks inside operands: before an index register, between bit fields,
// around one operator and one term at the end of the operand.
TEST(Extended, BlanksInOperands) {
    const Form cases[] = {
        {" LDAB 0, X", {0xE6, 0x00}}, {" LDAA NEAR,  Y", {0x18, 0xA6, 0x10}}, {" BSET 0, X, #$01", {0x1C, 0x00, 0x01}},
        {" BRCLR 0, Y , #1, *", {0x18, 0x1F, 0x00, 0x01, 0xFB}},
        {" STD NEAR + 2", {0xDD, 0x12}}, {" STD NEAR+ 2", {0xDD, 0x12}}, {" STD NEAR +2 ; c", {0xDD, 0x12}},
        {" LDAA NEAR + 1, X", {0xA6, 0x11}}, {" LDAA #1 << 4", {0x86, 0x10}}, {" FCB NEAR - 1", {0x0F}},
        {" LDAA $14  * PM/AM", {0x96, 0x14}},   // a comment, as written
        {" LDAA #'A' + 1", {0x86, 0x42}},
    };
    expectForms(std::begin(cases), std::end(cases));
    // More than one operator and term stays a comment, with a warning.
    auto r = harness::assemble(std::string(PRELUDE) + " STD NEAR + 2 + 1\n LDAA NEAR * 2 ok\n", "x");
    EXPECT_TRUE(r.messages.empty());
    EXPECT_EQ(hex(r.bytes), hex({0xDD, 0x10, 0x96, 0x10}));
    EXPECT_EQ(r.editor, "main.asm:3: warning: text after the operand read as a comment: '+ 2 + 1'\n");
    r = harness::assemble(" LDAA 0 ,X\n FCB 1 ,2\n", "x");
    EXPECT_EQ(hex(r.bytes), hex({0x96, 0x00, 0x01}));
    EXPECT_EQ(r.editor,
              "main.asm:1: warning: text after the operand read as a comment: ',X'\n"
              "main.asm:2: warning: text after the operand read as a comment: ',2'\n");
    // Without -x nothing is joined and nothing is told.
    r = harness::assemble(std::string(PRELUDE) + " STD NEAR + 2\n");
    EXPECT_EQ(hex(r.bytes), hex({0xDD, 0x10}));
    EXPECT_EQ(r.editor, "");
}

TEST(Extended, StartAddressInTheEndRecord) {
    auto r = harness::assemble(" ORG $E000\nSTART NOP\n END START\n", "x");
    EXPECT_EQ(r.srec, "S104E000011A\nS903E0001C\n");
    r = harness::assemble(" ORG $E000\nSTART NOP\n .end START+1\n", "x");
    EXPECT_EQ(r.srec, "S104E000011A\nS903E0011B\n");
    // Text that is no value stays a comment, with a warning; classically END reads nothing.
    r = harness::assemble(" NOP\n END of it\n", "x");
    EXPECT_TRUE(r.messages.empty());
    EXPECT_EQ(r.srec, "S104000001FA\nS9030000FC\n");
    EXPECT_EQ(r.editor, "main.asm:2: warning: text after END read as a comment: 'of'\n");
    // ... and listed as before, the text as it is written: also where the
    // label holds the text, or the operand was joined from blanks.
    for (const char *text : {" NOP\n END of it\n", "ENDFOO NOP\nENDFOO2 END FOO\n", " NOP\n END foo + bar\n"})
        EXPECT_EQ(harness::assemble(text, "x").listing, harness::assemble(text).listing) << text;
    r = harness::assemble("START NOP\n END START\n");
    EXPECT_EQ(r.srec, "S104000001FA\nS9030000FC\n");
}

TEST(Extended, NumbersCharactersAndOperators) {
    const Form cases[] = {
        {" LDAA #!255", {0x86, 0xFF}}, {" FCB !10,@17,@0", {10, 15, 0}}, {" CPY #NEAR+#2", {0x18, 0x8C, 0x00, 0x12}},
        {" LDAA #'\\n'", {0x86, 0x0A}}, {" CMPA #'\\r'", {0x81, 0x0D}}, {" FCB '\\t','\\0','\\\\','\\''", {9, 0, 0x5C, 0x27}},
        {" LDAA #'\\'", {0x86, 0x5C}},   // a backslash alone, with its closing quote
        {" FDB 1<<12,$8000>>15", {0x10, 0x00, 0x00, 0x01}}, {" FDB ~0,~$FF00", {0xFF, 0xFF, 0x00, 0xFF}},
        {" FCB $F0^$FF,3^1", {0x0F, 0x02}}, {" FCB 1+1<<2", {8}}, {" FDB 1<<16", {0, 0}},
        {" LDAA #<$1234", {0x86, 0x34}},   // still the low byte
        {" FCB 1=1,1==2,1!=2,1<>1,1<2,2<=1,2>1,1>=2", {1, 0, 1, 0, 1, 0, 1, 0}},
        {" FCB NEAR>$0F,NEAR<$FFFF,-1>0", {1, 1, 1}},   // unsigned 16 bits
        {" IF NEAR > $0F\n FCB 1\n ENDIF\n IF NEAR = $10\n FCB 2\n ENDIF\n IF NEAR != $10\n FCB 3\n ENDIF", {1, 2}},
    };
    expectForms(std::begin(cases), std::end(cases));
    // A * or / after a + or - is evaluated left to right, and told.
    auto r = harness::assemble(" FCB 2+3*4\n FCB 2*3+4\n FCB (2+3)*4\n FCB 8-4/2\n", "x");
    EXPECT_EQ(hex(r.bytes), hex({20, 10, 20, 2}));
    EXPECT_EQ(r.editor, "main.asm:1: warning: evaluated left to right\nmain.asm:4: warning: evaluated left to right\n");
    // So does an operator after a comparison: 'A=B+1' is (A=B)+1.
    r = harness::assemble(" FCB 2=1+1\n FCB 1+1=2\n", "x");
    EXPECT_EQ(hex(r.bytes), hex({1, 1}));
    EXPECT_EQ(r.editor, "main.asm:1: warning: evaluated left to right\n");
    r = harness::assemble(" FCB 2+3*4\n");
    EXPECT_EQ(r.editor, "");
}

TEST(Extended, NamesOfOtherAssemblers) {
    const Form cases[] = {
        {" LDB #1\n STB 0,X\n ORB NEAR", {0xC6, 0x01, 0xE7, 0x00, 0xDA, 0x10}},
        {" CMPD 4,X\n CMPX #$1234\n CMPY 0,Y\n cmpd #1", {0x1A, 0xA3, 0x04, 0x8C, 0x12, 0x34, 0x18, 0xAC, 0x00, 0x1A, 0x83, 0x00, 0x01}},
        {" CMPA #1\n CMPB NEAR", {0x81, 0x01, 0xD1, 0x10}},
    };
    expectForms(std::begin(cases), std::end(cases));
}

// Local labels: ASxxxx '1$' between two ordinary labels, 'name@@' within PROC ... ENDP.
TEST(Extended, LocalLabels) {
    const char *source =
        "one: ldx #0\n1$: inx\n bne 1$\n bra 2$\n2$: nop\ntwo: ldab #3\n1$: decb\n bne 1$\nK = 5\n bra 1$\n"
        "P1 PROC\nloop@@ nop\n bra loop@@\n ENDP\nP2 PROC\nloop@@ bra loop@@\n ENDP\n";
    auto r = harness::assemble(source, "xs");
    EXPECT_TRUE(r.messages.empty()) << r.messages[0];
    EXPECT_EQ(hex(r.bytes), hex({0xCE, 0x00, 0x00, 0x08, 0x26, 0xFD, 0x20, 0x00, 0x01, 0xC6, 0x03, 0x5A, 0x26, 0xFD,
                                 0x20, 0xFB, 0x01, 0x20, 0xFD, 0x20, 0xFE}));
    // The symbol list shows each local name with its scope.
    for (const char *name : {"one:1$ ", "one:2$ ", "two:1$ ", "P1:loop@@ ", "P2:loop@@ "})
        EXPECT_NE(r.listing.find(name), std::string::npos) << name;
    r = harness::assemble(" NOP\n ENDP\n", "x");
    EXPECT_EQ(r.messages, std::vector<std::string>{"ENDP without PROC"});
    // A local label of another stretch is not found.
    r = harness::assemble("a: nop\n1$: nop\nb: bra 1$\n", "x");
    EXPECT_EQ(r.messages, std::vector<std::string>{"Undefined label"});
}

// Segments of the aspisys dialect, each with its own location counter.
TEST(Extended, Segments) {
    const char *source =
        "#RAM $0040\ncount rmb 1\n#ROM $E000\n clr count\n#RAM\nflags rmb 1\n#ROM\n ldaa flags\n"
        "#VECTORS $FFFE\n dw $E000\n#SEG3\n db 1\n #DATA\n db 2\n ORG $10\n db 3\n#SEG3\n db 4\n#DATA\n db 5\n";
    auto r = harness::assemble(source, "x");
    EXPECT_TRUE(r.messages.empty()) << r.messages[0];
    // #SEG3 was never placed: it starts at 0, in a record of its own after
    // the vector at $FFFE (entering a segment places the counter, so this
    // is no wrap); #DATA, never placed either, writes $0000 again.
    EXPECT_EQ(r.srec,
              "S108E0007F0040964181\nS105FFFEE0001D\nS104000001FA\nS104000002F9\nS104001003E8\nS104000104F6\n"
              "S104001105E5\nS9030000FC\n");
    EXPECT_EQ(r.editor, "main.asm:14: warning: $0000 already written by line 12\n");
}

TEST(Conditionals, AssembleOneSide) {
    const Form cases[] = {
        {" IF 1\n FCB 1\n ELSE\n FCB 2\n ENDIF", {1}}, {" IF NEAR-$10\n FCB 1\n ELSE\n FCB 2\n ENDC", {2}},
        {" IFEQ 0\n FCB 1\n ENDIF", {1}}, {" IFNE 0\n FCB 1\n ENDIF\n FCB 3", {3}},
        {" IFDEF NEAR\n FCB 1\n ENDIF", {1}}, {" IFNDEF NEAR\n FCB 1\n ELSE\n FCB 2\n ENDIF", {2}},
        {" IFDEF ZP\n FCB 1\n ENDIF", {}},   // defined only further down
        {" .if 1\n .db 1\n .else\n .db 2\n .endif", {1}}, {" .ifdef NEAR\n .db 1\n .endif", {1}},
        {" .ifndef NONE\n .db 1\n .endif", {1}},
        {"#IFDEF NEAR\n FCB 1\n#ELSE\n FCB 2\n#ENDIF", {1}}, {"#IFNDEF NEAR\n FCB 1\n#ENDIF", {}},
        {" IF 0\n IF 1\n FCB 1\n ELSE\n FCB 2\n ENDIF\n ELSE\n FCB 3\n ENDIF", {3}},
        {" IF 0\nLAB ZZZ junk ( \n ENDIF\nLAB FCB 4", {4}},   // skipped lines are not read
        {" IF 1 ; comment\n FCB 1\n ENDIF ; comment", {1}},
    };
    expectForms(std::begin(cases), std::end(cases));
    // 40 levels deep.
    std::string deep;
    for (int i = 0; i < 40; i++) deep += " IF 1\n";
    deep += " FCB 7\n";
    for (int i = 0; i < 40; i++) deep += " ENDIF\n";
    auto r = harness::assemble(deep, "x");
    EXPECT_TRUE(r.messages.empty());
    EXPECT_EQ(hex(r.bytes), hex({7}));
    // Skipped lines are listed without address; the conditional lines show no address either.
    r = harness::assemble(" IF 0\n LDAA #1\n ENDIF\n", "x");
    EXPECT_NE(r.listing.find("    1                          IF      0"), std::string::npos) << r.listing;
    EXPECT_NE(r.listing.find("    2                  LDAA #1\n"), std::string::npos) << r.listing;
}

TEST(Conditionals, Faults) {
    const Fault cases[] = {
        {" ELSE\n FCB 1", {"ELSE without IF"}, {1}},
        {" ENDIF\n FCB 1", {"ENDIF without IF"}, {1}},
        {" FCB 1\n IF 1\n FCB 2", {"IF without ENDIF"}, {1, 2}},
        {" IF LATER\n FCB 1\n ENDIF\nLATER EQU 1", {"Forward reference in condition"}, {}},
        {" IF NONE\n FCB 1\n ENDIF", {"Undefined label"}, {}},
    };
    for (const auto &c : cases) {
        auto r = harness::assemble(std::string(c.line) + "\n", "x");
        EXPECT_EQ(r.messages, c.messages) << c.line;
        EXPECT_EQ(hex(r.bytes), hex(c.bytes)) << c.line;
    }
    // An IF belongs to its file: an included file that leaves one open is
    // reported there, and its ENDIF in the including file has no IF.
    harness::Files files = {{"half.inc", " IF 1\n FCB 1\n"}};
    auto r = harness::assemble(" INCLUDE half.inc\n FCB 2\n ENDIF\n", "xe", files);
    EXPECT_EQ(r.editor,
              "half.inc:1:2: error: IF without ENDIF: no ENDIF closes this IF before the end of its file\n"
              "note: included from main.asm:1\n"
              "main.asm:3:2: error: ENDIF without IF: no IF is open in this file\n");
    EXPECT_EQ(hex(r.bytes), hex({1, 2}));
}

// With -z a later layout may assemble an INCLUDE that the first skipped
// (the grown LDAA moves the location the condition reads), so the passes
// after it read other lines under the same numbers: each is split anew,
// and the included INCB (as long as the ENDIF line it stands in for) is
// assembled, not taken for that ENDIF.
TEST(Conditionals, IncludeAssembledOnlyByALaterLayout) {
    harness::Files files = {{"a.inc", " INCB \n"}};
    auto r = harness::assemble(" ORG $F0\n LDAA FWD\n IF *-$F2\n INCLUDE a.inc\n ENDIF\n NOP\nFWD EQU $1234\n", "xz",
                               files);
    EXPECT_TRUE(r.messages.empty()) << r.messages[0];
    EXPECT_EQ(hex(r.bytes), hex({0xB6, 0x12, 0x34, 0x5C, 0x01}));
}

TEST(Conditionals, DefinitionsOfTheCommandLine) {
    auto o = harness::options("x");
    o.defines = {"DEBUG", "LEVEL=$10", "TWICE=LEVEL*2"};
    auto r = harness::assemble(" IFDEF DEBUG\n FCB DEBUG,LEVEL,TWICE\n ENDIF\n LDAA LEVEL\n", o);
    EXPECT_TRUE(r.messages.empty()) << r.messages[0];
    EXPECT_EQ(hex(r.bytes), hex({1, 0x10, 0x20, 0x96, 0x10}));
    // A definition that does not read ends the run before the first line.
    for (const char *bad : {"=5", "N=", "N=UNDEFINED", "N=1+"}) {
        o.defines = {bad};
        try {
            harness::assemble(" NOP\n", o);
            ADD_FAILURE() << bad;
        } catch (const orvek::RunAborted &e) {
            EXPECT_EQ(e.code, orvek::ExitCode::BadOption) << bad;
        }
    }
    // -I: a folder searched after the including file's own, in order.
    harness::Files files = {{"inc/a.inc", "A EQU 1\n"}, {"lib/a.inc", "A EQU 2\n"}, {"lib/b.inc", "B EQU 3\n"}};
    r = harness::assemble(" INCLUDE a.inc\n INCLUDE b.inc\n FCB A,B\n", harness::options("x"), files, {"inc", "lib"});
    EXPECT_TRUE(r.messages.empty()) << r.messages[0];
    EXPECT_EQ(hex(r.bytes), hex({1, 3}));
    r = harness::assemble(" INCLUDE c.inc\n", harness::options("x"), files, {"inc"});
    EXPECT_EQ(r.messages, std::vector<std::string>{"include file 'c.inc' open error"});
}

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

// Valid classic lines that read like extended forms, each with its bytes
// under both languages and the warnings of -x: with -x every one of them
// keeps its classic bytes and listing, unless it is one of the documented
// joins (the last rows), and a warning tells only where a reader could
// doubt. Classically nothing is ever told.
TEST(Extended, ClassicLinesKeepTheirMeaning) {
    struct Reading {
        const char *line;
        std::vector<unsigned char> classic;
        std::vector<unsigned char> extended;   // the classic bytes when empty
        const char *warning;                   // of -x, after "main.asm:N: warning: "; "" for none
    };
    const Reading cases[] = {
        {" FCB 'k,'", {0x6B, 0x20}, {},
         "quotes read as character constants, as classically: ''k,'' (a string in double quotes is always one)"},
        {" ORG $1000 >5", {}, {}, "text after the operand read as a comment: '>5'"},
        {"ZP2 EQU 140 >5\n FCB ZP2", {140}, {}, "text after the operand read as a comment: '>5'"},
        {" FCB 1,'a,', 3", {0x01, 0x61, 0x2C}, {},
         "quotes read as character constants, as classically: '1,'a,',3' (a string in double quotes is always one)"},
        {" CMPA #'+ init", {0x81, 0x2B}, {}, ""},
        {" LDAA #$86+'=    reset", {0x86, 0xC3}, {}, ""},
        {" CLR ,x <5", {0x6F, 0x00}, {}, "text after the operand read as a comment: '<5'"},
        {" STD ,x = 5", {0xED, 0x00}, {}, "text after the operand read as a comment: '= 5'"},
        {" FCB $B5,'k,159,',,223", {0xB5, 0x6B, 0x9F, 0x2C, 0xDF}, {}, ""},
        {" LDAA 0,Y + 1", {0x18, 0xA6, 0x00}, {}, "text after the operand read as a comment: '+ 1'"},
        {" FCB '*,'-,'= ok", {0x2A, 0x2D, 0x3D}, {}, ""},
        {" FCB '\",'\" x", {0x22, 0x22}, {}, ""},
        {" LDAA COUNT  -- FACTORIAL (outer) LOOP --", {0x96, 0x40}, {}, ""},
        {" LDAA COUNT - COUNT is here", {0x96, 0x40}, {}, "text after the operand read as a comment: '- COUNT is here'"},
        {" LDAA COUNT = the counter", {0x96, 0x40}, {}, ""},
        {" LDAA COUNT ==> 'x", {0x96, 0x40}, {}, "text after the operand read as a comment: '==> 'x'"},
        {" FCB 1 ,2", {0x01}, {}, "text after the operand read as a comment: ',2'"},
        {" FCB 'a b'", {0x61}, {}, "quotes read as character constants, as classically: ''a b'' (a string in double quotes is always one)"},
        // The documented joins that stay.
        {" STD OPCHAR + 2", {0xDD, 0x80}, {0xDD, 0x82}, ""},
        {" LDAB 0, X", {0xC6}, {0xE6, 0x00}, ""},   // classically "syntax error"
        {" if rtii > 0\n FCB 7\n endif", {0x00, 0x07, 0x00}, {0x07}, ""},   // classically "opcode error"
        {" LDAA #1 << 4", {0x86, 0x01}, {0x86, 0x10}, ""},
    };
    const std::string prelude = "COUNT EQU $40\nOPCHAR EQU $80\nrtii EQU 1\n";
    for (const Reading &c : cases) {
        SCOPED_TRACE(c.line);
        const std::string text = prelude + c.line + "\n";
        const auto classic = harness::assemble(text);
        const auto extended = harness::assemble(text, "x");
        EXPECT_EQ(hex(classic.bytes), hex(c.classic));
        EXPECT_EQ(classic.editor, "");
        EXPECT_EQ(hex(extended.bytes), hex(c.extended.empty() ? c.classic : c.extended));
        EXPECT_TRUE(extended.messages.empty()) << extended.messages[0];
        EXPECT_EQ(extended.editor, *c.warning ? std::string("main.asm:4: warning: ") + c.warning + "\n" : "");
        if (c.extended.empty()) {
            EXPECT_TRUE(classic.messages.empty()) << classic.messages[0];
            EXPECT_EQ(extended.listing, classic.listing);
        }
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
    std::string complements;
    for (int i = 0; i < 50000; i++) complements += "~#";
    r = harness::assemble(" FDB " + complements + "7\n FDB " + std::string(100000, '~') + "7\n", "x");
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

// Lines short enough to sit in the string itself, ending in a blank after
// an operand or in a backslash before the line feed: the splitter reads
// nothing past the line's end (found by the fuzz target under the
// address sanitizer).
TEST(Extended, NothingIsReadPastTheLineEnd) {
    for (const char *source : {"\xff;\xff\xff\xff\xff\xff EQU \x0e\xe8 ", " FCB 'a\\\n", " LDAA 1 ", " FCB 1 "}) {
        auto r = harness::assemble(source, "x");
        EXPECT_FALSE(r.listing.empty()) << source;
    }
}
