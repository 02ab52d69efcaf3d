// The S-record files orvek writes, read by the srecord tools: srec_info
// must accept each one, and srec_cmp must find in it exactly the bytes that
// were emitted, compared with a file the test writes itself from the
// expected memory contents.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>

#include "testutil.h"

namespace fs = std::filesystem;
using Image = std::map<unsigned, unsigned char>;  // address -> byte

namespace {

bool havetools() {
    for (const char *p : {"srec_info", "srec_cat", "srec_cmp"})
        if (testutil::findonpath(p).empty()) return false;
    return true;
}

// A plain S-record file of the image: a header, data records of at most 16
// bytes in address order, and an end record.
std::string writesrec(const Image &image) {
    std::string out = "S00600004844521B\n";  // header "HDR"
    auto it = image.begin();
    while (it != image.end()) {
        unsigned start = it->first;
        std::vector<unsigned char> data;
        while (it != image.end() && it->first == start + data.size() && data.size() < 16) data.push_back(it++->second);
        unsigned sum = unsigned(data.size() + 3) + (start >> 8) + (start & 0xFF);
        char b[16];
        snprintf(b, sizeof b, "S1%02X%04X", unsigned(data.size() + 3), start);
        out += b;
        for (unsigned char c : data) {
            snprintf(b, sizeof b, "%02X", c);
            out += b;
            sum += c;
        }
        snprintf(b, sizeof b, "%02X\n", ~sum & 0xFF);
        out += b;
    }
    return out + "S9030000FC\n";
}

bool ishex(const std::string &s) { return !s.empty() && s.find_first_not_of("0123456789ABCDEF") == std::string::npos; }

// The bytes an orvek listing shows: the code field of the lines that carry an
// address ("%5d %04X <code>") and the data continuation lines ("      %04X <data>").
Image listedbytes(const std::string &listing) {
    Image image;
    std::istringstream in(testutil::lf(listing));
    std::string line;
    while (std::getline(in, line)) {
        if (line.size() < 12 || line[5] != ' ' || line[10] != ' ' || !ishex(line.substr(6, 4))) continue;
        unsigned addr = unsigned(std::stoul(line.substr(6, 4), nullptr, 16));
        std::string code = line.substr(11, 10);
        code.erase(code.find_last_not_of(' ') + 1);
        if (!ishex(code)) continue;
        for (size_t i = 0; i + 1 < code.size(); i += 2)
            image[(addr + i / 2) & 0xFFFF] = (unsigned char)std::stoul(code.substr(i, 2), nullptr, 16);
    }
    return image;
}

// Assembles src as name.asm in t, then has the tools read name.s19 and
// compare it with want. srecord reads a record that runs past $FFFF as
// reaching $10000 and beyond, while the HC11 address bus wraps, so the part
// above $FFFF is folded back onto $0000 first. Overlapping records need
// srec_cat's -multiple, under which the later record wins, as in memory.
void checkfile(const testutil::TempDir &t, const std::string &name, const Image &want, bool overlap) {
    const std::string s19 = name + ".s19";
    auto info = testutil::run(testutil::findonpath("srec_info"), {s19}, t.path());
    EXPECT_EQ(info.status, 0) << info.err;

    std::vector<std::string> args;
    if (overlap) args.push_back("-multiple");
    args.insert(args.end(), {s19, "-crop", "0", "0x10000", s19, "-crop", "0x10000", "0x20000", "-offset", "-0x10000",
                             "-o", "norm.s19"});
    auto cat = testutil::run(testutil::findonpath("srec_cat"), args, t.path());
    ASSERT_EQ(cat.status, 0) << cat.err;

    testutil::writefile(t.file("want.s19"), writesrec(want));
    auto cmp = testutil::run(testutil::findonpath("srec_cmp"), {"norm.s19", "want.s19"}, t.path());
    EXPECT_EQ(cmp.status, 0) << cmp.err << "\n" << testutil::readfile(t.file(s19));
}

void assemble(const testutil::TempDir &t, const std::string &name) {
    auto r = testutil::run(ORVEK_BIN, {name + ".asm"}, t.path());
    ASSERT_EQ(r.status, 0) << r.out;
}

std::vector<unsigned char> bytesof(const std::string &s) { return {s.begin(), s.end()}; }

struct Case {
    const char *name;
    const char *src;
    std::vector<std::pair<unsigned, std::vector<unsigned char>>> bytes;  // runs of bytes from an address
    bool overlap;
};

TEST(SrecTools, AcceptAndHoldExactlyTheEmittedBytes) {
    if (!havetools()) GTEST_SKIP() << "srec_info, srec_cat or srec_cmp is not installed";
    const Case cases[] = {
        {"gaps",
         " ORG $E000\n LDAA #1\n RMB 3\n NOP\n ORG $F000\n FDB $1234\n ORG $10FE\n FCB 1,2,3,4\n",
         {{0xE000, {0x86, 0x01}}, {0xE005, {0x01}}, {0xF000, {0x12, 0x34}}, {0x10FE, {1, 2, 3, 4}}},
         false},
        {"wrap", " ORG $FFFE\n FCB 1,2,3,4\n", {{0xFFFE, {1, 2}}, {0x0000, {3, 4}}}, false},
        {"bytes33",
         " ORG $C000\n FCC /ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456/\n",
         {{0xC000, bytesof("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456")}},
         false},
        {"nobytes", " ORG $E000\n RMB 16\n", {}, false},
        // The second ORG writes $E002 again: both records stay in the file.
        {"overlap", " ORG $E000\n FCB 1,2,3,4\n ORG $E002\n FCB 9\n", {{0xE000, {1, 2, 9, 4}}}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        testutil::TempDir t;
        testutil::writefile(t.file(std::string(c.name) + ".asm"), c.src);
        assemble(t, c.name);
        Image want;
        for (const auto &run : c.bytes)
            for (size_t i = 0; i < run.second.size(); i++) want[(run.first + i) & 0xFFFF] = run.second[i];
        checkfile(t, c.name, want, c.overlap);
        if (c.overlap) {
            // Without -multiple the tools see the address given twice.
            auto cat = testutil::run(testutil::findonpath("srec_cat"), {std::string(c.name) + ".s19", "-o", "x.s19"}, t.path());
            EXPECT_NE(cat.status, 0);
            EXPECT_NE(cat.err.find("multiple"), std::string::npos) << cat.err;
        }
    }
}

// The example programs: the object file holds exactly the bytes of the listing.
TEST(SrecTools, ExamplesHoldTheirListedBytes) {
    if (!havetools()) GTEST_SKIP() << "srec_info, srec_cat or srec_cmp is not installed";
    int seen = 0;
    for (auto &e : fs::directory_iterator(fs::path(SOURCE_DIR) / "examples")) {
        if (e.path().extension() != ".asm") continue;
        std::string name = e.path().stem().string();
        SCOPED_TRACE(name);
        testutil::TempDir t;
        fs::copy_file(e.path(), t.file(name + ".asm"));
        assemble(t, name);
        Image want = listedbytes(testutil::readfile(t.file(name + ".lst")));
        EXPECT_FALSE(want.empty());
        checkfile(t, name, want, false);
        seen++;
    }
    EXPECT_GT(seen, 0);
}

}  // namespace
