// The instruction table and the matching of a mnemonic field against it.
#include <cctype>
#include <cstring>
#include <unordered_map>

#include "orvek.h"

namespace orvek {

// Register classes: the stem takes a letter (LDAA, PSHX, ASLD).
static bool regclass(int c) { return c == 3 || c == 4 || c == 8 || c == 9 || c == 10 || c == 11; }

// clang-format off
const TABLE table[TABLE_SIZE] = {
    // directives: opcode[0] is the directive number
    {0, {0},          "ORG",   0},
    {0, {1},          "EQU",   0},
    {0, {2},          "SET",   0},
    {0, {3},          "END",   0},
    {0, {4},          "OPT",   0},
    {0, {5},          "NAM",   0},
    {0, {6},          "FCB",   0},
    {0, {7},          "FDB",   0},
    {0, {8},          "FCC",   0},
    {0, {9},          "RMB",   0},
    // inherent: the bytes are the whole instruction
    {1, {0x01},       "NOP",   1},
    {1, {0x06},       "TAP",   1},
    {1, {0x07},       "TPA",   1},
    {1, {0x08},       "INX",   1},
    {1, {0x09},       "DEX",   1},
    {1, {0x0A},       "CLV",   1},
    {1, {0x0B},       "SEV",   1},
    {1, {0x0C},       "CLC",   1},
    {1, {0x0D},       "SEC",   1},
    {1, {0x0E},       "CLI",   1},
    {1, {0x0F},       "SEI",   1},
    {1, {0x10},       "SBA",   1},
    {1, {0x11},       "CBA",   1},
    {1, {0x16},       "TAB",   1},
    {1, {0x17},       "TBA",   1},
    {1, {0x19},       "DAA",   1},
    {1, {0x1B},       "ABA",   1},
    {1, {0x30},       "TSX",   1},
    {1, {0x31},       "INS",   1},
    {1, {0x34},       "DES",   1},
    {1, {0x35},       "TXS",   1},
    {1, {0x39},       "RTS",   1},
    {1, {0x3B},       "RTI",   1},
    {1, {0x3E},       "WAI",   1},
    {1, {0x3F},       "SWI",   1},
    {1, {0x3A},       "ABX",   1},
    {1, {0x3D},       "MUL",   1},
    {1, {0x8F},       "XGDX",  1},
    // Y forms of the index instructions: page prefix 18, then the X opcode
    {2, {0x18, 0x3A}, "ABY",   1},
    {2, {0x18, 0x09}, "DEY",   1},
    {2, {0x18, 0x08}, "INY",   1},
    {2, {0x18, 0x30}, "TSY",   1},
    {2, {0x18, 0x35}, "TYS",   1},
    {2, {0x18, 0x8F}, "XGDY",  1},
    {1, {0x03},       "FDIV",  1},
    {1, {0x02},       "IDIV",  1},
    {1, {0xCF},       "STOP",  1},
    {1, {0x00},       "TEST",  1},
    // relative branches
    {1, {0x20},       "BRA",   2},
    {1, {0x22},       "BHI",   2},
    {1, {0x23},       "BLS",   2},
    {1, {0x24},       "BCC",   2},
    {1, {0x25},       "BCS",   2},
    {1, {0x26},       "BNE",   2},
    {1, {0x27},       "BEQ",   2},
    {1, {0x28},       "BVC",   2},
    {1, {0x29},       "BVS",   2},
    {1, {0x2A},       "BPL",   2},
    {1, {0x2B},       "BMI",   2},
    {1, {0x2C},       "BGE",   2},
    {1, {0x2D},       "BLT",   2},
    {1, {0x2E},       "BGT",   2},
    {1, {0x2F},       "BLE",   2},
    {1, {0x8D},       "BSR",   2},
    {1, {0x21},       "BRN",   2},
    {1, {0x24},       "BHS",   2},
    {1, {0x25},       "BLO",   2},
    // read-modify-write: the byte is the accumulator A form
    {1, {0x40},       "NEG",   3},
    {1, {0x43},       "COM",   3},
    {1, {0x46},       "ROR",   3},
    {1, {0x47},       "ASR",   3},
    {1, {0x49},       "ROL",   3},
    {1, {0x4A},       "DEC",   3},
    {1, {0x4C},       "INC",   3},
    {1, {0x4D},       "TST",   3},
    {1, {0x4F},       "CLR",   3},
    // shifts, with the double accumulator forms LSRD and ASLD
    {1, {0x44},       "LSR",  10},
    {1, {0x48},       "ASL",  10},
    {1, {0x48},       "LSL",  10},
    // stores and jumps: bytes of the (missing) immediate column, never emitted as they are
    {1, {0x87},       "STA",   4},
    {1, {0x6E},       "JMP",   5},
    {1, {0x8D},       "JSR",   6},
    {1, {0x8F},       "STS",   6},
    {1, {0xCD},       "STD",   6},
    {1, {0xCF},       "STX",  15},
    {2, {0x18, 0xCF}, "STY",  16},
    // 16-bit loads and compares: the immediate column
    {1, {0x8E},       "LDS",   7},
    {1, {0xCC},       "LDD",   7},
    {2, {0x1A, 0x83}, "CPD",  17},
    {1, {0x8C},       "CPX",  18},
    {1, {0xCE},       "LDX",  18},
    {2, {0x18, 0x8C}, "CPY",  19},
    {2, {0x18, 0xCE}, "LDY",  19},
    // 8-bit accumulator operations: the immediate column of register A
    {1, {0x81},       "CMP",   8},
    {1, {0x82},       "SBC",   8},
    {1, {0x84},       "AND",   8},
    {1, {0x85},       "BIT",   8},
    {1, {0x86},       "LDA",   8},
    {1, {0x88},       "EOR",   8},
    {1, {0x89},       "ADC",   8},
    {1, {0x8A},       "ORA",   8},
    {1, {0x80},       "SUB",  11},
    {1, {0x8B},       "ADD",  11},
    // stack
    {1, {0x32},       "PUL",   9},
    {1, {0x36},       "PSH",   9},
    // bit manipulation: the byte is the indexed-by-X form
    {1, {0x1D},       "BCLR", 13},
    {1, {0x1C},       "BSET", 13},
    {1, {0x1F},       "BRCLR",14},
    {1, {0x1E},       "BRSET",14},
    // closing row: the result of a search that finds nothing
    {1, {0x00},       "",     -1},
};
// clang-format on
static_assert(sizeof(table) / sizeof(table[0]) == 110, "the instruction table has 110 rows");

// Up to eight characters folded to upper case in one word, for lookups.
static uint64_t foldkey(const char *m, size_t n) {
    uint64_t k = 0;
    for (size_t i = 0; i < n; i++) {
        unsigned char c = (unsigned char)m[i];
        if (c >= 'a' && c <= 'z') c = (unsigned char)(c - 32);
        k = k << 8 | c;
    }
    return k;
}

// The first row of every name and of every three-letter beginning, so a
// search is one lookup instead of a walk over the table.
struct TableIndex {
    std::unordered_map<uint64_t, int> exact, stem;
    TableIndex() {
        for (int i = 0; i < TABLE_SIZE - 1; i++) {
            size_t n = std::strlen(table[i].mnem);
            exact.emplace(foldkey(table[i].mnem, n), i);
            if (n >= 3) stem.emplace(foldkey(table[i].mnem, 3), i);
        }
    }
};

static const TableIndex &tableindex() {
    static const TableIndex index;
    return index;
}

// Letters that turn a stem written apart ('LDA A') into a register form.
static bool splitletter(int c, char ch) {
    ch = (char)std::toupper((unsigned char)ch);
    switch (c) {
    case 3: case 4: case 8: return ch == 'A' || ch == 'B';
    case 10: case 11: return ch == 'A' || ch == 'B' || ch == 'D';
    case 9: return ch == 'A' || ch == 'B' || ch == 'X' || ch == 'Y';
    default: return false;
    }
}

void Orvek::matchmnem() {
    const int last = TABLE_SIZE - 1;
    size_t n = std::strlen(mnemonic);
    int found = last;
    bool stem = false;
    if (n > 0) {
        const TableIndex &ix = tableindex();
        auto it = n <= 8 ? ix.exact.find(foldkey(mnemonic, n)) : ix.exact.end();
        if (it != ix.exact.end()) {
            found = it->second;
        } else if (n >= 3) {
            stem = true;
            auto st = ix.stem.find(foldkey(mnemonic, 3));
            if (st != ix.stem.end()) found = st->second;
        }
    }
    const TABLE &t = table[found];
    for (int k = 0; k < t.len; k++) op[k] = (unsigned char)(t.opcode[k] & 0xFF);
    len = t.len;
    opcode = t.opcode[0];
    cls = t.cls;
    regch = 0;
    if (stem || n == 3) {
        bool ok;
        if (regclass(cls)) {
            char c4 = n == 4 ? (char)std::toupper((unsigned char)mnemonic[3]) : 0;
            ok = n == 3 || (n == 4 && std::strchr("ABDXY", c4) && c4);
            if (n == 4 && ok) regch = mnemonic[3];
        } else {
            ok = n == 3;
        }
        if (!ok) {
            opcode = 0;
            cls = -1;
            op[0] = 0;
        }
    }
    // A register letter written apart from its stem ('LDA A', 'PSH X') means
    // the joined form; the mnemonic field then reads stem, blank, letter.
    if (n == 3 && regclass(cls)) {
        int k = b;
        while (buf[k] == ' ' || buf[k] == '\t') k++;
        char next = buf[k] ? buf[k + 1] : 0;
        if (buf[k] && splitletter(cls, buf[k]) &&
            (next == ' ' || next == '\t' || next == '\n' || next == '\0')) {
            mnemonic[3] = ' ';
            mnemonic[4] = buf[k];
            mnemonic[5] = 0;
            regch = buf[k];
            b = k + 1;
        }
    }
}

}  // namespace orvek
