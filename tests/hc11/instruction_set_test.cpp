// Checks of the one description of the instruction set against what stands
// outside it: binutils' m68hc11-as and m68hc11-objdump, which must agree on
// every opcode, mode and length (both ways: nothing the description lacks
// is an instruction to objdump), and the E-clock cycles of every form, typed
// here by hand from the M68HC11 Reference Manual's instruction tables.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "hc11/instruction_set.h"
#include "testutil.h"

namespace {

using hc11::Mode;
using hc11::OpcodeRow;
using hc11::Page;

std::string lower(std::string_view s) {
    std::string out(s);
    for (char &c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string describe(const OpcodeRow &row) {
    char id[64];
    const hc11::OpcodeBytes ob = hc11::opcodeBytes(row);
    if (ob.count == 1)
        std::snprintf(id, sizeof id, "%02X %s", ob.bytes[0], std::string(hc11::name(row.mnemonic)).c_str());
    else
        std::snprintf(id, sizeof id, "%02X %02X %s", ob.bytes[0], ob.bytes[1],
                      std::string(hc11::name(row.mnemonic)).c_str());
    return id;
}

// The operand of a form in m68hc11-as syntax; a branch goes to its own
// label, which every displacement reaches.
std::string gasOperand(Mode mode, const std::string &self) {
    switch (mode) {
    case Mode::Inherent: return "";
    case Mode::Immediate8: return "#0x12";
    case Mode::Immediate16: return "#0x1234";
    case Mode::Direct: return "*0x12";
    case Mode::Extended: return "0x1234";
    case Mode::IndexedX: return "0x12,x";
    case Mode::IndexedY: return "0x12,y";
    case Mode::Relative: return self;
    case Mode::DirectMask: return "*0x12 #0x34";
    case Mode::IndexedXMask: return "0x12,x #0x34";
    case Mode::IndexedYMask: return "0x12,y #0x34";
    case Mode::DirectMaskBranch: return "*0x12 #0x34 " + self;
    case Mode::IndexedXMaskBranch: return "0x12,x #0x34 " + self;
    case Mode::IndexedYMaskBranch: return "0x12,y #0x34 " + self;
    }
    return "?";
}

// The names objdump may print for a mnemonic besides its own in lower case.
// TEST is the HC11's opcode $00; objdump, which shares its tables with the
// HC12, prints that opcode as the HC12's BGND. The other rows are the
// chip's own second names, which binutils may choose.
const std::multimap<std::string, std::string> objdumpSpellings = {
    {"test", "bgnd"}, {"asl", "lsl"}, {"asla", "lsla"}, {"aslb", "lslb"},
    {"asld", "lsld"}, {"bcc", "bhs"}, {"bcs", "blo"},
};

bool spelledAlike(const std::string &ours, const std::string &theirs) {
    if (ours == theirs) return true;
    auto range = objdumpSpellings.equal_range(ours);
    for (auto it = range.first; it != range.second; ++it)
        if (it->second == theirs) return true;
    return false;
}

struct Disassembled {
    std::string name;  // lower case, as objdump prints it; ".byte" for no instruction
    unsigned length;   // to the next instruction line
};

// The instruction lines of `objdump -d` by address. An instruction longer
// than four bytes goes on in a line with no name, which is passed over.
std::map<unsigned, Disassembled> parseDisassembly(const std::string &listing) {
    std::map<unsigned, Disassembled> lines;
    std::istringstream in(listing);
    std::string text;
    bool open = false;
    unsigned last = 0;
    while (std::getline(in, text)) {
        std::vector<std::string> fields;
        std::istringstream f(text);
        std::string field;
        while (std::getline(f, field, '\t')) fields.push_back(field);
        if (fields.size() < 3 || fields[0].empty() || fields[0].back() != ':') continue;
        const unsigned addr = static_cast<unsigned>(std::stoul(fields[0], nullptr, 16));
        if (open) lines[last].length = addr - last;
        lines[addr] = Disassembled{fields[2], 0};
        last = addr;
        open = true;
    }
    return lines;
}

// The labels of `objdump -t` by name.
std::map<std::string, unsigned> parseSymbols(const std::string &table) {
    std::map<std::string, unsigned> symbols;
    std::istringstream in(table);
    std::string text;
    while (std::getline(in, text)) {
        std::istringstream f(text);
        std::string addr, name, word;
        if (!(f >> addr) || addr.find_first_not_of("0123456789abcdef") != std::string::npos) continue;
        while (f >> word) name = word;
        symbols[name] = static_cast<unsigned>(std::stoul(addr, nullptr, 16));
    }
    return symbols;
}

// The bytes of a section from `objdump -s`: lines of an address, up to
// four groups of four bytes in hex, and the same bytes as text.
std::vector<std::uint8_t> parseContents(const std::string &dump) {
    std::vector<std::uint8_t> bytes;
    std::istringstream in(dump);
    std::string text;
    while (std::getline(in, text)) {
        if (text.size() < 2 || text[0] != ' ') continue;
        std::size_t start = text.find_first_not_of(' ');
        std::size_t gap = text.find(' ', start);
        if (gap == std::string::npos) continue;
        const std::string addr = text.substr(start, gap - start);
        if (addr.find_first_not_of("0123456789abcdef") != std::string::npos) continue;
        if (std::stoul(addr, nullptr, 16) != bytes.size()) continue;
        const std::string hex = text.substr(gap + 1, 35);
        std::string digits;
        for (char c : hex)
            if (c != ' ') digits += c;
        for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
            bytes.push_back(static_cast<std::uint8_t>(std::stoul(digits.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

class Binutils : public ::testing::Test {
protected:
    void SetUp() override {
        as_ = testutil::findonpath("m68hc11-as");
        objdump_ = testutil::findonpath("m68hc11-objdump");
        if (as_.empty() || objdump_.empty()) GTEST_SKIP() << "m68hc11-as or m68hc11-objdump is not installed";
    }
    std::string as_, objdump_;
    testutil::TempDir dir_;
};

// Every row, written as m68hc11-as source, gives the row's prefix and
// opcode and as many bytes as the row says. All rows go in one source, each
// behind a label of its own, so that one run of the assembler serves.
TEST_F(Binutils, AssemblerGivesEveryRowsOpcodeAndLength) {
    std::string source = "\t.text\n";
    int index = 0;
    for (const OpcodeRow *row = hc11::begin(); row != hc11::end(); ++row, ++index) {
        const std::string label = "row_" + std::to_string(index);
        source += label + ":\t" + lower(hc11::name(row->mnemonic)) + "\t" + gasOperand(row->mode, label) + "\n";
    }
    source += "row_end:\n";
    testutil::writefile(dir_.file("all.s"), source);
    testutil::RunResult as = testutil::run(as_, {"-m68hc11", "-o", dir_.file("all.o"), dir_.file("all.s")});
    ASSERT_EQ(as.status, 0) << as.err;
    testutil::RunResult symbols = testutil::run(objdump_, {"-t", dir_.file("all.o")});
    testutil::RunResult contents = testutil::run(objdump_, {"-s", "-j", ".text", dir_.file("all.o")});
    ASSERT_EQ(symbols.status, 0) << symbols.err;
    ASSERT_EQ(contents.status, 0) << contents.err;
    const std::map<std::string, unsigned> labels = parseSymbols(symbols.out);
    const std::vector<std::uint8_t> bytes = parseContents(contents.out);
    ASSERT_EQ(labels.count("row_end"), 1u) << symbols.out;
    ASSERT_EQ(bytes.size(), labels.at("row_end")) << contents.out;

    index = 0;
    for (const OpcodeRow *row = hc11::begin(); row != hc11::end(); ++row, ++index) {
        SCOPED_TRACE(describe(*row));
        const std::string label = "row_" + std::to_string(index);
        const std::string next = row + 1 == hc11::end() ? "row_end" : "row_" + std::to_string(index + 1);
        ASSERT_EQ(labels.count(label), 1u);
        const unsigned at = labels.at(label);
        EXPECT_EQ(labels.at(next) - at, static_cast<unsigned>(row->length));
        const hc11::OpcodeBytes ob = hc11::opcodeBytes(*row);
        for (int i = 0; i < ob.count; i++) EXPECT_EQ(bytes.at(at + i), ob.bytes[i]) << "byte " << i;
    }
}

// objdump, given every prefix and opcode pair in a slot of eight bytes
// (the pair, then NOPs, which also fill the operand), names every row as
// the description does and takes the row's length; and every pair the
// description lacks is no instruction to objdump (it writes `.byte`).
TEST_F(Binutils, DisassemblerAgreesOnEveryPair) {
    constexpr unsigned slot = 8;
    std::string image;
    for (int page = 0; page < hc11::pageCount; page++)
        for (int op = 0; op < 256; op++) {
            std::string bytes;
            if (page != 0) bytes += static_cast<char>(hc11::prefixByte(static_cast<Page>(page)));
            bytes += static_cast<char>(op);
            bytes.resize(slot, '\x01');
            image += bytes;
        }
    testutil::writefile(dir_.file("all.bin"), image);
    testutil::RunResult r = testutil::run(objdump_, {"-D", "-b", "binary", "-m", "m68hc11", dir_.file("all.bin")});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::map<unsigned, Disassembled> lines = parseDisassembly(r.out);

    int rows = 0;
    for (int page = 0; page < hc11::pageCount; page++)
        for (int op = 0; op < 256; op++) {
            char id[32];
            std::snprintf(id, sizeof id, "page %d opcode %02X", page + 1, op);
            SCOPED_TRACE(id);
            auto it = lines.find(static_cast<unsigned>((page * 256 + op) * slot));
            ASSERT_NE(it, lines.end());
            const Disassembled &theirs = it->second;
            const OpcodeRow *row = hc11::find(static_cast<Page>(page), static_cast<std::uint8_t>(op));
            if (!row) {
                EXPECT_EQ(theirs.name, ".byte") << "objdump decodes a pair the description lacks";
                continue;
            }
            rows++;
            const std::string ours = lower(hc11::name(row->mnemonic));
            EXPECT_TRUE(spelledAlike(ours, theirs.name)) << ours << " is " << theirs.name << " to objdump";
            EXPECT_EQ(theirs.length, static_cast<unsigned>(row->length));
        }
    EXPECT_EQ(rows, hc11::opcodeCount());
}

// The E-clock cycles of every form, typed from the instruction tables of
// the M68HC11 Reference Manual, not from the description. The modes of the
// memory instructions have a column each; 0 is a form the chip lacks.
struct MemoryCycles {
    std::vector<std::string_view> names;
    int imm, dir, ext, indX, indY;
};
const std::vector<MemoryCycles> manualMemory = {
    // 8-bit accumulator operations
    {{"ADCA", "ADCB", "ADDA", "ADDB", "ANDA", "ANDB", "BITA", "BITB", "CMPA", "CMPB", "EORA", "EORB", "LDAA",
      "LDAB", "ORAA", "ORAB", "SBCA", "SBCB", "SUBA", "SUBB"},
     2, 3, 4, 4, 5},
    {{"STAA", "STAB"}, 0, 3, 4, 4, 5},
    // 16-bit arithmetic and compares
    {{"ADDD", "SUBD", "CPX"}, 4, 5, 6, 6, 7},
    {{"CPD", "CPY"}, 5, 6, 7, 7, 7},
    // 16-bit loads and stores
    {{"LDD", "LDS", "LDX"}, 3, 4, 5, 5, 6},
    {{"LDY"}, 4, 5, 6, 6, 6},
    {{"STD", "STS", "STX"}, 0, 4, 5, 5, 6},
    {{"STY"}, 0, 5, 6, 6, 6},
    // read-modify-write of memory, and TST and CLR
    {{"ASL", "ASR", "CLR", "COM", "DEC", "INC", "LSR", "NEG", "ROL", "ROR", "TST"}, 0, 0, 6, 6, 7},
    {{"JMP"}, 0, 0, 3, 3, 4},
    {{"JSR"}, 0, 5, 6, 6, 7},
};

// The bit instructions: direct, indexed by X, indexed by Y.
struct BitCycles {
    std::string_view name;
    int dir, indX, indY;
};
const std::vector<BitCycles> manualBits = {
    {"BSET", 6, 7, 8},
    {"BCLR", 6, 7, 8},
    {"BRSET", 6, 7, 8},
    {"BRCLR", 6, 7, 8},
};

// Inherent and relative forms: one count each.
struct SingleCycles {
    std::string_view name;
    int cycles;
};
const std::vector<SingleCycles> manualInherent = {
    {"ABA", 2},  {"ABX", 3},   {"ABY", 4},   {"ASLA", 2}, {"ASLB", 2}, {"ASLD", 3}, {"ASRA", 2}, {"ASRB", 2},
    {"CBA", 2},  {"CLC", 2},   {"CLI", 2},   {"CLRA", 2}, {"CLRB", 2}, {"CLV", 2},  {"COMA", 2}, {"COMB", 2},
    {"DAA", 2},  {"DECA", 2},  {"DECB", 2},  {"DES", 3},  {"DEX", 3},  {"DEY", 4},  {"FDIV", 41}, {"IDIV", 41},
    {"INCA", 2}, {"INCB", 2},  {"INS", 3},   {"INX", 3},  {"INY", 4},  {"LSRA", 2}, {"LSRB", 2}, {"LSRD", 3},
    {"MUL", 10}, {"NEGA", 2},  {"NEGB", 2},  {"NOP", 2},  {"PSHA", 3}, {"PSHB", 3}, {"PSHX", 4}, {"PSHY", 5},
    {"PULA", 4}, {"PULB", 4},  {"PULX", 5},  {"PULY", 6}, {"ROLA", 2}, {"ROLB", 2}, {"RORA", 2}, {"RORB", 2},
    {"RTI", 12}, {"RTS", 5},   {"SBA", 2},   {"SEC", 2},  {"SEI", 2},  {"SEV", 2},  {"STOP", 2}, {"SWI", 14},
    {"TAB", 2},  {"TAP", 2},   {"TBA", 2},   {"TPA", 2},  {"TSTA", 2}, {"TSTB", 2}, {"TSX", 3},  {"TSY", 4},
    {"TXS", 3},  {"TYS", 4},   {"WAI", 14},  {"XGDX", 3}, {"XGDY", 4},
    // TEST runs until reset: the manual gives it no count; the description
    // writes 0 for it.
    {"TEST", 0},
};
const std::vector<SingleCycles> manualRelative = {
    {"BCC", 3}, {"BCS", 3}, {"BEQ", 3}, {"BGE", 3}, {"BGT", 3}, {"BHI", 3}, {"BLE", 3}, {"BLS", 3}, {"BLT", 3},
    {"BMI", 3}, {"BNE", 3}, {"BPL", 3}, {"BRA", 3}, {"BRN", 3}, {"BVC", 3}, {"BVS", 3}, {"BSR", 6},
};

struct Form {
    std::string name;
    Mode mode;
    bool operator<(const Form &o) const { return name < o.name || (name == o.name && mode < o.mode); }
};

std::map<Form, int> manualCycles() {
    std::map<Form, int> forms;
    for (const MemoryCycles &g : manualMemory)
        for (std::string_view name : g.names) {
            // The immediate operand is as wide as the register.
            static const std::set<std::string_view> wide = {"ADDD", "SUBD", "CPD", "CPX", "CPY",
                                                            "LDD",  "LDS",  "LDX", "LDY"};
            const Mode imm = wide.count(name) ? Mode::Immediate16 : Mode::Immediate8;
            const std::pair<Mode, int> columns[] = {
                {imm, g.imm}, {Mode::Direct, g.dir}, {Mode::Extended, g.ext}, {Mode::IndexedX, g.indX},
                {Mode::IndexedY, g.indY}};
            for (const auto &c : columns)
                if (c.second) forms[{std::string(name), c.first}] = c.second;
        }
    for (const BitCycles &b : manualBits) {
        const bool branch = b.name.substr(0, 2) == "BR";
        forms[{std::string(b.name), branch ? Mode::DirectMaskBranch : Mode::DirectMask}] = b.dir;
        forms[{std::string(b.name), branch ? Mode::IndexedXMaskBranch : Mode::IndexedXMask}] = b.indX;
        forms[{std::string(b.name), branch ? Mode::IndexedYMaskBranch : Mode::IndexedYMask}] = b.indY;
    }
    for (const SingleCycles &s : manualInherent) forms[{std::string(s.name), Mode::Inherent}] = s.cycles;
    for (const SingleCycles &s : manualRelative) forms[{std::string(s.name), Mode::Relative}] = s.cycles;
    return forms;
}

// Every form of the description has the manual's count, and the manual's
// forms are exactly the description's.
TEST(Cycles, EveryFormAsTheManualCounts) {
    const std::map<Form, int> manual = manualCycles();
    std::set<Form> seen;
    for (const OpcodeRow *row = hc11::begin(); row != hc11::end(); ++row) {
        SCOPED_TRACE(describe(*row));
        const Form form{std::string(hc11::name(row->mnemonic)), row->mode};
        auto it = manual.find(form);
        if (it == manual.end()) {
            ADD_FAILURE() << "the manual has no such form";
            continue;
        }
        EXPECT_EQ(static_cast<int>(row->cycles), it->second);
        EXPECT_TRUE(seen.insert(form).second) << "a form in two rows";
    }
    for (const auto &entry : manual)
        EXPECT_EQ(seen.count(entry.first), 1u) << entry.first.name << " mode " << static_cast<int>(entry.first.mode)
                                               << " is missing from the description";
}

// Counts the manual singles out, named here again so that a wrong group
// above cannot hide them.
TEST(Cycles, SpecialCounts) {
    struct Case {
        std::string_view name;
        Mode mode;
        int cycles;
    };
    const Case cases[] = {
        {"MUL", Mode::Inherent, 10},         {"IDIV", Mode::Inherent, 41},        {"FDIV", Mode::Inherent, 41},
        {"SWI", Mode::Inherent, 14},         {"RTI", Mode::Inherent, 12},         {"WAI", Mode::Inherent, 14},
        {"RTS", Mode::Inherent, 5},          {"BSR", Mode::Relative, 6},          {"JSR", Mode::Direct, 5},
        {"JSR", Mode::Extended, 6},          {"JSR", Mode::IndexedX, 6},          {"JSR", Mode::IndexedY, 7},
        {"BRSET", Mode::DirectMaskBranch, 6}, {"BRCLR", Mode::IndexedXMaskBranch, 7},
        {"BRSET", Mode::IndexedYMaskBranch, 8}, {"BSET", Mode::DirectMask, 6}, {"BCLR", Mode::IndexedXMask, 7},
        {"BSET", Mode::IndexedYMask, 8},     {"PULX", Mode::Inherent, 5},         {"PULY", Mode::Inherent, 6},
        {"PSHX", Mode::Inherent, 4},         {"PSHY", Mode::Inherent, 5},         {"CPD", Mode::Immediate16, 5},
        {"CPD", Mode::Direct, 6},            {"CPD", Mode::IndexedX, 7},          {"CPD", Mode::IndexedY, 7},
        {"CPD", Mode::Extended, 7},          {"LDY", Mode::Immediate16, 4},       {"LDY", Mode::IndexedX, 6},
        {"STY", Mode::Direct, 5},            {"BNE", Mode::Relative, 3},          {"BRN", Mode::Relative, 3},
        {"XGDY", Mode::Inherent, 4},         {"XGDX", Mode::Inherent, 3},
    };
    for (const Case &c : cases) {
        hc11::Mnemonic m;
        ASSERT_TRUE(hc11::mnemonicNamed(c.name, m)) << c.name;
        const OpcodeRow *row = hc11::find(m, c.mode);
        ASSERT_NE(row, nullptr) << c.name;
        EXPECT_EQ(static_cast<int>(row->cycles), c.cycles) << c.name << " " << describe(*row);
    }
}

// The $18 page puts Y where page 1 has X: each form of the same mnemonic
// and opcode takes one byte and one cycle more than its X form (the prefix
// byte is fetched first).
TEST(Cycles, YFormsOneCycleLongerThanXForms) {
    int pairs = 0;
    for (const OpcodeRow *row = hc11::begin(); row != hc11::end(); ++row) {
        if (row->page != Page::Page2) continue;
        const OpcodeRow *xForm = hc11::find(Page::Plain, row->opcode);
        if (!xForm || xForm->mnemonic != row->mnemonic) continue;
        SCOPED_TRACE(describe(*row));
        EXPECT_EQ(row->cycles, xForm->cycles + 1) << "cycles";
        EXPECT_EQ(row->length, xForm->length + 1);
        pairs++;
    }
    // INY, DEY, TSY, TYS, ABY, PULY, PSHY, XGDY and the forms of CPY, LDY
    // and STY have X forms of other mnemonics; the 45 that share both are
    // the Y-indexed forms of the memory and bit instructions.
    EXPECT_EQ(pairs, 45);
}

}  // namespace
