// The editor lines of -e: for sources with one fault each, the classic
// console line, the line on standard error with its column and detail,
// and nothing else changed by -e.
#include <gtest/gtest.h>

#include <filesystem>

#include "harness.h"
#include "testutil.h"

namespace {

// One row of the table below. The console text is searched for within the whole console output,
// while the editor text must equal all that -e writes, so a row also fails on an extra message.
struct Fault {
    const char *what;
    const char *options;   // besides e
    std::string source;
    const char *console;   // the numbered console line of the fault
    const char *editor;    // its -e line
};

// Columns count from 1 and tabs advance to stops of eight: in the row with tabs, LDAA starts at
// column 9 and its operand at 17. Branch distances count from the instruction after the branch:
// BRA at $E100 ends at $E102, and $E1F0 - $E102 is 238; BNE at 201 ends at 203, so a target of 0
// is -203 away. A duplicate label draws one editor line for each definition, though its row checks
// a single console line.
const Fault FAULTS[] = {
    {"a misspelt name", "", "SERIAL_RX EQU $40\n LDAA SERAIL_RX\n", "00002  Undefined label\n",
     "main.asm:2:7: error: Undefined label: 'SERAIL_RX'; did you mean 'SERIAL_RX'?\n"},
    {"a name one letter short", "", "COUNTER EQU 1\n LDAA #COUNTR\n", "00002  Undefined label\n",
     "main.asm:2:8: error: Undefined label: 'COUNTR'; did you mean 'COUNTER'?\n"},
    {"a name nothing is close to", "", " LDAA #NOTHING\n", "00001  Undefined label\n",
     "main.asm:1:8: error: Undefined label: 'NOTHING'\n"},
    {"a classic name past 16 characters", "",
     "SERIAL_RX_BUFFER EQU $40\n LDAA SERIAL_RX_BUFFER_B\n", "00002  Undefined label\n",
     "main.asm:2:7: error: Undefined label: 'SERIAL_RX_BUFFER_B'; did you mean 'SERIAL_RX_BUFFER'?; names count "
     "16 characters without -x\n"},
    {"the third item of a list", "", " FCB 1,2,NOPE\n", "00001  Undefined label\n",
     "main.asm:1:10: error: Undefined label: 'NOPE'\n"},
    {"a duplicate label", "", "LOOP NOP\n NOP\nLOOP NOP\n", "00003  Multi defined label\n",
     "main.asm:1:1: error: Multi defined label: 'LOOP', defined at lines 1 and 3\n"
     "main.asm:3:1: error: Multi defined label: 'LOOP', defined at lines 1 and 3\n"},
    {"a far branch", "", " ORG $E100\n BRA FAR\n ORG $E1F0\nFAR NOP\n", "00002  branch out of range\n",
     "main.asm:2:6: error: branch out of range: target $E1F0 is 238 bytes away (-128 to +127)\n"},
    {"a far branch backwards", "", "BACK NOP\n RMB 200\n BNE BACK\n", "00003  branch out of range\n",
     "main.asm:3:6: error: branch out of range: target $0000 is -203 bytes away (-128 to +127)\n"},
    {"a big immediate, after tabs", "", "\tLDAA\t#$1234\n", "00001  value out of range\n",
     "main.asm:1:17: error: value out of range: $1234 does not fit in one byte\n"},
    {"a big offset", "", " LDAA 300,X\n", "00001  value out of range\n",
     "main.asm:1:7: error: value out of range: offset $012C does not fit in one byte (0 to 255)\n"},
    {"no index register", "", " LDAA 1,Z\n", "00001  syntax error\n",
     "main.asm:1:9: error: syntax error: 'Z' is not an index register (X or Y)\n"},
    {"an unknown mnemonic", "", " MOVW 1,2\n", "00001  opcode error\n",
     "main.asm:1:2: error: opcode error: 'MOVW' is no HC11 mnemonic or directive\n"},
    {"a mnemonic of the extended language", "", " .byte 1\n", "00001  opcode error\n",
     "main.asm:1:2: error: opcode error: '.byte' is no HC11 mnemonic or directive; -x reads it\n"},
    {"a label that is none", "", "1BAD NOP\n", "00001  invalid label\n",
     "main.asm:1:1: error: invalid label: '1BAD' does not begin with a letter or '_'\n"},
    {"a register letter missing", "", " PSH\n", "00001  need register operand\n",
     "main.asm:1:2: error: need register operand: 'PSH' needs a register letter: PSHA, PSHB, PSHX or PSHY\n"},
    {"a store of an immediate", "", " STAA #1\n", "00001  immediet not allowed\n",
     "main.asm:1:7: error: immediet not allowed: 'STAA' takes an address, not an immediate value\n"},
    {"a bit operation above the zero page", "", " BSET $1234 $01\n", "00001  operand must be in zeropage\n",
     "main.asm:1:7: error: operand must be in zeropage: $1234 is above $00FF; 'BSET' reaches $0000-$00FF "
     "directly, or any address by index\n"},
    {"a missing mask", "", " BSET $12\n", "00001  Syntax error\n",
     "main.asm:1:10: error: Syntax error: a value is missing at the end of the operand\n"},
    {"FILL without its count", "x", " FILL $FF\n", "00001  required 2nd operand\n",
     "main.asm:1:10: error: required 2nd operand: 'FILL' takes a value and a count\n"},
    {"text after the operand", "", " LDX #1,X\n", "00001  immediet or index\n",
     "main.asm:1:8: error: immediet or index: an operand is either immediate ('#') or indexed (',X'), not both\n"},
    {"a stray character", "", " LDAA 12@\n", "00001  Illegal char in operand\n",
     "main.asm:1:9: error: Illegal char in operand: '@' cannot follow a value\n"},
    {"a term missing", "", " LDAA #1+\n", "00001  Syntax error\n",
     "main.asm:1:10: error: Syntax error: a value is missing at the end of the operand\n"},
    {"a division by zero", "", " LDAA #4/0\n", "00001  Division by zero\n",
     "main.asm:1:10: error: Division by zero: the divisor is 0\n"},
    {"a forward ORG", "", " ORG LATER\nLATER NOP\n", "00001  Forward reference in org\n",
     "main.asm:1:6: error: Forward reference in org: ORG needs a value known here, not one of a label defined "
     "further down\n"},
    {"EQU without a label", "", " EQU 5\n", "00001  equ need label\n",
     "main.asm:1:2: error: equ need label: EQU gives its value to a label in the first column; this line has none\n"},
    {"SET on a label", "", "N EQU 1\nN SET 2\n", "00002  SET changed another label\n",
     "main.asm:2:1: error: SET changed another label: 'N' is a label or an EQU name (line 1); SET changes only "
     "names it made\n"},
    {"text after a string", "", " FCC /AB/CD\n", "00001  Extra character\n",
     "main.asm:1:10: error: Extra character: 'CD' follows the closing / of the string\n"},
    {"an indented label in the extended language", "x", "  loop: BRA loop\n  loop: NOP\n",
     "00001  Multi defined label\n",
     "main.asm:1:3: error: Multi defined label: 'loop', defined at lines 1 and 2\n"
     "main.asm:2:3: error: Multi defined label: 'loop', defined at lines 1 and 2\n"},
    {"a processor of another family", "x", " CPU 6809\n", "00001  unsupported processor\n",
     "main.asm:1:6: error: unsupported processor: '6809' is no processor of the HC11 family (68HC11, 68HC711, "
     "68HC811 ...)\n"},
    {"ELSE without IF", "x", " NOP\n ELSE\n", "00002  ELSE without IF\n",
     "main.asm:2:2: error: ELSE without IF: no IF is open in this file\n"},
    {"ENDP without PROC", "x", " ENDP\n", "00001  ENDP without PROC\n",
     "main.asm:1:2: error: ENDP without PROC: no PROC is open\n"},
    {"a forward IF", "x", " IF LATER\n ENDIF\nLATER EQU 1\n", "00001  Forward reference in condition\n",
     "main.asm:1:5: error: Forward reference in condition: IF needs a value known here, not one of a label "
     "defined further down\n"},
    {"a forward DUP count", "x", " FCB N DUP 0\nN EQU 2\n", "00001  Forward reference in count\n",
     "main.asm:1:6: error: Forward reference in count: the count of DUP needs a value known here, not one of a "
     "label defined further down\n"},
    {"a bit field after a comma in the extended language", "x", " BRSET 0,X,#1\n", "00001  Syntax error\n",
     "main.asm:1:14: error: Syntax error: a value is missing at the end of the operand\n"},
};

TEST(EditorLines, OneFaultEach) {
    for (const Fault &f : FAULTS) {
        // Names the row in a failure, since all rows share the same assertions.
        SCOPED_TRACE(f.what);
        const std::string options = f.options;
        // The letter e is added here, so a row's own options can also serve for the run without it
        // below.
        auto r = harness::assemble(f.source, options + "e");
        EXPECT_NE(r.console.find(f.console), std::string::npos) << r.console;
        // Compared whole: the position, the detail, any suggestion and the absence of further
        // lines all count.
        EXPECT_EQ(r.editor, f.editor);
        // Console, listing and object are those of the run without -e.
        auto plain = harness::assemble(f.source, options);
        EXPECT_EQ(r.console, plain.console);
        EXPECT_EQ(r.listing, plain.listing);
        EXPECT_EQ(r.srec, plain.srec);
    }
}

// The fault is two includes deep. Its own file and line come first, then one note for each INCLUDE
// line, from the innermost file out to main.asm. Column 8 is the name itself, after the '#' in
// column 7.
TEST(EditorLines, IncludedFromUpToTheMainSource) {
    // Maps the name an INCLUDE line gives to the text of that file, so nothing is read from disk.
    harness::Files files = {{"a.inc", " NOP\n INCLUDE b.inc\n"}, {"b.inc", "\n LDAA #UNDEF\n"}};
    auto r = harness::assemble(" NOP\n INCLUDE a.inc\n", "xe", files);
    EXPECT_EQ(r.editor,
              "b.inc:2:8: error: Undefined label: 'UNDEF'\n"
              "note: included from a.inc:2\n"
              "note: included from main.asm:2\n");
}

// A message on an INCLUDE line itself, told after the included file was
// opened: the line still names its own file, also where only the pass that
// reports reads the file (its IF rests on a name defined twice, whose
// value the first pass did not know there), so that the reader's list of
// open files grows only then, under a line of the main file read the
// long way (the last one, without its line feed).
TEST(EditorLines, MessageOnAnIncludeLine) {
    const std::string nest = "R1: FCB 1, 2\n INCLUDE \"r2\"\n";   // r2 includes itself: a cycle
    harness::Files files = {{"r", nest}, {"r2", nest}};
    auto r = harness::assemble("rtii\nrtii equ $F\n if rtii\n- include r", "xes", files);
    EXPECT_NE(r.editor.find("main.asm:4:1: error: invalid label: '-' does not begin with a letter or '_'\n"),
              std::string::npos)
        << r.editor;
    EXPECT_NE(r.editor.find("r2:2:"), std::string::npos) << r.editor;
    files = {{"a.inc", "A NOP\nA INCLUDE b.inc\n"}, {"b.inc", " NOP\n"}};
    r = harness::assemble("M NOP\nM INCLUDE a.inc\n", "xe", files);
    EXPECT_NE(r.editor.find("main.asm:2:1: error: Multi defined label: 'M', defined at lines 1 and 2\n"),
              std::string::npos)
        << r.editor;
    EXPECT_NE(r.editor.find("a.inc:2:1: error: Multi defined label: 'A', defined at lines 1 and 2\n"), std::string::npos)
        << r.editor;
}

TEST(EditorLines, DuplicateInAnotherFileNamesIt) {
    harness::Files files = {{"regs.inc", "\nPORTA EQU $1000\n"}};
    auto r = harness::assemble(" INCLUDE regs.inc\nPORTA EQU 0\n", "xe", files);
    EXPECT_EQ(r.editor,
              "regs.inc:2:1: error: Multi defined label: 'PORTA', defined at lines 2 and 2 of main.asm\n"
              "note: included from main.asm:1\n"
              "main.asm:2:1: error: Multi defined label: 'PORTA', defined at lines 2 of regs.inc and 2\n");
}

// A name from the command line has no source line, so '-D' stands where its line number would be,
// and one message appears instead of the usual pair: the one at the label in the source.
TEST(EditorLines, DuplicateOfADefinition) {
    auto o = harness::options("xe");
    o.defines = {"DEBUG"};
    // The streams are declared before the outputs that point to them, so they are destroyed after
    // them. Keep that order.
    std::ostringstream con, lst, obj, err;
    orvek::WriteFailure failure;
    using orvek::TextOutput;
    TextOutput console("console", &con, TextOutput::LineEnds::AsGiven, 1u << 20, failure);
    TextOutput listing("listing", &lst, TextOutput::LineEnds::CrLf, 1u << 20, failure);
    TextOutput object("object", &obj, TextOutput::LineEnds::AsGiven, 1u << 20, failure);
    TextOutput editor("editor", &err, TextOutput::LineEnds::AsGiven, 1u << 20, failure);
    // The first three outputs are passed as objects, the editor output by address.
    orvek::Assembler a(o, {console, listing, object, &editor});
    // The reader gets the language from the same options as the assembler, so both follow the
    // rules of -x.
    orvek::SourceReader source(" NOP\nDEBUG NOP\n", "main.asm", o.language);
    a.assemble(source);
    // Pushes any text the output still holds into err; the comparison below reads the stream, not
    // the output.
    editor.flush();
    EXPECT_EQ(err.str(), "main.asm:2:1: error: Multi defined label: 'DEBUG', defined at lines -D and 2\n");
}

TEST(EditorLines, PieceOfALongLine) {
    const std::string source = "*" + std::string(130, '-') + "\n";
    auto r = harness::assemble(source, "e");
    EXPECT_EQ(r.editor,
              "main.asm:1:128: error: line too long: characters from column 128 on are read as a line of their own "
              "(at most 127; -x reads lines whole)\n"
              "main.asm:1:128: error: invalid label: '----' does not begin with a letter or '_'\n");
}

}  // namespace

namespace {

// With -e the messages that end a run also reach standard error as
// "orvek: MESSAGE"; without it standard error stays empty.
TEST(EditorLines, FatalMessagesOnStandardError) {
    // The arguments start with the source file, and the errors are all that standard error may
    // hold. The first two rows differ only in -e, which shows that the option alone decides
    // whether the message appears there.
    struct Fatal {
        const char *what;
        std::vector<std::string> args;
        const char *errors;
    } cases[] = {
        {"no source", {"none.asm", "-e"}, "orvek: source file 'none.asm' open error\n"},
        {"no source, without -e", {"none.asm"}, ""},
        {"the listing over the source", {"p.asm", "-e", "--listing=p.asm"}, "orvek: listing file 'p.asm' is the source file\n"},
        {"an object file in a missing folder", {"p.asm", "-e", "--object=no/such/p.s19"},
         "orvek: object file 'no/such/p.s19' open error\n"},
    };
    for (const Fatal &c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each row, so a file left by one run cannot change the outcome of the
        // next.
        testutil::TempDir t;
        // Written for every row, while none.asm is never created; the rows that name p.asm thus
        // get past opening the source and fail at the listing or object file.
        testutil::writefile(t.file("p.asm"), " NOP\n");
        // Runs with the temporary folder as working directory, so the relative names in the
        // arguments and in the expected messages refer to it.
        auto r = testutil::run(ORVEK_BIN, c.args, t.path());
        // The exit status is 1 with or without -e; only the text on standard error differs.
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.errors);
    }
}

}  // namespace

namespace {

// -x names the source in an S0 record before the data, as other tools do;
// the classic object file has none.
TEST(HeaderRecord, OnlyWithTheExtendedLanguage) {
    auto x = harness::assemble(" ORG $E000\n LDAA #1\n", "x");
    // The count 0B is 11: two address bytes, the eight characters of the name and the checksum.
    // The harness keeps this record apart from the data records, which is why the next check does
    // not show it.
    EXPECT_EQ(x.header, "S00B00006D61696E2E61736DE0\n");   // "main.asm"
    EXPECT_EQ(x.srec, "S105E000860193\nS9030000FC\n");
    auto classic = harness::assemble(" ORG $E000\n LDAA #1\n");
    EXPECT_EQ(classic.header, "");
    // Through the program: the file name without its folders; srec_info reads it.
    testutil::TempDir t;
    // The source goes into a subfolder so that its path differs from its bare name; the header
    // must carry the bare name.
    std::filesystem::create_directory(t.file("src"));
    testutil::writefile(t.file("src/rom.asm"), " NOP\n");
    auto r = testutil::run(ORVEK_BIN, {"src/rom.asm", "-x"}, t.path());
    EXPECT_EQ(r.status, 0);
    // The count 0A covers two address bytes, the seven characters of 'rom.asm' and the checksum;
    // with 'src/' it would be larger. The object file lands beside the source, not in the working
    // directory, and its lines end in CR LF, unlike the text the harness returns.
    EXPECT_EQ(testutil::readfile(t.file("src/rom.s19")), "S00A0000726F6D2E61736D38\r\nS104000001FA\r\nS9030000FC\r\n");
}

}  // namespace
