// The cycle column of --cycles (-y): every instruction form is listed with
// the E-clock cycles of the M68HC11 Reference Manual's instruction tables,
// typed here from the manual and not taken from the instruction set
// description; the total restarts at every label; lines without an
// instruction keep the column blank, so the fields stay in place.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "harness.h"
#include "hc11/instruction_set.h"

namespace {

// Mnemonics that share the cycles of each of their forms.
struct Timed {
    std::vector<const char *> mnemonics;
    std::vector<std::pair<const char *, int>> forms;   // operand, E-clock cycles
};

// clang-format off
const Timed MANUAL[] = {
    // 8-bit accumulator operations: immediate 2, direct 3, extended 4, X-indexed 4, Y-indexed 5
    {{"SUBA", "CMPA", "SBCA", "ANDA", "BITA", "LDAA", "EORA", "ADCA", "ORAA", "ADDA",
      "SUBB", "CMPB", "SBCB", "ANDB", "BITB", "LDAB", "EORB", "ADCB", "ORAB", "ADDB"},
     {{"#$12", 2}, {"$12", 3}, {"$1234", 4}, {"3,X", 4}, {"3,Y", 5}}},
    {{"STAA", "STAB"}, {{"$12", 3}, {"$1234", 4}, {"3,X", 4}, {"3,Y", 5}}},
    // 16-bit arithmetic and compares
    {{"SUBD", "ADDD"}, {{"#$1234", 4}, {"$12", 5}, {"$1234", 6}, {"3,X", 6}, {"3,Y", 7}}},
    {{"CPD"}, {{"#$1234", 5}, {"$12", 6}, {"$1234", 7}, {"3,X", 7}, {"3,Y", 7}}},
    {{"CPX"}, {{"#$1234", 4}, {"$12", 5}, {"$1234", 6}, {"3,X", 6}, {"3,Y", 7}}},
    {{"CPY"}, {{"#$1234", 5}, {"$12", 6}, {"$1234", 7}, {"3,X", 7}, {"3,Y", 7}}},
    // 16-bit loads and stores
    {{"LDD", "LDS", "LDX"}, {{"#$1234", 3}, {"$12", 4}, {"$1234", 5}, {"3,X", 5}, {"3,Y", 6}}},
    {{"LDY"}, {{"#$1234", 4}, {"$12", 5}, {"$1234", 6}, {"3,X", 6}, {"3,Y", 6}}},
    {{"STD", "STS", "STX"}, {{"$12", 4}, {"$1234", 5}, {"3,X", 5}, {"3,Y", 6}}},
    {{"STY"}, {{"$12", 5}, {"$1234", 6}, {"3,X", 6}, {"3,Y", 6}}},
    // jumps and calls
    {{"JSR"}, {{"$12", 5}, {"$1234", 6}, {"3,X", 6}, {"3,Y", 7}}},
    {{"JMP"}, {{"$1234", 3}, {"3,X", 3}, {"3,Y", 4}}},
    {{"BSR"}, {{"*", 6}}},
    // read-modify-write on memory, and on the accumulators
    {{"NEG", "COM", "LSR", "ROR", "ASR", "ASL", "LSL", "ROL", "DEC", "INC", "TST", "CLR"},
     {{"$1234", 6}, {"3,X", 6}, {"3,Y", 7}}},
    {{"NEGA", "COMA", "LSRA", "RORA", "ASRA", "ASLA", "LSLA", "ROLA", "DECA", "INCA", "TSTA", "CLRA",
      "NEGB", "COMB", "LSRB", "RORB", "ASRB", "ASLB", "LSLB", "ROLB", "DECB", "INCB", "TSTB", "CLRB"}, {{"", 2}}},
    // branches take three cycles, taken or not
    {{"BRA", "BRN", "BHI", "BLS", "BCC", "BHS", "BCS", "BLO", "BNE", "BEQ", "BVC", "BVS", "BPL", "BMI",
      "BGE", "BLT", "BGT", "BLE"}, {{"*", 3}}},
    // bit operations and bit branches: direct 6, X-indexed 7, Y-indexed 8
    {{"BSET", "BCLR"}, {{"$12 $01", 6}, {"3,X $01", 7}, {"3,Y $01", 8}}},
    {{"BRSET", "BRCLR"}, {{"$12 $01 *", 6}, {"3,X $01 *", 7}, {"3,Y $01 *", 8}}},
    // inherent
    {{"NOP", "TAP", "TPA", "CLV", "SEV", "CLC", "SEC", "CLI", "SEI", "SBA", "CBA", "TAB", "TBA", "DAA", "ABA",
      "STOP"}, {{"", 2}}},
    {{"LSRD", "ASLD", "LSLD", "INX", "DEX", "TSX", "INS", "DES", "TXS", "PSHA", "PSHB", "ABX", "XGDX"}, {{"", 3}}},
    {{"PULA", "PULB", "PSHX", "INY", "DEY", "TSY", "TYS", "ABY", "XGDY"}, {{"", 4}}},
    {{"PULX", "RTS", "PSHY"}, {{"", 5}}},
    {{"PULY"}, {{"", 6}}},
    {{"MUL"}, {{"", 10}}},
    {{"RTI"}, {{"", 12}}},
    {{"WAI", "SWI"}, {{"", 14}}},
    {{"IDIV", "FDIV"}, {{"", 41}}},
};
// clang-format on

// The listing line's code bytes and its cycle column.
struct Listed {
    std::vector<std::uint8_t> code;
    std::string count, total;
};

// "    1 0000 8612       [  2     2]          LDAA    #$12": the code from
// column 12, the column from 23.
Listed parse(const std::string &line) {
    Listed l;
    const std::string code = line.substr(11, 10);
    for (std::size_t i = 0; i + 1 < code.size() && code[i] != ' '; i += 2)
        l.code.push_back(static_cast<std::uint8_t>(std::stoul(code.substr(i, 2), nullptr, 16)));
    if (line.size() > 33 && line[22] == '[' && line[32] == ']') {
        l.count = line.substr(23, 3);
        l.total = line.substr(27, 5);
    }
    return l;
}

std::vector<std::string> lines(const std::string &text) {
    std::vector<std::string> v;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        v.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return v;
}

std::string rightAligned(long v, std::size_t width) {
    std::string s = std::to_string(v);
    return std::string(s.size() < width ? width - s.size() : 0, ' ') + s;
}

// One line of every form in the manual's table, in one program without a
// label: each line lists its count and the sum of the counts before it.
// Every opcode the chip defines is among them, TEST aside.
TEST(Cycles, EveryFormHasTheManualsCount) {
    std::string source = " ORG $E000\n";
    std::vector<std::pair<std::string, int>> expected;
    for (const Timed &t : MANUAL)
        for (const char *m : t.mnemonics)
            for (const auto &[operand, cycles] : t.forms) {
                const std::string line = std::string(m) + (*operand ? " " : "") + operand;
                source += " " + line + "\n";
                expected.emplace_back(line, cycles);
            }
    const auto r = harness::assemble(source, "y");
    ASSERT_EQ(r.errors, 0) << r.console;
    const auto listed = lines(r.listing);
    ASSERT_GE(listed.size(), expected.size() + 1);
    std::set<std::pair<hc11::Page, std::uint8_t>> covered;
    long total = 0;
    for (std::size_t k = 0; k < expected.size(); k++) {
        const auto &[line, cycles] = expected[k];
        const Listed l = parse(listed[k + 1]);
        total += cycles;
        EXPECT_EQ(l.count, rightAligned(cycles, 3)) << line << ": " << listed[k + 1];
        EXPECT_EQ(l.total, rightAligned(total, 5)) << line << ": " << listed[k + 1];
        ASSERT_FALSE(l.code.empty()) << line;
        const hc11::Page page = hc11::pageOpenedBy(l.code[0]);
        covered.insert({page, l.code[page == hc11::Page::Plain ? 0 : 1]});
    }
    for (const hc11::OpcodeRow *row = hc11::begin(); row != hc11::end(); ++row) {
        if (row->mnemonic == hc11::Mnemonic::TEST) continue;
        EXPECT_TRUE(covered.count({row->page, row->opcode}))
            << "no line of the table assembles " << hc11::name(row->mnemonic) << ", opcode "
            << static_cast<int>(row->opcode) << " of page " << static_cast<int>(row->page);
    }
}

// The total restarts at every label, on any line (an EQU, a label alone, an
// unknown mnemonic); directives and comments add nothing and leave the
// column blank; TEST, which runs until reset, shows no count. The fields
// stand in the same columns on every kind of line.
TEST(Cycles, TotalsRestartAtLabels) {
    const auto r = harness::assemble(" ORG $E000\n"
                                     "START LDAA #1\n"
                                     " NOP\n"
                                     "* a comment\n"
                                     " FCB 1,2\n"
                                     " NOP\n"
                                     "LOOP DECA\n"
                                     " BNE LOOP\n"
                                     "COUNT EQU 10\n"
                                     " TEST\n"
                                     " MUL\n"
                                     "ALONE\n"
                                     " IDIV\n"
                                     "BAD ZZZ\n"
                                     " SWI\n"
                                     "\n"
                                     " STAA #1\n",
                                     "y");
    EXPECT_EQ(r.listing, "    1 E000                                 ORG     $E000            \n"
                         "    2 E000 8601       [  2     2] START    LDAA    #1               \n"
                         "    3 E002 01         [  2     4]          NOP                      \n"
                         "    4                             * a comment\n"
                         "    5 E003 0102                            FCB     1,2              \n"
                         "    6 E005 01         [  2     6]          NOP                      \n"
                         "    7 E006 4A         [  2     2] LOOP     DECA                     \n"
                         "    8 E007 26FD       [  3     5]          BNE     LOOP             \n"
                         "    9      000A                   COUNT    EQU     10               \n"
                         "   10 E009 00         [  -     0]          TEST                     \n"
                         "   11 E00A 3D         [ 10    10]          MUL                      \n"
                         "   12 E00B                        ALONE   \n"
                         "   13 E00B 02         [ 41    41]          IDIV                     \n"
                         "   14 E00C 00                     BAD      ZZZ                      \n"
                         "opcode error\n"
                         "   15 E00D 3F         [ 14    14]          SWI                      \n"
                         "   16\n"
                         // a store of an immediate value is assembled direct, and timed so
                         "   17 E00E 9701       [  3    17]          STAA    #1               \n"
                         "immediet not allowed\n");
    // The console shows the lines with messages as they are listed.
    EXPECT_NE(r.console.find("   14 E00C 00                     BAD      ZZZ"), std::string::npos) << r.console;
}

// The extended language: a conditional line, a local label, a line of an
// included file keep the column too.
TEST(Cycles, ExtendedLinesKeepTheColumn) {
    const auto r = harness::assemble(" ORG $E000\n"
                                     "MAIN NOP\n"
                                     " IF 1\n"
                                     " INCLUDE \"sub.inc\"\n"
                                     " ENDIF\n"
                                     "1$ INX\n"
                                     " BRA 1$\n",
                                     "xy", {{"sub.inc", " INY\n"}});
    EXPECT_EQ(r.listing, "    1 E000                                 ORG     $E000            \n"
                         "    2 E000 01         [  2     2] MAIN     NOP                      \n"
                         "    3                                      IF      1                \n"
                         "    4 E001                                 INCLUDE \"sub.inc\"        \n"
                         "    1+E001 1808       [  4     6]          INY                      \n"
                         "    5                                      ENDIF                    \n"
                         "    6 E003 08         [  3     3] 1$       INX                      \n"
                         "    7 E004 20FD       [  3     6]          BRA     1$               \n");
}

// Without the option nothing changes: no column.
TEST(Cycles, NoColumnWithoutTheOption) {
    const auto r = harness::assemble(" NOP\n");
    EXPECT_EQ(r.listing, "    1 0000 01                  NOP                      \n");
}

}  // namespace
