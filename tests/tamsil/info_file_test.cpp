// The info file parser: what each command gives, the forms it reads, and
// the table of errors with their places; includes and their cycles.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "info_file.h"
#include "messages.h"
#include "testutil.h"

using namespace tamsil;
using testutil::TempDir;

namespace {

// The message of the first error, as the driver says it; empty when none.
std::string errorOf(InfoFileParser &parser) {
    // gtest evaluates text streamed after a failed check only on failure, so the tests can stream
    // this helper freely.
    std::ostringstream out;
    const InfoError &e = parser.error();
    say(out, static_cast<Message>(e.message), e.place, e.parameter);
    return out.str();
}

// An empty result stands for a text that parsed, so a row that expects a message also fails when
// its bad text is accepted. The name rom.info given here is the one that the expected places begin
// with.
std::string errorOfText(const std::string &text) {
    InfoFileParser parser;
    if (parser.readText("rom.info", text)) return "";
    return errorOf(parser);
}

// A failed parse is recorded but does not stop here, since the fatal ASSERT forms need a function
// that returns void. The calling test then goes on with whatever take() gives.
Annotations parsed(const std::string &text) {
    InfoFileParser parser;
    EXPECT_TRUE(parser.readText("rom.info", text)) << errorOf(parser);
    return parser.take();
}

}  // namespace

// Addresses are read as hex with or without the $, so "entry 12" means $0012.
TEST(InfoFile, ReadsEveryCommandInAnyLetterCase) {
    Annotations a = parsed(
        "* a comment line\n"
        "; another\n"
        "\n"
        "ENTRY $E000 Reset\n"
        "entry 12\n"
        "Label c000 Table\n"
        "data 100-101\n"
        "WORD 200-203\n"
        "pointer 300-301\n"
        "vector $400-$403\n"
        "const 500\n"
        "comment 600 two words  kept\n"
        "comment 600 second\n"
        "lcomment 600 at the end\n"
        "Registers $2000\n");
    // Entries keep the order of their lines and are not sorted: E000 stays before 0012. The label
    // at C000 names an address without making it an entry.
    EXPECT_EQ(a.entries(), (std::vector<std::uint16_t>{0xE000, 0x0012}));
    EXPECT_EQ(a.registerBase(), std::optional<std::uint16_t>(0x2000));
    EXPECT_EQ(parsed("entry 10\n").registerBase(), std::nullopt);
    // Checked fatally because the next line dereferences the pointer.
    ASSERT_NE(a.nameOf(0xE000), nullptr);
    EXPECT_EQ(*a.nameOf(0xE000), "Reset");
    EXPECT_EQ(*a.nameOf(0xC000), "Table");
    // An entry without a name is still an entry, but nameOf gives null for it.
    EXPECT_EQ(a.nameOf(0x0012), nullptr);
    // Both ends of a range belong to it: 0FF lies just below 100-101, and 101 is its last byte.
    EXPECT_EQ(a.kindAt(0x0FF), RangeKind::None);
    EXPECT_EQ(a.kindAt(0x101), RangeKind::Data);
    EXPECT_EQ(a.kindAt(0x203), RangeKind::Word);
    EXPECT_EQ(a.kindAt(0x301), RangeKind::Pointer);
    EXPECT_EQ(a.kindAt(0x402), RangeKind::Vector);
    EXPECT_EQ(a.kindAt(0x500), RangeKind::Const);
    // A single address is a range of one byte, so "const 500" ends before 501.
    EXPECT_EQ(a.kindAt(0x501), RangeKind::None);
    // Several comments for one address add up in line order, and the two blanks inside the text
    // are kept.
    EXPECT_EQ(*a.commentsAt(0x600), (std::vector<std::string>{"two words  kept", "second"}));
    EXPECT_EQ(*a.lineCommentsAt(0x600), (std::vector<std::string>{"at the end"}));
}

// Items count from the first byte of their range; an odd last byte and a
// pair split by a later range are no item.
TEST(InfoFile, TableItemsPairFromTheStartOfTheirRange) {
    // 1000-1004 gives pairs at 1000 and 1002 and leaves 1004 over. 2001-2004 gives pairs at 2001
    // and 2003, until the later word line takes 2003 for itself. The odd start shows that pairs
    // follow the range and not even addresses.
    Annotations a = parsed("word 1000-1004\nvector 2001-2004\nword 2003\n");
    EXPECT_TRUE(a.itemStartsAt(0x1000));
    EXPECT_FALSE(a.itemStartsAt(0x1001));
    EXPECT_TRUE(a.itemStartsAt(0x1002));
    EXPECT_FALSE(a.itemStartsAt(0x1004));  // odd last byte
    EXPECT_TRUE(a.itemStartsAt(0x2001));
    EXPECT_FALSE(a.itemStartsAt(0x2003));  // its first byte is now a word range of one byte
    // The byte left over from the split pair starts no item, yet it still counts as part of a
    // table.
    EXPECT_TRUE(a.isTable(0x2004));
    EXPECT_FALSE(parsed("const 10-20\n").isTable(0x10));
}

TEST(InfoFile, TakesCrLfAndAByteOrderMark) {
    // The mark must not become part of the first command. The blanks and the CR after First must
    // not end up in the name, nor the CR in the comment text.
    Annotations a = parsed("\xEF\xBB\xBF" "label 10 First  \r\nlcomment 10 text\r\n");
    EXPECT_EQ(*a.nameOf(0x10), "First");
    EXPECT_EQ(*a.lineCommentsAt(0x10), (std::vector<std::string>{"text"}));
}

TEST(InfoFile, ErrorsNameTheirPlace) {
    struct Case {
        const char *text;
        const char *message;
    };
    const Case cases[] = {
        {"entry 10\nfoo 10\n", "rom.info:2: unknown command 'foo'\n"},
        {"label 12345 Name\n", "rom.info:1: bad address '12345' (one to four hex digits)\n"},
        {"entry $\n", "rom.info:1: bad address '$' (one to four hex digits)\n"},
        {"entry G1\n", "rom.info:1: bad address 'G1' (one to four hex digits)\n"},
        {"data 20-10\n", "rom.info:1: bad range '20-10' (ADDR-ADDR or ADDR)\n"},
        {"word 10-\n", "rom.info:1: bad range '10-' (ADDR-ADDR or ADDR)\n"},
        {"const\n", "rom.info:1: bad range '' (ADDR-ADDR or ADDR)\n"},
        {"data 10 20\n", "rom.info:1: unexpected text '20'\n"},
        {"label 10 1st\n", "rom.info:1: bad name '1st' (1 to 16 letters, digits or _, not a digit first)\n"},
        {"label 10 ABCDEFGHIJKLMNOPQ\n",
         "rom.info:1: bad name 'ABCDEFGHIJKLMNOPQ' (1 to 16 letters, digits or _, not a digit first)\n"},
        {"label 10 a.b\n", "rom.info:1: bad name 'a.b' (1 to 16 letters, digits or _, not a digit first)\n"},
        {"label 10\n", "rom.info:1: bad name '' (1 to 16 letters, digits or _, not a digit first)\n"},
        {"label 10 x\n", "rom.info:1: name 'x' is a register\n"},
        {"entry 10 D\n", "rom.info:1: name 'D' is a register\n"},
        {"label 10 L0020\n", "rom.info:1: name 'L0020' is the form of another address\n"},
        {"label 10 l0010_EXT\n", "rom.info:1: name 'l0010_EXT' is the form of another address\n"},
        {"label 10 Name\nlabel 20 NAME\n", "rom.info:2: name 'NAME' already names another address\n"},
        {"label 10 One\n\nentry 10 Two\n", "rom.info:3: address already has another name than 'Two'\n"},
        {"label 10 One two\n", "rom.info:1: unexpected text 'two'\n"},
        {"include\n", "rom.info:1: include needs a file name\n"},
        {"registers 2000 3000\n", "rom.info:1: unexpected text '3000'\n"},
        {"registers X\n", "rom.info:1: bad address 'X' (one to four hex digits)\n"},
        {"include missing.info\n", "rom.info:1: info file cannot open 'missing.info'\n"},
    };
    for (const Case &c : cases) EXPECT_EQ(errorOfText(c.text), c.message) << c.text;
}

TEST(InfoFile, TheSameNameTwiceForOneAddressIsNoError) {
    // 10 and 0010 are the same address. L0010 fits that address, so the refusal comes from the
    // name Start that it already has.
    EXPECT_EQ(errorOfText("entry 10 Start\nlabel 10 Start\nlabel 0010 L0010\n"), "rom.info:3: address already "
                                                                                 "has another name than 'L0010'\n");
    EXPECT_EQ(errorOfText("entry 10 Start\nlabel 10 Start\n"), "");
}

TEST(InfoFile, IncludesAreReadFromTheirOwnFolder) {
    TempDir t;
    std::filesystem::create_directories(t.file("sub"));
    // The include gives a bare name, which has to be looked up in sub, where main.info lies, and
    // not in the working folder.
    testutil::writefile(t.file("sub/main.info"), "label 10 Top\ninclude regs.info\nlabel 30 Bottom\n");
    testutil::writefile(t.file("sub/regs.info"), "label 20 Reg\n");
    InfoFileParser parser;
    ASSERT_TRUE(parser.readFile(t.file("sub/main.info"))) << errorOf(parser);
    Annotations a = parser.take();
    EXPECT_EQ(*a.nameOf(0x20), "Reg");
    // The label after the include shows that reading goes on in the outer file once the inner one
    // ends.
    EXPECT_EQ(*a.nameOf(0x30), "Bottom");
}

TEST(InfoFile, AnIncludeCycleAndAMissingFileAreErrors) {
    TempDir t;
    testutil::writefile(t.file("a.info"), "entry 10\ninclude b.info\n");
    testutil::writefile(t.file("b.info"), "\ninclude a.info\n");
    InfoFileParser cycle;
    EXPECT_FALSE(cycle.readFile(t.file("a.info")));
    EXPECT_EQ(errorOf(cycle), t.file("b.info") + ":2: info file includes itself: '" + t.file("a.info") + "'\n");

    testutil::writefile(t.file("bad.info"), "label 10 Top\ninclude c.info\n");
    testutil::writefile(t.file("c.info"), "\n\nword 1-\n");
    InfoFileParser inner;
    EXPECT_FALSE(inner.readFile(t.file("bad.info")));
    EXPECT_EQ(errorOf(inner), t.file("c.info") + ":3: bad range '1-' (ADDR-ADDR or ADDR)\n");

    InfoFileParser missing;
    EXPECT_FALSE(missing.readFile(t.file("none.info")));
    // No line asked for this file, so the message has no place in front and begins with a capital,
    // unlike the same error for an include.
    EXPECT_EQ(errorOf(missing), "Info file cannot open '" + t.file("none.info") + "'\n");
}
