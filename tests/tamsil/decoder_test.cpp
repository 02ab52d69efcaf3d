// Decoding of single instructions: names, operand texts, lengths, the
// addresses the operands name and the ends of paths, for every opcode in
// every prefix state.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <tuple>

#include "helpers.h"

using namespace tamsil;
using namespace tamsiltest;

namespace {

// Short names for the expected tables: Label marks a jump, call or branch target, Byte and Word a
// memory operand by its width, Imm a 16-bit immediate that may be an address. Namespace model uses
// them too.
constexpr ReferenceKind Label = ReferenceKind::Label, Byte = ReferenceKind::Byte, Word = ReferenceKind::Word,
                        Imm = ReferenceKind::Immediate;

// One address an operand names. Expected tables may leave out direct, which marks an address given
// by a single operand byte; the equality is what lets EXPECT_EQ compare whole Refs vectors,
// element by element and in order.
struct Ref {
    std::uint16_t address;
    ReferenceKind kind;
    bool direct = false;
    bool operator==(const Ref &o) const { return std::tie(address, kind, direct) == std::tie(o.address, o.kind, o.direct); }
};
using Refs = std::vector<Ref>;

// Lets a failed EXPECT_EQ print references in readable form; it must stay in the namespace of Ref
// to be found. The stream is left in hex, so the kind is printed in hex as well.
std::ostream &operator<<(std::ostream &os, const Ref &r) {
    return os << std::hex << r.address << "/" << static_cast<int>(r.kind) << (r.direct ? "/direct" : "");
}

// The parts of an Instruction these tests compare, copied into types that EXPECT_EQ can compare
// and print.
struct Decoded {
    std::string text;
    unsigned length = 0;
    Refs refs;
    bool endsPath = false;
};

// Decodes one instruction at an address, with the whole address space loaded.
Decoded decode(std::uint16_t at, const Bytes &bytes) {
    // Widening the loaded range keeps the end of the given bytes from counting as the end of the
    // range, so runsPastEnd plays no part here; that case has tests of its own.
    Image image = imageOf({{at, bytes}});
    image.setLoadedRange(0, 0xFFFF);
    Instruction insn = Decoder(image).decode(at);
    Decoded d;
    // Takes exactly textWidth characters, trailing blanks included, without relying on a
    // terminating zero.
    d.text.assign(insn.text, Instruction::textWidth);
    d.length = insn.length;
    // Slots of kind None are dropped, so expected lists name real addresses only. The order of the
    // slots is kept and matters in the comparison.
    for (int i = 0; i < insn.referenceCount; i++) {
        const OperandReference &r = insn.references[i];
        if (r.kind != ReferenceKind::None) d.refs.push_back({r.address, r.kind, r.direct});
    }
    d.endsPath = insn.endsPath;
    return d;
}

// The 25-character instruction text: name field, TAB, operand field.
std::string codeline(const std::string &name, const std::string &operand) {
    // resize pads a short name and would cut a long one: "NOP" becomes "NOP  ", while "BRSET"
    // fills its five places. The operand then has 25 - 5 - 1 = 19 places.
    std::string s = name;
    s.resize(5, ' ');
    s += '\t';
    s += operand;
    s.resize(25, ' ');
    return s;
}

std::string printedHex4(unsigned v) {
    // The mask wraps an address past the top to 16 bits, and so holds the text to four digits and
    // the terminating zero, which fit the buffer.
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04X", v & 0xFFFF);
    return buf;
}

// One row of the edge case table: where the bytes lie and all that decoding them must give. The
// address matters because branch targets are relative to it.
struct Case {
    std::uint16_t at;
    Bytes bytes;
    const char *name;
    const char *operand;
    unsigned length;
    Refs refs;
    bool endsPath;
};

}  // namespace

// Hand-written results for wrapping branches, repeated prefixes, register choice and path ends.
// They are literal values, so they also hold the decoder to account where the computed model below
// might share a mistake with it.
TEST(Decoder, EdgeCases) {
    // Branch targets wrap at 16 bits: $80 is -128, so BRA at $0010 goes from $0012 to $FF92, and
    // BNE at $FFF0 goes from $FFF2 + $7F to $0071. Of several prefixes the last decides, yet each
    // adds to the length: 18 1A 08 is INX, 1A 18 08 is INY, both three bytes. Indexed operands
    // give no reference, since X and Y are unknown.
    const Case cases[] = {
        {0xE000, {0x01}, "NOP", "", 1, {}, false},
        {0xE000, {0x00}, "TEST", "", 1, {}, false},
        {0xE000, {0x1A, 0x83, 0x12, 0x34}, "CPD", "#L1234", 4, {{0x1234, Imm}}, false},
        {0xE000, {0xCD, 0xA3, 0x05}, "CPD", "$05,Y", 3, {}, false},
        {0xE000, {0x1A, 0xA3, 0x05}, "CPD", "$05,X", 3, {}, false},
        {0xE000, {0x18, 0xA3, 0x05}, "SUBD", "$05,Y", 3, {}, false},
        {0xE000, {0x12, 0x40, 0x80, 0x02}, "BRSET", "L0040 $80 LE006", 4,
         {{0x0040, Byte, true}, {0xE006, Label}}, false},
        {0xE000, {0x18, 0x1E, 0x05, 0x01, 0xFE}, "BRSET", "$05,Y $01 LE003", 5, {{0xE003, Label}}, false},
        {0xE000, {0x1F, 0x05, 0xFF, 0x7F}, "BRCLR", "$05,X $FF LE083", 4, {{0xE083, Label}}, false},
        {0xE000, {0x15, 0x10, 0x01}, "BCLR", "L0010 $01", 3, {{0x0010, Byte, true}}, false},
        {0xE000, {0x18, 0x1C, 0x10, 0x01}, "BSET", "$10,Y $01", 4, {}, false},
        {0x0010, {0x20, 0x80}, "BRA", "LFF92", 2, {{0xFF92, Label}}, true},
        {0x1000, {0x18, 0x20, 0x00}, "BRA", "L1002", 3, {{0x1002, Label}}, true},
        {0xFFF0, {0x26, 0x7F}, "BNE", "L0071", 2, {{0x0071, Label}}, false},
        {0x2000, {0x8D, 0xFE}, "BSR", "L2000", 2, {{0x2000, Label}}, false},
        {0xE000, {0x18, 0x18, 0x08}, "INY", "", 3, {}, false},
        {0xE000, {0x18, 0x1A, 0x08}, "INX", "", 3, {}, false},
        {0xE000, {0x1A, 0x18, 0x08}, "INY", "", 3, {}, false},
        {0xE000, {0x96, 0x00}, "LDAA", "L0000", 2, {{0x0000, Byte, true}}, false},
        {0xE000, {0xDC, 0x00}, "LDD", "L0000", 2, {{0x0000, Word, true}}, false},
        {0xE000, {0x6E, 0x00}, "JMP", "$00,X", 2, {}, true},
        {0xE000, {0x18, 0x6E, 0x00}, "JMP", "$00,Y", 3, {}, true},
        {0xE000, {0x7E, 0xE0, 0x00}, "JMP", "LE000", 3, {{0xE000, Label}}, true},
        {0xE000, {0x9D, 0x40}, "JSR", "L0040", 2, {{0x0040, Label, true}}, false},
        {0xE000, {0xAD, 0x40}, "JSR", "$40,X", 2, {}, false},
        {0xE000, {0x87, 0x05}, "STAA", "#$05", 2, {}, false},
        {0xE000, {0xC7, 0xFF}, "STAB", "#$FF", 2, {}, false},
        {0xE000, {0x41}, "***", "", 1, {}, true},
        {0xE000, {0x61}, "AIM", "", 1, {}, true},
        {0xE000, {0x7B}, "TIM", "", 1, {}, true},
        {0xE000, {0x18, 0x86, 0x05}, "LDAA", "#$05", 3, {}, false},
        {0xE000, {0x1A, 0xCE, 0x12, 0x34}, "LDY", "#L1234", 4, {{0x1234, Imm}}, false},
        {0xE000, {0xCD, 0x8C, 0x12, 0x34}, "CPX", "#L1234", 4, {{0x1234, Imm}}, false},
        {0xE000, {0xCD, 0xEE, 0x05}, "LDX", "$05,Y", 3, {}, false},
        {0xE000, {0x1A, 0xEE, 0x05}, "LDY", "$05,X", 3, {}, false},
        {0xE000, {0xCD, 0xAC, 0x05}, "CPX", "$05,Y", 3, {}, false},
        {0xE000, {0xCD, 0x1C, 0x05, 0x01}, "BSET", "$05,X $01", 4, {}, false},
        {0xE000, {0x18, 0xFF, 0x10, 0x00}, "STY", "L1000", 4, {{0x1000, Word}}, false},
        {0xE000, {0x39}, "RTS", "", 1, {}, true},
        {0xE000, {0x18, 0x39}, "RTS", "", 2, {}, true},
        {0xE000, {0x3B}, "RTI", "", 1, {}, true},
        {0xE000, {0x3F}, "SWI", "", 1, {}, false},
        {0xE000, {0xCF}, "STOP", "", 1, {}, false},
        {0xE000, {0x18, 0x8F}, "XGDY", "", 2, {}, false},
    };
    for (const Case &c : cases) {
        // Names the row in each failure message, as the four checks below are shared by all rows.
        SCOPED_TRACE(std::string(c.name) + " " + c.operand);
        Decoded d = decode(c.at, c.bytes);
        EXPECT_EQ(d.text, codeline(c.name, c.operand));
        EXPECT_EQ(d.length, c.length);
        EXPECT_EQ(d.refs, c.refs);
        EXPECT_EQ(d.endsPath, c.endsPath);
    }
}

TEST(Decoder, TextAlwaysHoldsTwentyFiveCharacters) {
    EXPECT_EQ(decode(0xE000, {0x01}).text, std::string("NOP  \t") + std::string(19, ' '));
    EXPECT_EQ(decode(0xE000, {0x86, 0x12}).text, std::string("LDAA \t#$12") + std::string(15, ' '));
}

// An undefined opcode still has a length, prefix included: 18 41 takes two bytes, so decoding can
// go on at $E003. The last two checks show that mnemonic() and operand() come without the padding
// of the text.
TEST(Decoder, UndefinedOpcodesAreFlagged) {
    Image image = imageOf({{0xE000, {0x41, 0x18, 0x41, 0x01}}});
    Decoder decoder(image);
    EXPECT_TRUE(decoder.decode(0xE000).undefined);
    Instruction prefixed = decoder.decode(0xE001);
    EXPECT_TRUE(prefixed.undefined);
    EXPECT_EQ(prefixed.length, 2u);
    EXPECT_FALSE(decoder.decode(0xE003).undefined);
    EXPECT_EQ(decoder.decode(0xE003).mnemonic(), "NOP");
    EXPECT_EQ(decoder.decode(0xE003).operand(), "");
}

TEST(Decoder, PrefixAtTheEndOfTheRangeRunsPastIt) {
    Image image = imageOf({{0xE000, {0x01, 0x18}}});
    Instruction insn = Decoder(image).decode(0xE001);
    EXPECT_TRUE(insn.runsPastEnd);
    // The prefix byte already taken is counted: it started an instruction.
    EXPECT_EQ(insn.length, 1u);
    // Starting beyond the range takes no byte at all, hence length 0, where the lone prefix above
    // gave 1.
    EXPECT_TRUE(Decoder(image).decode(0xE002).runsPastEnd);
    EXPECT_EQ(Decoder(image).decode(0xE002).length, 0u);
}

// Only the start of an instruction is held to the loaded range here: the low operand byte $34 is
// read at $0000, though the range is $FF00-$FFFF.
TEST(Decoder, OperandBytesBeyondTheTopWrapToAddressZero) {
    Image image = imageOf({{0xFF00, Bytes(0xFE, 0x01)}, {0xFFFE, {0xCE, 0x12}}, {0x0000, {0x34}}});
    image.setLoadedRange(0xFF00, 0xFFFF);
    Decoder decoder(image);
    Instruction insn = decoder.decode(0xFFFE);  // LDX immediate
    EXPECT_FALSE(insn.runsPastEnd);
    EXPECT_EQ(std::string(insn.text, Instruction::textWidth), codeline("LDX", "#L1234"));
    EXPECT_EQ(insn.mnemonic(), "LDX");
    EXPECT_EQ(insn.operand(), "#L1234");
    EXPECT_EQ(insn.length, 3u);
    // The start address is wider than 16 bits and does not wrap: $10001 is past the end, not
    // address 1.
    EXPECT_TRUE(decoder.decode(0x10001).runsPastEnd);
}

// An independent statement of the opcode map: the names of the datasheet
// grid, the instruction lengths by addressing mode, and the prefix pages.
namespace model {

// Rows are the high four bits of the opcode, columns the low four. "***" is an undefined opcode
// and "-" holds the place of a prefix byte; without these fillers every later name in the row
// would shift.
const char *const grid[16] = {
    "TEST NOP IDIV FDIV LSRD ASLD TAP TPA INX DEX CLV SEV CLC SEC CLI SEI",
    "SBA CBA BRSET BRCLR BSET BCLR TAB TBA - DAA - ABA BSET BCLR BRSET BRCLR",
    "BRA BRN BHI BLS BCC BCS BNE BEQ BVC BVS BPL BMI BGE BLT BGT BLE",
    "TSX INS PULA PULB DES TXS PSHA PSHB PULX RTS ABX RTI PSHX MUL WAI SWI",
    "NEGA *** *** COMA LSRA *** RORA ASRA ASLA ROLA DECA *** INCA TSTA *** CLRA",
    "NEGB *** *** COMB LSRB *** RORB ASRB ASLB ROLB DECB *** INCB TSTB *** CLRB",
    "NEG AIM OIM COM LSR EIM ROR ASR ASL ROL DEC TIM INC TST JMP CLR",
    "NEG AIM OIM COM LSR EIM ROR ASR ASL ROL DEC TIM INC TST JMP CLR",
    "SUBA CMPA SBCA SUBD ANDA BITA LDAA STAA EORA ADCA ORAA ADDA CPX BSR LDS XGDX",
    "SUBA CMPA SBCA SUBD ANDA BITA LDAA STAA EORA ADCA ORAA ADDA CPX JSR LDS STS",
    "SUBA CMPA SBCA SUBD ANDA BITA LDAA STAA EORA ADCA ORAA ADDA CPX JSR LDS STS",
    "SUBA CMPA SBCA SUBD ANDA BITA LDAA STAA EORA ADCA ORAA ADDA CPX JSR LDS STS",
    "SUBB CMPB SBCB ADDD ANDB BITB LDAB STAB EORB ADCB ORAB ADDB LDD - LDX STOP",
    "SUBB CMPB SBCB ADDD ANDB BITB LDAB STAB EORB ADCB ORAB ADDB LDD STD LDX STX",
    "SUBB CMPB SBCB ADDD ANDB BITB LDAB STAB EORB ADCB ORAB ADDB LDD STD LDX STX",
    "SUBB CMPB SBCB ADDD ANDB BITB LDAB STAB EORB ADCB ORAB ADDB LDD STD LDX STX",
};

// Reads words up to the wanted column: for $8D that is the 14th word of row 8, BSR.
std::string basename(int op) {
    std::istringstream row(grid[op >> 4]);
    std::string name;
    for (int i = 0; i <= (op & 15); i++) row >> name;
    return name;
}

// These stand among the memory instructions of rows 6x and 7x, but the decoder gives them one
// byte, no operand and a path end, so expect() must sort them out before it looks at addressing
// modes.
bool noOperand(int op) { return basename(op) == "AIM" || basename(op) == "OIM" || basename(op) == "EIM" || basename(op) == "TIM"; }

bool wide(int op) {
    // The 16-bit register instructions of rows 8x to Fx.
    int lo = op & 15;
    // From $C0 up the wide columns are 3 and C to F: ADDD, LDD, STD, LDX, STX.
    if (op >= 0xC0) return lo == 3 || lo >= 0xC;
    // Below $C0 column D is BSR or JSR and stays out, as does $8F, XGDX, which has no operand.
    // Rows below 8x can also give true here (COM is $63), so callers check op >= 0x80 where it
    // matters.
    return lo == 3 || lo == 0xC || lo == 0xE || (lo == 0xF && op != 0x8F);
}

// The name after a prefix, and whether indexing then uses Y.
std::string name(int p, int op, bool &useY) {
    std::string n = basename(op);
    int lo = op & 15;
    // Prefix 18 turns every indexed operand to Y, even where the name stays: 18 A3 is SUBD with Y.
    useY = p == 0x18;
    if (p == 0x18) {
        static const std::map<int, std::string> page2 = {{0x08, "INY"}, {0x09, "DEY"}, {0x30, "TSY"}, {0x35, "TYS"},
                                                          {0x38, "PULY"}, {0x3A, "ABY"}, {0x3C, "PSHY"}, {0x8F, "XGDY"}};
        if (page2.count(op)) return page2.at(op);
        if (n == "CPX") return "CPY";
        if (n == "LDX") return "LDY";
        if (n == "STX") return "STY";
    } else if (p == 0x1A) {
        // Column 3 of rows 8x to Bx, SUBD without a prefix, becomes CPD. Prefix 1A changes names
        // only; indexing stays with X, so 1A EE is LDY $41,X.
        if (op >= 0x80 && op < 0xC0 && lo == 3) return "CPD";
        if (n == "CPX") return "CPY";
        if (n == "LDX") return "LDY";
        if (n == "STX") return "STY";
    } else if (p == 0xCD) {
        // Prefix CD is the reverse: CPX, LDX and STX keep their names and index by Y. Other
        // instructions are untouched, so CD 1C is still BSET with X.
        if (op >= 0x80 && op < 0xC0 && lo == 3) {
            useY = true;
            return "CPD";
        }
        if (n == "CPX" || n == "LDX" || n == "STX") useY = true;
    }
    return n;
}

struct Expect {
    std::string text;
    unsigned length;
    Refs refs;
    bool endsPath;
};

// The instruction at 0xE000 with operand bytes 41 22 05 after the opcode.
Expect expect(int p, int op) {
    // Builds the expected result from the opcode's place in the grid, adding operand bytes to a
    // length that starts as prefix plus opcode. The order of the branches matters: the exceptions
    // are taken out first, so that the last one can read the mode from the opcode bits.
    const std::uint16_t at = 0xE000;
    const unsigned lp = p ? 1 : 0;
    bool useY = false;
    std::string n = name(p, op, useY);
    std::string idx = std::string("$41,") + (useY ? "Y" : "X");
    Expect e{"", lp + 1, {}, false};
    std::string operand;
    auto ref = [&](std::uint16_t a, ReferenceKind k, bool direct = false) { e.refs.push_back({a, k, direct}); };
    int hi = op >> 4;
    // Operand $41, mask $22, displacement $05. The length is completed first because the target
    // counts from the next instruction: $E004 + 5 = $E009, or $E00A with a prefix. The direct form
    // names its byte before the target, in the decoder's order.
    if (op == 0x12 || op == 0x13 || op == 0x1E || op == 0x1F) {
        e.length += 3;
        operand = (op < 0x18 ? std::string("L0041") : idx) + " $22 L" + printedHex4(at + e.length + 5);
        if (op < 0x18) ref(0x0041, Byte, true);
        ref(static_cast<std::uint16_t>(at + e.length + 5), Label);
    } else if (op == 0x14 || op == 0x15 || op == 0x1C || op == 0x1D) {
        e.length += 2;
        operand = (op < 0x18 ? std::string("L0041") : idx) + " $22";
        if (op < 0x18) ref(0x0041, Byte, true);
    } else if (hi == 2 || op == 0x8D) {
        // The target is counted from at + 2 in every prefix state, so it is $E043 even when the
        // length is 3.
        e.length += 1;
        operand = "L" + printedHex4(at + 2 + 0x41);
        ref(at + 2 + 0x41, Label);
        // Only BRA leaves for good; BRN, the conditional branches and BSR can all go on to the
        // next instruction.
        e.endsPath = op == 0x20;
    } else if (op < 0x60 || noOperand(op) || op == 0x8F || op == 0xCF) {
        // RTS, RTI and undefined opcodes end the path; SWI, WAI, STOP and TEST do not.
        e.endsPath = n == "***" || noOperand(op) || op == 0x39 || op == 0x3B;
    } else {
        // Memory operand: the mode is given by bits 4 and 5 of the opcode.
        int mode = hi & 3;
        bool jump = n == "JMP" || n == "JSR";
        // The row check keeps byte instructions such as CLR $7F from counting as Word, since
        // wide() looks at the column alone for them.
        ReferenceKind data = jump ? Label : wide(op) && op >= 0x80 ? Word : Byte;
        // Rows 8x and Cx give mode 0, immediate; 9x and Dx direct; 6x, Ax and Ex indexed; 7x, Bx
        // and Fx extended.
        if (mode == 0) {
            // A 16-bit immediate may be an address and is recorded as a reference; an 8-bit one is
            // a plain number and is not.
            if (wide(op)) {
                e.length += 2;
                operand = "#L4122";
                ref(0x4122, Imm);
            } else {
                e.length += 1;
                operand = "#$41";
            }
        } else if (mode == 1) {
            e.length += 1;
            operand = "L0041";
            ref(0x0041, data, true);
        } else if (mode == 2) {
            e.length += 1;
            operand = idx;
        } else {
            e.length += 2;
            operand = "L4122";
            ref(0x4122, data);
        }
        // JMP ends the path even when indexed, with no target known; JSR comes back.
        e.endsPath = n == "JMP";
    }
    e.text = codeline(n, operand);
    return e;
}

}  // namespace model

TEST(Decoder, EveryOpcodeInEveryPrefixState) {
    int checked = 0;
    // 0 stands for no prefix; the others are the three prefix bytes.
    for (int p : {0, 0x18, 0x1A, 0xCD}) {
        for (int op = 0; op < 256; op++) {
            if (op == 0x18 || op == 0x1A || op == 0xCD) continue;  // a further prefix byte
            Bytes bytes;
            if (p) bytes.push_back(static_cast<std::uint8_t>(p));
            // The same three operand bytes follow every opcode, even one that needs none, so a
            // decoder that took too many or too few would show a wrong length.
            bytes.insert(bytes.end(), {static_cast<std::uint8_t>(op), 0x41, 0x22, 0x05});
            char id[16];
            std::snprintf(id, sizeof id, "%02X %02X", p, op);
            SCOPED_TRACE(id);
            Decoded d = decode(0xE000, bytes);
            model::Expect e = model::expect(p, op);
            EXPECT_EQ(d.text, e.text);
            EXPECT_EQ(d.length, e.length);
            EXPECT_EQ(d.refs, e.refs);
            EXPECT_EQ(d.endsPath, e.endsPath);
            checked++;
        }
    }
    // Three prefix bytes are left out of 256 in each of four states, which leaves 1012; the count
    // guards against a loop that skips opcodes unnoticed.
    EXPECT_EQ(checked, 4 * 253);
}
