// The analysis (-a) on programs whose sources we have (tests/analysis):
// which bytes tamsil -a -g writes as instructions, against the
// instruction lines of the original listing, and the exact round trip of
// every output.  The same figures come from bench/analysis.py.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <set>
#include <sstream>

#include "loaded_memory.h"
#include "testutil.h"

namespace fs = std::filesystem;
using roundtrip::LoadedMemory;
using roundtrip::readSRecords;
using testutil::readfile;

namespace {

bool isDirective(const std::string &mnemonic) {
    static const char *names[] = {"ORG", "EQU", "SET", "END", "OPT", "NAM", "FCB", "FDB", "FCC", "RMB",
                                  // the data of the other dialects (orvek -x)
                                  ".BYTE", ".DB", ".FCB", ".WORD", ".DW", ".FDB", "DB", "DEFB", "DC.B", "DW",
                                  "DEFW", "DC.W", ".ASCII", ".ASCIZ", ".ASCIS", "FILL", "ZMB", "BSZ", "DS", "DEFS",
                                  "DS.B", "DS.W", ".DS", ".BLKB", ".RMB", ".ORG", ".EQU"};
    std::string upper = mnemonic;
    for (char &c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const char *n : names)
        if (upper == n) return true;
    return false;
}

// The empty string needs its own test, because a search in it finds no foreign character either.
// Lower case digits are refused.
bool hexField(const std::string &s) {
    return !s.empty() && s.find_first_not_of("0123456789ABCDEF") == std::string::npos;
}

// The addresses of the bytes of the instruction lines of an orvek listing:
// line number, address, bytes, then the label (column 22) and the
// mnemonic (column 31).
std::set<int> codeBytes(const std::string &listing) {
    std::set<int> code;
    std::istringstream in(listing);
    for (std::string line; std::getline(in, line);) {
        if (line.size() < 32 || line[5] != ' ' || line[10] != ' ') continue;
        std::string address = line.substr(6, 4), bytes = line.substr(11, line.find(' ', 11) - 11);
        if (!hexField(address) || !hexField(bytes)) continue;
        // The mnemonic is in column 31, or after a label longer than the
        // label column.
        std::istringstream fields(line.substr(line[30] == ' ' ? 31 : 22));
        std::string mnemonic;
        if (line[30] != ' ') fields >> mnemonic;
        if (!(fields >> mnemonic) || isDirective(mnemonic)) continue;
        int a = std::stoi(address, nullptr, 16);
        for (std::size_t i = 0; i < bytes.size() / 2; i++) code.insert((a + static_cast<int>(i)) & 0xFFFF);
    }
    return code;
}

// Gives the address of the first line with this label, or -1, which no address can be. The label
// field is nine characters wide, so a longer name would not be found.
int labelAddress(const std::string &listing, const std::string &name) {
    std::istringstream in(listing);
    for (std::string line; std::getline(in, line);) {
        if (line.size() < 31 || !hexField(line.substr(6, 4))) continue;
        std::string label = line.substr(22, 9);
        label = label.substr(0, label.find(' '));
        if (label == name) return std::stoi(line.substr(6, 4), nullptr, 16);
    }
    return -1;
}

// Pads to the given width but never cuts, so callers mask a value that might be wider.
std::string hex(unsigned value, int digits) {
    char b[16];
    std::snprintf(b, sizeof b, "%0*X", digits, value);
    return b;
}

// The S1 records of the text with the start address in the S9 record.
std::string withStart(const std::string &srec, int start) {
    std::istringstream in(srec);
    std::string out;
    // Keeps the data records and drops the old S9. getline leaves the CR on the line, so adding
    // "\n" restores the CR LF.
    for (std::string line; std::getline(in, line);)
        if (line.rfind("S1", 0) == 0) out += line + "\n";
    // The 3 is the record's count byte. For a start of $E000 the sum is $E3 and its complement 1C,
    // which gives S903E0001C.
    unsigned sum = 3 + (static_cast<unsigned>(start) >> 8) + (static_cast<unsigned>(start) & 0xFF);
    return out + "S903" + hex(static_cast<unsigned>(start), 4) + hex(~sum & 0xFF, 2) + "\r\n";
}

// The same bytes as Intel HEX, with the start address in a type 05 record.
std::string asIntelHex(const LoadedMemory &m, int start) {
    std::string out;
    // The checksum is the negated sum, so all bytes of a record add up to 0 modulo 256: the end
    // record sums to 1 and closes with FF.
    auto record = [&](unsigned type, unsigned address, const std::vector<int> &data) {
        unsigned sum = static_cast<unsigned>(data.size()) + (address >> 8) + (address & 0xFF) + type;
        std::string r = ":" + hex(static_cast<unsigned>(data.size()), 2) + hex(address, 4) + hex(type, 2);
        for (int b : data) {
            r += hex(static_cast<unsigned>(b), 2);
            sum += static_cast<unsigned>(b);
        }
        out += r + hex(-sum & 0xFF, 2) + "\r\n";
    };
    // A negative at() marks an address that was not loaded. The loop moves on inside its body; a
    // data record ends at a gap, after 16 bytes or at $FFFF, so none wraps.
    for (int a = 0; a <= 0xFFFF;) {
        if (m.at(a) < 0) {
            a++;
            continue;
        }
        std::vector<int> data;
        int first = a;
        while (a <= 0xFFFF && m.at(a) >= 0 && data.size() < 16) data.push_back(m.at(a++));
        record(0, static_cast<unsigned>(first), data);
    }
    unsigned s = static_cast<unsigned>(start);
    // The type 05 record carries four address bytes, high byte first; the upper two stay zero for
    // a 16-bit start.
    record(5, 0, {0, 0, static_cast<int>(s >> 8), static_cast<int>(s & 0xFF)});
    record(1, 0, {});
    return out;
}

// Counts of bytes: code by the original listing, called by the listing of tamsil's source, found
// in both. found/code is the recall, found/called the precision.
struct Figures {
    std::size_t found = 0, code = 0, called = 0;
};

// Runs tamsil -a -g on the input; a failure text, or empty with the figures.
std::string measure(const testutil::TempDir &t, const std::string &input, const LoadedMemory &want,
                    const std::set<int> &truth, Figures &figures) {
    auto gen = testutil::run(TAMSIL_BIN, {input, "-a", "-g", "-f"}, t.path());
    if (gen.status != 0) return "tamsil failed:\n" + gen.out + gen.err;
    std::string stem = input.substr(0, input.find('.'));
    // Assembling in.ASM under its own name would write in.s19 over the input.
    fs::rename(t.file(stem + ".ASM"), t.file("again.asm"));
    auto again = testutil::run(ORVEK_BIN, {"again.asm"}, t.path());
    if (again.status != 0) return "the generated source has errors:\n" + again.out;
    LoadedMemory got = readSRecords(readfile(t.file("again.s19")));
    // The figures are filled after this comparison, so a failed round trip leaves them untouched.
    std::string difference = roundtrip::firstDifference(want, got, true);
    if (!difference.empty()) return difference;
    std::set<int> called;
    for (int a : codeBytes(readfile(t.file("again.lst"))))
        if (want.at(a) >= 0) called.insert(a);
    figures.code = truth.size();
    figures.called = called.size();
    // Adds 1 for each address in both sets. The sum starts from what the caller passes, so it
    // needs fresh Figures.
    for (int a : called) figures.found += truth.count(a);
    return "";
}

}  // namespace

TEST(AnalysisCorpus, RecallAndPrecisionOfCodeBytes) {
    Figures all;
    int programs = 0;
    // The programs of the analysis corpus, and the examples in the classic
    // language (a monitor that prints through Y, an A/D logger, a timer).
    std::vector<fs::path> sources;
    for (const char *dir : {"tests/analysis", "examples"})
        for (auto &e : fs::directory_iterator(fs::path(SOURCE_DIR) / dir))
            if (e.path().extension() == ".asm") sources.push_back(e.path());
    for (const fs::path &path : sources) {
        const fs::directory_entry e(path);
        programs++;
        const std::string name = e.path().stem().string();
        testutil::TempDir t;
        const std::string source = readfile(e.path().string());
        testutil::writefile(t.file(name + ".asm"), source);
        // A program in another assembler's dialect says so in its first line.
        std::vector<std::string> assemble = {name + ".asm"};
        if (source.rfind("; orvek -x", 0) == 0) assemble.push_back("-x");
        ASSERT_EQ(testutil::run(ORVEK_BIN, assemble, t.path()).status, 0) << name;
        const std::string listing = readfile(t.file(name + ".lst"));
        const std::string srec = readfile(t.file(name + ".s19"));
        LoadedMemory want = readSRecords(srec);
        std::set<int> truth;
        for (int a : codeBytes(listing))
            if (want.at(a) >= 0) truth.insert(a);
        // A program entered by its end record's address comes both ways.
        std::vector<std::pair<std::string, std::string>> inputs = {{"in.s19", srec}};
        int start = labelAddress(listing, "MAIN");
        if (start >= 0) inputs = {{"in.s19", withStart(srec, start)}, {"in.hex", asIntelHex(want, start)}};
        for (const auto &[input, text] : inputs) {
            SCOPED_TRACE(name + " as " + input);
            testutil::writefile(t.file(input), text);
            Figures f;
            ASSERT_EQ(measure(t, input, want, truth, f), "");
            EXPECT_GE(f.found * 100, f.code * 95) << f.found << " of " << f.code << " code bytes found";
            EXPECT_GE(f.found * 1000, f.called * 995) << f.found << " of " << f.called << " bytes called code";
            all.found += f.found;
            all.code += f.code;
            all.called += f.called;
        }
    }
    EXPECT_GE(programs, 20);
    EXPECT_GE(all.found * 100, all.code * 97) << all.found << " of " << all.code;
    EXPECT_GE(all.found * 1000, all.called * 995) << all.found << " of " << all.called;
}
