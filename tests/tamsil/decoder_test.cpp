// Decoding of single instructions: names, operand texts, byte counts and
// the marks of the trace pass, for every opcode in every prefix state.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>

#include "helpers.h"

using namespace tamsil;
using namespace tamsiltest;

namespace {

using Marks = std::vector<std::pair<std::uint16_t, std::uint8_t>>;

struct Decoded {
    std::string text;
    unsigned nbyte = 0;
    Marks marks;  // every flag byte that is not 0 afterwards
    bool pathend = false;
};

// Decodes one instruction at an address in the trace pass, with the whole
// address space loaded.
Decoded decode(std::uint16_t at, const Bytes &bytes) {
    auto t = fresh();
    for (std::size_t i = 0; i < bytes.size(); i++) t->image[(at + i) & 0xFFFF] = bytes[i];
    t->lowaddr = 0;
    t->highaddr = 0xFFFF;
    t->pc = at;
    t->passno = 1;
    t->pathon = true;
    t->disasm();
    Decoded d;
    d.text = t->codetext;
    d.nbyte = t->nbyte;
    d.pathend = !t->pathon;
    for (unsigned a = 0; a < 0x10000; a++)
        if (t->flagtable[a]) d.marks.emplace_back(static_cast<std::uint16_t>(a), t->flagtable[a]);
    return d;
}

// The 25-character instruction text: name field, TAB, operand field.
std::string codeline(const std::string &name, const std::string &operand) {
    std::string s = name;
    s.resize(5, ' ');
    s += '\t';
    s += operand;
    s.resize(25, ' ');
    return s;
}

std::string hex4(unsigned v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04X", v & 0xFFFF);
    return buf;
}

struct Case {
    std::uint16_t at;
    Bytes bytes;
    const char *name;
    const char *operand;
    unsigned nbyte;
    Marks marks;  // besides FLAG_CODE at the instruction
    bool pathend;
};

Marks withcode(std::uint16_t at, Marks m) {
    bool merged = false;
    for (auto &p : m)
        if (p.first == at) {
            p.second |= FLAG_CODE;
            merged = true;
        }
    if (!merged) m.emplace_back(at, FLAG_CODE);
    std::sort(m.begin(), m.end());
    return m;
}

}  // namespace

TEST(Decoder, EdgeCases) {
    const Case cases[] = {
        {0xE000, {0x01}, "NOP", "", 1, {}, false},
        {0xE000, {0x00}, "TEST", "", 1, {}, false},
        {0xE000, {0x1A, 0x83, 0x12, 0x34}, "CPD", "#L1234", 4, {{0x1234, FLAG_IMMREF}}, false},
        {0xE000, {0xCD, 0xA3, 0x05}, "CPD", "$05,Y", 3, {}, false},
        {0xE000, {0x1A, 0xA3, 0x05}, "CPD", "$05,X", 3, {}, false},
        {0xE000, {0x18, 0xA3, 0x05}, "SUBD", "$05,Y", 3, {}, false},
        {0xE000, {0x12, 0x40, 0x80, 0x02}, "BRSET", "L0040 $80 LE006", 4,
         {{0x0040, FLAG_BYTEREF}, {0xE006, FLAG_LABEL}}, false},
        {0xE000, {0x18, 0x1E, 0x05, 0x01, 0xFE}, "BRSET", "$05,Y $01 LE003", 5, {{0xE003, FLAG_LABEL}}, false},
        {0xE000, {0x1F, 0x05, 0xFF, 0x7F}, "BRCLR", "$05,X $FF LE083", 4, {{0xE083, FLAG_LABEL}}, false},
        {0xE000, {0x15, 0x10, 0x01}, "BCLR", "L0010 $01", 3, {{0x0010, FLAG_BYTEREF}}, false},
        {0xE000, {0x18, 0x1C, 0x10, 0x01}, "BSET", "$10,Y $01", 4, {}, false},
        {0x0010, {0x20, 0x80}, "BRA", "LFF92", 2, {{0xFF92, FLAG_LABEL}}, true},
        {0x1000, {0x18, 0x20, 0x00}, "BRA", "L1002", 3, {{0x1002, FLAG_LABEL}}, true},
        {0xFFF0, {0x26, 0x7F}, "BNE", "L0071", 2, {{0x0071, FLAG_LABEL}}, false},
        {0x2000, {0x8D, 0xFE}, "BSR", "L2000", 2, {{0x2000, FLAG_LABEL}}, false},
        {0xE000, {0x18, 0x18, 0x08}, "INY", "", 3, {}, false},
        {0xE000, {0x18, 0x1A, 0x08}, "INX", "", 3, {}, false},
        {0xE000, {0x1A, 0x18, 0x08}, "INY", "", 3, {}, false},
        {0xE000, {0x96, 0x00}, "LDAA", "L0000", 2, {{0x0000, FLAG_BYTEREF}}, false},
        {0xE000, {0xDC, 0x00}, "LDD", "L0000", 2, {{0x0000, FLAG_WORDREF}}, false},
        {0xE000, {0x6E, 0x00}, "JMP", "$00,X", 2, {}, true},
        {0xE000, {0x18, 0x6E, 0x00}, "JMP", "$00,Y", 3, {}, true},
        {0xE000, {0x7E, 0xE0, 0x00}, "JMP", "LE000", 3, {{0xE000, FLAG_LABEL}}, true},
        {0xE000, {0x9D, 0x40}, "JSR", "L0040", 2, {{0x0040, FLAG_LABEL}}, false},
        {0xE000, {0xAD, 0x40}, "JSR", "$40,X", 2, {}, false},
        {0xE000, {0x87, 0x05}, "STAA", "#$05", 2, {}, false},
        {0xE000, {0xC7, 0xFF}, "STAB", "#$FF", 2, {}, false},
        {0xE000, {0x41}, "***", "", 1, {}, true},
        {0xE000, {0x61}, "AIM", "", 1, {}, true},
        {0xE000, {0x7B}, "TIM", "", 1, {}, true},
        {0xE000, {0x18, 0x86, 0x05}, "LDAA", "#$05", 3, {}, false},
        {0xE000, {0x1A, 0xCE, 0x12, 0x34}, "LDY", "#L1234", 4, {{0x1234, FLAG_IMMREF}}, false},
        {0xE000, {0xCD, 0x8C, 0x12, 0x34}, "CPX", "#L1234", 4, {{0x1234, FLAG_IMMREF}}, false},
        {0xE000, {0xCD, 0xEE, 0x05}, "LDX", "$05,Y", 3, {}, false},
        {0xE000, {0x1A, 0xEE, 0x05}, "LDY", "$05,X", 3, {}, false},
        {0xE000, {0xCD, 0xAC, 0x05}, "CPX", "$05,Y", 3, {}, false},
        {0xE000, {0xCD, 0x1C, 0x05, 0x01}, "BSET", "$05,X $01", 4, {}, false},
        {0xE000, {0x18, 0xFF, 0x10, 0x00}, "STY", "L1000", 4, {{0x1000, FLAG_WORDREF}}, false},
        {0xE000, {0x39}, "RTS", "", 1, {}, true},
        {0xE000, {0x18, 0x39}, "RTS", "", 2, {}, true},
        {0xE000, {0x3B}, "RTI", "", 1, {}, true},
        {0xE000, {0x3F}, "SWI", "", 1, {}, false},
        {0xE000, {0xCF}, "STOP", "", 1, {}, false},
        {0xE000, {0x18, 0x8F}, "XGDY", "", 2, {}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.operand);
        Decoded d = decode(c.at, c.bytes);
        EXPECT_EQ(d.text, codeline(c.name, c.operand));
        EXPECT_EQ(d.nbyte, c.nbyte);
        EXPECT_EQ(d.marks, withcode(c.at, c.marks));
        EXPECT_EQ(d.pathend, c.pathend);
    }
}

TEST(Decoder, TextAlwaysHoldsTwentyFiveCharacters) {
    EXPECT_EQ(decode(0xE000, {0x01}).text, std::string("NOP  \t") + std::string(19, ' '));
    EXPECT_EQ(decode(0xE000, {0x86, 0x12}).text, std::string("LDAA \t#$12") + std::string(15, ' '));
}

TEST(Decoder, OperandBytesAreNotMarkedInTheEmissionPass) {
    auto t = fresh();
    t->image[0xE000] = 0xB6;  // LDAA extended
    t->image[0xE001] = 0x12;
    t->image[0xE002] = 0x34;
    t->flagtable[0xE000] = FLAG_CODE;
    t->lowaddr = 0xE000;
    t->highaddr = 0xE002;
    t->pc = 0xE000;
    t->passno = 2;
    t->disasm();
    EXPECT_EQ(t->nbyte, 3);
    EXPECT_EQ(t->flagtable[0x1234], 0);
    EXPECT_EQ(t->text, "\tLDAA \tL1234              \n");
}

TEST(Decoder, UntracedBytesAreTakenAloneInTheEmissionPass) {
    for (std::uint8_t b : {0x18, 0x1A, 0xCD, 0xB6, 0x12}) {
        auto t = loaded(0xE000, {b, 0x12, 0x34, 0x56});
        t->pc = 0xE000;
        t->passno = 2;
        t->disasm();
        EXPECT_EQ(t->nbyte, 1) << int(b);
        EXPECT_EQ(t->pc, 0xE001u);
        EXPECT_EQ(t->flagtable[0xE000], 0);
    }
}

TEST(Decoder, PrefixAtTheEndOfTheRangeFinishes) {
    auto t = loaded(0xE000, {0x01, 0x18});
    t->passno = 1;
    t->pc = 0xE001;
    t->disasm();
    EXPECT_TRUE(t->finished);
    EXPECT_EQ(t->pc, 0xE001u);
    // The mark made for the prefix byte already taken stays.
    EXPECT_EQ(t->flagtable[0xE001], FLAG_CODE);
}

TEST(Decoder, OperandBytesBeyondTheTopWrapToAddressZero) {
    auto t = fresh();
    t->lowaddr = 0xFF00;
    t->highaddr = 0xFFFF;
    t->image[0xFFFE] = 0xCE;  // LDX immediate
    t->image[0xFFFF] = 0x12;
    t->image[0x0000] = 0x34;
    t->pc = 0xFFFE;
    t->passno = 1;
    t->disasm();
    EXPECT_FALSE(t->finished);
    EXPECT_EQ(std::string(t->codetext), codeline("LDX", "#L1234"));
    EXPECT_EQ(t->pc, 0x10001u);
    t->disasm();
    EXPECT_TRUE(t->finished);
    EXPECT_EQ(t->pc, 0x10001u);
}

// An independent statement of the opcode map: the names of the datasheet
// grid, the instruction lengths by addressing mode, and the prefix pages.
namespace model {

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

std::string basename(int op) {
    std::istringstream row(grid[op >> 4]);
    std::string name;
    for (int i = 0; i <= (op & 15); i++) row >> name;
    return name;
}

bool noOperand(int op) { return basename(op) == "AIM" || basename(op) == "OIM" || basename(op) == "EIM" || basename(op) == "TIM"; }

bool wide(int op) {
    // The 16-bit register instructions of rows 8x to Fx.
    int lo = op & 15;
    if (op >= 0xC0) return lo == 3 || lo >= 0xC;
    return lo == 3 || lo == 0xC || lo == 0xE || (lo == 0xF && op != 0x8F);
}

// The name after a prefix, and whether indexing then uses Y.
std::string name(int p, int op, bool &useY) {
    std::string n = basename(op);
    int lo = op & 15;
    useY = p == 0x18;
    if (p == 0x18) {
        static const std::map<int, std::string> page2 = {{0x08, "INY"}, {0x09, "DEY"}, {0x30, "TSY"}, {0x35, "TYS"},
                                                          {0x38, "PULY"}, {0x3A, "ABY"}, {0x3C, "PSHY"}, {0x8F, "XGDY"}};
        if (page2.count(op)) return page2.at(op);
        if (n == "CPX") return "CPY";
        if (n == "LDX") return "LDY";
        if (n == "STX") return "STY";
    } else if (p == 0x1A) {
        if (op >= 0x80 && op < 0xC0 && lo == 3) return "CPD";
        if (n == "CPX") return "CPY";
        if (n == "LDX") return "LDY";
        if (n == "STX") return "STY";
    } else if (p == 0xCD) {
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
    unsigned nbyte;
    Marks marks;
    bool pathend;
};

// The instruction at 0xE000 with operand bytes 41 22 05 after the opcode.
Expect expect(int p, int op) {
    const std::uint16_t at = 0xE000;
    const unsigned lp = p ? 1 : 0;
    bool useY = false;
    std::string n = name(p, op, useY);
    std::string idx = std::string("$41,") + (useY ? "Y" : "X");
    Expect e{"", lp + 1, {}, false};
    std::string operand;
    auto ref = [&](std::uint16_t a, std::uint8_t f) { e.marks.emplace_back(a, f); };
    int hi = op >> 4;
    if (op == 0x12 || op == 0x13 || op == 0x1E || op == 0x1F) {
        e.nbyte += 3;
        operand = (op < 0x18 ? std::string("L0041") : idx) + " $22 L" + hex4(at + e.nbyte + 5);
        if (op < 0x18) ref(0x0041, FLAG_BYTEREF);
        ref(static_cast<std::uint16_t>(at + e.nbyte + 5), FLAG_LABEL);
    } else if (op == 0x14 || op == 0x15 || op == 0x1C || op == 0x1D) {
        e.nbyte += 2;
        operand = (op < 0x18 ? std::string("L0041") : idx) + " $22";
        if (op < 0x18) ref(0x0041, FLAG_BYTEREF);
    } else if (hi == 2 || op == 0x8D) {
        e.nbyte += 1;
        operand = "L" + hex4(at + 2 + 0x41);
        ref(at + 2 + 0x41, FLAG_LABEL);
        e.pathend = op == 0x20;
    } else if (op < 0x60 || noOperand(op) || op == 0x8F || op == 0xCF) {
        e.pathend = n == "***" || noOperand(op) || op == 0x39 || op == 0x3B;
    } else {
        // Memory operand: the mode is given by bits 4 and 5 of the opcode.
        int mode = hi & 3;
        bool jump = n == "JMP" || n == "JSR";
        std::uint8_t dataflag = jump ? FLAG_LABEL : wide(op) && op >= 0x80 ? FLAG_WORDREF : FLAG_BYTEREF;
        if (mode == 0) {
            if (wide(op)) {
                e.nbyte += 2;
                operand = "#L4122";
                ref(0x4122, FLAG_IMMREF);
            } else {
                e.nbyte += 1;
                operand = "#$41";
            }
        } else if (mode == 1) {
            e.nbyte += 1;
            operand = "L0041";
            ref(0x0041, dataflag);
        } else if (mode == 2) {
            e.nbyte += 1;
            operand = idx;
        } else {
            e.nbyte += 2;
            operand = "L4122";
            ref(0x4122, dataflag);
        }
        e.pathend = n == "JMP";
    }
    e.text = codeline(n, operand);
    e.marks = withcode(at, e.marks);
    return e;
}

}  // namespace model

TEST(Decoder, EveryOpcodeInEveryPrefixState) {
    int checked = 0;
    for (int p : {0, 0x18, 0x1A, 0xCD}) {
        for (int op = 0; op < 256; op++) {
            if (op == 0x18 || op == 0x1A || op == 0xCD) continue;  // a further prefix byte
            Bytes bytes;
            if (p) bytes.push_back(static_cast<std::uint8_t>(p));
            bytes.insert(bytes.end(), {static_cast<std::uint8_t>(op), 0x41, 0x22, 0x05});
            char id[16];
            std::snprintf(id, sizeof id, "%02X %02X", p, op);
            SCOPED_TRACE(id);
            Decoded d = decode(0xE000, bytes);
            model::Expect e = model::expect(p, op);
            EXPECT_EQ(d.text, e.text);
            EXPECT_EQ(d.nbyte, e.nbyte);
            EXPECT_EQ(d.marks, e.marks);
            EXPECT_EQ(d.pathend, e.pathend);
            checked++;
        }
    }
    EXPECT_EQ(checked, 4 * 253);
}
