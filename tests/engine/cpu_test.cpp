// The CPU core on plain memory: a table of instructions (registers and
// memory before and after, cycles), every opcode's cycles and length, the
// edge cases the reference manual works by hand, interrupts and their
// stacking, and what the CPU does with unknown values.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/cpu.h"
#include "engine/flat_memory.h"

using namespace engine;

namespace {

constexpr std::uint16_t origin = 0xC000;

// "a=05 b=03 x=0100 y=0200 s=01FF d=1234 ccr=00 pc=C012 @0040=1234": the
// registers and the memory bytes (one or more, from the address on) a case
// sets or expects.
struct State {
    Registers r;
    std::vector<std::pair<std::uint16_t, std::uint8_t>> memory;
};

unsigned hex(const std::string &text) { return static_cast<unsigned>(std::stoul(text, nullptr, 16)); }

void apply(const std::string &text, State &state) {
    std::istringstream in(text);
    std::string token;
    while (in >> token) {
        const auto eq = token.find('=');
        ASSERT_NE(eq, std::string::npos) << token;
        const std::string key = token.substr(0, eq), value = token.substr(eq + 1);
        Registers &r = state.r;
        if (key[0] == '@') {
            std::uint16_t address = static_cast<std::uint16_t>(hex(key.substr(1)));
            for (std::size_t i = 0; i + 1 < value.size() + 1; i += 2)
                state.memory.push_back({address++, static_cast<std::uint8_t>(hex(value.substr(i, 2)))});
        } else if (key == "a") r.a = {static_cast<std::uint8_t>(hex(value)), true};
        else if (key == "b") r.b = {static_cast<std::uint8_t>(hex(value)), true};
        else if (key == "d") r.setD({static_cast<std::uint16_t>(hex(value)), true});
        else if (key == "x") r.x = {static_cast<std::uint16_t>(hex(value)), true};
        else if (key == "y") r.y = {static_cast<std::uint16_t>(hex(value)), true};
        else if (key == "s") r.sp = {static_cast<std::uint16_t>(hex(value)), true};
        else if (key == "pc") r.pc = {static_cast<std::uint16_t>(hex(value)), true};
        else if (key == "ccr") r.ccr = static_cast<std::uint8_t>(hex(value));
        else FAIL() << "unknown key " << key;
    }
}

std::vector<std::uint8_t> bytesOf(const std::string &text) {
    std::vector<std::uint8_t> bytes;
    std::string digits;
    for (char ch : text)
        if (ch != ' ') digits += ch;
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2) bytes.push_back(static_cast<std::uint8_t>(hex(digits.substr(i, 2))));
    return bytes;
}

std::string show(const Registers &r) {
    char text[96];
    std::snprintf(text, sizeof text, "a=%02X b=%02X x=%04X y=%04X s=%04X pc=%04X ccr=%02X", r.a.value, r.b.value,
                  r.x.value, r.y.value, r.sp.value, r.pc.value, r.ccr);
    return text;
}

// A CPU at $C000 with the code loaded, RAM $0000-$01FF and the operands'
// memory known, registers as the case sets them (all known).
struct Bench {
    std::unique_ptr<FlatMemory> memory = std::make_unique<FlatMemory>();
    Cpu cpu;
    State start;

    Bench(const std::string &code, const std::string &before) {
        for (unsigned a = 0; a < 0x200; a++) memory->load(static_cast<std::uint16_t>(a), 0);
        std::uint16_t at = origin;
        for (std::uint8_t b : bytesOf(code)) memory->load(at++, b);
        start.r.ccr = 0;
        start.r.sp = {0x01FF, true};
        start.r.pc = {origin, true};
        apply(before, start);
        for (auto [address, value] : start.memory) memory->load(address, value);
        cpu.setRegisters(start.r);
        cpu.setUnknowns(Unknowns::Report);
    }
};

struct Case {
    const char *name;
    const char *code;    // at $C000
    const char *before;  // defaults: all 0, s=01FF, ccr=00
    const char *after;   // what changes; pc defaults to the byte after the code
    unsigned cycles;
    int steps = 1;
};

// clang-format off
const Case cases[] = {
    // Additions: H from bit 3, V and C from bit 7.
    {"ABA",               "1B",        "a=05 b=03",                   "a=08",               2},
    {"ABA half carry",    "1B",        "a=08 b=08",                   "a=10 ccr=20",        2},
    {"ADDA # overflow",   "8B01",      "a=7F",                        "a=80 ccr=2A",        2},
    {"ADDA # carry out",  "8B01",      "a=FF",                        "a=00 ccr=25",        2},
    {"ADDA dir",          "9B40",      "a=12 @0040=34",               "a=46",               3},
    {"ADDA ext",          "BB0100",    "a=80 @0100=80",               "a=00 ccr=07",        4},
    {"ADDA ,X",           "AB05",      "a=01 x=0100 @0105=02",        "a=03",               4},
    {"ADDA ,Y",           "18AB05",    "a=01 y=0100 @0105=0F",        "a=10 ccr=20",        5},
    {"ADCA dir carry in", "9940",      "a=20 ccr=01 @0040=10",        "a=31 ccr=00",        3},
    {"ADCA # all carries","89FF",      "a=00 ccr=01",                 "a=00 ccr=25",        2},
    {"ADDB ,X",           "EB05",      "b=80 x=0100 @0105=80",        "b=00 ccr=07",        4},
    {"ADCB ,Y",           "18E902",    "b=00 y=0200 ccr=01 @0202=0F", "b=10 ccr=20",        5},
    {"ADCB #",            "C901",      "b=01",                        "b=02",               2},
    {"ADDB ext",          "FB0100",    "b=10 @0100=20",               "b=30",               4},
    {"ADDD ext",          "F30100",    "d=1234 @0100=1234",           "d=2468",             6},
    {"ADDD # overflow",   "C30001",    "d=7FFF",                      "d=8000 ccr=0A",      4},
    {"ADDD dir carry",    "D340",      "d=FFFF @0040=0001",           "d=0000 ccr=05",      5},
    {"ADDD ,Y",           "18E300",    "d=0100 y=0100 @0100=0100",    "d=0200",             7},
    // Subtractions and compares: C is the borrow; H is not changed.
    {"SUBA # borrow",     "8001",      "a=00 ccr=20",                 "a=FF ccr=29",        2},
    {"SUBA # overflow",   "8001",      "a=80",                        "a=7F ccr=02",        2},
    {"SUBA ,Y",           "18A000",    "a=05 y=0100 @0100=05",        "a=00 ccr=04",        5},
    {"SBCA dir",          "9240",      "a=03 ccr=01 @0040=01",        "a=01 ccr=00",        3},
    {"SUBB ext",          "F00100",    "b=05 @0100=05",               "b=00 ccr=04",        4},
    {"SBCB ,Y",           "18E200",    "b=00 y=0100 ccr=01 @0100=00", "b=FF ccr=09",        5},
    {"SBA",               "10",        "a=10 b=20",                   "a=F0 ccr=09",        2},
    {"CBA",               "11",        "a=20 b=20",                   "ccr=04",             2},
    {"CMPA ,X",           "A100",      "a=40 x=0100 @0100=50",        "ccr=09",             4},
    {"CMPB # overflow",   "C180",      "b=7F",                        "ccr=0B",             2},
    {"CMPB ,Y",           "18E100",    "b=01 y=0100 @0100=01",        "ccr=04",             5},
    {"SUBD #",            "830001",    "d=0000",                      "d=FFFF ccr=09",      4},
    {"SUBD dir overflow", "9340",      "d=0000 @0040=8000",           "d=8000 ccr=0B",      5},
    {"SUBD ,Y",           "18A300",    "d=0005 y=0100 @0100=0003",    "d=0002",             7},
    {"CPD #",             "1A831234",  "d=1234",                      "ccr=04",             5},
    {"CPD dir",           "1A9340",    "d=0001 @0040=0002",           "ccr=09",             6},
    {"CPD ,X",            "1AA300",    "d=0001 x=0100 @0100=0000",    "",                   7},
    {"CPD ext",           "1AB30100",  "d=8000 @0100=0001",           "ccr=02",             7},
    {"CPD ,Y",            "CDA300",    "d=0000 y=0100 @0100=0001",    "ccr=09",             7},
    {"CPX ext",           "BC0100",    "x=1000 @0100=1000",           "ccr=04",             6},
    {"CPX #",             "8C2000",    "x=1000",                      "ccr=09",             4},
    {"CPX ,Y",            "CDAC00",    "x=1000 y=0100 @0100=2000",    "ccr=09",             7},
    {"CPY #",             "188C0010",  "y=0010",                      "ccr=04",             5},
    {"CPY ,X",            "1AAC00",    "x=0100 y=0001 @0100=0000",    "",                   7},
    {"CPY dir",           "189C40",    "y=0001 @0040=0002",           "ccr=09",             6},
    {"CPY ext",           "18BC0100",  "y=0003 @0100=0002",           "",                   7},
    // Decimal adjust: from A, C and H; V cleared.
    {"DAA low digit",     "19",        "a=3C ccr=02",                 "a=42 ccr=00",        2},
    {"DAA half carry",    "19",        "a=11 ccr=20",                 "a=17 ccr=20",        2},
    {"DAA 99+01",         "19",        "a=9A",                        "a=00 ccr=05",        2},
    {"DAA carry in",      "19",        "a=20 ccr=01",                 "a=80 ccr=09",        2},
    {"DAA 99+99",         "19",        "a=32 ccr=21",                 "a=98 ccr=29",        2},
    {"DAA high digit",    "19",        "a=A0",                        "a=00 ccr=05",        2},
    {"ADDA then DAA",     "8B2719",    "a=15",                        "a=42 ccr=00",        4, 2},
    {"ADDA then DAA 58+46","8B4619",   "a=58",                        "a=04 ccr=01",        4, 2},
    // Multiply and divide.
    {"MUL",               "3D",        "a=FF b=FF",                   "d=FE01",             10},
    {"MUL carry",         "3D",        "a=0C b=0B",                   "d=0084 ccr=01",      10},
    {"IDIV",              "02",        "d=0007 x=0002 ccr=02",        "d=0001 x=0003 ccr=00", 41},
    {"IDIV zero quotient","02",        "d=0001 x=0002",               "d=0001 x=0000 ccr=04", 41},
    {"IDIV by zero",      "02",        "d=1234 x=0000",               "x=FFFF ccr=01",      41},
    {"FDIV",              "03",        "d=1000 x=2000",               "d=0000 x=8000",      41},
    {"FDIV remainder",    "03",        "d=0001 x=0003",               "d=0001 x=5555",      41},
    {"FDIV overflow",     "03",        "d=2000 x=1000",               "x=FFFF ccr=02",      41},
    {"FDIV equal",        "03",        "d=1000 x=1000",               "x=FFFF ccr=02",      41},
    {"FDIV by zero",      "03",        "d=0000 x=0000",               "x=FFFF ccr=03",      41},
    {"FDIV zero quotient","03",        "d=0000 x=0001",               "x=0000 ccr=04",      41},
    // Logic, bit tests, loads, stores and transfers: N, Z, V cleared.
    {"ANDA #",            "840F",      "a=F5 ccr=02",                 "a=05 ccr=00",        2},
    {"ANDA ,Y",           "18A400",    "a=F0 y=0100 @0100=0F",        "a=00 ccr=04",        5},
    {"ANDB dir",          "D440",      "b=80 @0040=80",               "ccr=08",             3},
    {"BITA ext",          "B50100",    "a=02 @0100=01",               "ccr=04",             4},
    {"BITA #",            "8580",      "a=80",                        "ccr=08",             2},
    {"BITB ,X",           "E500",      "b=80 x=0100 @0100=FF",        "ccr=08",             4},
    {"EORA ,Y",           "18A800",    "a=FF y=0100 @0100=FF",        "a=00 ccr=04",        5},
    {"EORB #",            "C8FF",      "b=0F",                        "b=F0 ccr=08",        2},
    {"ORAA ext",          "BA0100",    "a=01 @0100=80",               "a=81 ccr=08",        4},
    {"ORAB ,X",           "EA01",      "x=00FF",                      "ccr=04",             4},
    {"ORAB #",            "CA01",      "b=10",                        "b=11",               2},
    {"LDAA #",            "8680",      "ccr=03",                      "a=80 ccr=09",        2},
    {"LDAA dir",          "9640",      "a=FF @0040=00",               "a=00 ccr=04",        3},
    {"LDAA ,Y",           "18A6FF",    "y=0100 @01FF=12",             "a=12",               5},
    {"LDAB ,Y",           "18E610",    "y=0100 @0110=7F",             "b=7F",               5},
    {"LDAB ext",          "F60100",    "@0100=FF",                    "b=FF ccr=08",        4},
    {"LDD #",             "CC8000",    "",                            "d=8000 ccr=08",      3},
    {"LDD ,X",            "EC00",      "x=0100 @0100=1234",           "d=1234",             5},
    {"LDD ,Y",            "18EC00",    "y=0100 @0100=0000",           "ccr=04",             6},
    {"LDX dir",           "DE40",      "x=1234 @0040=0000",           "x=0000 ccr=04",      4},
    {"LDX ,Y",            "CDEE00",    "y=0100 @0100=ABCD",           "x=ABCD ccr=08",      6},
    {"LDX ext",           "FE0100",    "@0100=1234",                  "x=1234",             5},
    {"LDY ext",           "18FE0100",  "@0100=1234",                  "y=1234",             6},
    {"LDY ,X",            "1AEE00",    "x=0100 @0100=8001",           "y=8001 ccr=08",      6},
    {"LDY #",             "18CE0000",  "y=1111",                      "y=0000 ccr=04",      4},
    {"LDY ,Y",            "18EE00",    "y=0100 @0100=0200",           "y=0200",             6},
    {"LDS #",             "8E01F0",    "",                            "s=01F0",             3},
    {"LDS ,Y",            "18AE00",    "y=0100 @0100=8000",           "s=8000 ccr=08",      6},
    {"LDS ext",           "BE0100",    "@0100=0123",                  "s=0123",             5},
    {"STAA dir",          "9740",      "a=80",                        "@0040=80 ccr=08",    3},
    {"STAA ,Y",           "18A701",    "a=55 y=0100",                 "@0101=55",           5},
    {"STAB ext",          "F70100",    "ccr=02",                      "ccr=04",             4},
    {"STD ,X",            "ED00",      "d=1234 x=0100",               "@0100=1234",         5},
    {"STD ,Y",            "18ED00",    "d=8000 y=0100",               "@0100=8000 ccr=08",  6},
    {"STX ,Y",            "CDEF00",    "x=8000 y=0100",               "@0100=8000 ccr=08",  6},
    {"STX dir",           "DF40",      "x=1234",                      "@0040=1234",         4},
    {"STY ,X",            "1AEF00",    "x=0100",                      "ccr=04",             6},
    {"STY dir",           "18DF40",    "y=ABCD",                      "@0040=ABCD ccr=08",  5},
    {"STY ext",           "18FF0100",  "y=0102",                      "@0100=0102",         6},
    {"STS dir",           "9F40",      "",                            "@0040=01FF",         4},
    {"STS ,Y",            "18AF00",    "y=0100",                      "@0100=01FF",         6},
    {"TAB",               "16",        "a=80 b=01",                   "b=80 ccr=08",        2},
    {"TBA",               "17",        "a=01 b=00 ccr=02",            "a=00 ccr=04",        2},
    // Shifts and rotates: V = N exclusive-or C after the shift.
    {"ASL ext",           "780100",    "@0100=81",                    "@0100=02 ccr=03",    6},
    {"ASLA",              "48",        "a=40",                        "a=80 ccr=0A",        2},
    {"ASLB",              "58",        "b=C0",                        "b=80 ccr=09",        2},
    {"ASR ,X",            "6700",      "x=0100 @0100=81",             "@0100=C0 ccr=09",    6},
    {"ASRA",              "47",        "a=01",                        "a=00 ccr=07",        2},
    {"ASRB",              "57",        "b=80",                        "b=C0 ccr=0A",        2},
    {"LSR ,Y",            "186400",    "y=0100 @0100=01",             "@0100=00 ccr=07",    7},
    {"LSRA",              "44",        "a=80 ccr=08",                 "a=40 ccr=00",        2},
    {"LSRB",              "54",        "b=03",                        "b=01 ccr=03",        2},
    {"ROL ext",           "790100",    "ccr=01 @0100=80",             "@0100=01 ccr=03",    6},
    {"ROLA",              "49",        "a=00 ccr=01",                 "a=01 ccr=00",        2},
    {"ROLB",              "59",        "b=7F",                        "b=FE ccr=0A",        2},
    {"ROR ,X",            "6600",      "x=0100 @0100=01",             "@0100=00 ccr=07",    6},
    {"RORA",              "46",        "a=00 ccr=01",                 "a=80 ccr=0A",        2},
    {"RORB",              "56",        "b=02",                        "b=01",               2},
    {"ROR ,Y",            "186600",    "y=0100 ccr=01 @0100=01",      "@0100=80 ccr=09",    7},
    {"ASLD",              "05",        "d=8001",                      "d=0002 ccr=03",      3},
    {"ASLD into N",       "05",        "d=4000",                      "d=8000 ccr=0A",      3},
    {"LSRD",              "04",        "d=0001 ccr=08",               "d=0000 ccr=07",      3},
    {"LSRD",              "04",        "d=8000",                      "d=4000",             3},
    // Negate, complement, decrement, increment, test, clear.
    {"NEG ext $80",       "700100",    "@0100=80",                    "ccr=0B",             6},
    {"NEG ,X",            "6000",      "x=0100 @0100=01",             "@0100=FF ccr=09",    6},
    {"NEGA zero",         "40",        "ccr=01",                      "ccr=04",             2},
    {"NEGB",              "50",        "b=01",                        "b=FF ccr=09",        2},
    {"NEG ,Y",            "186000",    "y=0100 @0100=7F",             "@0100=81 ccr=09",    7},
    {"COM ,X",            "6300",      "x=0100 @0100=00",             "@0100=FF ccr=09",    6},
    {"COMA",              "43",        "a=FF ccr=02",                 "a=00 ccr=05",        2},
    {"COMB",              "53",        "b=0F",                        "b=F0 ccr=09",        2},
    {"COM ext",           "730100",    "@0100=55",                    "@0100=AA ccr=09",    6},
    {"DEC ext $80",       "7A0100",    "ccr=01 @0100=80",             "@0100=7F ccr=03",    6},
    {"DECA",              "4A",        "a=01",                        "a=00 ccr=04",        2},
    {"DECB",              "5A",        "b=00",                        "b=FF ccr=08",        2},
    {"DEC ,Y",            "186A00",    "y=0100 @0100=02",             "@0100=01",           7},
    {"INC ,Y $7F",        "186C00",    "y=0100 @0100=7F",             "@0100=80 ccr=0A",    7},
    {"INCA",              "4C",        "a=FF ccr=01",                 "a=00 ccr=05",        2},
    {"INCB",              "5C",        "b=01",                        "b=02",               2},
    {"INC ext",           "7C0100",    "@0100=FF",                    "@0100=00 ccr=04",    6},
    {"TST ext",           "7D0100",    "ccr=03 @0100=80",             "ccr=08",             6},
    {"TST ,X",            "6D00",      "x=0100",                      "ccr=04",             6},
    {"TSTA",              "4D",        "a=7F ccr=01",                 "ccr=00",             2},
    {"TSTB",              "5D",        "b=00",                        "ccr=04",             2},
    {"CLR ext",           "7F0100",    "ccr=0B @0100=55",             "@0100=00 ccr=04",    6},
    {"CLR ,Y",            "186F00",    "y=0100 @0100=55",             "@0100=00 ccr=04",    7},
    {"CLR ,X",            "6F00",      "x=0100 @0100=55",             "@0100=00 ccr=04",    6},
    {"CLRA",              "4F",        "a=12 ccr=0B",                 "a=00 ccr=04",        2},
    {"CLRB",              "5F",        "b=12",                        "b=00 ccr=04",        2},
    // Bit set and clear.
    {"BSET dir",          "144081",    "@0040=02",                    "@0040=83 ccr=08",    6},
    {"BSET ,X",           "1C000F",    "x=0100 @0100=F0",             "@0100=FF ccr=08",    7},
    {"BSET ,Y",           "181C01F0",  "y=0100 ccr=02",               "@0101=F0 ccr=08",    8},
    {"BCLR dir",          "1540FF",    "@0040=12",                    "@0040=00 ccr=04",    6},
    {"BCLR ,X",           "1D0080",    "x=0100 @0100=81",             "@0100=01",           7},
    {"BCLR ,Y",           "181D0001",  "y=0100 @0100=03",             "@0100=02",           8},
    // Index registers and the stack pointer.
    {"ABX",               "3A",        "x=00FF b=FF",                 "x=01FE",             3},
    {"ABY",               "183A",      "y=FFFF b=01",                 "y=0000",             4},
    {"INX wraps",         "08",        "x=FFFF ccr=09",               "x=0000 ccr=0D",      3},
    {"INX",               "08",        "x=7FFF ccr=04",               "x=8000 ccr=00",      3},
    {"DEX",               "09",        "x=0001",                      "x=0000 ccr=04",      3},
    {"INY",               "1808",      "y=0000",                      "y=0001",             4},
    {"DEY",               "1809",      "y=0001 ccr=0B",               "y=0000 ccr=0F",      4},
    {"INS",               "31",        "s=01FF ccr=04",               "s=0200",             3},
    {"DES",               "34",        "s=0000",                      "s=FFFF",             3},
    {"TSX",               "30",        "s=01F0",                      "x=01F1",             3},
    {"TSY",               "1830",      "s=FFFF",                      "y=0000",             4},
    {"TXS",               "35",        "x=01F1",                      "s=01F0",             3},
    {"TYS",               "1835",      "y=0000",                      "s=FFFF",             4},
    {"XGDX",              "8F",        "d=1234 x=5678",               "d=5678 x=1234",      3},
    {"XGDY",              "188F",      "d=1234 y=5678",               "d=5678 y=1234",      4},
    {"PSHA",              "36",        "a=AB",                        "@01FF=AB s=01FE",    3},
    {"PSHB",              "37",        "b=CD s=0100",                 "@0100=CD s=00FF",    3},
    {"PSHX",              "3C",        "x=1234",                      "@01FE=1234 s=01FD",  4},
    {"PSHY",              "183C",      "y=5678",                      "@01FE=5678 s=01FD",  5},
    {"PULA",              "32",        "s=01FE @01FF=AB",             "a=AB s=01FF",        4},
    {"PULB",              "33",        "s=01FE @01FF=CD",             "b=CD s=01FF",        4},
    {"PULX",              "38",        "s=01FD @01FE=1234",           "x=1234 s=01FF",      5},
    {"PULY",              "1838",      "s=01FD @01FE=5678",           "y=5678 s=01FF",      6},
    // The condition code register.
    {"CLC",               "0C",        "ccr=FF",                      "ccr=FE",             2},
    {"SEC",               "0D",        "",                            "ccr=01",             2},
    {"CLI",               "0E",        "ccr=10",                      "ccr=00",             2},
    {"SEI",               "0F",        "",                            "ccr=10",             2},
    {"CLV",               "0A",        "ccr=02",                      "ccr=00",             2},
    {"SEV",               "0B",        "",                            "ccr=02",             2},
    {"TAP clears X",      "06",        "a=00 ccr=40",                 "ccr=00",             2},
    {"TAP cannot set X",  "06",        "a=FF",                        "ccr=BF",             2},
    {"TAP keeps X",       "06",        "a=40 ccr=40",                 "ccr=40",             2},
    {"TPA",               "07",        "ccr=D1",                      "a=D1",               2},
    // Branches: three cycles, taken or not.
    {"BRA",               "2010",      "",                            "pc=C012",            3},
    {"BRA back",          "20FE",      "",                            "pc=C000",            3},
    {"BRN",               "2110",      "ccr=FF",                      "",                   3},
    {"BHI taken",         "2210",      "",                            "pc=C012",            3},
    {"BHI C",             "2210",      "ccr=01",                      "",                   3},
    {"BHI Z",             "2210",      "ccr=04",                      "",                   3},
    {"BLS taken",         "2310",      "ccr=04",                      "pc=C012",            3},
    {"BLS",               "2310",      "",                            "",                   3},
    {"BCC taken",         "2410",      "ccr=FE",                      "pc=C012",            3},
    {"BCC",               "2410",      "ccr=01",                      "",                   3},
    {"BCS taken",         "2580",      "ccr=01",                      "pc=BF82",            3},
    {"BCS",               "2510",      "",                            "",                   3},
    {"BNE taken",         "2610",      "",                            "pc=C012",            3},
    {"BNE",               "2610",      "ccr=04",                      "",                   3},
    {"BEQ taken",         "2710",      "ccr=04",                      "pc=C012",            3},
    {"BEQ",               "2710",      "",                            "",                   3},
    {"BVC taken",         "2810",      "",                            "pc=C012",            3},
    {"BVC",               "2810",      "ccr=02",                      "",                   3},
    {"BVS taken",         "2910",      "ccr=02",                      "pc=C012",            3},
    {"BVS",               "2910",      "",                            "",                   3},
    {"BPL taken",         "2A10",      "",                            "pc=C012",            3},
    {"BPL",               "2A10",      "ccr=08",                      "",                   3},
    {"BMI taken",         "2B10",      "ccr=08",                      "pc=C012",            3},
    {"BMI",               "2B10",      "",                            "",                   3},
    {"BGE taken N=V",     "2C10",      "ccr=0A",                      "pc=C012",            3},
    {"BGE",               "2C10",      "ccr=08",                      "",                   3},
    {"BLT taken",         "2D10",      "ccr=02",                      "pc=C012",            3},
    {"BLT",               "2D10",      "ccr=0A",                      "",                   3},
    {"BGT taken",         "2E10",      "",                            "pc=C012",            3},
    {"BGT Z",             "2E10",      "ccr=04",                      "",                   3},
    {"BGT N",             "2E10",      "ccr=08",                      "",                   3},
    {"BLE taken Z",       "2F10",      "ccr=04",                      "pc=C012",            3},
    {"BLE taken N",       "2F10",      "ccr=08",                      "pc=C012",            3},
    {"BLE",               "2F10",      "ccr=0A",                      "",                   3},
    // Bit branches: the mask's bits all set (BRSET) or all clear (BRCLR).
    {"BRSET dir taken",   "12408110",  "@0040=81",                    "pc=C014",            6},
    {"BRSET dir",         "12408110",  "@0040=80",                    "",                   6},
    {"BRSET dir $FF",     "12FF0110",  "@00FF=01",                    "pc=C014",            6},
    {"BRSET ,X taken",    "1E050110",  "x=0100 @0105=FF",             "pc=C014",            7},
    {"BRSET ,Y taken",    "181E0001F0","y=0100 @0100=01",             "pc=BFF5",            8},
    {"BRSET ,Y",          "181E000310","y=0100 @0100=01",             "",                   8},
    {"BRSET mask 0",      "12400010",  "",                            "pc=C014",            6},
    {"BRCLR dir taken",   "13408110",  "@0040=7E",                    "pc=C014",            6},
    {"BRCLR dir",         "13408110",  "@0040=01",                    "",                   6},
    {"BRCLR ,X",          "1F000110",  "x=0100 @0100=01",             "",                   7},
    {"BRCLR ,Y taken",    "181F008010","y=0100 @0100=7F",             "pc=C015",            8},
    // Jumps, calls and returns.
    {"JMP ext",           "7E1234",    "",                            "pc=1234",            3},
    {"JMP ,X",            "6E10",      "x=1000",                      "pc=1010",            3},
    {"JMP ,Y",            "186E10",    "y=1000",                      "pc=1010",            4},
    {"BSR",               "8D10",      "",                            "pc=C012 s=01FD @01FE=C002", 6},
    {"JSR dir",           "9D40",      "",                            "pc=0040 s=01FD @01FE=C002", 5},
    {"JSR ext",           "BD1234",    "",                            "pc=1234 s=01FD @01FE=C003", 6},
    {"JSR ,X",            "AD05",      "x=1000",                      "pc=1005 s=01FD @01FE=C002", 6},
    {"JSR ,Y",            "18AD05",    "y=1000",                      "pc=1005 s=01FD @01FE=C003", 7},
    {"RTS",               "39",        "s=01FD @01FE=1234",           "pc=1234 s=01FF",     5},
    {"BSR then RTS",      "8D003901",  "",                            "pc=C002 @01FE=C002", 11, 2},
    {"RTI",               "3B",        "s=01F6 @01F7=042211334455661234",
                                       "a=11 b=22 x=3344 y=5566 pc=1234 s=01FF ccr=04", 12},
    {"RTI cannot set X",  "3B",        "s=01F6 @01F7=F0000000000000C001", "pc=C001 s=01FF ccr=B0", 12},
    {"RTI clears X",      "3B",        "ccr=40 s=01F6 @01F7=00000000000000C001", "pc=C001 s=01FF ccr=00", 12},
    {"RTI sets S",        "3B",        "ccr=40 s=01F6 @01F7=C0000000000000C001", "pc=C001 s=01FF ccr=C0", 12},
    {"NOP",               "01",        "ccr=0F",                      "",                   2},
    {"STOP with S set",   "CF",        "ccr=80",                      "",                   2},
};
// clang-format on

void PrintTo(const Case &c, std::ostream *out) { *out << c.name; }

class InstructionTable : public ::testing::TestWithParam<Case> {};

TEST_P(InstructionTable, RegistersMemoryAndCycles) {
    const Case &c = GetParam();
    Bench bench(c.code, c.before);
    State expected = bench.start;
    expected.r.pc = {static_cast<std::uint16_t>(origin + bytesOf(c.code).size()), true};
    apply(c.after, expected);

    // The whole memory as it should be afterwards.
    std::vector<Byte> image(0x10000);
    for (unsigned a = 0; a < 0x10000; a++) image[a] = bench.memory->peek(static_cast<std::uint16_t>(a));
    for (auto [address, value] : expected.memory) image[address] = {value, true};

    unsigned cycles = 0;
    for (int i = 0; i < c.steps; i++) {
        const Step step = bench.cpu.step(*bench.memory);
        ASSERT_EQ(step.status, Status::Executed) << c.name;
        cycles += step.cycles;
    }
    EXPECT_EQ(cycles, c.cycles) << c.name;
    EXPECT_EQ(bench.memory->cycles(), c.cycles) << c.name << ": the bus saw other cycles than the step";
    const Registers &r = bench.cpu.registers();
    EXPECT_EQ(show(r), show(expected.r)) << c.name;
    EXPECT_TRUE(r.a.known && r.b.known && r.x.known && r.y.known && r.sp.known && r.pc.known) << c.name;
    EXPECT_EQ(r.ccrKnown, 0xFF) << c.name;
    for (unsigned a = 0; a < 0x10000; a++) {
        const Byte got = bench.memory->peek(static_cast<std::uint16_t>(a));
        if (got.value != image[a].value || got.known != image[a].known) {
            ADD_FAILURE() << c.name << ": $" << std::hex << a << " is " << unsigned(got.value) << " (known "
                          << got.known << "), expected " << unsigned(image[a].value);
            break;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cpu, InstructionTable, ::testing::ValuesIn(cases), [](const auto &info) {
    std::string name = std::to_string(info.index) + "_";
    for (const char *p = info.param.name; *p; p++) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
});

// The table holds every mnemonic (TEST, SWI and WAI, which trap or wait,
// have tests of their own) and every addressing mode.
TEST(InstructionTable, CoversEveryMnemonicAndMode) {
    std::set<hc11::Mnemonic> mnemonics;
    std::set<hc11::Mode> modes;
    for (const Case &c : cases) {
        const std::vector<std::uint8_t> bytes = bytesOf(c.code);
        const hc11::Page page = hc11::pageOpenedBy(bytes[0]);
        const hc11::OpcodeRow *row = hc11::find(page, bytes[page == hc11::Page::Plain ? 0 : 1]);
        ASSERT_NE(row, nullptr) << c.name;
        mnemonics.insert(row->mnemonic);
        modes.insert(row->mode);
    }
    for (int i = 0; i < hc11::mnemonicCount; i++) {
        const auto m = static_cast<hc11::Mnemonic>(i);
        if (m == hc11::Mnemonic::TEST || m == hc11::Mnemonic::SWI || m == hc11::Mnemonic::WAI) continue;
        EXPECT_TRUE(mnemonics.count(m)) << hc11::name(m) << " has no case";
    }
    EXPECT_EQ(modes.size(), 14u);
}

}  // namespace

namespace {

// Every opcode of the four pages takes the cycles and the bytes its row
// gives; those that pass control to the next instruction go there.
TEST(EveryOpcode, CyclesAndLengthFromTheDescription) {
    for (const hc11::OpcodeRow &row : hc11::detail::opcodeTable) {
        if (row.mnemonic == hc11::Mnemonic::TEST) continue;
        const hc11::OpcodeBytes op = hc11::opcodeBytes(row);
        std::string code;
        char digits[3];
        for (int i = 0; i < row.length; i++) {
            std::snprintf(digits, sizeof digits, "%02X", i < op.count ? op.bytes[i] : 0);
            code += digits;
        }
        Bench bench(code, "d=0101 x=0100 y=0100 s=01F0 ccr=80");
        const Step step = bench.cpu.step(*bench.memory);
        const std::string what = std::string(hc11::name(row.mnemonic)) + " " + code;
        EXPECT_EQ(step.status, row.mnemonic == hc11::Mnemonic::SWI ? Status::Trap : Status::Executed) << what;
        EXPECT_EQ(step.cycles, row.cycles) << what;
        EXPECT_EQ(bench.memory->cycles(), row.cycles) << what;
        EXPECT_EQ(step.pc, origin) << what;
        EXPECT_EQ(step.row, &row) << what;
        if (row.mnemonic != hc11::Mnemonic::SWI) {
            EXPECT_EQ(step.length, row.length) << what;
            for (int i = 0; i < op.count; i++) EXPECT_EQ(step.bytes[i], op.bytes[i]) << what;
        }
        if (hc11::facts(row).flow == hc11::Flow::Next) {
            EXPECT_EQ(bench.cpu.registers().pc.value, origin + row.length) << what;
        }
    }
}

// The nine bytes an interrupt entry stacks, from SP down: PCL, PCH, YL, YH,
// XL, XH, A, B, CCR.
void expectStacked(const FlatMemory &m, std::uint16_t sp, std::uint16_t pc, const char *what) {
    const std::uint8_t expected[9] = {static_cast<std::uint8_t>(pc), static_cast<std::uint8_t>(pc >> 8), 0x78, 0x56,
                                      0x34, 0x12, 0xAA, 0xBB, 0x01};
    for (int i = 0; i < 9; i++)
        EXPECT_EQ(m.peek(static_cast<std::uint16_t>(sp - i)).value, expected[i]) << what << ": byte " << i;
}

constexpr const char *loaded = "a=AA b=BB x=1234 y=5678 s=01FF ccr=01";

TEST(Interrupts, SwiStacksEveryRegisterAndRtiRestoresThem) {
    // SWI at $C000; its handler at $D000 is an RTI.
    Bench bench("3F01", loaded);
    bench.memory->load(0xFFF6, 0xD0);
    bench.memory->load(0xFFF7, 0x00);
    bench.memory->load(0xD000, 0x3B);
    const Step swi = bench.cpu.step(*bench.memory);
    EXPECT_EQ(swi.status, Status::Trap);
    EXPECT_EQ(swi.vector, 0xFFF6);
    EXPECT_EQ(swi.returnAddress, 0xC001);
    EXPECT_EQ(swi.cycles, 14);
    expectStacked(*bench.memory, 0x01FF, 0xC001, "SWI");
    const Registers &r = bench.cpu.registers();
    EXPECT_EQ(r.sp.value, 0x01FF - 9);
    EXPECT_EQ(r.pc.value, 0xD000);
    EXPECT_EQ(r.ccr, 0x11) << "I set, the rest kept";

    const Step rti = bench.cpu.step(*bench.memory);
    EXPECT_EQ(rti.status, Status::Executed);
    EXPECT_EQ(rti.cycles, 12);
    EXPECT_EQ(show(bench.cpu.registers()), "a=AA b=BB x=1234 y=5678 s=01FF pc=C001 ccr=01");
    EXPECT_EQ(bench.memory->cycles(), 26u);
}

TEST(Interrupts, IrqWaitsForTheMaskAndForTheInstructionAfterCli) {
    Bench bench("0E0101", "a=AA b=BB x=1234 y=5678 s=01FF ccr=11");
    bench.memory->load(0xFFF2, 0xD1);
    bench.memory->load(0xFFF3, 0x23);
    bench.memory->raise(Vector::Irq);
    Step step = bench.cpu.step(*bench.memory);  // CLI: I was set, the request waited
    EXPECT_EQ(step.status, Status::Executed);
    step = bench.cpu.step(*bench.memory);  // I clears one cycle late: the NOP runs first
    EXPECT_EQ(step.status, Status::Executed);
    EXPECT_EQ(step.pc, 0xC001);
    step = bench.cpu.step(*bench.memory);
    EXPECT_EQ(step.status, Status::Interrupt);
    EXPECT_EQ(step.vector, 0xFFF2);
    EXPECT_EQ(step.pc, 0xC002);
    EXPECT_EQ(step.returnAddress, 0xC002);
    EXPECT_EQ(step.cycles, interruptCycles);
    EXPECT_EQ(step.length, 0);
    expectStacked(*bench.memory, 0x01FF, 0xC002, "IRQ");
    EXPECT_EQ(bench.cpu.registers().pc.value, 0xD123);
    EXPECT_EQ(bench.cpu.registers().ccr, 0x11);
    EXPECT_EQ(bench.cpu.registers().sp.value, 0x01F6);
}

TEST(Interrupts, XirqSetsXAndIAndIsMaskedOnlyByX) {
    Bench bench("01", "a=AA b=BB x=1234 y=5678 s=01FF ccr=11");
    bench.memory->load(0xFFF4, 0xD2);
    bench.memory->load(0xFFF5, 0x00);
    bench.memory->raise(Vector::Xirq);
    const Step step = bench.cpu.step(*bench.memory);
    EXPECT_EQ(step.status, Status::Interrupt);
    EXPECT_EQ(step.vector, 0xFFF4);
    EXPECT_EQ(bench.cpu.registers().ccr, 0x51);
    EXPECT_EQ(bench.memory->peek(0x01F7).value, 0x11) << "the CCR stacked before masking";

    Bench masked("01", "ccr=40");
    masked.memory->raise(Vector::Xirq);
    EXPECT_EQ(masked.cpu.step(*masked.memory).status, Status::Executed);
}

TEST(Interrupts, IllegalOpcodeTrapStacksTheFirstByteOfTheOpcode) {
    struct Illegal {
        const char *code;
        unsigned cycles;
    };
    // An undefined opcode, TEST outside the test modes, an undefined
    // opcode after each prefix, and a prefix after a prefix.
    for (const Illegal &c : {Illegal{"41", 14}, Illegal{"00", 14}, Illegal{"1800", 15}, Illegal{"1A00", 15},
                             Illegal{"CD00", 15}, Illegal{"1818", 15}}) {
        Bench bench(c.code, loaded);
        bench.memory->load(0xFFF8, 0xD3);
        bench.memory->load(0xFFF9, 0x00);
        const Step step = bench.cpu.step(*bench.memory);
        EXPECT_EQ(step.status, Status::Trap) << c.code;
        EXPECT_EQ(step.vector, 0xFFF8) << c.code;
        EXPECT_EQ(step.returnAddress, origin) << c.code;
        EXPECT_EQ(step.cycles, c.cycles) << c.code;
        EXPECT_EQ(step.length, std::string(c.code).size() / 2) << c.code;
        expectStacked(*bench.memory, 0x01FF, origin, c.code);
        EXPECT_EQ(bench.cpu.registers().pc.value, 0xD300) << c.code;
        EXPECT_EQ(bench.cpu.registers().ccr, 0x11) << c.code;
    }
}

TEST(Interrupts, WaiStacksThenWaitsAndTheInterruptDoesNotStackAgain) {
    Bench bench("3E", loaded);
    bench.memory->load(0xFFF2, 0xD4);
    bench.memory->load(0xFFF3, 0x00);
    bench.memory->setCanWake(true);
    Step step = bench.cpu.step(*bench.memory);
    EXPECT_EQ(step.status, Status::Executed);
    EXPECT_EQ(step.cycles, 14);
    EXPECT_TRUE(bench.cpu.waiting());
    expectStacked(*bench.memory, 0x01FF, 0xC001, "WAI");
    EXPECT_EQ(bench.cpu.registers().sp.value, 0x01F6);
    for (int i = 0; i < 3; i++) {
        step = bench.cpu.step(*bench.memory);
        EXPECT_EQ(step.status, Status::Waiting);
        EXPECT_EQ(step.cycles, 1);
    }
    bench.memory->raise(Vector::Irq);
    step = bench.cpu.step(*bench.memory);
    EXPECT_EQ(step.status, Status::Interrupt);
    EXPECT_EQ(step.returnAddress, 0xC001);
    EXPECT_EQ(step.cycles, wakeCycles);
    EXPECT_FALSE(bench.cpu.waiting());
    EXPECT_EQ(bench.cpu.registers().sp.value, 0x01F6) << "stacked once";
    EXPECT_EQ(bench.cpu.registers().pc.value, 0xD400);
    EXPECT_EQ(bench.memory->cycles(), 14u + 3u + wakeCycles);
}

TEST(Interrupts, WaiWithNothingToWakeItSaysSo) {
    Bench bench("3E", "ccr=10");
    bench.memory->raise(Vector::Irq);  // masked by I
    bench.cpu.step(*bench.memory);
    const Step step = bench.cpu.step(*bench.memory);
    EXPECT_EQ(step.status, Status::WaitingForever);
    EXPECT_EQ(step.cycles, 0);
    EXPECT_EQ(step.pc, 0xC001);
}

TEST(Interrupts, StopWithSClearStops) {
    Bench bench("CF01", "");
    Step step = bench.cpu.step(*bench.memory);
    EXPECT_EQ(step.status, Status::Stopped);
    EXPECT_EQ(step.cycles, 2);
    EXPECT_TRUE(bench.cpu.stopped());
    step = bench.cpu.step(*bench.memory);
    EXPECT_EQ(step.status, Status::Stopped);
    EXPECT_EQ(step.cycles, 0);
    EXPECT_EQ(bench.cpu.registers().pc.value, 0xC001);
}

TEST(Interrupts, ResetLoadsTheVectorAndTheRegistersOfReset) {
    Bench bench("01", loaded);
    bench.memory->load(0xFFFE, 0xE0);
    bench.memory->load(0xFFFF, 0x10);
    Step step = bench.cpu.reset(*bench.memory);
    EXPECT_EQ(step.status, Status::Reset);
    EXPECT_EQ(step.vector, 0xFFFE);
    EXPECT_EQ(show(bench.cpu.registers()), "a=00 b=00 x=0000 y=0000 s=0000 pc=E010 ccr=D0");
    EXPECT_EQ(bench.cpu.registers().ccrKnown, 0xFF);

    // A reset the bus asks for (the COP) comes before any interrupt.
    bench.memory->load(0xFFFA, 0xE2);
    bench.memory->load(0xFFFB, 0x00);
    bench.memory->raise(Vector::Xirq);
    bench.memory->requestReset(0xFFFA);
    step = bench.cpu.step(*bench.memory);
    EXPECT_EQ(step.status, Status::Reset);
    EXPECT_EQ(step.vector, 0xFFFA);
    EXPECT_EQ(bench.cpu.registers().pc.value, 0xE200);
}

// Unknown values: a state with RAM nobody wrote.
struct Unknown : ::testing::Test {
    FlatMemory memory;
    Cpu cpu;
    void SetUp() override {
        cpu.setUnknowns(Unknowns::Report);
        Registers r;
        r.pc = {origin, true};
        r.sp = {0x01FF, true};
        r.x = {0x0100, true};
        r.ccr = 0;
        cpu.setRegisters(r);
    }
    void code(const std::string &hexBytes) {
        std::uint16_t at = origin;
        for (std::uint8_t b : bytesOf(hexBytes)) memory.load(at++, b);
    }
};

TEST_F(Unknown, ResultsOfUnknownInputsAreUnknownAndConstantsKnown) {
    // LDAA $40 (never written), ADDA #1, LDAB #5, TSTA, CLRA, ORAA $41.
    code("9640 8B01 C605 4D 4F");
    cpu.step(memory);
    Registers r = cpu.registers();
    EXPECT_FALSE(r.a.known);
    EXPECT_FALSE(r.flagKnown(hc11::ccr::N) || r.flagKnown(hc11::ccr::Z));
    EXPECT_TRUE(r.flagKnown(hc11::ccr::V)) << "a load clears V whatever it loads";
    EXPECT_TRUE(r.flagKnown(hc11::ccr::C)) << "untouched";
    cpu.step(memory);
    r = cpu.registers();
    EXPECT_FALSE(r.a.known);
    EXPECT_EQ(r.ccrKnown & hc11::ccr::HNZVC, 0);
    cpu.step(memory);
    EXPECT_TRUE(cpu.registers().b.known);
    EXPECT_EQ(cpu.registers().b.value, 5);
    cpu.step(memory);
    r = cpu.registers();
    EXPECT_TRUE(r.flagKnown(hc11::ccr::V | hc11::ccr::C));
    EXPECT_FALSE(r.flagKnown(hc11::ccr::Z));
    cpu.step(memory);
    r = cpu.registers();
    EXPECT_TRUE(r.a.known);
    EXPECT_EQ(r.ccrKnown & hc11::ccr::NZVC, hc11::ccr::NZVC);
}

TEST_F(Unknown, StoresCarryTheUnknownIntoMemory) {
    // LDD $40, STD $50, LDX $50.
    code("DC40 DD50 DE50");
    memory.load(0x40, 0x12);  // the high byte is known, the low one not
    cpu.step(memory);
    EXPECT_TRUE(cpu.registers().a.known);
    EXPECT_FALSE(cpu.registers().b.known) << "D's halves are known each on its own";
    cpu.step(memory);
    EXPECT_TRUE(memory.peek(0x50).known);
    EXPECT_EQ(memory.peek(0x50).value, 0x12);
    EXPECT_FALSE(memory.peek(0x51).known);
    cpu.step(memory);
    EXPECT_FALSE(cpu.registers().x.known);
}

TEST_F(Unknown, BranchOnAnUnknownFlagIsTheCallersToComplete) {
    // TSTA (A unknown), BEQ +$10, then NOPs.
    code("4D 2710 01");
    Registers r = cpu.registers();
    r.a.known = false;
    cpu.setRegisters(r);
    cpu.step(memory);
    Step step = cpu.step(memory);
    ASSERT_EQ(step.status, Status::UnknownBranch);
    EXPECT_EQ(step.target, 0xC013);
    EXPECT_EQ(step.next, 0xC003);
    EXPECT_EQ(step.pc, 0xC001);
    EXPECT_EQ(step.cycles, 0);
    EXPECT_TRUE(cpu.branchPending());
    EXPECT_EQ(cpu.registers().pc.value, 0xC001);
    EXPECT_EQ(cpu.step(memory).status, Status::UnknownBranch) << "still pending";

    Cpu other = cpu;  // the fork
    step = cpu.completeBranch(memory, true);
    EXPECT_EQ(step.status, Status::Executed);
    EXPECT_EQ(step.cycles, 3);
    EXPECT_EQ(cpu.registers().pc.value, 0xC013);
    EXPECT_FALSE(cpu.branchPending());
    other.completeBranch(memory, false);
    EXPECT_EQ(other.registers().pc.value, 0xC003);
    EXPECT_EQ(other.step(memory).status, Status::Executed);
}

TEST_F(Unknown, BitBranchOnAnUnknownByte) {
    // BRSET $40,#$01 and BRCLR 0,X,#$80 on bytes nobody wrote.
    code("12400108");
    Step step = cpu.step(memory);
    EXPECT_EQ(step.status, Status::UnknownBranch);
    EXPECT_EQ(step.target, 0xC00C);
    EXPECT_EQ(step.next, 0xC004);
    step = cpu.proceed(memory);  // as the chip would: $00 has bit 0 clear
    EXPECT_EQ(step.status, Status::Executed);
    EXPECT_EQ(step.cycles, 6);
    EXPECT_EQ(cpu.registers().pc.value, 0xC004);
}

TEST_F(Unknown, AccessesThroughAnUnknownAddressAreReported) {
    struct Access {
        const char *code;
        Status status;
    };
    // X and SP unknown: LDAA ,X; STAA ,X; INC ,X; JMP ,X; JSR ,X; PSHA; PULA; RTS; SWI.
    for (const Access &c : {Access{"A600", Status::UnknownRead}, Access{"A700", Status::UnknownWrite},
                            Access{"6C00", Status::UnknownWrite}, Access{"6E00", Status::UnknownJump},
                            Access{"AD00", Status::UnknownJump}, Access{"36", Status::UnknownWrite},
                            Access{"32", Status::UnknownRead}, Access{"39", Status::UnknownRead},
                            Access{"3F", Status::UnknownWrite}}) {
        SetUp();
        code(c.code);
        Registers r = cpu.registers();
        r.x.known = false;
        r.sp.known = false;
        cpu.setRegisters(r);
        const Step step = cpu.step(memory);
        EXPECT_EQ(step.status, c.status) << c.code;
        EXPECT_EQ(show(cpu.registers()), show(r)) << c.code << ": nothing done";
        EXPECT_EQ(memory.cycles(), 0u) << c.code;
    }
}

TEST_F(Unknown, ReturnToAnUnknownAddressAndUnknownCode) {
    code("39");  // RTS, the stack never written
    Step step = cpu.step(memory);
    EXPECT_EQ(step.status, Status::UnknownJump);
    EXPECT_EQ(cpu.registers().sp.value, 0x01FF) << "nothing pulled";
    step = cpu.proceed(memory);
    EXPECT_EQ(step.status, Status::Executed);
    EXPECT_FALSE(cpu.registers().pc.known);
    EXPECT_EQ(cpu.registers().pc.value, 0x0000);
    EXPECT_EQ(cpu.step(memory).status, Status::UnknownCode);

    SetUp();
    cpu.setPc(0x0100);  // RAM nobody wrote
    step = cpu.step(memory);
    EXPECT_EQ(step.status, Status::UnknownCode);
    EXPECT_EQ(step.target, 0x0100);
}

TEST_F(Unknown, ProceedReadsThroughTheAddressAndMarksTheValueUnknown) {
    code("A600");  // LDAA 0,X with X unknown
    memory.load(0x0100, 0x42);
    Registers r = cpu.registers();
    r.x.known = false;
    cpu.setRegisters(r);
    EXPECT_EQ(cpu.step(memory).status, Status::UnknownRead);
    const Step step = cpu.proceed(memory);
    EXPECT_EQ(step.status, Status::Executed);
    EXPECT_EQ(cpu.registers().a.value, 0x42);
    EXPECT_FALSE(cpu.registers().a.known);
}

TEST_F(Unknown, RunOnTakesUnknownsAsTheChipWould) {
    cpu.setUnknowns(Unknowns::RunOn);
    code("9640 2710");  // LDAA $40 ($00, unknown), BEQ: taken
    cpu.step(memory);
    const Step step = cpu.step(memory);
    EXPECT_EQ(step.status, Status::Executed);
    EXPECT_EQ(cpu.registers().pc.value, 0xC014);
}

TEST_F(Unknown, RunOnStillStopsAtCodeNobodyLoaded) {
    cpu.setUnknowns(Unknowns::RunOn);
    code("7E0100");  // JMP $0100, into RAM nobody wrote
    memory.load(0xFFF8, 0xD0);
    memory.load(0xFFF9, 0x00);
    cpu.step(memory);
    Step step = cpu.step(memory);
    EXPECT_EQ(step.status, Status::UnknownCode);
    EXPECT_EQ(step.target, 0x0100);
    EXPECT_EQ(memory.cycles(), 3u);
    step = cpu.proceed(memory);  // $00 as the chip would: TEST, an illegal opcode
    EXPECT_EQ(step.status, Status::Trap);
    EXPECT_EQ(step.vector, 0xFFF8);
    EXPECT_EQ(step.returnAddress, 0x0100);

    SetUp();
    cpu.setUnknowns(Unknowns::RunOn);
    memory.load(0x0150, 0x18);  // a prefix, and nothing after it
    cpu.setPc(0x0150);
    step = cpu.step(memory);
    EXPECT_EQ(step.status, Status::UnknownCode);
    EXPECT_EQ(step.target, 0x0151);
}

TEST_F(Unknown, ConditionCodesOfTheDivisionsAsFarAsTheyAreKnown) {
    code("02");  // IDIV with D unknown and X known
    Registers r = cpu.registers();
    r.a.known = r.b.known = false;
    r.x = {0x0000, true};
    cpu.setRegisters(r);
    cpu.step(memory);
    r = cpu.registers();
    EXPECT_TRUE(r.flagKnown(hc11::ccr::C | hc11::ccr::V));
    EXPECT_TRUE(r.flag(hc11::ccr::C));
    EXPECT_FALSE(r.x.known);
}

TEST_F(Unknown, TapKeepsXClearWhateverIsTransferred) {
    code("06");  // TAP with A unknown, X clear
    Registers r = cpu.registers();
    r.a = {0xFF, false};
    cpu.setRegisters(r);
    cpu.step(memory);
    EXPECT_TRUE(cpu.registers().flagKnown(hc11::ccr::X));
    EXPECT_FALSE(cpu.registers().flag(hc11::ccr::X));
    EXPECT_FALSE(cpu.registers().flagKnown(hc11::ccr::S));
}

}  // namespace

namespace {

// The arithmetic against its definition in integers, over every operand
// (8 bits) or many random ones (16 bits): the results and the condition
// codes of each instruction, run by the CPU.
struct Runner {
    std::unique_ptr<FlatMemory> memory = std::make_unique<FlatMemory>();
    Cpu cpu;
    explicit Runner(const std::string &code) {
        std::uint16_t at = origin;
        for (std::uint8_t b : bytesOf(code)) memory->load(at++, b);
        for (unsigned a = 0; a < 0x200; a++) memory->load(static_cast<std::uint16_t>(a), 0);
    }
    // The registers after the instruction at $C000, from A, B, X and the CCR.
    const Registers &run(unsigned a, unsigned b, unsigned ccr, unsigned x = 0) {
        Registers r;
        r.a = {static_cast<std::uint8_t>(a), true};
        r.b = {static_cast<std::uint8_t>(b), true};
        r.x = {static_cast<std::uint16_t>(x), true};
        r.sp = {0x01FF, true};
        r.pc = {origin, true};
        r.ccr = static_cast<std::uint8_t>(ccr);
        cpu.setRegisters(r);
        cpu.step(*memory);
        return cpu.registers();
    }
};

int signed8(unsigned v) { return v >= 0x80 ? static_cast<int>(v) - 0x100 : static_cast<int>(v); }
int signed16(unsigned v) { return v >= 0x8000 ? static_cast<int>(v) - 0x10000 : static_cast<int>(v); }

unsigned flagsOf(bool h, bool n, bool z, bool v, bool c) {
    return (h ? 0x20u : 0) | (n ? 0x08u : 0) | (z ? 0x04u : 0) | (v ? 0x02u : 0) | (c ? 0x01u : 0);
}

TEST(Arithmetic, EightBitAdditionsAndSubtractions) {
    Runner aba("1B"), sba("10"), adc("89"), sbc("82");
    for (unsigned a = 0; a < 256; a++)
        for (unsigned m = 0; m < 256; m++)
            for (unsigned carry = 0; carry < 2; carry++) {
                const unsigned sum = a + m + carry;
                const int signedSum = signed8(a) + signed8(m) + static_cast<int>(carry);
                const unsigned addFlags =
                    flagsOf(((a & 15) + (m & 15) + carry) > 15, (sum & 0x80) != 0, (sum & 0xFF) == 0,
                            signedSum < -128 || signedSum > 127, sum > 255);
                adc.memory->load(origin + 1, static_cast<std::uint8_t>(m));
                const Registers &r = adc.run(a, 0, carry | 0x10);
                ASSERT_EQ(r.a.value, sum & 0xFF) << a << "+" << m << "+" << carry;
                ASSERT_EQ(r.ccr, addFlags | 0x10) << "ADCA " << a << "+" << m << "+" << carry;

                const unsigned difference = (a - m - carry) & 0xFF;
                const int signedDifference = signed8(a) - signed8(m) - static_cast<int>(carry);
                const unsigned subFlags = flagsOf(false, (difference & 0x80) != 0, difference == 0,
                                                  signedDifference < -128 || signedDifference > 127, a < m + carry);
                sbc.memory->load(origin + 1, static_cast<std::uint8_t>(m));
                const Registers &s = sbc.run(a, 0, carry | 0x20);
                ASSERT_EQ(s.a.value, difference);
                ASSERT_EQ(s.ccr, subFlags | 0x20) << "SBCA " << a << "-" << m << "-" << carry << ": H kept";
                if (carry == 0) {
                    ASSERT_EQ(aba.run(a, m, 0).ccr, addFlags) << "ABA " << a << "+" << m;
                    ASSERT_EQ(sba.run(a, m, 0).ccr, subFlags) << "SBA " << a << "-" << m;
                }
            }
}

TEST(Arithmetic, DecimalAdjustAfterEveryBcdSum) {
    Runner adcThenDaa("8900 19");
    const auto bcd = [](unsigned v) { return (v / 10) << 4 | (v % 10); };
    for (unsigned a = 0; a < 100; a++)
        for (unsigned b = 0; b < 100; b++)
            for (unsigned carry = 0; carry < 2; carry++) {
                adcThenDaa.memory->load(origin + 1, static_cast<std::uint8_t>(bcd(b)));
                adcThenDaa.run(bcd(a), 0, carry | 0x02);
                adcThenDaa.cpu.step(*adcThenDaa.memory);
                const Registers &r = adcThenDaa.cpu.registers();
                const unsigned sum = a + b + carry;
                ASSERT_EQ(r.a.value, bcd(sum % 100)) << a << "+" << b << "+" << carry;
                ASSERT_EQ(r.flag(hc11::ccr::C), sum >= 100) << a << "+" << b << "+" << carry;
                ASSERT_EQ(r.flag(hc11::ccr::Z), sum % 100 == 0);
                ASSERT_EQ(r.flag(hc11::ccr::N), (bcd(sum % 100) & 0x80) != 0);
                ASSERT_FALSE(r.flag(hc11::ccr::V));
            }
}

TEST(Arithmetic, SixteenBitAdditionsSubtractionsAndCompares) {
    Runner addd("C30000"), subd("830000"), cpx("8C0000");
    std::srand(31);
    for (int i = 0; i < 200000; i++) {
        const unsigned d = static_cast<unsigned>(std::rand()) & 0xFFFF, m = static_cast<unsigned>(std::rand()) & 0xFFFF;
        for (Runner *runner : {&addd, &subd, &cpx}) {
            runner->memory->load(origin + 1, static_cast<std::uint8_t>(m >> 8));
            runner->memory->load(origin + 2, static_cast<std::uint8_t>(m));
        }
        const unsigned sum = d + m;
        const int signedSum = signed16(d) + signed16(m);
        Registers r = addd.run(d >> 8, d & 0xFF, 0x20);
        ASSERT_EQ(r.d().value, sum & 0xFFFF);
        ASSERT_EQ(r.ccr, 0x20 | flagsOf(false, (sum & 0x8000) != 0, (sum & 0xFFFF) == 0,
                                        signedSum < -32768 || signedSum > 32767, sum > 0xFFFF));
        const unsigned difference = (d - m) & 0xFFFF;
        const int signedDifference = signed16(d) - signed16(m);
        const unsigned subFlags = flagsOf(false, (difference & 0x8000) != 0, difference == 0,
                                          signedDifference < -32768 || signedDifference > 32767, d < m);
        r = subd.run(d >> 8, d & 0xFF, 0);
        ASSERT_EQ(r.d().value, difference);
        ASSERT_EQ(r.ccr, subFlags);
        r = cpx.run(0, 0, 0, d);
        ASSERT_EQ(r.x.value, d);
        ASSERT_EQ(r.ccr, subFlags);
    }
}

TEST(Arithmetic, ShiftsRotatesAndUnaryOperations) {
    struct Unary {
        const char *code;
        unsigned (*result)(unsigned v, unsigned c);
        bool carry;  // whether C comes out of the operation (else kept)
        bool (*c)(unsigned v);
        bool (*v)(unsigned v, unsigned r, bool c);  // null: V = N xor C
    };
    const Unary ops[] = {
        {"48", [](unsigned v, unsigned) { return (v << 1) & 0xFF; }, true, [](unsigned v) { return v >= 0x80; }, nullptr},
        {"47", [](unsigned v, unsigned) { return (v >> 1) | (v & 0x80); }, true, [](unsigned v) { return (v & 1) != 0; }, nullptr},
        {"44", [](unsigned v, unsigned) { return v >> 1; }, true, [](unsigned v) { return (v & 1) != 0; }, nullptr},
        {"49", [](unsigned v, unsigned c) { return ((v << 1) | c) & 0xFF; }, true, [](unsigned v) { return v >= 0x80; }, nullptr},
        {"46", [](unsigned v, unsigned c) { return (v >> 1) | (c << 7); }, true, [](unsigned v) { return (v & 1) != 0; }, nullptr},
        {"40", [](unsigned v, unsigned) { return (0x100 - v) & 0xFF; }, true, [](unsigned v) { return v != 0; },
         [](unsigned v, unsigned, bool) { return v == 0x80; }},
        {"43", [](unsigned v, unsigned) { return ~v & 0xFF; }, true, [](unsigned) { return true; },
         [](unsigned, unsigned, bool) { return false; }},
        {"4A", [](unsigned v, unsigned) { return (v - 1) & 0xFF; }, false, nullptr,
         [](unsigned v, unsigned, bool) { return signed8(v) - 1 < -128; }},
        {"4C", [](unsigned v, unsigned) { return (v + 1) & 0xFF; }, false, nullptr,
         [](unsigned v, unsigned, bool) { return signed8(v) + 1 > 127; }},
        {"4D", [](unsigned v, unsigned) { return v; }, true, [](unsigned) { return false; },
         [](unsigned, unsigned, bool) { return false; }},
    };
    for (const Unary &op : ops) {
        Runner runner(op.code);
        for (unsigned v = 0; v < 256; v++)
            for (unsigned c = 0; c < 2; c++) {
                const Registers &r = runner.run(v, 0, c);
                const unsigned result = op.result(v, c);
                const bool carry = op.carry ? op.c(v) : c != 0;
                const bool n = (result & 0x80) != 0;
                const bool overflow = op.v ? op.v(v, result, carry) : n != carry;
                if (std::string(op.code) != "4D") {
                    ASSERT_EQ(r.a.value, result) << op.code << " " << v;
                }
                ASSERT_EQ(r.ccr, flagsOf(false, n, result == 0, overflow, carry)) << op.code << " " << v << " C=" << c;
            }
    }
}

TEST(Arithmetic, MultiplyAndDivide) {
    Runner mul("3D"), idiv("02"), fdiv("03");
    for (unsigned a = 0; a < 256; a++)
        for (unsigned b = 0; b < 256; b++) {
            const Registers &r = mul.run(a, b, 0);
            ASSERT_EQ(r.d().value, a * b);
            ASSERT_EQ(r.ccr, (a * b) & 0x80 ? 1u : 0u);
        }
    std::srand(32);
    for (int i = 0; i < 100000; i++) {
        const unsigned d = static_cast<unsigned>(std::rand()) & 0xFFFF;
        const unsigned x = (static_cast<unsigned>(std::rand()) & 0xFFFF) >> (std::rand() % 16);
        Registers r = idiv.run(d >> 8, d & 0xFF, 0x02, x);
        if (x == 0) {
            ASSERT_EQ(r.x.value, 0xFFFF);
            ASSERT_EQ(r.d().value, d);
            ASSERT_EQ(r.ccr, 0x01);
        } else {
            ASSERT_EQ(r.x.value, d / x);
            ASSERT_EQ(r.d().value, d % x);
            ASSERT_EQ(r.ccr, d / x == 0 ? 0x04u : 0u);
        }
        r = fdiv.run(d >> 8, d & 0xFF, 0, x);
        if (x <= d) {
            ASSERT_EQ(r.x.value, 0xFFFF);
            ASSERT_EQ(r.d().value, d);
            ASSERT_EQ(r.ccr, x == 0 ? 0x03u : 0x02u);
        } else {
            ASSERT_EQ(r.x.value, (d << 16) / x);
            ASSERT_EQ(r.d().value, (d << 16) % x);
            ASSERT_EQ(r.ccr, (d << 16) / x == 0 ? 0x04u : 0u);
        }
    }
}

}  // namespace
