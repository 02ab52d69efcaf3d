// The symbol table, the evaluator, the S-record writer, the written bytes,
// the text output, the source reader and the listing writer, each built alone and driven
// through its interface.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "diagnostics.h"
#include "evaluator.h"
#include "listing_writer.h"
#include "source_reader.h"
#include "srecord_writer.h"
#include "symbol_table.h"
#include "testutil.h"
#include "text_output.h"
#include "written_bytes.h"

namespace {

using orvek::Definition;
using orvek::SymbolFlag;

TEST(SymbolTable, DefinitionsOfTheFirstPass) {
    orvek::SymbolTable t;
    // A label defined twice: two records, both marked, a search finds the first.
    orvek::Symbol *first = t.define("Loop", 0x10, 1, Definition::Label);
    first->flags.add(SymbolFlag::Defined);
    orvek::Symbol *second = t.define("LOOP", 0x20, 2, Definition::Label);
    ASSERT_NE(first, second);
    EXPECT_TRUE(first->flags.has(SymbolFlag::Multiple));
    EXPECT_TRUE(second->flags.has(SymbolFlag::Multiple));
    EXPECT_EQ(t.find("loop"), first);
    EXPECT_EQ(t.records().size(), 2u);
    EXPECT_EQ(t.records()[1].name(), "LOOP");

    // A name waiting for its EQU keeps its one record and takes the value.
    orvek::Symbol *waiting = t.add("LATER", 3);
    EXPECT_EQ(t.define("later", 0x30, 9, Definition::Label), waiting);
    EXPECT_EQ(waiting->value, 0x30);
    EXPECT_FALSE(waiting->flags.has(SymbolFlag::Multiple));

    // SET creates a marked record once, then leaves it to the SET itself.
    orvek::Symbol *count = t.define("N", 0x40, 4, Definition::Set);
    EXPECT_TRUE(count->flags.has(SymbolFlag::CreatedBySet));
    count->value = 7;
    EXPECT_EQ(t.define("N", 0x50, 5, Definition::Set), count);
    EXPECT_EQ(count->value, 7);

    // Names keep 32 characters; a search with the whole name still finds them.
    std::string longName(40, 'Q');
    EXPECT_EQ(t.define(longName, 1, 6, Definition::Label)->name(), std::string(32, 'Q'));
    EXPECT_EQ(t.find(longName)->value, 1);
    EXPECT_EQ(t.find("MISSING"), nullptr);
}

// Many names, in every case, each found as its first record: the index
// grows past its first size and names that share a place stay apart.
TEST(SymbolTable, ManyNamesInAnyCase) {
    orvek::SymbolTable t;
    constexpr int COUNT = 20000;
    auto nameOf = [](int i) { return "lbl_" + std::to_string(i); };
    for (int i = 0; i < COUNT; i++) ASSERT_NE(t.add(nameOf(i), static_cast<std::uint32_t>(i)), nullptr);
    for (int i = 0; i < COUNT; i += 7) {
        std::string upper = nameOf(i);
        for (char &c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        const orvek::Symbol *s = t.find(upper);
        ASSERT_NE(s, nullptr) << upper;
        EXPECT_EQ(s->line, static_cast<std::uint32_t>(i));
        EXPECT_EQ(s->name(), nameOf(i));
    }
    struct {
        const char *name;
        bool found;
    } cases[] = {
        {"LBL_0", true}, {"Lbl_19999", true}, {"lbl_20000", false}, {"lbl_", false},
        {"lbl_00", false}, {"", false}, {"lbl_1 ", false}, {"bl_1", false},
    };
    for (const auto &c : cases) EXPECT_EQ(t.find(c.name) != nullptr, c.found) << c.name;
    // Folding touches letters only: '_' and '@' stay apart from what they
    // would be as lower case ('\x7f', '`').
    orvek::SymbolTable punctuation;
    punctuation.add("A_", 1);
    punctuation.add("A@", 2);
    EXPECT_EQ(punctuation.find("a\x7f"), nullptr);
    EXPECT_EQ(punctuation.find("a`"), nullptr);
    EXPECT_EQ(punctuation.find("a_")->line, 1u);
    EXPECT_EQ(punctuation.find("a@")->line, 2u);
}

// Records keep their creation order and their addresses while many more
// are added, and a copy of the table (the layout rounds keep one aside) is
// a table of its own.
TEST(SymbolTable, RecordsStayInOrderAndCopiesStandAlone) {
    orvek::SymbolTable t;
    constexpr std::uint32_t COUNT = 3 * orvek::SymbolRecords::BLOCK + 5;
    const orvek::Symbol *first = t.add("R0", 0);
    for (std::uint32_t i = 1; i < COUNT; i++) ASSERT_NE(t.add("R" + std::to_string(i), i), nullptr);
    EXPECT_EQ(t.find("r0"), first);
    ASSERT_EQ(t.records().size(), COUNT);
    std::uint32_t at = 0;
    for (const orvek::Symbol &s : t.records()) {
        EXPECT_EQ(s.line, at) << at;
        EXPECT_EQ(s.name(), "R" + std::to_string(at));
        at++;
    }
    EXPECT_EQ(at, COUNT);

    orvek::SymbolTable copy = t;
    copy.find("R600")->value = 0x1234;
    ASSERT_NE(copy.add("EXTRA", COUNT), nullptr);
    EXPECT_EQ(t.find("R600")->value, 0);
    EXPECT_EQ(t.find("EXTRA"), nullptr);
    EXPECT_EQ(copy.find("r600")->value, 0x1234);
    EXPECT_EQ(copy.records().size(), COUNT + 1);
    EXPECT_EQ(copy.records()[COUNT - 1].name(), "R" + std::to_string(COUNT - 1));
    t = copy;
    EXPECT_EQ(t.find("extra")->line, COUNT);
}

// A record's name as written meets the name searched, folded, at every
// length a name can have: the letters in any case, the characters beside
// them ('`' '{' '@' '[') never taken for letters.
TEST(SymbolTable, WrittenNamesOfEveryLength) {
    const std::string letters = "aBcDeFgHiJkLmNoPqRsTuVwXyZ_a.b$c";
    for (std::size_t n = 1; n <= orvek::SymbolTable::MAX_NAME; n++) {
        orvek::SymbolTable t;
        const std::string written = letters.substr(0, n);
        ASSERT_NE(t.add(written, 7), nullptr);
        std::string upper = written, lower = written;
        for (char &c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        for (char &c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_NE(t.find(upper), nullptr) << n;
        EXPECT_NE(t.find(lower), nullptr) << n;
        // Past 32 characters a name is its first 32.
        EXPECT_EQ(t.find(upper + "X") != nullptr, n == orvek::SymbolTable::MAX_NAME) << n;
        if (n > 1) {
            EXPECT_EQ(t.find(upper.substr(0, n - 1)), nullptr) << n;
        }
        // The last character changed.
        std::string other = upper;
        other.back() = other.back() == 'Q' ? 'R' : 'Q';
        EXPECT_EQ(t.find(other), nullptr) << n;
    }
    orvek::SymbolTable t;
    t.add("x`y{", 1);
    t.add("p@q[", 2);
    EXPECT_EQ(t.find("X`Y{")->line, 1u);
    EXPECT_EQ(t.find("X@Y["), nullptr);
    EXPECT_EQ(t.find("P@Q[")->line, 2u);
    EXPECT_EQ(t.find("P`Q{"), nullptr);
    // A label may hold bytes above 0x7F; they fold to nothing, and the
    // character after one stays as it is.
    t.add("\xE1`\xFF" "a", 3);
    EXPECT_EQ(t.find("\xE1`\xFF" "A")->line, 3u);
    EXPECT_EQ(t.find("\xC1`\xFF" "A"), nullptr);
}

struct Evaluated {
    orvek::Value value;
    std::vector<std::string> messages;
    std::string rest;   // the operand text the evaluator did not read
};

class EvaluatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        diagnostics.setRecording(true);
        define("NEAR", 0x10, 1);
        define("FAR", 0x1234, 1);
        define("LATE", 0x20, 50);   // created on a line after the one evaluated
        symbols.add("PENDING", 1);  // known, but with no value yet
    }
    void define(const char *name, std::uint16_t value, std::uint32_t line) {
        orvek::Symbol *s = symbols.add(name, line);
        s->value = value;
        s->flags.add(SymbolFlag::Defined);
    }
    std::vector<std::string> takeMessages() {
        std::vector<std::string> m = diagnostics.lineMessages();
        diagnostics.startLine();
        return m;
    }

    orvek::SymbolTable symbols;
    orvek::Diagnostics diagnostics;
    orvek::Evaluator evaluator{symbols, diagnostics};
    const orvek::LinePosition where{0xE000, 10};
};

TEST_F(EvaluatorTest, Expressions) {
    struct {
        const char *text;
        std::uint16_t value;
        bool forward, resolved;
        std::vector<std::string> messages;
        const char *rest;
    } cases[] = {
        {"2+3*4", 20, false, true, {}, ""},              // left to right, no precedence
        {"-1", 0xFFFF, false, true, {}, ""},
        {"$ff&%1010|'A", 0x4B, false, true, {}, ""},
        {"*+2", 0xE002, false, true, {}, ""},
        {"far-near", 0x1224, false, true, {}, ""},
        {"NEAR_IS_LONGER_THAN_SIXTEEN", 0, true, false, {"Undefined label\n"}, ""},
        {"LATE", 0x20, true, true, {}, ""},
        {"PENDING+1", 1, true, false, {"Undefined label\n"}, ""},
        {"10/0", 0, false, true, {"Division by zero\n"}, ""},
        {"1+", 1, false, true, {"Syntax error\n"}, ""},
        {"@", 0, false, true, {"Syntax error\n"}, ""},   // the bad character is read
        {"65536", 0, false, true, {}, ""},
        {"'", 0, false, true, {}, ""},
        {"1,X", 1, false, true, {}, ",X"},
    };
    for (const auto &c : cases) {
        orvek::OperandCursor at(c.text);
        orvek::Value v = evaluator.expression(at, where);
        EXPECT_EQ(v.value, c.value) << c.text;
        EXPECT_EQ(v.forward, c.forward) << c.text;
        EXPECT_EQ(v.resolved, c.resolved) << c.text;
        EXPECT_EQ(takeMessages(), c.messages) << c.text;
        std::string rest;
        while (!at.atEnd()) rest += at.take();
        EXPECT_EQ(rest, c.rest) << c.text;
    }
}

// A term alone (a name, a hexadecimal number) reads as the same term after
// a leading sign, which the expression loop takes, in both languages:
// value, forward reference, messages, and where the reading stops.
TEST_F(EvaluatorTest, LoneTermsReadAsAfterASign) {
    orvek::Evaluator extended{symbols, diagnostics, orvek::SourceLanguage::Extended};
    const char *terms[] = {"NEAR", "near", "Far", "LATE", "PENDING", "UNDEFINED", "$1F", "$", "$12345",
                           "$fe", "N.A$_1", "SIXTEEN_CHARS_AB", "SEVENTEEN_CHARS_A", "_X", "NEAR@", "NEAR'",
                           "$1Fh", "NEAR+1", "a1$"};
    for (orvek::Evaluator *e : {&evaluator, &extended}) {
        for (const char *term : terms) {
            for (const std::string after : {"", ",X", " rest", "\tx"}) {
                auto read = [&](const std::string &text) {
                    orvek::OperandCursor at(text.c_str());
                    Evaluated r{e->expression(at, where), takeMessages(), {}};
                    while (!at.atEnd()) r.rest += at.take();
                    return r;
                };
                const std::string alone = term + after;
                const Evaluated a = read(alone), b = read("+" + alone);
                SCOPED_TRACE(alone);
                EXPECT_EQ(a.value.value, b.value.value);
                EXPECT_EQ(a.value.forward, b.value.forward);
                EXPECT_EQ(a.value.resolved, b.value.resolved);
                EXPECT_EQ(a.messages, b.messages);
                EXPECT_EQ(a.rest, b.rest);
            }
        }
    }
}

TEST_F(EvaluatorTest, OperandModes) {
    using M = orvek::AddressingMode;
    using R = orvek::IndexRegister;
    struct {
        const char *text;
        M mode;
        std::uint16_t value;
        R index;
        std::vector<std::string> messages;
    } cases[] = {
        {"#FAR", M::Immediate, 0x1234, R::X, {}},
        {"NEAR", M::Direct, 0x10, R::X, {}},
        {"$FF", M::Direct, 0xFF, R::X, {}},
        {"$100", M::Extended, 0x100, R::X, {}},
        {"LATE", M::Extended, 0x20, R::X, {}},        // forward: extended in both passes
        {"5,y", M::Indexed, 5, R::Y, {}},
        {",X", M::Indexed, 0, R::X, {}},
        {"#5,X", M::Immediate, 5, R::X, {"immediet or index\n"}},
        {"5,Z", M::None, 5, R::X, {"syntax error\n"}},
        {"5,XY", M::None, 5, R::X, {"syntax error\n"}},
        {"5)", M::Direct, 5, R::X, {"Illegal char in operand\n"}},
    };
    for (const auto &c : cases) {
        orvek::OperandCursor at(c.text);
        orvek::Operand o = evaluator.operand(at, where);
        EXPECT_EQ(o.mode, c.mode) << c.text;
        EXPECT_EQ(o.value, c.value) << c.text;
        if (o.mode == M::Indexed) {
            EXPECT_EQ(o.index, c.index) << c.text;
        }
        EXPECT_EQ(takeMessages(), c.messages) << c.text;
    }
}

TEST(Diagnostics, OnlyTheReportingPassRecords) {
    orvek::Diagnostics d;
    d.report(orvek::LineMessage::OpcodeError);
    EXPECT_FALSE(d.lineHasMessages());
    d.setRecording(true);
    d.reportPhaseError(0x0102, "LOOP", 0x0100);
    d.report(orvek::LineMessage::UndefinedLabel);
    EXPECT_EQ(d.lineMessages(), (std::vector<std::string>{"Phase error between phases at 0102 (LOOP:0100)\n",
                                                          "Undefined label\n"}));
    d.startLine();
    EXPECT_FALSE(d.lineHasMessages());
    EXPECT_EQ(d.total(), 2);
}

TEST(SRecordWriter, RecordsBreakWhenFullOrDiscontinuous) {
    struct {
        std::vector<std::pair<std::uint16_t, std::uint8_t>> bytes;
        const char *records;
    } cases[] = {
        {{}, "S9030000FC\n"},
        {{{0x0100, 0x86}, {0x0101, 0x01}}, "S1050100860172\nS9030000FC\n"},
        // A record never runs past FFFF: 0000 starts the next one.
        {{{0xFFFF, 3}, {0x0000, 4}}, "S104FFFF03FA\nS104000004F7\nS9030000FC\n"},
        // A jump backwards or a gap starts a new record.
        {{{0x0000, 1}, {0x0002, 2}, {0x0000, 9}}, "S104000001FA\nS104000202F7\nS104000009F2\nS9030000FC\n"},
    };
    for (const auto &c : cases) {
        orvek::SRecordWriter w;
        for (auto [a, b] : c.bytes) w.put(a, b);
        w.finish();
        EXPECT_EQ(testutil::lf(std::string(w.text())), c.records);
        EXPECT_NE(w.text().find("\r\n"), std::string::npos);
    }
    orvek::SRecordWriter w;
    for (int i = 0; i < 33; i++) w.put(static_cast<std::uint16_t>(0x2000 + i), static_cast<std::uint8_t>(i));
    w.finish();
    EXPECT_EQ(testutil::lf(std::string(w.text())),
              "S1232000000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1FCC\n"
              "S1042020209B\nS9030000FC\n");
}

// A run of bytes given at once makes the records of its bytes given one by
// one: full records, a start in the middle of a record, and the wrap from
// $FFFF to $0000 inside the run.
TEST(SRecordWriter, RunsMakeTheRecordsOfTheirBytes) {
    struct Run {
        std::uint16_t address;
        std::size_t count;
    };
    const std::vector<std::vector<Run>> cases = {
        {{0x0100, 1}, {0x0101, 70}},
        {{0x2000, 5}, {0x2005, 40}, {0x3000, 32}, {0x3020, 1}},
        {{0xFFE8, 40}},
        {{0xFFFF, 1}, {0x0000, 3}},
        {{0x0000, 33}, {0x0000, 2}},
        // Runs of every short length, going on in their record and across.
        {{0x1000, 1}, {0x1001, 2}, {0x1003, 3}, {0x1006, 4}, {0x100A, 5}, {0x100F, 6}, {0x1015, 7}, {0x101C, 8},
         {0x1024, 9}, {0x102D, 8}, {0x1035, 7}, {0xFFFC, 3}, {0xFFFF, 2}},
    };
    for (const auto &runs : cases) {
        orvek::SRecordWriter whole, single;
        std::uint8_t bytes[80];
        for (std::size_t i = 0; i < sizeof bytes; i++) bytes[i] = static_cast<std::uint8_t>(i * 37 + 11);
        for (const Run &run : runs) {
            whole.put(run.address, bytes, run.count);
            for (std::size_t i = 0; i < run.count; i++)
                single.put(static_cast<std::uint16_t>(run.address + i), bytes[i]);
        }
        whole.finish();
        single.finish();
        EXPECT_EQ(whole.text(), single.text()) << runs[0].address;
    }
    // The wrap inside a run ends the record at $FFFF.
    orvek::SRecordWriter w;
    const std::uint8_t four[] = {1, 2, 3, 4};
    w.put(0xFFFE, four, 4);
    w.finish();
    EXPECT_EQ(testutil::lf(std::string(w.text())), "S105FFFE0102FA\nS10500000304F3\nS9030000FC\n");
}

// The first writer of an address is told by its file and line, even when
// the next file's name has the same length and lies in the same place.
TEST(WrittenBytes, FirstWriterOfEachAddress) {
    orvek::WrittenBytes written;
    orvek::LinePlace first;
    char name[] = "one.asm";
    EXPECT_EQ(written.write(0x0100, 3, {name, 5}, first), 3u);
    std::memcpy(name, "two", 3);
    EXPECT_EQ(written.write(0x0102, 2, {name, 9}, first), 0u);
    EXPECT_EQ(first.file, "one.asm");
    EXPECT_EQ(first.line, 5u);
    // The free address after the taken one was noted for two.asm.
    EXPECT_TRUE(written.write(0x0103, {"main.asm", 1}, first));
    EXPECT_EQ(first.file, "two.asm");
    EXPECT_EQ(first.line, 9u);
    EXPECT_FALSE(written.write(0x00FF, {"main.asm", 2}, first));
    EXPECT_EQ(written.write(0x00FE, 3, {"main.asm", 3}, first), 1u);
    EXPECT_EQ(first.file, "main.asm");
    EXPECT_EQ(first.line, 2u);
}

// A few free addresses are noted at once, and only when all are free: a
// run over an address written before notes none, and no run touches an
// address beside it; of a file of its own, or of the one file of them all.
TEST(WrittenBytes, FewFreeAddressesAtOnce) {
    for (const bool oneFile : {false, true}) {
        const char *const file = oneFile ? "a.asm" : "b.asm";
        for (std::size_t count = 1; count <= 9; count++) {
            for (int start = -10; start <= 1; start++) {
                SCOPED_TRACE(std::to_string(count) + " from " + std::to_string(start) + (oneFile ? " (one file)" : ""));
                orvek::WrittenBytes written;
                orvek::LinePlace first;
                const std::uint16_t held = 0x2000;
                ASSERT_FALSE(written.write(held, {"a.asm", 1}, first));
                const auto address = static_cast<std::uint16_t>(held + start);
                const bool overHeld = start <= 0 && start + static_cast<int>(count) > 0;
                const bool noted = written.writeFree(address, count, {file, 2}, oneFile);
                EXPECT_EQ(noted, !overHeld && count <= 8);
                for (int at = address - 1; at <= address + static_cast<int>(count); at++) {
                    const bool inRun = at >= address && at < address + static_cast<int>(count);
                    const bool before = written.write(static_cast<std::uint16_t>(at), {"c.asm", 3}, first);
                    if (at == held) {
                        EXPECT_TRUE(before);
                        EXPECT_EQ(first.file, "a.asm");
                    } else if (inRun && noted) {
                        EXPECT_TRUE(before) << at;
                        EXPECT_EQ(first.file, file);
                        EXPECT_EQ(first.line, 2u);
                    } else {
                        EXPECT_FALSE(before) << at;
                    }
                }
            }
        }
    }
}

// The writes of lines of one file, in runs with gaps, jumps back, long
// FCC-like counts and line numbers far apart, give the first writer of
// every address as a plain map of addresses does: the first address written
// again (or a second file) comes from the record kept up to then.
TEST(WrittenBytes, OneFileTellsTheFirstWriterAsAMapDoes) {
    struct Write {
        std::uint16_t address;
        std::size_t count;
        std::uint32_t line;
    };
    std::vector<Write> writes;
    std::uint32_t line = 1;
    std::uint32_t address = 0x0100;
    for (int k = 0; k < 3000; k++) {
        const std::size_t count = k % 97 == 0 ? 300 + k % 500 : 1 + k * 7 % 8;
        if (k % 50 == 0) address += 0x40;          // RMB
        // ORG elsewhere, on and back, to addresses no write reached.
        if (k % 700 == 0) address = std::vector<std::uint32_t>{0x0100, 0xC000, 0x4000, 0x8000, 0x2200}[k / 700];
        if (address + count > 0x10000) address = 0x0100;
        writes.push_back({static_cast<std::uint16_t>(address), count, line});
        address += static_cast<std::uint32_t>(count);
        line += k % 333 == 0 ? 1000 : 1 + k % 3;
    }
    // Then lines that write addresses of before, one, a few and many.
    for (const Write &again : {Write{0x0105, 1, 0}, Write{0x00F0, 40, 0}, Write{0x4004, 8, 0}, Write{0xFFF8, 8, 0}})
        writes.push_back({again.address, again.count, line++});
    for (const bool secondFile : {false, true}) {
        SCOPED_TRACE(secondFile ? "a second file" : "one file");
        orvek::WrittenBytes written;
        std::vector<std::uint32_t> firstLine(0x10000, 0);
        std::size_t goingOn = 0;
        for (std::size_t w = 0; w < writes.size(); w++) {
            const Write &x = writes[w];
            const bool other = secondFile && w == 2000;
            const bool oneFile = !secondFile || w < 2000;
            const orvek::LinePlace place{other ? "b.asm" : "a.asm", x.line};
            std::size_t free = x.count;
            for (std::size_t i = 0; i < x.count && free == x.count; i++)
                if (firstLine[x.address + i]) free = i;
            // As the assembler asks: the way that goes on first.
            bool noted = oneFile && x.address + x.count <= 0x10000 && written.writeOn(x.address, x.count, x.line);
            if (noted) {
                goingOn++;
                EXPECT_EQ(free, x.count) << w;
            } else if (!other) {
                noted = written.writeFree(x.address, x.count, place, oneFile);
                EXPECT_EQ(noted, free == x.count && x.count <= 8 && w > 0) << w;
            }
            if (!noted) {
                orvek::LinePlace first;
                ASSERT_EQ(written.write(x.address, x.count, place, first, oneFile), free) << w;
                if (free < x.count) {
                    EXPECT_EQ(first.line, firstLine[x.address + free]) << w;
                    EXPECT_EQ(first.file, "a.asm");
                }
            }
            for (std::size_t i = 0; i < x.count; i++)
                if (!firstLine[x.address + i]) firstLine[x.address + i] = x.line;
        }
        EXPECT_GT(goingOn, secondFile ? writes.size() / 2 : writes.size() * 9 / 10);
        // Every address tells its first writer.
        for (std::size_t at = 0; at < 0x10000; at += 7) {
            orvek::LinePlace first;
            EXPECT_EQ(written.write(static_cast<std::uint16_t>(at), {"a.asm", 999999}, first), firstLine[at] != 0);
            if (firstLine[at]) {
                EXPECT_EQ(first.line, firstLine[at]) << at;
            }
            if (!firstLine[at]) firstLine[at] = 999999;
        }
    }
}

// Text formatted in place (reserve, commit) joins the written text in
// order, its bytes as they are, through flushes and rooms larger than any
// piece, and the room kept is there after each; an output to nowhere gives
// no room.
TEST(TextOutput, TextFormattedInPlaceJoinsTheWrittenText) {
    std::ostringstream stream;
    orvek::WriteFailure failure;
    orvek::TextOutput out("out", &stream, orvek::TextOutput::LineEnds::CrLf, 64, failure);
    std::string expected;
    for (std::size_t n : {0, 5, 70, 9000, 3, 20000, 1}) {
        out.write("a\nb\n");
        expected += "a\r\nb\r\n";
        char *room = out.reserve(n + 1);
        ASSERT_NE(room, nullptr);
        for (std::size_t i = 0; i < n; i++) room[i] = static_cast<char>('A' + (n + i) % 26);
        room[n] = '\n';
        out.commit(n + 1);
        EXPECT_TRUE(out.hasRoom(out.roomKept())) << n;
        for (std::size_t i = 0; i < n; i++) expected += static_cast<char>('A' + (n + i) % 26);
        expected += '\n';
        out.write(std::string(n, '\n'));
        EXPECT_TRUE(out.hasRoom(out.roomKept())) << n;
        expected += std::string(2 * n, '\n');
        for (std::size_t i = 0; i < n; i++) expected[expected.size() - 2 * n + 2 * i] = '\r';
    }
    out.flush();
    EXPECT_EQ(stream.str(), expected);
    EXPECT_FALSE(failure.failed());
    EXPECT_GE(out.roomKept(), 4096u);
    orvek::TextOutput nowhere("none", nullptr, orvek::TextOutput::LineEnds::AsGiven, 64, failure);
    EXPECT_EQ(nowhere.reserve(10), nullptr);
    EXPECT_EQ(nowhere.roomKept(), 0u);
}

// Every listing line of an instruction or data, whatever the widths of its
// fields and the line's number, as "%5u %04X %-10s %-8s %-7s %-16s %s" makes
// it, and the further data line and the label line after it: once the short
// way (straight into the listing file's room), once the quiet way (a line
// that raised nothing, ended as it is formatted, from the code bytes) and
// once the long way (a console copy, or the cycle column's frame). Each field
// lies in memory of its own exact size, so that a byte read past its end
// shows in the sanitizer build.
TEST(ListingWriter, FieldsAtAndPastTheirColumns) {
    struct Field {
        std::unique_ptr<char[]> bytes;
        std::size_t size;
        Field(std::size_t n, char first, bool lineFeed) : bytes(new char[n > 0 ? n : 1]), size(n) {
            for (std::size_t i = 0; i < n; i++) bytes[i] = static_cast<char>(first + i % 26);
            if (lineFeed) bytes[n - 1] = '\n';
        }
        std::string_view view() const { return {bytes.get(), size}; }
    };
    std::ostringstream listed, copied, framed;
    orvek::WriteFailure failure;
    orvek::TextOutput listing("listing", &listed, orvek::TextOutput::LineEnds::CrLf, 1 << 12, failure);
    orvek::TextOutput console("console", &copied, orvek::TextOutput::LineEnds::AsGiven, 1 << 12, failure);
    orvek::TextOutput nowhere("none", nullptr, orvek::TextOutput::LineEnds::AsGiven, 1 << 12, failure);
    orvek::TextOutput cycled("cycles", &framed, orvek::TextOutput::LineEnds::CrLf, 1 << 12, failure);
    orvek::ListingWriter shortWay({true, false, false, false}, listing, nowhere);
    orvek::ListingWriter copy({false, true, false, false}, nowhere, console);
    orvek::ListingWriter withCycles({true, false, false, true}, cycled, nowhere);
    std::ostringstream quietListed;
    orvek::TextOutput quietListing("quiet", &quietListed, orvek::TextOutput::LineEnds::CrLf, 1 << 12, failure);
    orvek::ListingWriter quiet({true, false, false, false}, quietListing, nowhere);
    std::size_t quietLines = 0;
    std::string expected, expectedCycles;
    orvek::SourceLine source;
    // Numbers across the widening from five columns to six.
    const std::uint32_t first = 99700, lines = 160;
    for (std::uint32_t k = 0; k < lines; k++) {
        const Field label(k % 11, 'A', false), mnemonic(k % 10, 'a', false), operand(k % 37, 'K', false),
            rest(1 + k % 41, 'r', true), code(2 * (k % 7), '0', false);
        // The code is the hex of the first bytes of the line: the quiet way
        // takes the bytes themselves.
        const std::uint8_t codeBytes[] = {0x1A, 0x83, 0xFF, 0x00, 0x9C, 0x4E};
        for (std::size_t i = 0; i < code.size; i++)
            code.bytes[i] = orvek::hexDigit(codeBytes[i / 2] >> (i % 2 ? 0 : 4));
        const orvek::ListedFields fields(label.view(), mnemonic.view(), operand.view(), rest.view());
        const std::uint32_t number = first + 2 * k;
        const std::uint16_t address = static_cast<std::uint16_t>(0xF00D + 3 * k);
        // A line of the instruction, a further line of its data, and a
        // label alone on the line after.
        const std::uint8_t bytes[] = {0x0F, 0xA5, 0x5A, 0xF0, 0x00, 0xFF};
        const std::size_t count = k % 7;
        for (orvek::ListingWriter *w : {&shortWay, &copy, &withCycles}) {
            w->sourceLine(number, address, code.view(), fields);
            source.fileLine = number;
            w->finishLine(source);
            w->dataLine(static_cast<std::uint16_t>(address + 4), bytes, count);
            w->labelLine(number + 1, address, label.view());
            source.fileLine = number + 1;
            w->finishLine(source);
        }
        // A line the quiet way does not take goes the short or long way.
        source.fileLine = number;
        if (quiet.quietSourceLine(number, address, codeBytes, code.size / 2, fields)) {
            quietLines++;
        } else {
            quiet.sourceLine(number, address, code.view(), fields);
            quiet.finishLine(source);
        }
        quiet.dataLine(static_cast<std::uint16_t>(address + 4), bytes, count);
        quiet.labelLine(number + 1, address, label.view());
        source.fileLine = number + 1;
        quiet.finishLine(source);
        char line[256], data[16];
        const std::string c(code.view()), l(label.view()), m(mnemonic.view()), o(operand.view()), r(rest.view());
        for (std::size_t i = 0; i < count; i++) std::snprintf(data + 2 * i, 3, "%02X", bytes[i]);
        data[2 * count] = '\0';
        std::snprintf(line, sizeof line, "%5u %04X %-10s %-8s %-7s %-16s %s%6s%04X %-9s\n%5u %04X%12s%-8s\n",
                      number, address, c.c_str(), l.c_str(), m.c_str(), o.c_str(), r.c_str(), "", address + 4, data,
                      number + 1, address, "", l.c_str());
        expected += line;
        std::snprintf(line, sizeof line,
                      "%5u %04X %-10s %11s %-8s %-7s %-16s %s%6s%04X %-9s\n%5u %04X%12s%11s %-8s\n", number,
                      address, c.c_str(), "", l.c_str(), m.c_str(), o.c_str(), r.c_str(), "", address + 4, data,
                      number + 1, address, "", "", l.c_str());
        expectedCycles += line;
    }
    listing.flush();
    console.flush();
    cycled.flush();
    EXPECT_EQ(copied.str(), expected);
    EXPECT_EQ(testutil::lf(listed.str()), expected);
    EXPECT_EQ(listed.str().size(), expected.size() + 3 * lines);
    EXPECT_EQ(testutil::lf(framed.str()), expectedCycles);
    quietListing.flush();
    EXPECT_EQ(quietListed.str(), listed.str());
    // Codes of up to five bytes with a label of up to 8 and a mnemonic of
    // up to 7 characters, on numbers counted on.
    EXPECT_EQ(quietLines, 90u);
}

// The classic lines of a text, as "text|number|physical line|piece
// column|c (continued)|l (lasting)", each pass after a rewind the same.
std::vector<std::string> classicLines(const std::string &text) {
    orvek::SourceReader reader(text, "t.asm");
    std::vector<std::string> passes[2];
    for (auto &lines : passes) {
        orvek::SourceLine line;
        while (reader.next(line)) {
            EXPECT_EQ(line.fileName, "t.asm");
            EXPECT_EQ(line.fileLine, line.number);
            std::string shown;
            for (char c : line.text) shown += c == '\n' ? std::string("~") : c == '\0' ? std::string("@") : std::string(1, c);
            lines.push_back(shown + '|' + std::to_string(line.number) + '|' + std::to_string(line.physicalLine) + '|' +
                            std::to_string(line.pieceColumn) + '|' + (line.continued ? "c" : "") +
                            (line.lasting ? "l" : ""));
        }
        reader.rewind();
    }
    EXPECT_EQ(passes[0], passes[1]);
    return passes[0];
}

TEST(SourceReader, ClassicLinesAndTheirPieces) {
    const std::string a127(126, 'a'), b(127, 'b');
    const struct {
        std::string text;
        std::vector<std::string> lines;
    } cases[] = {
        {"", {}},
        {"A\n\nB\n", {"A~|1|1|1|l", "~|2|2|1|l", "B~|3|3|1|l"}},
        // A carriage return is dropped before a line feed only; a
        // byte-order mark only at the very start.
        {"A\r\nB\rC\r\n\r", {"A~|1|1|1|l", "B\rC~|2|2|1|l", "\r|3|3|1|"}},
        {"\xEF\xBB\xBF NOP\n\xEF\xBB\xBF\n", {" NOP~|1|1|1|l", "\xEF\xBB\xBF~|2|2|1|l"}},
        // The last line without its line feed is copied, a NUL after it.
        {"A\nB", {"A~|1|1|1|l", "B|2|2|1|"}},
        // 127 characters with the line feed are one line; one more makes
        // a second piece, which goes on the line and counts on.
        {a127 + "\nX\n", {a127 + "~|1|1|1|l", "X~|2|2|1|l"}},
        {b + "\nX\n", {b + "|1|1|1|", "~|2|1|128|cl", "X~|3|2|1|l"}},
        {b + b + "cc\nX", {b + "|1|1|1|", b + "|2|1|128|c", "cc~|3|1|255|cl", "X|4|2|1|"}},
        {b + b, {b + "|1|1|1|", b + "|2|1|128|c"}},
        // A NUL hides the rest of its line; every line of such a text is
        // copied.
        {std::string("A\0B\nC\n\0", 7), {"A|1|1|1|", "C~|2|2|1|", "|3|3|1|"}},
        {b + std::string("\0x\n", 3), {b + "|1|1|1|", "|2|1|128|c"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.substr(0, 20));
        EXPECT_EQ(classicLines(c.text), c.lines);
    }
}

// The extended lines of a text whose lines "+NAME" include the file NAME
// of `files`, as "text|number|file line|depth|file|l (lasting)", each pass
// after a rewind the same.
std::vector<std::string> extendedLines(const std::string &text, const std::map<std::string, std::string> &files) {
    orvek::SourceReader reader(text, "t.asm", orvek::SourceLanguage::Extended,
                               [&](const std::string &path, std::string &read) {
                                   const auto found = files.find(path);
                                   if (found == files.end()) return false;
                                   read = found->second;
                                   return true;
                               });
    std::vector<std::string> passes[2];
    for (auto &lines : passes) {
        orvek::SourceLine line;
        while (reader.next(line)) {
            EXPECT_EQ(line.physicalLine, line.fileLine);
            std::string shown;
            for (char c : line.text) shown += c == '\n' ? std::string("~") : c == '\0' ? std::string("@") : std::string(1, c);
            if (shown.size() > 40) shown = std::to_string(shown.size()) + "*" + shown[0];
            lines.push_back(shown + '|' + std::to_string(line.number) + '|' + std::to_string(line.fileLine) + '|' +
                            std::to_string(line.depth) + '|' + std::string(line.fileName) + '|' +
                            (line.lasting ? "l" : ""));
            if (!line.lasting) {
                EXPECT_EQ(line.text.data()[line.text.size()], '\0');
            }
            if (line.text[0] == '+') {
                std::string path;
                const std::string_view name = line.text.substr(1, line.text.find_first_of("\n", 1) - 1);
                lines.push_back(reader.include(name, path) == orvek::IncludeResult::Opened ? "opened" : "failed");
            }
        }
        reader.rewind();
    }
    EXPECT_EQ(passes[0], passes[1]);
    return passes[0];
}

TEST(SourceReader, ExtendedLinesAndTheFilesTheyInclude) {
    const std::string long300(299, 'w');
    const struct {
        std::string text;
        std::map<std::string, std::string> files;
        std::vector<std::string> lines;
    } cases[] = {
        {"", {}, {}},
        // Whole lines of any length; CR LF and a byte-order mark as in the
        // classic language; the last line without its line feed is copied.
        {"A\r\n\n" + long300 + "\nB\rC\r\nD", {},
         {"A~|1|1|0|t.asm|l", "~|2|2|0|t.asm|l", "300*w|3|3|0|t.asm|l", "B\rC~|4|4|0|t.asm|l", "D|5|5|0|t.asm|"}},
        {"\xEF\xBB\xBFX\n\xEF\xBB\xBF\n", {}, {"X~|1|1|0|t.asm|l", "\xEF\xBB\xBF~|2|2|0|t.asm|l"}},
        // A ^Z at the start of a line ends its file; anywhere else it is text.
        {"A\x1A\n\x1A\nB\n", {}, {"A\x1A~|1|1|0|t.asm|l"}},
        {"\x1A", {}, {}},
        // A NUL hides the rest of its line, which is copied; the other
        // lines of such a text are read in place.
        {std::string("A\0B\nC\n", 6), {}, {"A|1|1|0|t.asm|", "C~|2|2|0|t.asm|l"}},
        // Included lines are numbered on across the source and on their own
        // in their file; the last line of an included file gets a line feed;
        // a ^Z ends the included file only; after it the including file
        // numbers on where it was.
        {"A\n+i.asm\nB\n+j.asm\nC\n+none\nD",
         {{"i.asm", "I1\n+j.asm\nI2"}, {"j.asm", "\xEF\xBB\xBFJ1\r\n\x1AJ2\n"}},
         {"A~|1|1|0|t.asm|l", "+i.asm~|2|2|0|t.asm|l", "opened", "I1~|3|1|1|i.asm|l", "+j.asm~|4|2|1|i.asm|l",
          "opened", "J1~|5|1|2|j.asm|l", "I2~|6|3|1|i.asm|", "B~|7|3|0|t.asm|l", "+j.asm~|8|4|0|t.asm|l", "opened",
          "J1~|9|1|1|j.asm|l", "C~|10|5|0|t.asm|l", "+none~|11|6|0|t.asm|l", "failed", "D|12|7|0|t.asm|"}},
        // An include on the last line, with and without its line feed.
        {"+i.asm", {{"i.asm", "I\n"}}, {"+i.asm|1|1|0|t.asm|", "opened", "I~|2|1|1|i.asm|l"}},
        {long300 + "\n+i.asm\n" + long300 + "\nE\n", {{"i.asm", long300}},
         {"300*w|1|1|0|t.asm|l", "+i.asm~|2|2|0|t.asm|l", "opened", "300*w|3|1|1|i.asm|", "300*w|4|3|0|t.asm|l",
          "E~|5|4|0|t.asm|l"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.substr(0, 20));
        EXPECT_EQ(extendedLines(c.text, c.files), c.lines);
    }
}

// Lines of every length from 1 to 300 and lines of the longest whole
// length, in all places of the text: the pieces give the text back, each
// at most 127 characters, ending at a line feed unless full or last, and
// numbered as the lines of the file they belong to.
TEST(SourceReader, PiecesGiveTheTextBack) {
    std::string text;
    for (std::size_t n = 1; n <= 300; n++) text += std::string(n - 1, static_cast<char>('A' + n % 26)) + '\n';
    for (std::size_t n = 0; n < 100; n++) text += std::string(126, 'x') + '\n' + std::string(n % 7, 'y') + '\n';
    text += "end";
    orvek::SourceReader reader(text);
    orvek::SourceLine line;
    std::string back;
    std::uint32_t number = 0, physical = 0, column = 1;
    bool goesOn = false;
    while (reader.next(line)) {
        ASSERT_EQ(line.number, ++number);
        EXPECT_EQ(line.continued, goesOn);
        if (!goesOn) {
            physical++;
            column = 1;
        }
        EXPECT_EQ(line.physicalLine, physical);
        EXPECT_EQ(line.pieceColumn, column);
        ASSERT_FALSE(line.text.empty());
        ASSERT_LE(line.text.size(), 127u);
        EXPECT_EQ(line.text.find('\n'), line.text.back() == '\n' ? line.text.size() - 1 : std::string_view::npos);
        EXPECT_EQ(line.lasting, line.text.back() == '\n');
        if (!line.lasting) {
            EXPECT_EQ(line.text.data()[line.text.size()], '\0');
        }
        goesOn = line.text.back() != '\n';
        if (goesOn && back.size() + line.text.size() < text.size()) {
            EXPECT_EQ(line.text.size(), 127u);
        }
        column += static_cast<std::uint32_t>(line.text.size());
        back += line.text;
    }
    EXPECT_EQ(back, text);
    EXPECT_EQ(physical, 300u + 200u + 1u);
}

}  // namespace
