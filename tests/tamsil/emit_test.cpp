// The generated source: definitions around the loaded range, instruction
// lines, data runs and their labels; and the worked example as a golden file.
#include <gtest/gtest.h>

#include <algorithm>

#include "helpers.h"
#include "testutil.h"

using namespace tamsil;
using namespace tamsiltest;

namespace {

// The generated source for bytes loaded at an address, with -s marks.
std::string source(std::uint16_t at, const Bytes &bytes, const std::vector<std::uint16_t> &starts = {}) {
    return generate(imageOf({{at, bytes}}), starts);
}

// One instruction line: label, TAB, the 25-character instruction text.
std::string code(const std::string &label, const std::string &name, const std::string &operand = "") {
    std::string text = name;
    text.resize(5, ' ');
    text += '\t' + operand;
    text.resize(25, ' ');
    return label + "\t" + text + "\n";
}

const std::string RTS = code("L1000", "RTS");
const std::string ORG1000 = "\tORG\t$1000\n";
const std::string END = "\tEND\n";

}  // namespace

TEST(Emit, Definitions) {
    struct Case {
        const char *what;
        std::uint16_t at;
        Bytes bytes;
        std::vector<std::uint16_t> starts;
        std::string expected;
    };
    const Case cases[] = {
        {"a range from $0000 has no prologue", 0x0000, {0x39}, {}, "\tORG\t$0000\n" + code("L0000", "RTS") + END},
        {"a reservation that ends at lowaddr needs no origin", 0x0042, {0x96, 0x41, 0x39}, {},
         "\tORG\t$0041\nL0041\tRMB\t1\n" + code("L0042", "LDAA", "L0041") + code("", "RTS") + END},
        // The generated source must put the byte back at $FFFF, not at $0000.
        {"lowaddr $FFFF after EQU lines only still gets its origin", 0xFFFF, {0x01}, {},
         "L0000\tEQU\t$0000\nL0001\tEQU\t$0001\n\tORG\t$FFFF\n* LFFFF\n\tFCB\t$01\n" + END},
        // The extended operands below $100 name their addresses by a second
        // label defined at the end, so that the assembler keeps them extended.
        {"an immediate and byte reference gets only its EQU", 0x1000, {0xCE, 0x00, 0x40, 0xB6, 0x00, 0x40, 0x39}, {},
         "L0040\tEQU\t$0040\n" + ORG1000 + code("L1000", "LDX", "#L0040") + code("", "LDAA", "L0040_EXT") +
             code("", "RTS") + "L0040_EXT\tEQU\t$0040\n" + END},
        {"word reservations at neighbouring addresses", 0x1000, {0xFC, 0x00, 0x40, 0xFC, 0x00, 0x41, 0x39}, {},
         "\tORG\t$0040\nL0040\tRMB\t2\n\tORG\t$0041\nL0041\tRMB\t2\n" + ORG1000 +
             code("L1000", "LDD", "L0040_EXT") + code("", "LDD", "L0041_EXT") + code("", "RTS") +
             "L0040_EXT\tEQU\t$0040\nL0041_EXT\tEQU\t$0041\n" + END},
        // A direct operand naming a zero-page label further down: the label is
        // defined ahead of the body, so that it is no forward reference.
        {"zero-page labels used before their place", 0x0000, {0x96, 0x04, 0x20, 0xFE, 0x07}, {},
         "L0004\tEQU\t$0004\n\tORG\t$0000\n" + code("L0000", "LDAA", "L0004") + code("L0002", "BRA", "L0002") +
             "\tFCB\t$07\n" + END},
        {"a direct operand naming its own line", 0x0000, {0x96, 0x00, 0x39}, {},
         "L0000\tEQU\t$0000\n\tORG\t$0000\n" + code("", "LDAA", "L0000") + code("", "RTS") + END},
        {"reservations after the body", 0x1000, {0xB6, 0x20, 0x00, 0xFC, 0x20, 0x01, 0x7E, 0x30, 0x00}, {0x1009},
         ORG1000 + code("L1000", "LDAA", "L2000") + code("", "LDD", "L2001") + code("", "JMP", "L3000") +
             "L1009\tEQU\t$1009\n\tORG\t$2000\nL2000\tRMB\t1\nL2001\tRMB\t2\nL3000\tEQU\t$3000\n" + END},
        {"a reservation right after the body needs no origin", 0x1000, {0xB6, 0x10, 0x03}, {},
         ORG1000 + code("L1000", "LDAA", "L1003") + "L1003\tRMB\t1\n" + END},
        {"nothing loaded", 0xFFFF, {}, {0x1234}, "L1234\tEQU\t$1234\nLFFFF\tEQU\t$FFFF\n" + END},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.bytes.empty()) {
            EXPECT_EQ(generate(Image(), c.starts), c.expected);
        } else {
            EXPECT_EQ(source(c.at, c.bytes, c.starts), c.expected);
        }
    }
}

TEST(Emit, DataRuns) {
    struct Case {
        const char *what;
        Bytes data;  // after an RTS at $1000
        std::string expected;
    };
    const Case cases[] = {
        {"41 characters", Bytes(41, 'A'),
         "* L1001\n\tFCC\t'" + std::string(40, 'A') + "'\n\tFCC\t'A'\n"},
        {"nine bytes of 0", Bytes(9, 0), "* L1001\n\tFCB\t$00,$00,$00,$00,$00,$00,$00,$00\n\tFCB\t$00\n"},
        {"an apostrophe is a byte", {'D', 'o', 'n', '\'', 't'}, "* L1001\n\tFCC\t'Don'\n\tFCB\t$27\n\tFCC\t't'\n"},
        {"a single character between bytes", {0x00, 'A', 0x7F}, "* L1001\n\tFCB\t$00\n\tFCC\t'A'\n\tFCB\t$7F\n"},
        {"blank and tilde are printable", {' ', '~', 0x1F}, "* L1001\n\tFCC\t' ~'\n\tFCB\t$1F\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Bytes bytes(c.data.size() + 1, 0x39);
        std::copy(c.data.begin(), c.data.end(), bytes.begin() + 1);
        EXPECT_EQ(source(0x1000, bytes), ORG1000 + RTS + c.expected + END);
    }
}

TEST(Emit, LabelsOnData) {
    // LDAA $1006 names a byte in the middle of the string "ABCD".
    EXPECT_EQ(source(0x1000, {0xB6, 0x10, 0x06, 0x39, 'A', 'B', 'C', 'D'}),
              ORG1000 + code("L1000", "LDAA", "L1006") + code("", "RTS") +
                  "* L1004\n\tFCC\t'AB'\nL1006\tFCC\t'CD'\n" + END);
    // A stretch that begins at a labelled byte carries the label, no comment.
    EXPECT_EQ(source(0x1000, {0xB6, 0x10, 0x04, 0x39, 'A', 'B', 0x00}),
              ORG1000 + code("L1000", "LDAA", "L1004") + code("", "RTS") + "L1004\tFCC\t'AB'\n\tFCB\t$00\n" + END);
    // An undefined opcode is data, its prefix included; a new stretch after
    // an instruction line gets its comment again.
    EXPECT_EQ(source(0x1000, {0x18, 0x41, 0x00}, {0x1002}),
              ORG1000 + "L1000\tFCB\t$18\n\tFCC\t'A'\n" + code("L1002", "TEST") + END);
    EXPECT_EQ(source(0x1000, {0x20, 0x01, 0x00, 0x39, 0x00}, {0x1003}),
              ORG1000 + code("L1000", "BRA", "L1003") + "* L1002\n\tFCB\t$00\n" + code("L1003", "RTS") +
                  "* L1004\n\tFCB\t$00\n" + END);
    // AIM and its kin, which the chip does not define, are bytes with the
    // decoded text as comment.
    EXPECT_EQ(source(0x1000, {0x61}), ORG1000 + "L1000\tFCB\t$61\t\tAIM\n" + END);
}

TEST(Emit, EndOfTheRange) {
    // A traced prefix byte whose opcode lies beyond highaddr is a data byte.
    EXPECT_EQ(source(0x1000, {0x01, 0x18}, {0x1001}), ORG1000 + code("L1000", "NOP") + "L1001\tFCB\t$18\n" + END);
    // The last loaded opcode is printed whole, its operand read beyond the range.
    EXPECT_EQ(source(0x1000, {0x01, 0xB6}, {0x1004}),
              "\tORG\t$0000\nL0000\tRMB\t1\n" + ORG1000 + code("L1000", "NOP") + code("", "LDAA", "L0000_EXT") +
                  "L1004\tEQU\t$1004\nL0000_EXT\tEQU\t$0000\n" + END);
}

TEST(Emit, LabelsInsideInstructionsAreDefinedByValue) {
    // LDX #$1002 names its own operand byte, -s names the one before it.
    EXPECT_EQ(source(0x1000, {0xCE, 0x10, 0x02, 0x39}, {0x1001}),
              ORG1000 + code("L1000", "LDX", "#L1002") + "L1001\tEQU\t$1001\nL1002\tEQU\t$1002\n" +
                  code("", "RTS") + END);
    // Operand bytes beyond highaddr are inside the instruction too.
    EXPECT_EQ(source(0x1000, {0xB6}, {0x1002}),
              "\tORG\t$0000\nL0000\tRMB\t1\n" + ORG1000 + code("L1000", "LDAA", "L0000_EXT") +
                  "L1002\tEQU\t$1002\nL0000_EXT\tEQU\t$0000\n" + END);
    // An instruction whose operand would lie past $FFFF is the data of its
    // loaded bytes: assembled, it would put a byte at $0000.
    EXPECT_EQ(source(0xFFFE, {0xCE, 0x00}, {0xFFFE}),
              "L0000\tEQU\t$0000\nLCE00\tEQU\t$CE00\n\tORG\t$FFFE\nLFFFE\tFCB\t$CE,$00\n" + END);
    EXPECT_EQ(source(0xFFFF, {0x87}, {0xFFFF}), "L0000\tEQU\t$0000\nL0087\tEQU\t$0087\n\tORG\t$FFFF\nLFFFF\tFCB\t$87\n" + END);
}

TEST(Emit, OverlongInstructionsAreData) {
    // Up to five bytes are one line with the instruction as comment (the
    // assembler writes INY with one prefix); six are written as data.
    EXPECT_EQ(source(0x1000, {0x18, 0x18, 0x18, 0x18, 0x08, 0x39}),
              ORG1000 + "L1000\tFCB\t$18,$18,$18,$18,$08\t\tINY\n" + code("", "RTS") + END);
    EXPECT_EQ(source(0x1000, {0x18, 0x18, 0x18, 0x18, 0x18, 0x08, 0x39}),
              ORG1000 + "L1000\tFCB\t$18,$18,$18,$18,$18,$08\n" + code("", "RTS") + END);
    // Its operand bytes past $FFFF are not written: they would land at $0000
    // and define its label a second time.
    EXPECT_EQ(source(0xFFFA, {0x18, 0x18, 0x18, 0x18, 0x18, 0xCE}, {0xFFFA}),
              "L0000\tEQU\t$0000\nL1818\tEQU\t$1818\nL18CE\tEQU\t$18CE\n\tORG\t$FFFA\n"
              "LFFFA\tFCB\t$18,$18,$18,$18,$18,$CE\n" +
                  END);
    // A string run before it is ended by its labelled first byte; its nine
    // bytes fill one FCB line and start another.
    Bytes nine = {0x20, 0x02, 'H', 'i'};
    nine.insert(nine.end(), 8, 0x18);
    nine.insert(nine.end(), {0x08, 0x39});
    EXPECT_EQ(source(0x1000, nine, {0x1004}),
              ORG1000 + code("L1000", "BRA", "L1004") + "* L1002\n\tFCC\t'Hi'\nL1004\tFCB\t$18,$18,$18,$18,$18,$18,$18,$18\n" +
                  "\tFCB\t$08\n" + code("", "RTS") + END);
}

TEST(Emit, GoldenExample) {
    // 86 12 B7 10 00 20 FE 48 69 00 at $E000, written to the .ASM file.
    testutil::TempDir dir;
    testutil::writefile(dir.file("example.S19"), testutil::readfile(GOLDEN_DIR "/tamsil/example.s19"));
    testutil::RunResult r = testutil::run(TAMSIL_BIN, {"example", "-f"}, dir.path());
    EXPECT_EQ(r.status, 0);
    std::string expected = testutil::readfile(GOLDEN_DIR "/tamsil/example.out");
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(testutil::readfile(dir.file("example.ASM")), expected);
    // Standard output holds the same text with LF line ends, and nothing else.
    r = testutil::run(TAMSIL_BIN, {"example"}, dir.path());
    EXPECT_EQ(r.out, testutil::lf(expected));
    EXPECT_EQ(r.err, "Source generater for MC68HC11 microprocessor ver1.00\n\n");
}

TEST(Emit, AnImageOfPrefixBytesEnds) {
    // From $0000 the prefixes run to the top: no instruction is ever
    // complete, and every byte is data, the vector target labelled in place.
    std::string text = generate(imageOf({{0x0000, Bytes(0x10000, 0x18)}}), {0x0000});
    const std::string eight = "\tFCB\t$18,$18,$18,$18,$18,$18,$18,$18\n";
    const std::string start = "\tORG\t$0000\nL0000" + eight;
    EXPECT_EQ(text.substr(0, start.size()), start);
    EXPECT_NE(text.find("\tFCB\t$18,$18,$18,$18,$18,$18,$18,$18\nL1818" + eight), std::string::npos);
    EXPECT_EQ(std::count(text.begin(), text.end(), '$'), 0x10000 + 1);
    EXPECT_EQ(text.substr(text.size() - eight.size() - 5), eight + END);
}

// The emitter on trace results made by hand, without the tracer.
TEST(Emit, WritesWhatTheFlagsSay) {
    struct Case {
        const char *what;
        Bytes bytes;  // at $E000
        std::vector<std::pair<std::uint16_t, AddressFlag>> flags;
        std::string body;
    };
    const Case cases[] = {
        // Only the flags name addresses: the operand of a decoded
        // instruction gets no definition of its own.
        {"an instruction without flags on its operand", {0xB6, 0x12, 0x34}, {{0xE000, AddressFlag::Code}},
         code("", "LDAA", "L1234")},
        // A byte the trace never reached is taken alone, even a prefix.
        {"untraced bytes", {0x18, 0x1A, 0xCD, 0xB6, 0x12}, {},
         "* LE000\n\tFCB\t$18,$1A,$CD,$B6,$12\n"},
        {"untraced bytes after an instruction", {0x01, 0xCE, 0x12, 0x04}, {{0xE000, AddressFlag::Code}},
         code("", "NOP") + "* LE001\n\tFCB\t$CE,$12,$04\n"},
        // A data stretch that starts at a referenced byte has no comment.
        {"a referenced data byte", {0x39, 0x00, 0x41},
         {{0xE000, AddressFlag::Code}, {0xE001, AddressFlag::WordReference}},
         code("", "RTS") + "LE001\tFCB\t$00\n\tFCC\t'A'\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Image image = imageOf({{0xE000, c.bytes}});
        TraceResult trace;
        for (auto [address, flag] : c.flags) trace.flags.mark(address, flag);
        EXPECT_EQ(emitted(image, trace), "\tORG\t$E000\n" + c.body + END);
    }
}

TEST(Emit, GapsKept) {
    const GenerationOptions gaps{true, false};
    struct Case {
        const char *what;
        std::vector<Piece> pieces;
        std::vector<std::uint16_t> starts;
        std::string expected;
    };
    const Case cases[] = {
        // JMP into the gap: the target is defined there, the body goes on at
        // the next loaded byte.
        {"a gap becomes an origin, its label an EQU", {{0x1000, {0x7E, 0x10, 0x08}}, {0x1010, {0x39}}}, {0x1010},
         ORG1000 + code("L1000", "JMP", "L1008") + "L1008\tEQU\t$1008\n\tORG\t$1010\n" + code("L1010", "RTS") + END},
        // LDAA extended whose second operand byte was never loaded: its
        // loaded bytes are data, and its unknown operand names nothing.
        {"an instruction running into a gap is data", {{0x1000, {0x01, 0xB6, 0x12}}, {0x1004, {0x39}}}, {0x1004},
         ORG1000 + code("L1000", "NOP") + "\tFCB\t$B6,$12\n\tORG\t$1004\n" + code("L1004", "RTS") + END},
        // Without -s the entry is the first loaded byte, not the bottom that
        // a record without data set.
        {"a record without data below the body", {{0x0F00, {}}, {0x1000, {0x39}}}, {},
         "\tORG\t$0F00\n" + ORG1000 + RTS + END},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Image image;
        std::uint16_t low = c.pieces.front().at, high = 0;
        for (const Piece &p : c.pieces) {
            for (std::size_t i = 0; i < p.bytes.size(); i++) image.store(static_cast<std::uint16_t>(p.at + i), p.bytes[i]);
            if (!p.bytes.empty()) high = static_cast<std::uint16_t>(p.at + p.bytes.size() - 1);
        }
        image.setLoadedRange(low, high);
        EXPECT_EQ(generate(image, c.starts, gaps), c.expected);
    }
}

TEST(Emit, VectorTableAsWords) {
    // Two routines, the SCI and reset vectors naming them, and an erased
    // real-time-interrupt vector that names no routine.
    Image image = imageOf({{0xE000, {0x39, 0x3B}}, {0xFFD6, {0xE0, 0x01}}, {0xFFF0, {0xFF, 0xFF}}, {0xFFFE, {0xE0, 0x00}}});
    EXPECT_EQ(generate(image, {}, GenerationOptions{true, true}),
              "\tORG\t$E000\n" + code("LE000", "RTS") + code("LE001", "RTI") + "\tORG\t$FFD6\n* LFFD6\n" +
                  "\tFDB\tLE001\t\tSCI\n\tORG\t$FFF0\n* LFFF0\n\tFDB\t$FFFF\t\treal-time interrupt\n" +
                  "\tORG\t$FFFE\n* LFFFE\n\tFDB\tLE000\t\treset\n" + END);
    // Without -v the SCI routine is data and the table bytes.
    std::string classic = generate(image, {}, GenerationOptions{true, false});
    EXPECT_NE(classic.find("* LE001\n\tFCC\t';'\n"), std::string::npos);
    EXPECT_NE(classic.find("\tFCB\t$E0,$00\n"), std::string::npos);
    EXPECT_EQ(classic.find("FDB"), std::string::npos);
}
