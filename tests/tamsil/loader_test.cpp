// The S-record and Intel HEX loaders: what reaches the image, the loaded
// range, the file name rules and the records they refuse; and where the
// binary loader puts a raw file.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "binary_loader.h"
#include "helpers.h"
#include "intel_hex_loader.h"
#include "rom_file.h"
#include "srecord_loader.h"
#include "testutil.h"

using namespace tamsil;
using namespace tamsiltest;

namespace {

// Keeps the image next to the result, so that a test can look at the bytes after the temporary
// folder is gone.
struct Load {
    LoadResult result = LoadResult::Loaded;
    Image image;
};

// Writes the file under its name in a fresh folder and loads the name that
// argument arg resolves to.
Load load(const std::string &content, const std::string &file = "t.S19", const std::string &arg = "t") {
    testutil::TempDir dir;
    // The file may be given with a folder, as in my.dir/prog.S19, which has to exist before the
    // file is written.
    std::filesystem::create_directories(std::filesystem::path(dir.file(file)).parent_path());
    testutil::writefile(dir.file(file), content);
    Load l;
    InputFormat format = InputFormat::SRecords;
    // The argument goes through the same name rule as fileNameFor gives, so file and arg may
    // differ on purpose. Only the result is kept; tests that need the line or the wrapped lines
    // call the loaders themselves.
    l.result = loadRomFile(SRecordLoader::fileNameFor(dir.file(arg)), l.image, format).result;
    return l;
}

// Both ends are inclusive. A low of FFFF with a high of 0000 stands for an image into which no
// record was loaded.
struct Range {
    std::uint16_t low, high;
};

}  // namespace

TEST(Loader, LoadedRangeAndImage) {
    struct Case {
        const char *what;
        std::string content;
        Range range;
        std::vector<std::pair<std::uint16_t, std::uint8_t>> bytes;
    };
    // Addresses that no record filled read as 0. The checksum of S105010086017F should be 72,
    // since 05+01+00+86+01 is 8D and its complement is 72, yet the bytes are stored. A record with
    // count 03 has no data but still moves the range: after a byte at 3000 it lowers the bottom to
    // 1000, and as the first record it sets both ends to 1000. Four bytes from FFFE reach 0000 and
    // 0001, so the range becomes all of memory.
    const Case cases[] = {
        {"records of orvek", s1(0xE000, {0x86, 0x01}) + "\r\n" + s1(0x1000, {0x55}) + "\r\nS9030000FC\r\n",
         {0x1000, 0xE001}, {{0xE000, 0x86}, {0xE001, 0x01}, {0x1000, 0x55}}},
        {"records after S9", s1(0x2000, {0x11}) + "\nS9030000FC\n" + s1(0x1000, {0x22}) + "\n",
         {0x2000, 0x2000}, {{0x2000, 0x11}, {0x1000, 0x00}}},
        {"lower-case record mark", "s1050100860172\nS9030000FC\n", {0xFFFF, 0x0000}, {{0x0100, 0x00}}},
        {"wrong checksum", "S105010086017F\nS9030000FC\n", {0x0100, 0x0101}, {{0x0100, 0x86}, {0x0101, 0x01}}},
        {"count 03 lowers lowaddr only", s1(0x3000, {0xAA}) + "\n" + s1(0x1000, {}) + "\n",
         {0x1000, 0x3000}, {{0x3000, 0xAA}}},
        {"count 03 as first record", s1(0x1000, {}) + "\n", {0x1000, 0x1000}, {}},
        // As if the bytes from $0000 on were a record of their own there.
        {"bytes past FFFF wrap", s1(0xFFFE, {1, 2, 3, 4}) + "\n", {0x0000, 0xFFFF},
         {{0xFFFE, 1}, {0xFFFF, 2}, {0x0000, 3}, {0x0001, 4}}},
        {"overlap keeps the last", s1(0x1000, {1, 2, 3}) + "\n" + s1(0x1001, {9}) + "\n", {0x1000, 0x1002},
         {{0x1000, 1}, {0x1001, 9}, {0x1002, 3}}},
        {"no S1 record", "S9030000FC\n", {0xFFFF, 0x0000}, {}},
        {"first at FFFF, then lower", s1(0xFFFF, {7}) + "\n" + s1(0x8000, {8}) + "\n", {0x8000, 0xFFFF},
         {{0xFFFF, 7}, {0x8000, 8}}},
        {"other record types skipped",
         "S00600004844521B\n" + s1(0x1000, {5}) + "\nS5030001FB\n" + s1(0x1001, {6}) + "\n",
         {0x1000, 0x1001}, {{0x1000, 5}, {0x1001, 6}}},
        {"S2 and S3 records below $10000", "S2060010000102E6\nS30700002000AABB73\n" + s1(0x0F00, {7}) + "\n",
         {0x0F00, 0x2001}, {{0x1000, 1}, {0x1001, 2}, {0x2000, 0xAA}, {0x2001, 0xBB}, {0x0F00, 7}}},
        {"S8 ends the load", "S2060010000102E6\nS804001000EB\n" + s1(0x3000, {5}) + "\n", {0x1000, 0x1001},
         {{0x3000, 0}}},
        {"no line ends", s1(0x1000, {5}) + s1(0x1001, {6}) + "S9030000FC", {0x1000, 0x1001},
         {{0x1000, 5}, {0x1001, 6}}},
        {"lower-case digits", "S1051a0b8cfd00\n", {0x1A0B, 0x1A0C}, {{0x1A0B, 0x8C}, {0x1A0C, 0xFD}}},
        {"no S9 record", s1(0x1000, {5}), {0x1000, 0x1000}, {{0x1000, 5}}},
        {"text between records", "junk\n" + s1(0x1000, {5}) + " trailing\n", {0x1000, 0x1000}, {{0x1000, 5}}},
        {"S9 ends before its own fields", "S9" + s1(0x1000, {5}), {0xFFFF, 0x0000}, {{0x1000, 0}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Load l = load(c.content);
        // Fatal, because the range and the bytes mean nothing after a failed load.
        ASSERT_EQ(l.result, LoadResult::Loaded);
        EXPECT_EQ(l.image.lowest(), c.range.low);
        EXPECT_EQ(l.image.highest(), c.range.high);
        for (auto [addr, value] : c.bytes) EXPECT_EQ(l.image.byteAt(addr), value) << std::hex << addr;
    }
}

// The records whose bytes run past $FFFF are named by the line they begin
// on, in every format.
TEST(Loader, RecordsPastTheTopAreNamedByLine) {
    testutil::TempDir dir;
    testutil::writefile(dir.file("w.s19"), "S0030000FC\r\n" + s1(0xFFFF, {1, 2}) + "\r\n" + s1(0x1000, {5}) +
                                               "\n\n" + s1(0xFFF0, std::vector<std::uint8_t>(16, 9)) + s1(0xFFFE, {3, 4, 5}) +
                                               "\nS9030000FC\n");
    Image image;
    InputFormat format = InputFormat::SRecords;
    LoadOutcome outcome = loadRomFile(dir.file("w.s19"), image, format);
    ASSERT_EQ(outcome.result, LoadResult::Loaded);
    // The record ending exactly at $FFFF does not wrap.
    EXPECT_EQ(outcome.wrappedLines, (std::vector<std::size_t>{2, 5}));
    EXPECT_EQ(image.lowest(), 0x0000);
    // Each of the two wrapping records has one byte beyond FFFF, so 0000 is filled and 0001 is
    // not.
    EXPECT_TRUE(image.isLoaded(0x0000) && !image.isLoaded(0x0001));
    EXPECT_EQ(image.byteAt(0x0000), 5);

    // An S2 or S3 record, or Intel HEX data, that begins below $10000 wraps
    // the same way.
    struct Case {
        const char *what;
        std::string content;
        std::vector<std::size_t> lines;
    };
    // In the S2 row, count 06 covers three address bytes, two data bytes and the checksum. It
    // begins at 00FFFF, so 01 goes to FFFF and 02 to 0000. The S3 row at FFFE has its second byte
    // at FFFF and must give no line.
    const Case cases[] = {
        {"S2", "S20600FFFF0102F9\n", {1}},
        {"S3 ending at FFFF", "S0030000FC\nS3070000FFFE0102F8\n", {}},
        {"S3 at FFFF", "S0030000FC\nS3070000FFFF0102DA\n", {2}},
        {"Intel HEX", ":0110000011DE\n:02FFFF000102FD\n:00000001FF\n", {2}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new image for each row, since the checks on 0000 and 0001 would otherwise see bytes of
        // the row before.
        Image wrapped;
        // S-records and Intel HEX are written under the same name, so the extension cannot tell
        // the loader which format it reads.
        testutil::writefile(dir.file("w.rom"), c.content);
        LoadOutcome o = loadRomFile(dir.file("w.rom"), wrapped, format);
        ASSERT_EQ(o.result, LoadResult::Loaded);
        EXPECT_EQ(o.wrappedLines, c.lines);
        // A row that does not wrap stores nothing at 0000, so the checks below do not apply to it.
        if (c.lines.empty()) continue;
        EXPECT_EQ(wrapped.lowest(), 0x0000);
        // The Intel HEX row also has a byte at 1000, which lies inside the range and does not
        // change its ends.
        EXPECT_EQ(wrapped.highest(), 0xFFFF);
        EXPECT_EQ(wrapped.byteAt(0xFFFF), 1);
        EXPECT_EQ(wrapped.byteAt(0x0000), 2);
        EXPECT_TRUE(wrapped.isLoaded(0x0000) && !wrapped.isLoaded(0x0001));
    }
}

TEST(Loader, RefusesBadRecords) {
    // Unlike a wrong checksum, which is let through, a record that cannot be read to the end of
    // its count stops the load. Count 05 asks for ten digits after it, all on the same line. A
    // count below 03 has no room for the two address bytes and the checksum.
    const char *cases[] = {
        "S105010086G172\n",     // a letter that is no digit
        "S10501008601 2\n",     // a blank inside a record
        "S1050100\r\n86017\n",  // a line end inside a record shorter than its count
        "S1020100FC\n",         // a count below 03
        "S100\n",
    };
    for (const char *content : cases) {
        SCOPED_TRACE(content);
        EXPECT_EQ(load(content).result, LoadResult::FormatError);
    }
}

TEST(Loader, RefusesS2AndS3BeginningAboveMemoryNamingTheLine) {
    struct Case {
        const char *content;
        LoadResult result;
        std::size_t line;
    };
    const Case cases[] = {
        {"S00600004844521B\nS2060100000102F5\n", LoadResult::AddressAboveMemory, 2},
        {"S2060FFFFF0102E9\n", LoadResult::AddressAboveMemory, 1},   // begins at $0FFFFF
        {"S307000100000102F4\n", LoadResult::AddressAboveMemory, 1},
        {"S2050010000\n", LoadResult::FormatError, 1},               // cut short
        {"\n\nS1050100860172\nS1Z\n", LoadResult::FormatError, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.content);
        Image image;
        // The text goes straight to the loader without a file, because the line of the error is
        // part of the outcome.
        LoadOutcome outcome = SRecordLoader(image).loadText(c.content);
        EXPECT_EQ(outcome.result, c.result);
        EXPECT_EQ(outcome.line, c.line);
    }
}

TEST(Loader, StartAddressOfTheEndRecord) {
    struct Case {
        std::string content;
        std::optional<std::uint32_t> start;
    };
    // The end records S9, S8 and S7 carry two, three and four address bytes. A start of 0000 is a
    // value of its own and differs from no start at all. In Intel HEX, type 05 holds the address
    // as one number, while type 03 holds a segment and an offset: 0100:0020 gives 0100 * 16 + 0020
    // = 1020.
    const Case cases[] = {
        {s1(0x1000, {5}) + "\nS9031000EC\n", 0x1000},
        {s1(0x1000, {5}) + "\nS9030000FC\n", 0x0000},
        {s1(0x1000, {5}) + "\nS804001234B5\n", 0x1234},
        {s1(0x1000, {5}) + "\nS70500001234B4\n", 0x1234},
        {s1(0x1000, {5}) + "\nS9", std::nullopt},  // cut short: loaded, no start
        {s1(0x1000, {5}) + "\n", std::nullopt},
        {":020000001234B8\n:0400000500001234B1\n:00000001FF\n", 0x1234},
        {":020000001234B8\n:0400000301000020D8\n:00000001FF\n", 0x1020},  // CS:IP
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.content);
        Image image;
        // The format is taken from the content, so rows of both kinds can share one table.
        bool hex = formatOf(c.content.data(), c.content.size()) == InputFormat::IntelHex;
        LoadOutcome outcome = hex ? IntelHexLoader(image).loadText(c.content) : SRecordLoader(image).loadText(c.content);
        EXPECT_EQ(outcome.result, LoadResult::Loaded);
        EXPECT_EQ(outcome.startAddress, c.start);
    }
}

TEST(Loader, IntelHex) {
    struct Case {
        const char *what;
        std::string content;
        LoadResult result;
        std::size_t line;
        Range range;
        std::vector<std::pair<std::uint16_t, std::uint8_t>> bytes;
    };
    // A segment base is multiplied by 16: 0F00 gives F000, and offset 0010 lands at F010, while
    // 1000 gives 10000, which is above memory. A linear base is the upper half of the address, so
    // 0001 with offset 1000 gives 11000. The error names the data record that lands too high and
    // not the base record before it. This loader is stricter than the S-record one: a wrong
    // checksum, such as DF in place of DE, or text between records is refused. A load that
    // succeeds leaves the line at 0.
    const Case cases[] = {
        {"data and end", ":03E000008601395D\r\n:02FFFE00E00021\r\n:00000001FF\r\n", LoadResult::Loaded, 0,
         {0xE000, 0xFFFF}, {{0xE000, 0x86}, {0xE002, 0x39}, {0xFFFE, 0xE0}}},
        {"lower-case digits, no end record", ":03e000008601395d\n", LoadResult::Loaded, 0, {0xE000, 0xE002},
         {{0xE001, 0x01}}},
        {"records after the end", ":0110000011DE\n:00000001FF\n:0120000022BD\n", LoadResult::Loaded, 0,
         {0x1000, 0x1000}, {{0x2000, 0}}},
        {"segment base below $10000", ":020000020F00ED\n:01001000559A\n", LoadResult::Loaded, 0, {0xF010, 0xF010},
         {{0xF010, 0x55}}},
        {"linear base 0", ":020000040000FA\n:0110000011DE\n", LoadResult::Loaded, 0, {0x1000, 0x1000},
         {{0x1000, 0x11}}},
        {"linear base above", ":020000040001F9\n:0110000011DE\n", LoadResult::AddressAboveMemory, 2, {}, {}},
        {"segment base above", ":020000021000EC\n:0100000011EE\n", LoadResult::AddressAboveMemory, 2, {}, {}},
        {"data past $FFFF wraps", ":02FFFF000102FD\n", LoadResult::Loaded, 0, {0x0000, 0xFFFF},
         {{0xFFFF, 0x01}, {0x0000, 0x02}}},
        {"data above $FFFF", ":020000040000FA\n:020000021000EC\n:0100000011EE\n", LoadResult::AddressAboveMemory, 3,
         {}, {}},
        {"wrong checksum", ":0110000011DF\n", LoadResult::FormatError, 1, {}, {}},
        {"count disagrees", "\n:0210000011DD\n", LoadResult::FormatError, 2, {}, {}},
        {"unknown type", ":0000000600FA\n", LoadResult::FormatError, 1, {}, {}},
        {"text between records", ":0110000011DE\njunk\n", LoadResult::FormatError, 2, {}, {}},
        {"odd digits", ":0110000011D\n", LoadResult::FormatError, 1, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Holds for the refused rows too, even the one that begins with an empty line: a bad
        // record is still Intel HEX, and it is the loader that must turn it down.
        ASSERT_EQ(formatOf(c.content.data(), c.content.size()), InputFormat::IntelHex);
        Image image;
        LoadOutcome outcome = IntelHexLoader(image).loadText(c.content);
        EXPECT_EQ(outcome.result, c.result);
        EXPECT_EQ(outcome.line, c.line);
        // Refused rows leave range and bytes empty, so there is nothing more to compare.
        if (c.result != LoadResult::Loaded) continue;
        // A file without its end record still loads, but the outcome says so. What is expected
        // comes from the row's own text, so no further column is needed.
        EXPECT_EQ(outcome.endMissing, c.content.find(":00000001FF") == std::string::npos);
        EXPECT_EQ(image.lowest(), c.range.low);
        EXPECT_EQ(image.highest(), c.range.high);
        for (auto [addr, value] : c.bytes) EXPECT_EQ(image.byteAt(addr), value) << std::hex << addr;
    }
    // A record mark further down does not make a file Intel HEX when other text comes first. Empty
    // and blank texts count as S-records.
    const std::string other[] = {"S1050100860172\n", "junk\n:00000001FF\n", "", "  \n"};
    for (const std::string &text : other) EXPECT_EQ(formatOf(text.data(), text.size()), InputFormat::SRecords) << text;
}

TEST(Loader, FileNames) {
    struct Case {
        const char *arg, *name;
    };
    // The extension is added only when no '.' follows the last '/'.
    const Case names[] = {{"prog", "prog.S19"},         {"prog.s19", "prog.s19"},   {"prog.hex", "prog.hex"},
                          {"my.dir/prog", "my.dir/prog.S19"}, {"a.b/c.d", "a.b/c.d"}, {"sub", "sub.S19"}};
    // Compares names alone; no file is written here. The dot in my.dir does not count, as it
    // stands before the last slash.
    for (const Case &c : names) EXPECT_EQ(SRecordLoader::fileNameFor(c.arg), c.name);
    const Case found[] = {
        {"prog", "prog.S19"}, {"prog.s19", "prog.s19"}, {"prog.hex", "prog.hex"}, {"my.dir/prog", "my.dir/prog.S19"}};
    for (const Case &c : found) {
        // Writes the file under the expected name and asks for it by the argument, so a wrong name
        // rule shows up as CannotOpen.
        Load l = load(s1(0x1000, {5}), c.name, c.arg);
        EXPECT_EQ(l.result, LoadResult::Loaded) << c.arg;
        EXPECT_EQ(l.image.byteAt(0x1000), 5) << c.arg;
    }
    // The extension is added to prog, but the folder holds a different file.
    EXPECT_EQ(load("", "other.S19", "prog").result, LoadResult::CannotOpen);
    // A name that has its own extension is taken as it is; the loader does not go on to try
    // prog.S19.
    EXPECT_EQ(load("", "prog.S19", "prog.hex").result, LoadResult::CannotOpen);
    // A folder of the name is not opened.
    EXPECT_EQ(load("", "sub.S19/x.S19", "sub").result, LoadResult::CannotOpen);
}

TEST(Loader, RecordsLoadedAddressesOnly) {
    // A gap inside the range, a record without data and wrapped bytes.
    Load l = load(s1(0x1000, {1, 2}) + "\n" + s1(0x1004, {3}) + "\n" + s1(0x0800, {}) + "\n" + s1(0xFFFF, {4, 5}) + "\n");
    ASSERT_EQ(l.result, LoadResult::Loaded);
    std::vector<unsigned> loaded;
    // Goes through all of memory, because the loaded range cannot tell: the wrapped record
    // stretches it from 0000 to FFFF. The record without data at 0800 must mark nothing.
    for (unsigned a = 0; a < 0x10000; a++)
        if (l.image.isLoaded(a)) loaded.push_back(a);
    EXPECT_EQ(loaded, (std::vector<unsigned>{0x0000, 0x1000, 0x1001, 0x1004, 0xFFFF}));
    // An address above memory is not cut to 16 bits. If it were, it would become 0000, which is
    // loaded here, and the answer would be true.
    EXPECT_FALSE(l.image.isLoaded(0x10000));
}

TEST(Loader, BinaryPlacement) {
    struct Case {
        std::size_t size;
        std::optional<std::uint16_t> origin;
        Range range;
    };
    // Without an origin the file is placed so that its last byte lies at FFFF: four bytes begin at
    // 10000 - 4 = FFFC. A file of 10000 bytes fills memory from 0000, with or without an origin.
    // Ending exactly at FFFF still fits.
    const Case cases[] = {
        {4, 0x1000, {0x1000, 0x1003}}, {4, std::nullopt, {0xFFFC, 0xFFFF}}, {4, 0xFFFC, {0xFFFC, 0xFFFF}},
        {0x10000, std::nullopt, {0x0000, 0xFFFF}}, {0x10000, 0x0000, {0x0000, 0xFFFF}}, {1, 0xFFFF, {0xFFFF, 0xFFFF}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.size);
        testutil::TempDir dir;
        std::string bytes(c.size, '\x00');
        // Neighbouring bytes differ by 7, so a file placed one address off shows in the checks of
        // both ends. The value is cut to eight bits: the last of four bytes is 3 * 7 + 1 = 22, and
        // the last of 10000 hex bytes is 250.
        for (std::size_t i = 0; i < c.size; i++) bytes[i] = static_cast<char>(i * 7 + 1);
        testutil::writefile(dir.file("rom.bin"), bytes);
        Image image;
        ASSERT_EQ(BinaryLoader(image).load(dir.file("rom.bin"), c.origin), BinaryLoadResult::Loaded);
        EXPECT_EQ(image.lowest(), c.range.low);
        EXPECT_EQ(image.highest(), c.range.high);
        EXPECT_EQ(image.byteAt(c.range.low), 1);
        EXPECT_EQ(image.byteAt(c.range.high), static_cast<std::uint8_t>((c.size - 1) * 7 + 1));
        EXPECT_TRUE(image.isLoaded(c.range.high));
        // The address just below the file must stay unloaded. A file that begins at 0000 has none
        // below it, so the check is passed over.
        EXPECT_TRUE(c.range.low == 0 || !image.isLoaded(c.range.low - 1u));
    }
    // Nothing is stored from a file that does not fit.
    testutil::TempDir dir;
    testutil::writefile(dir.file("rom.bin"), "\x01\x02\x03");
    Image image;
    // Three bytes from FFFE would need address 10000. A raw file is refused here, where a record
    // would wrap to 0000.
    EXPECT_EQ(BinaryLoader(image).load(dir.file("rom.bin"), 0xFFFE), BinaryLoadResult::DoesNotFit);
    // FFFE itself would have had room, so finding it unloaded shows that the size is checked
    // before the first byte is stored.
    EXPECT_FALSE(image.isLoaded(0xFFFE));
}
