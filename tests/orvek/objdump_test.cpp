// Cross-check of orvek's encodings against binutils' m68hc11-objdump: one
// program holds every mnemonic of the instruction table in every register
// form and addressing form it has; objdump must decode each line as the
// intended instruction with the intended operands, and the bytes it decodes
// must be exactly the code field that orvek lists for the line.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>

#include "testutil.h"

namespace {

std::string lower(std::string s) {
    for (char &c : s) c = char(std::tolower((unsigned char)c));
    return s;
}

// One source line and how objdump must print it. In `opnd`, "@N" stands
// for the branch target N bytes after the instruction's own address.
struct Row {
    std::string src, name, opnd;
};

// Operands written in the source and as objdump prints them. The X offset
// is small, the Y offset above $7F: offsets are unsigned bytes.
const char *IMM8 = "#$5A", *IMM8_D = "#0x5a";
const char *IMM16 = "#$1234", *IMM16_D = "#0x1234";
const char *DIR = "$42", *DIR_D = "*0x42";
const char *IX = "5,X", *IX_D = "0x5,x";
const char *IY = "$C8,Y", *IY_D = "0xc8,y";
const char *EXT = "$ABCD", *EXT_D = "0xabcd";
const char *MASK = "$81", *MASK_D = "#0x81";

std::string rel(int d) {
    char b[16];
    snprintf(b, sizeof b, d == 0 ? "*" : "*%+d", d);
    return b;
}
std::string at(int d) { return "@" + std::to_string(d); }

std::vector<Row> allforms() {
    std::vector<Row> v;
    auto add = [&](const std::string &m, const std::string &o, const std::string &name, const std::string &od) {
        v.push_back({" " + m + (o.empty() ? "" : " " + o), name, od});
    };
    // objdump's names where they differ from the source's.
    auto dname = [](const std::string &m) {
        std::string n = lower(m);
        if (n == "test") return std::string("bgnd");  // the same opcode 00 in binutils' naming
        if (n == "bhs") return std::string("bcc");
        if (n == "blo") return std::string("bcs");
        if (n.rfind("lsl", 0) == 0) return "asl" + n.substr(3);  // LSL and ASL are one opcode
        return n;
    };
    auto mem = [&](const std::string &m, bool imm8, bool imm16, bool dir) {
        if (imm8) add(m, IMM8, dname(m), IMM8_D);
        if (imm16) add(m, IMM16, dname(m), IMM16_D);
        if (dir) add(m, DIR, dname(m), DIR_D);
        add(m, IX, dname(m), IX_D);
        add(m, IY, dname(m), IY_D);
        add(m, EXT, dname(m), EXT_D);
    };

    for (const char *m : {"NOP", "TAP", "TPA", "INX", "DEX", "CLV", "SEV", "CLC", "SEC", "CLI", "SEI", "SBA", "CBA",
                          "TAB", "TBA", "DAA", "ABA", "TSX", "INS", "DES", "TXS", "RTS", "RTI", "WAI", "SWI", "ABX",
                          "MUL", "XGDX", "ABY", "DEY", "INY", "TSY", "TYS", "XGDY", "FDIV", "IDIV", "STOP", "TEST"})
        add(m, "", dname(m), "");

    // Branches reach from 126 bytes back to 129 forward of their own address.
    const int deltas[] = {0, 129, -126, 2, 50, -50};
    int i = 0;
    for (const char *m : {"BRA", "BHI", "BLS", "BCC", "BCS", "BNE", "BEQ", "BVC", "BVS", "BPL", "BMI", "BGE", "BLT",
                          "BGT", "BLE", "BSR", "BRN", "BHS", "BLO"}) {
        int d = deltas[i++ % 6];
        add(m, rel(d), dname(m), at(d));
    }

    // Read-modify-write and shifts: accumulator forms, then memory. They
    // have no direct form: a zero-page address is assembled extended.
    for (const char *m : {"NEG", "COM", "ROR", "ASR", "ROL", "DEC", "INC", "TST", "CLR", "LSR", "ASL", "LSL"}) {
        std::string s = m;
        add(s + "A", "", dname(s + "A"), "");
        add(s + "B", "", dname(s + "B"), "");
        if (s == "LSR" || s == "ASL" || s == "LSL") add(s + "D", "", dname(s + "D"), "");
        mem(s, false, false, false);
        add(s, DIR, dname(s), "0x42");
    }

    for (const char *m : {"STAA", "STAB", "JSR", "STS", "STD", "STX", "STY"}) mem(m, false, false, true);
    // JMP has no direct form either.
    mem("JMP", false, false, false);
    add("JMP", DIR, "jmp", "0x42");

    for (const char *m : {"LDS", "LDD", "CPD", "CPX", "LDX", "CPY", "LDY", "SUBD", "ADDD"}) mem(m, false, true, true);
    for (const char *stem : {"CMP", "SBC", "AND", "BIT", "LDA", "EOR", "ADC", "ORA", "SUB", "ADD"})
        for (const char *r : {"A", "B"}) mem(std::string(stem) + r, true, false, true);

    for (const char *stem : {"PSH", "PUL"})
        for (const char *r : {"A", "B", "X", "Y"}) add(std::string(stem) + r, "", dname(std::string(stem) + r), "");

    // Bit instructions: mask and target are further fields apart by blanks.
    for (const char *m : {"BSET", "BCLR"}) {
        add(m, std::string(DIR) + " " + MASK, dname(m), std::string(DIR_D) + ", " + MASK_D);
        add(m, std::string(IX) + " " + MASK, dname(m), std::string(IX_D) + ", " + MASK_D);
        add(m, std::string(IY) + " " + MASK, dname(m), std::string(IY_D) + ", " + MASK_D);
    }
    for (const char *m : {"BRSET", "BRCLR"}) {
        add(m, std::string(DIR) + " " + MASK + " " + rel(40), dname(m), std::string(DIR_D) + ", " + MASK_D + ", " + at(40));
        add(m, std::string(IX) + " " + MASK + " " + rel(-30), dname(m), std::string(IX_D) + ", " + MASK_D + ", " + at(-30));
        add(m, std::string(IY) + " " + MASK + " " + rel(0), dname(m), std::string(IY_D) + ", " + MASK_D + ", " + at(0));
    }
    return v;
}

struct Decoded {
    std::string bytes, name, opnd;  // bytes as upper-case hex digits without blanks
};

std::string compact(const std::string &hexfield) {
    std::string s;
    for (char c : hexfield)
        if (!std::isspace((unsigned char)c)) s += char(std::toupper((unsigned char)c));
    return s;
}

// objdump lines look like "    e007:\t18 a6 05    \tldaa\t0x5,y"; the fifth
// byte of a long instruction follows on a line of its own.
std::map<unsigned, Decoded> parseobjdump(const std::string &text) {
    std::map<unsigned, Decoded> m;
    std::istringstream in(text);
    std::string line;
    Decoded *last = nullptr;
    while (std::getline(in, line)) {
        size_t colon = line.find(":\t");
        if (colon == std::string::npos) continue;
        std::string a = line.substr(0, colon);
        a.erase(0, a.find_first_not_of(' '));
        if (a.empty() || a.find_first_not_of("0123456789abcdef") != std::string::npos) continue;
        std::vector<std::string> f;
        std::istringstream rest(line.substr(colon + 2));
        std::string field;
        while (std::getline(rest, field, '\t')) f.push_back(field);
        if (f.size() < 2) {
            if (last && !f.empty()) last->bytes += compact(f[0]);
            continue;
        }
        Decoded d{compact(f[0]), f[1], f.size() > 2 ? f[2] : ""};
        // Branch targets come with a doubled prefix, "0x0xe011".
        for (size_t p; (p = d.opnd.find("0x0x")) != std::string::npos;) d.opnd.erase(p, 2);
        last = &(m[unsigned(std::stoul(a, nullptr, 16))] = d);
    }
    return m;
}

std::string withtargets(const std::string &opnd, unsigned addr) {
    size_t p = opnd.find('@');
    if (p == std::string::npos) return opnd;
    char b[16];
    snprintf(b, sizeof b, "0x%x", (addr + unsigned(std::stoi(opnd.substr(p + 1)))) & 0xFFFF);
    return opnd.substr(0, p) + b;
}

// Assembles the rows (from line 2, after an ORG) with the given options and
// checks every listed line against objdump's decoding of the S-records.
void expectDecodedAsWritten(const std::vector<Row> &rows, const std::vector<std::string> &options) {
    std::string objdump = testutil::findonpath("m68hc11-objdump");
    if (objdump.empty()) GTEST_SKIP() << "m68hc11-objdump is not installed";

    std::string src = " ORG $E000\n";
    for (const Row &r : rows) src += r.src + "\n";
    testutil::TempDir t;
    testutil::writefile(t.file("prog.asm"), src);
    std::vector<std::string> args = {"prog.asm"};
    args.insert(args.end(), options.begin(), options.end());
    auto as = testutil::run(ORVEK_BIN, args, t.path());
    ASSERT_EQ(as.status, 0) << as.out;
    ASSERT_NE(as.out.find("Total error(s) =     0"), std::string::npos) << as.out;

    auto od = testutil::run(objdump, {"-D", "-b", "srec", "-m", "m68hc11", "prog.s19"}, t.path());
    ASSERT_EQ(od.status, 0) << od.err;
    const auto decoded = parseobjdump(od.out);

    // Listing lines: "%5d %04X <code>" with the source rows from line 2 on.
    std::istringstream lst(testutil::lf(testutil::readfile(t.file("prog.lst"))));
    std::string line;
    size_t checked = 0;
    while (std::getline(lst, line)) {
        std::string num = line.substr(0, 5);
        num.erase(0, num.find_first_not_of(' '));
        if (line.size() < 22 || num.empty() || num.find_first_not_of("0123456789") != std::string::npos) continue;
        size_t n = std::stoul(num);
        if (n < 2 || n - 2 >= rows.size()) continue;
        const Row &r = rows[n - 2];
        unsigned addr = unsigned(std::stoul(line.substr(6, 4), nullptr, 16));
        auto it = decoded.find(addr);
        if (it == decoded.end()) {
            ADD_FAILURE() << r.src << ": objdump has no instruction at " << std::hex << addr;
            continue;
        }
        const Decoded &d = it->second;
        EXPECT_EQ(d.name, r.name) << r.src;
        EXPECT_EQ(d.opnd, withtargets(r.opnd, addr)) << r.src;
        EXPECT_EQ(d.bytes, compact(line.substr(11, 10))) << r.src << ": decoded bytes differ from the listing";
        checked++;
    }
    EXPECT_EQ(checked, rows.size());
}

TEST(Objdump, DecodesEveryFormAsWritten) { expectDecodedAsWritten(allforms(), {}); }

// The forms of the extended language (-x), each beside objdump's reading.
TEST(Objdump, DecodesExtendedFormsAsWritten) {
    const std::vector<Row> rows = {
        {" LDAA #'A'   ; closing quote", "ldaa", "#0x41"},
        {" BRCLR $2E,X #$20 *", "brclr", "0x2e,x, #0x20, @0"},
        {" BSET 5,X,#$81", "bset", "0x5,x, #0x81"},
        {" BRSET $42,#$81,*+10", "brset", "*0x42, #0x81, @10"},
        {" BCLR $42, #$81", "bclr", "*0x42, #0x81"},
        {" BRCLR $C8,Y,#$81,*", "brclr", "0xc8,y, #0x81, @0"},
        {" LDX >$42", "ldx", "0x42"},
        {" LDAA <$42", "ldaa", "*0x42"},
        {" LDAA *$42", "ldaa", "*0x42"},
        {" LDA #$5A", "ldaa", "#0x5a"},
        {" STA $42", "staa", "*0x42"},
        {" ORA 5,X", "oraa", "0x5,x"},
        {" JMP #$ABCD", "jmp", "0xabcd"},
        {" JSR #$42", "jsr", "*0x42"},
        {" LDAA #(2+3)*4", "ldaa", "#0x14"},
        {" LDAB #0FFh", "ldab", "#0xff"},
        {" LDAB #-1", "ldab", "#0xff"},
        {" LDD #>$1234", "ldd", "#0x12"},
        {" LDY 0x1234", "ldy", "0x1234"},
        {" NOP;comment", "nop", ""},
    };
    expectDecodedAsWritten(rows, {"-x"});
}

}  // namespace
