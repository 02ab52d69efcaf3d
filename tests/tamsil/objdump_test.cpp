// Cross-check of the decoder against binutils' m68hc11-objdump: every
// opcode sequence that the MC68HC11 defines must give the same instruction
// name and length; the byte sequences that tamsil decodes on purpose in its
// own way are listed as expected differences.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "helpers.h"
#include "testutil.h"

using namespace tamsil;
using namespace tamsiltest;

namespace {

// Opcodes that the MC68HC11 defines after each prefix byte.
bool definedAfterPrefix(int p, int op) {
    static const std::set<int> page18 = [] {
        std::set<int> s = {0x08, 0x09, 0x1C, 0x1D, 0x1E, 0x1F, 0x30, 0x35, 0x38, 0x3A, 0x3C,
                           0x8C, 0x8F, 0x9C, 0xBC, 0xCE, 0xDE, 0xDF, 0xFE, 0xFF};
        for (int op = 0x60; op <= 0x6F; op++)
            if (op != 0x61 && op != 0x62 && op != 0x65 && op != 0x6B) s.insert(op);
        for (int op = 0xA0; op <= 0xAF; op++) s.insert(op);
        for (int op = 0xE0; op <= 0xEF; op++) s.insert(op);
        return s;
    }();
    static const std::set<int> page1A = {0x83, 0x93, 0xA3, 0xB3, 0xAC, 0xEE, 0xEF};
    static const std::set<int> pageCD = {0xA3, 0xAC, 0xEE, 0xEF};
    const std::set<int> &page = p == 0x18 ? page18 : p == 0x1A ? page1A : pageCD;
    return page.count(op) != 0;
}

// Why tamsil differs from objdump for this sequence, or null when it must not.
const char *deliberate(int p, int op) {
    static const std::set<int> undefined = {0x41, 0x42, 0x45, 0x4B, 0x4E, 0x51, 0x52, 0x55, 0x5B, 0x5E};
    static const std::set<int> bitimm = {0x61, 0x62, 0x65, 0x6B, 0x71, 0x72, 0x75, 0x7B};
    if (p != 0 && !definedAfterPrefix(p, op)) return "prefix on an opcode that does not take it";
    if (undefined.count(op)) return "undefined opcode, one byte of data";
    if (bitimm.count(op)) return "AIM, OIM, EIM or TIM without operand";
    if (op == 0x87 || op == 0xC7) return "STAA or STAB immediate";
    if (op == 0x00) return "TEST, which objdump names BGND";
    return nullptr;
}

struct Line {
    std::string name;
    unsigned length;
};

// Instruction lines of an objdump listing by address; the length runs to
// the next instruction line, continuation lines of long instructions skipped.
std::map<unsigned, Line> parse(const std::string &listing) {
    std::map<unsigned, Line> lines;
    std::istringstream in(listing);
    std::string text;
    unsigned last = 0;
    bool open = false;
    while (std::getline(in, text)) {
        if (text.find(">:") != std::string::npos) open = false;  // a new section
        std::vector<std::string> fields;
        std::istringstream f(text);
        std::string field;
        while (std::getline(f, field, '\t')) fields.push_back(field);
        if (fields.size() < 3 || fields[0].empty() || fields[0].back() != ':') continue;
        unsigned addr = static_cast<unsigned>(std::stoul(fields[0].substr(0, fields[0].size() - 1), nullptr, 16));
        if (open) lines[last].length = addr - last;
        std::string name = fields[2];
        for (char &c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        lines[addr] = Line{name, 0};
        last = addr;
        open = true;
    }
    return lines;
}

}  // namespace

TEST(Objdump, DefinedSequencesDecodeAlike) {
    std::string objdump = testutil::findonpath("m68hc11-objdump");
    if (objdump.empty()) GTEST_SKIP() << "m68hc11-objdump is not installed";

    // Each case gets a slot of 16 addresses: its bytes, then NOPs, then a gap,
    // so that objdump starts every case afresh in a section of its own.
    struct Probe {
        int p, op;
    };
    std::vector<Probe> probes;
    std::string records;
    for (int p : {0, 0x18, 0x1A, 0xCD})
        for (int op = 0; op < 256; op++) {
            if (op == 0x18 || op == 0x1A || op == 0xCD) continue;
            Bytes bytes;
            if (p) bytes.push_back(static_cast<std::uint8_t>(p));
            bytes.push_back(static_cast<std::uint8_t>(op));
            bytes.resize(bytes.size() + 6, 0x01);
            records += s1(static_cast<std::uint16_t>(probes.size() * 16), bytes) + "\n";
            probes.push_back({p, op});
        }
    testutil::TempDir dir;
    testutil::writefile(dir.file("all.s19"), records + "S9030000FC\n");
    testutil::RunResult r = testutil::run(objdump, {"-D", "-b", "srec", "-m", "m68hc11", dir.file("all.s19")});
    ASSERT_EQ(r.status, 0) << r.err;
    std::map<unsigned, Line> lines = parse(r.out);

    int agreed = 0, differing = 0;
    for (std::size_t k = 0; k < probes.size(); k++) {
        const Probe &pr = probes[k];
        char id[40];
        std::snprintf(id, sizeof id, "prefix %02X opcode %02X", pr.p, pr.op);
        SCOPED_TRACE(id);
        auto it = lines.find(static_cast<unsigned>(k * 16));
        ASSERT_NE(it, lines.end());
        const Line &ref = it->second;

        Bytes bytes;
        if (pr.p) bytes.push_back(static_cast<std::uint8_t>(pr.p));
        bytes.push_back(static_cast<std::uint8_t>(pr.op));
        bytes.resize(bytes.size() + 6, 0x01);
        Image image = imageOf({{0x0000, bytes}});
        Instruction insn = Decoder(image).decode(0);

        if (const char *why = deliberate(pr.p, pr.op)) {
            // The listed differences must really be ones: objdump refuses the bytes.
            EXPECT_TRUE(ref.name == ".BYTE" || (pr.op == 0x00 && ref.name == "BGND")) << why << ": " << ref.name;
            differing++;
        } else {
            EXPECT_EQ(insn.mnemonic(), ref.name);
            EXPECT_EQ(insn.length, ref.length);
            agreed++;
        }
    }
    // 232 plain opcodes and the 75 defined prefixed ones agree.
    EXPECT_EQ(agreed, 232 + 75);
    EXPECT_EQ(differing, static_cast<int>(probes.size()) - agreed);
}
