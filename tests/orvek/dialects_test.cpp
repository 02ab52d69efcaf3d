// Example-sized programs in the styles of the dialects -x reads (the
// aspisys ASM11, asl, ASxxxx, MGTEK ASM11 with -z, THRSim11 and AS11):
// each assembles without a message to the S-records kept beside it, and
// where binutils' m68hc11-as can assemble an equivalent (NAME.gas.s, whose
// first line gives the origin of its code), the code bytes agree with it.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>

#include "harness.h"

namespace fs = std::filesystem;

namespace {

const fs::path DIALECTS = fs::path(GOLDEN_DIR) / "dialects";

// Yields file stems rather than paths: each stem becomes a test parameter, from which the tests
// build the names of its .asm, .opts, .s19 and optional .gas.s files.
std::vector<std::string> dialectSources() {
    std::vector<std::string> names;
    for (auto &e : fs::directory_iterator(DIALECTS))
        if (e.path().extension() == ".asm") names.push_back(e.path().stem().string());
    // directory_iterator promises no order; sorting keeps the numbering of the parameterized tests
    // the same from run to run.
    std::sort(names.begin(), names.end());
    return names;
}

harness::Assembled assembleDialect(const std::string &name) {
    harness::Files files;
    // Every .inc file of the folder is offered to every program, under its bare name.
    for (auto &e : fs::directory_iterator(DIALECTS))
        if (e.path().extension() == ".inc") files[e.path().filename().string()] = testutil::readfile(e.path().string());
    // The .opts file holds the option letters; its line end is stripped below, or it would be
    // passed on as further letters.
    std::string letters = testutil::readfile((DIALECTS / (name + ".opts")).string());
    while (!letters.empty() && (letters.back() == '\n' || letters.back() == '\r')) letters.pop_back();
    return harness::assemble(testutil::readfile((DIALECTS / (name + ".asm")).string()), letters, files);
}

// The bytes of S-record text from an address on, as far as they run on
// without a gap.
std::vector<unsigned char> bytesFrom(const std::string &srec, unsigned origin) {
    std::map<unsigned, unsigned char> memory;
    std::istringstream in(srec);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("S1", 0) != 0) continue;
        // The count covers two address bytes, the data and the checksum, so the data is count - 3
        // bytes: S105E000860193 has count 5 and yields 86 01 at $E000 and $E001.
        const int count = std::stoi(line.substr(2, 2), nullptr, 16);
        const unsigned address = static_cast<unsigned>(std::stoi(line.substr(4, 4), nullptr, 16));
        // Addresses wrap at 64K, and a byte written twice keeps its last value.
        for (int i = 0; i < count - 3; i++)
            memory[(address + static_cast<unsigned>(i)) & 0xFFFF] =
                static_cast<unsigned char>(std::stoi(line.substr(8 + 2 * i, 2), nullptr, 16));
    }
    std::vector<unsigned char> bytes;
    // Ends at $10000 at the latest, since the keys above are masked to 16 bits; an origin with no
    // byte gives an empty vector.
    for (unsigned a = origin; memory.count(a); a++) bytes.push_back(memory[a]);
    return bytes;
}

class Dialect : public ::testing::TestWithParam<std::string> {};

TEST_P(Dialect, AssemblesToItsBytesWithoutAMessage) {
    const auto r = assembleDialect(GetParam());
    EXPECT_TRUE(r.messages.empty()) << r.messages[0];
    EXPECT_EQ(r.editor, "");
    EXPECT_EQ(r.srec, testutil::lf(testutil::readfile((DIALECTS / (GetParam() + ".s19")).string())));
}

TEST_P(Dialect, CodeAgreesWithBinutils) {
    const fs::path gas = DIALECTS / (GetParam() + ".gas.s");
    if (!fs::exists(gas)) GTEST_SKIP() << "no m68hc11-as equivalent";
    const std::string as = testutil::findonpath("m68hc11-as");
    const std::string ld = testutil::findonpath("m68hc11-ld");
    const std::string objcopy = testutil::findonpath("m68hc11-objcopy");
    if (as.empty() || ld.empty() || objcopy.empty()) GTEST_SKIP() << "binutils-m68hc1x is not installed";
    const std::string text = testutil::readfile(gas.string());
    unsigned origin = 0;
    ASSERT_EQ(std::sscanf(text.c_str(), "# origin %x", &origin), 1);
    testutil::TempDir tmp;
    // The origin was read as hex and goes into the linker script in decimal: E000 becomes 57344.
    testutil::writefile(tmp.file("flat.ld"),
                        "MEMORY { all (rwx) : ORIGIN = 0, LENGTH = 0x10000 }\n"
                        "SECTIONS { .text " + std::to_string(origin) + " : { *(.text) } > all }\n");
    ASSERT_EQ(testutil::run(as, {"-o", tmp.file("a.o"), gas.string()}).status, 0);
    ASSERT_EQ(testutil::run(ld, {"-T", tmp.file("flat.ld"), "-o", tmp.file("a.elf"), tmp.file("a.o")}).status, 0);
    // Copies .text alone as raw bytes, so a.bin starts with the byte at the origin.
    ASSERT_EQ(testutil::run(objcopy, {"-O", "binary", "-j", ".text", tmp.file("a.elf"), tmp.file("a.bin")}).status, 0);
    const std::string binary = testutil::readfile(tmp.file("a.bin"));
    const std::vector<unsigned char> expected(binary.begin(), binary.end());
    std::vector<unsigned char> ours = bytesFrom(assembleDialect(GetParam()).srec, origin);
    // Our output may run on past the code in the gas source, so only that length is compared. The
    // check must come before resize, which would pad a shorter output with zeros.
    ASSERT_GE(ours.size(), expected.size());
    ours.resize(expected.size());
    EXPECT_EQ(harness::hex(ours), harness::hex(expected));
}

INSTANTIATE_TEST_SUITE_P(Orvek, Dialect, ::testing::ValuesIn(dialectSources()));

}  // namespace
