// Nothing wrong in silence, nothing lost: the real orvek on the inputs a
// user most likely did not mean as they read classically (a long line, a
// long name, a byte written twice, code past $FFFF, ';' comments without
// -x, ignored arguments, a source that never ends) and on the output names
// of --object and --listing. Each case checks standard output, standard
// error, the files and the status.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <utility>

#include "testutil.h"

namespace fs = std::filesystem;
using testutil::readfile;
using testutil::writefile;

namespace {

// One run of orvek and all that is checked of it. The tables fill the fields by position, so their
// order is part of every case: a field put in between would shift the braces that follow it.
struct Case {
    const char *what;
    // Names are relative to the folder of the case. Content that starts with "->" can't be written
    // as plain text, since runCase takes it for a link.
    std::map<std::string, std::string> files;   // name, content; "->NAME" makes a link to NAME
    std::vector<std::string> args;
    int status;
    // Substrings searched for one by one, so neither their order in the output nor anything around
    // them is checked.
    std::vector<std::string> shown;              // texts standard output must hold
    // Compared whole: an empty string demands that the run says nothing on standard error, so a
    // new warning fails the cases that expect silence.
    std::string errors;                          // standard error, exactly
    // A file that is not named here goes unchecked, unless it is in absent or its name starts with
    // a dot.
    std::map<std::string, std::string> written;  // files and their content afterwards ("*": any)
    // The default lets a case end after written.
    std::set<std::string> absent = {};           // files that must not exist afterwards
};

// Builds the text of an expected object file: each record ends in CR LF, and the S9 end record is
// added here, so callers pass only what comes before it. The S0 record expected with -x is passed
// by the case too. Checksums are part of the literals; S104000001FA, for example, counts 4 bytes,
// 04+00+00+01 is 05, and its complement is FA.
std::string records(std::initializer_list<const char *> lines) {
    std::string s;
    for (const char *l : lines) s += std::string(l) + "\r\n";
    return s + "S9030000FC\r\n";
}

// 151 characters: the first 127 are one line, " INX   more comment text" another.
const std::string PADDED_COMMENT = "*" + std::string(125, '-') + "  INX   more comment text\n";
// What the source prog in the CommandLine test assembles to: 86 01 for LDAA #1 and C6 02 for LDAB
// #2, at $E000. A change to either needs the other changed.
const std::string ROM = records({"S107E0008601C602C9"});
// Two lines have ';' as their first character after blanks, and the cases expect the count 2. The
// ';' behind LDAA #1 starts no line and must stay out of that count.
const std::string SEMICOLONS = "; a comment in another dialect\n ORG $E000\n  ; indented\n LDAA #1 ; a note\n";

// Sets up the folder, runs orvek once in it, then compares status, output and files. Most checks
// are EXPECT, so one failure doesn't hide the others. The ASSERT on a missing file returns from
// this function alone: the rest of that case is dropped, and the caller's loop goes on with the
// next one.
void runCase(const Case &c) {
    // Adds the description to every failure below, the only way to tell which table entry failed,
    // as all entries share these lines.
    SCOPED_TRACE(c.what);
    testutil::TempDir t;
    // The map is walked in order of name, not as the case lists it: l.lst is linked before p.asm
    // is written. That works because a symbolic link may be made before its target exists.
    for (const auto &[name, content] : c.files) {
        // The target is stored as given, so "->p.asm" leads to the file beside the link and
        // "->/dev/zero" to the device.
        if (content.rfind("->", 0) == 0)
            fs::create_symlink(content.substr(2), t.file(name));
        else
            writefile(t.file(name), content);
    }
    // The folder of the case is the working directory, so the bare names in args and in the
    // expected messages refer to the files just written.
    auto r = testutil::run(ORVEK_BIN, c.args, t.path());
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    for (const auto &s : c.shown) EXPECT_NE(r.out.find(s), std::string::npos) << s << "\nin:\n" << r.out;
    EXPECT_EQ(r.err, c.errors);
    // Runs after orvek has ended, so inputs listed here are checked for being unchanged, as the
    // ROM image dump.s19 is.
    for (const auto &[name, content] : c.written) {
        ASSERT_TRUE(fs::exists(t.file(name))) << name;
        // With "*" the file must exist, but its content is free, as for listings whose text the
        // case doesn't pin down.
        if (content != "*") {
            EXPECT_EQ(readfile(t.file(name)), content) << name;
        }
    }
    // exists follows links, so a link whose target is missing would also count as absent.
    for (const auto &name : c.absent) EXPECT_FALSE(fs::exists(t.file(name))) << name;
    // Whatever the run, no hidden new file stays behind.
    for (const auto &e : fs::directory_iterator(t.path()))
        EXPECT_NE(e.path().filename().string()[0], '.') << e.path();
}

// Status 0 goes with warnings alone and 3 with assembly errors, and an object file is expected in
// both. Errors reach standard error only with -e, while warnings and the hint about ';' appear
// there without it.
TEST(Warnings, SourcesReadOtherwiseThanMeant) {
    // Expected records can be traced by hand. For FDB 1,2,3 at $FFFC, four bytes fill $FFFC to
    // $FFFF and 00 03 goes to $0000; FDB $E000 at $FFFE then rewrites two bytes, but only the
    // first is named. For L0040 at $40, the direct form 96 40 takes two bytes and puts NEXT at
    // $42, so the BRA at $43 has offset FD; had the first pass counted three bytes, NEXT would be
    // one too high. Y RMB Y at $10 reserves $10 bytes, which puts Z at $20.
    const Case cases[] = {
        {"a long line: its second piece is an error, on the line of the file with -e",
         {{"p.asm", " ORG $E000\n" + PADDED_COMMENT + " NOPE\n"}},
         {"p.asm", "-e"},
         3,
         {"    3 E000 08                  INX                      more", "00003  line too long\n",
          "00004  opcode error\n"},
         "p.asm:2:128: error: line too long: characters from column 128 on are read as a line of their own (at most "
         "127; -x reads lines whole)\n"
         "p.asm:3:2: error: opcode error: 'NOPE' is no HC11 mnemonic or directive\n",
         {{"p.s19", records({"S105E000080012"})}}},
        {"a line of 127 characters with its line feed is one line",
         {{"p.asm", "*" + std::string(125, '-') + "\n NOP\n"}}, {"p.asm"}, 0, {"Total error(s) =     0"}, "",
         {{"p.s19", records({"S104000001FA"})}}},
        {"a classic reference longer than 16 characters finds no shorter label",
         {{"p.asm", "SERIAL_RX_BUFFER EQU $40\nSERIAL_RX_BUFFER_B EQU $80\n LDAA SERIAL_RX_BUFFER_B\n"}},
         {"p.asm", "-o"},
         3,
         {"00003  Undefined label\n"},
         "",
         {{"p.s19", records({"S1060000B6000043"})}}},
        {"with -x it finds the label of its own name",
         {{"p.asm", "SERIAL_RX_BUFFER EQU $40\nSERIAL_RX_BUFFER_B EQU $80\n LDAA SERIAL_RX_BUFFER_B\n"}},
         {"p.asm", "-o", "-x"},
         0,
         {"Total error(s) =     0"},
         "",
         {{"p.s19", records({"S0080000702E61736D18", "S10500009680E4"})}}},
        {"a byte written twice is named once per line; the object is as before",
         {{"p.asm", " ORG $E000\n LDAA #1\n LDAB #2\n ORG $E001\n INX\n FDB $E000,$E002\n"}},
         {"p.asm", "-o"},
         0,
         {"Total error(s) =     0"},
         "p.asm:5: warning: $E001 already written by line 2\np.asm:6: warning: $E002 already written by line 3\n",
         {{"p.s19", records({"S107E0008601C602C9", "S108E00108E000E0024C"})}}},
        {"two warnings on one line: each is a line of standard error, in the order raised",
         {{"p.asm", " ORG $E000\n FCB 1,2\n ORG $E001\nAAAAAAAAAAAAAAAAAAAABBBBBBBBBBBB_TAIL FCB 3\n"}},
         {"p.asm", "-o", "-x"},
         0,
         {"Total error(s) =     0"},
         "p.asm:4: warning: label 'AAAAAAAAAAAAAAAAAAAABBBBBBBBBBBB_TAIL' is cut to its first 32 characters\n"
         "p.asm:4: warning: $E001 already written by line 2\n",
         {{"p.s19", records({"S0080000702E61736D18", "S105E000010217", "S104E0010317"})}}},
        {"written first by a line of a file whose name holds a line feed: the name's second line is a warning line too",
         {{"m\nx.asm", " ORG $E000\n NOP\n INCLUDE \"i.asm\"\n"}, {"i.asm", " ORG $E000\n INX\n"}},
         {"m\nx.asm", "-o", "-x"},
         0,
         {"Total error(s) =     0"},
         "i.asm:2: warning: $E000 already written by line 2 of m\ni.asm:2: warning: x.asm\n",
         {{"m\nx.s19", "*"}}},
        {"warned on the same line of two included files with names of one length, then in the main file",
         {{"p.asm", " ORG $E000\n FCB 1,2,3\n INCLUDE \"a.inc\"\n INCLUDE \"b.inc\"\n NOP\n"},
          {"a.inc", " ORG $E000\n NOP\n"},
          {"b.inc", " ORG $E001\n INX\n"}},
         {"p.asm", "-o", "-x"},
         0,
         {"Total error(s) =     0"},
         "a.inc:2: warning: $E000 already written by line 2 of p.asm\n"
         "b.inc:2: warning: $E001 already written by line 2 of p.asm\n"
         "p.asm:5: warning: $E002 already written by line 2\n",
         {{"p.s19", records({"S0080000702E61736D18", "S106E00001020313", "S106E0000108010F"})}}},
        {"code past $FFFF: the record ends there and the bytes go on at $0000",
         {{"p.asm", " ORG $FFFC\n FDB 1,2,3\n ORG $FFFE\n FDB $E000\n"}},
         {"p.asm", "-o"},
         0,
         {"Total error(s) =     0"},
         "p.asm:2: warning: code runs past $FFFF and wraps to $0000\n"
         "p.asm:4: warning: $FFFE already written by line 2\n",
         {{"p.s19", records({"S107FFFC00010002FA", "S10500000003F7", "S105FFFEE0001D"})}}},
        {"code that goes on at $0000 after the vectors wraps too",
         {{"p.asm", " ORG $FFFE\n FDB $E000\n NOP\n"}},
         {"p.asm", "-o"},
         0,
         {},
         "p.asm:3: warning: code runs past $FFFF and wraps to $0000\n",
         {{"p.s19", records({"S105FFFEE0001D", "S104000001FA"})}}},
        {"two labels alike in their first 32 characters: the cut that makes them one name is named",
         {{"p.asm", "AAAAAAAAAAAAAAAAAAAABBBBBBBBBBBB_TAIL NOP\n  AAAAAAAAAAAAAAAAAAAABBBBBBBBBBBB_TAILX: NOP\n"}},
         {"p.asm", "-o", "-x"},
         3,
         {"Multi defined label"},
         "p.asm:1: warning: label 'AAAAAAAAAAAAAAAAAAAABBBBBBBBBBBB_TAIL' is cut to its first 32 characters\n"
         "p.asm:2: warning: label 'AAAAAAAAAAAAAAAAAAAABBBBBBBBBBBB_TAILX' is cut to its first 32 characters\n",
         {{"p.s19", "*"}}},
        {"an ORG $0000 after the vectors places the counter: no wrap",
         {{"p.asm", " ORG $FFFE\n FDB $E000\n ORG $0000\n NOP\n"}},
         {"p.asm", "-o"},
         0,
         {},
         "",
         {{"p.s19", records({"S105FFFEE0001D", "S104000001FA"})}}},
        {"';' comments without -x and errors: the last line names -x",
         {{"p.asm", SEMICOLONS}},
         {"p.asm", "-o"},
         3,
         {},
         "orvek: 2 lines begin with ';': the option -x reads ';' comments and the other common dialects\n",
         {{"p.s19", "*"}}},
        {"with -z, whose first pass runs more than once, each line is counted once",
         {{"p.asm", SEMICOLONS}},
         {"p.asm", "-o", "-z"},
         3,
         {},
         "orvek: 2 lines begin with ';': the option -x reads ';' comments and the other common dialects\n",
         {{"p.s19", "*"}}},
        {"the same with -x assembles",
         {{"p.asm", SEMICOLONS}}, {"p.asm", "-o", "-x"}, 0, {"Total error(s) =     0"}, "",
         {{"p.s19", records({"S0080000702E61736D18", "S105E000860193"})}}},
        {"RMB's own label is defined before its operand, in the first pass too",
         {{"p.asm", " ORG $10\nY RMB Y\nZ NOP\n"}},
         {"p.asm", "-o"},
         0,
         {"Total error(s) =     0"},
         "",
         {{"p.s19", records({"S104002001DA"})}}},
        {"an own-line label named by a direct operand: the same form in both passes",
         {{"p.asm", " ORG $40\nL0040 LDAA L0040\nNEXT NOP\n BRA NEXT\n"}},
         {"p.asm", "-o"},
         0,
         {"Total error(s) =     0"},
         "",
         {{"p.s19", records({"S108004096400120FDC3"})}}},
    };
    // Each case gets its own folder, so none sees the files of another and their order doesn't
    // matter.
    for (const Case &c : cases) runCase(c);
}

// A program written again over itself: every line of the second copy is
// warned of, one line of standard error each, its number counted on from
// the line before through 9, 99 and 999, and each address named with the
// line that wrote it first.
TEST(Warnings, EveryLineWrittenAgain) {
    // Source and expected warnings grow side by side, so the line numbers in the messages come
    // from the source itself and are not typed in.
    std::string source, errors;
    // Number of the line added last, counted from 1 as orvek counts; add must be the only code
    // that appends to source, or the two drift apart.
    int line = 0;
    auto add = [&](const std::string &text) {
        source += text + "\n";
        return ++line;
    };
    // Sixty operands make a line of 124 characters, below the 127 at which a classic read would
    // cut it in two and upset the line numbers. The loop starts at 1 because the first 0 is
    // already there.
    std::string zeros = " FCB 0";
    for (int i = 1; i < 60; i++) zeros += ",0";
    // Shared by the ORG line and the warnings. The ORG text must survive until its second add, so
    // the warnings may overwrite it only after that.
    char text[96];
    // Each copy: ORG, lines of sixty bytes, the same ORG, a NOP for each byte.
    for (const auto &[origin, writers] : {std::pair{0x0100, 1}, std::pair{0x0200, 17}}) {
        std::snprintf(text, sizeof text, " ORG $%04X", origin);
        add(text);
        // Taken after the ORG is added and before the FCB lines, so it is the number of the first
        // FCB line: 2 in the first block, 65 in the second.
        const int first = line + 1;
        for (int k = 0; k < writers; k++) add(zeros);
        add(text);
        // NOP is one byte, so the counter is also the offset from the origin, and each NOP
        // rewrites exactly one byte.
        for (int at = 0; at < 60 * writers; at++) {
            const int again = add(" NOP");
            std::snprintf(text, sizeof text, "p.asm:%d: warning: $%04X already written by line %d\n", again, origin + at,
                          first + at / 60);
            errors += text;
        }
    }
    // Status 0 and no errors in the total: over a thousand warnings still leave the run a success.
    runCase({"every line written again", {{"p.asm", source}}, {"p.asm", "-o"}, 0, {"Total error(s) =     0"}, errors,
             {{"p.s19", "*"}}});
}

// Pins down how arguments are read and which files may be written. Status 1 stands for a file that
// can't be opened or must not be replaced, 4 for options that can't be read; the cases with 4 also
// expect that no output file appears.
TEST(Warnings, CommandLine) {
    // Assembles to ROM. The label S is there for the --cycles case, which looks for the whole
    // listing line of LDAA.
    const std::string prog = " ORG $E000\nS LDAA #1\n LDAB #2\n";
    // The entries rest on what each letter leaves out: -o writes no listing file and -l no object
    // file, so -o with -L yields neither though the run succeeds. A refused listing name also
    // means no object file: with --object=out.s19 --listing=./out.s19 the two spellings name one
    // file, and out.s19 must not exist afterwards. Where an output name hits a source, the source
    // is listed in written to show that its text survived.
    const Case cases[] = {
        {"a second name is ignored, and said so",
         {{"p.asm", prog}}, {"p.asm", "two.asm"}, 0, {"Source file:p.asm\n"},
         "orvek: 'two.asm' ignored (options begin with '-')\n", {{"p.s19", ROM}, {"p.lst", "*"}}},
        {"only the first letter of an option counts",
         {{"p.asm", prog}}, {"p.asm", "-cs"}, 0, {"Source file:p.asm\n"},
         "orvek: in '-cs' only 'c' counts: write -c -s\n", {{"p.s19", ROM}}, {"p.lst"}},
        {"options before the source name",
         {{"p.asm", prog}}, {"-o", "-L", "p"}, 0, {"Source file:p.asm\n"}, "", {}, {"p.s19", "p.lst"}},
        {"the values of -D and -I are never named as letters, also before the source name",
         {{"p.asm", prog}}, {"-DMODE=2", "-Iinc", "p.asm", "-dX", "-os"}, 0, {"Source file:p.asm\n"},
         "orvek: in '-os' only 'o' counts: write -o -s\n", {{"p.s19", ROM}}, {"p.lst"}},
        {"-D without a name is a definition that does not read, as -D=5 is",
         {{"p.asm", prog}}, {"p.asm", "-D"}, 4, {"orvek: -D: not a name and a value\n"}, "", {}, {"p.s19", "p.lst"}},
        {"-d alone, before the source name",
         {{"p.asm", prog}}, {"-d", "p.asm"}, 4, {"orvek: -D: not a name and a value\n"}, "", {}, {"p.s19", "p.lst"}},
        {"-D=5 has no name",
         {{"p.asm", prog}}, {"p", "-D=5"}, 4, {"orvek: -D=5: not a name and a value\n"}, "", {}, {"p.s19", "p.lst"}},
        {"a first argument that names a file stays the source",
         {{"-o.asm", prog}}, {"-o", "p"}, 0, {"Source file:-o.asm\n"},
         "orvek: 'p' ignored (options begin with '-')\n", {{"-o.s19", ROM}}},
        {"the -h forms keep their classic reading",
         {{"p.asm", prog}}, {"-h", "p.asm"}, 1, {"source file '-h.asm' open error\n"},
         "orvek: 'p.asm' ignored (options begin with '-')\n", {}, {"p.s19"}},
        {"--object and --listing name the files; the image of the dump stays",
         {{"dump.ASM", prog}, {"dump.s19", "the ROM image\n"}},
         {"dump.ASM", "--object=dump-new.s19", "--listing=edit.lst"},
         0,
         {"Object file:dump-new.s19\n", "List   file:edit.lst\n"},
         "",
         {{"dump.s19", "the ROM image\n"}, {"dump-new.s19", ROM}, {"edit.lst", "*"}},
         {"dump.lst"}},
        {"orvek dump.ASM alone replaces dump.s19",
         {{"dump.ASM", prog}, {"dump.s19", "the ROM image\n"}}, {"dump.ASM", "-o"}, 0, {}, "",
         {{"dump.s19", ROM}}},
        {"--object never writes over the source",
         {{"p.asm", prog}}, {"p.asm", "--object=p.asm"}, 1, {"object file 'p.asm' is the source file\n"}, "",
         {{"p.asm", prog}}, {"p.lst"}},
        {"--listing never writes over the source through a link",
         {{"p.asm", prog}, {"l.lst", "->p.asm"}}, {"p.asm", "--listing=l.lst"}, 1,
         {"listing file 'l.lst' is the source file\n"}, "", {{"p.asm", prog}, {"l.lst", prog}}, {"p.s19"}},
        {"the listing never replaces the object file",
         {{"p.asm", prog}}, {"p.asm", "--object=out.s19", "--listing=./out.s19"}, 1,
         {"listing file './out.s19' is the object file\n"}, "", {}, {"out.s19"}},
        {"with -x an output never replaces an included file",
         {{"p.asm", " INCLUDE \"inc.asm\"\n"}, {"inc.asm", prog}}, {"p.asm", "-x", "--object=inc.asm"}, 1,
         {"object file 'inc.asm' is an included source file\n"}, "", {{"inc.asm", prog}}, {"p.lst"}},
        {"an output option that cannot apply is named",
         {{"p.asm", prog}}, {"p.asm", "-l", "--object=a.s19", "--object=b.s19"}, 0, {}, 
         "orvek: '--object=a.s19' ignored: the last one counts\n"
         "orvek: '--object=b.s19' ignored: -l writes no object file\n",
         {{"p.lst", "*"}}, {"a.s19", "b.s19", "p.s19"}},
        {"the cycle column without a listing is named; with -c it is on the console",
         {{"p.asm", prog}}, {"p.asm", "-o", "-y"}, 0, {}, 
         "orvek: -y (--cycles) shows its column only on the lines with messages: -o writes no listing file\n",
         {{"p.s19", ROM}}, {"p.lst"}},
        {"--cycles is -y; with -c it lists on the console",
         {{"p.asm", prog}}, {"p.asm", "-c", "--cycles"}, 0, {"E000 8601       [  2     2] S        LDAA    #1"}, "", {{"p.s19", ROM}}, {"p.lst"}},
        {"--cycles takes no value",
         {{"p.asm", prog}}, {"p.asm", "--cycles=1"}, 4, {"options:\n"}, "orvek: unknown option '--cycles=1'\n",
         {}, {"p.s19", "p.lst"}},
        {"an empty output name is refused",
         {{"p.asm", prog}}, {"p.asm", "--listing="}, 4, {}, "orvek: '--listing=' names no file\n", {},
         {"p.s19", "p.lst"}},
        {"an unknown long option shows the summary",
         {{"p.asm", prog}}, {"p.asm", "--objects=x"}, 4, {"options:\n"}, "orvek: unknown option '--objects=x'\n",
         {}, {"p.s19", "x"}},
    };
    for (const Case &c : cases) runCase(c);
}

// A source that never ends is read up to 16 MiB and refused.
TEST(Warnings, EndlessSources) {
    if (!fs::exists("/dev/zero")) GTEST_SKIP() << "no /dev/zero";
    // The links give the device an ordinary name or folder: z.asm makes the output names
    // predictable, and dev lets -Idev find the file zero as dev/zero. Of the two include cases,
    // only the one with -e expects the message on standard error as well.
    const Case cases[] = {
        {"the source", {{"z.asm", "->/dev/zero"}}, {"z.asm"}, 1, {"source file 'z.asm' is larger than 16 MiB\n"}, "",
         {}, {"z.s19", "z.lst"}},
        {"an included file, on its INCLUDE line", {{"p.asm", " NOP\n INCLUDE \"/dev/zero\"\n"}}, {"p.asm", "-x", "-e"},
         1, {"p.asm:2: include file '/dev/zero' is larger than 16 MiB\n"},
         "p.asm:2: error: include file '/dev/zero' is larger than 16 MiB\n", {}, {"p.s19", "p.lst"}},
        {"an included file found in a folder of -I, named by its path there",
         {{"p.asm", " NOP\n INCLUDE \"zero\"\n"}, {"dev", "->/dev"}}, {"p.asm", "-x", "-Idev"}, 1,
         {"p.asm:2: include file 'dev/zero' is larger than 16 MiB\n"}, "", {}, {"p.s19", "p.lst"}},
    };
    for (const Case &c : cases) runCase(c);
}

// A source whose size the system does not tell (a pipe) is read whole,
// beyond the room first taken for it, and edited in place as a file is
// (the byte-order mark and the carriage returns dropped): the same listing
// and object as from a file with the same text.
TEST(Warnings, SourceOfUnknownSize) {
    if (!fs::exists("/dev/stdin")) GTEST_SKIP() << "no /dev/stdin";
    // The mark stands right before the ORG, so leaving it in would spoil the first line. The blank
    // after \xBF also ends the hex escape.
    std::string source = "\xEF\xBB\xBF ORG $0100\r\n";
    // Far more than the 64 KiB a Linux pipe holds by default, so the text can't arrive in one
    // piece. It comes to about 12,000 instructions of two bytes, which from $0100 stays well below
    // $FFFF, and i % 256 keeps each operand within a byte.
    for (int i = 0; source.size() < 200000; i++) source += "L" + std::to_string(i) + " LDAA #" + std::to_string(i % 256) + "\r\n";
    // The last line refers to the first label, so losing either end of the text shows up in the
    // object file.
    source += " JMP L0\r\n";
    testutil::TempDir t;
    writefile(t.file("q.asm"), source);
    // With the link, p.asm is named on the command line like any source, and its outputs get the
    // names p.s19 and p.lst beside those of q.asm.
    fs::create_symlink("/dev/stdin", t.file("p.asm"));
    // The last argument is the text fed to standard input, which the link leads back to.
    const auto piped = testutil::run(ORVEK_BIN, {"p.asm"}, t.path(), source);
    const auto file = testutil::run(ORVEK_BIN, {"q.asm"}, t.path());
    EXPECT_EQ(piped.status, 0);
    EXPECT_EQ(file.status, 0);
    EXPECT_NE(piped.out.find("Total error(s) =     0"), std::string::npos);
    EXPECT_EQ(readfile(t.file("p.s19")), readfile(t.file("q.s19")));
    EXPECT_EQ(readfile(t.file("p.lst")), readfile(t.file("q.lst")));
    // Two outputs cut short in the same way would pass the comparisons above; a listing longer
    // than its source rules that out.
    EXPECT_GT(readfile(t.file("q.lst")).size(), source.size());
}

// So is an answer at the prompt that never ends its line.
TEST(Warnings, EndlessAnswer) {
    testutil::TempDir t;
    // Without arguments orvek asks for its input. The 70000 zero bytes hold no line feed and
    // exceed 64 KiB, which is 65536.
    auto r = testutil::run(ORVEK_BIN, {}, t.path(), std::string(70000, '\0'));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "orvek: an answer longer than 64 KiB\n");
    // The refusal must come before any output file is created.
    EXPECT_TRUE(fs::is_empty(t.path()));
}

// Memory that runs out ends the run with orvek's own message, whichever
// allocation fails: the address space is limited through the shell.
TEST(Warnings, MemoryRunsOut) {
#if defined(__SANITIZE_ADDRESS__)
    // GCC defines this macro under the address sanitizer; Clang is asked through __has_feature.
    // That test needs an #if of its own, because a compiler without __has_feature could not parse
    // the call even behind a defined() on the same line.
    GTEST_SKIP() << "the sanitizer needs more address space than the limit leaves";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "the sanitizer needs more address space than the limit leaves";
#endif
#endif
    testutil::TempDir t;
    std::string big;
    // Stays under the 16 MiB limit on sources, or the run would be refused for its size before
    // memory matters. Every line defines a new label, which makes the symbols need much room as
    // well.
    for (int i = 0; big.size() < (std::size_t{15} << 20); i++) big += "L" + std::to_string(i) + " NOP\n";
    writefile(t.file("big.asm"), big);
    // Collects the statuses over all limits for the check after the loop.
    std::set<int> seen;
    // From too little to read the source to too little for the symbols.
    for (const char *kib : {"12000", "40000", "60000"}) {
        SCOPED_TRACE(kib);
        // The argument after the script becomes $0, so the path of orvek needs no quoting inside
        // the script. exec puts orvek in the shell's place under the limit, and the status seen is
        // its own.
        auto r = testutil::run("/bin/sh", {"-c", std::string("ulimit -v ") + kib + "; exec \"$0\" big.asm -x", ORVEK_BIN},
                               t.path());
        // Status 1 comes with the message on standard error, 2 with the full symbol table on
        // standard output. A crash or a kill by signal gives neither and fails here.
        EXPECT_TRUE(r.status == 1 || r.status == 2) << r.status << r.out << r.err;
        if (r.status == 1) {
            EXPECT_NE(r.err.find("orvek: memory ran out\n"), std::string::npos) << r.err;
        } else {
            EXPECT_NE(r.out.find("symbol table overflow\n"), std::string::npos) << r.out;
        }
        seen.insert(r.status);
        // Also catches hidden or half-written files, since any name but the source's fails.
        for (const auto &e : fs::directory_iterator(t.path())) EXPECT_EQ(e.path().filename(), "big.asm");
    }
    // Each run may end with status 2, so without this check the test could pass without once
    // reaching the message about memory.
    EXPECT_TRUE(seen.count(1)) << "no run ran out of memory";
}

}  // namespace
