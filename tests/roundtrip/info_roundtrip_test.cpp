// Round trip with info files: whatever the info file says about an image,
// the generated source assembles back to exactly its bytes with no error.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "loaded_memory.h"
#include "testutil.h"

namespace fs = std::filesystem;
using roundtrip::LoadedMemory;
using roundtrip::firstDifference;
using roundtrip::readSRecords;
using testutil::readfile;

namespace {

struct Generated {
    std::string failure;  // empty when the bytes came back
    std::string source;
};

// The S-record file prog.s19 in the folder, regenerated with the info file
// and the options and assembled again (with -x by orvek -x); compared over
// the loaded range, or with -g in every address.
Generated regenerate(const testutil::TempDir &t, const std::string &info, std::vector<std::string> options) {
    testutil::writefile(t.file("prog.info"), info);
    LoadedMemory want = readSRecords(readfile(t.file("prog.s19")));
    bool exactly = std::find(options.begin(), options.end(), "-g") != options.end();
    bool extended = std::find(options.begin(), options.end(), "-x") != options.end();
    options.insert(options.begin(), {"prog.s19", "-f", "-iprog.info"});
    auto gen = testutil::run(TAMSIL_BIN, options, t.path());
    if (gen.status != 0) return {"tamsil failed:\n" + gen.out + gen.err, ""};
    fs::rename(t.file("prog.ASM"), t.file("again.asm"));
    std::string source = testutil::lf(readfile(t.file("again.asm")));
    auto second = testutil::run(ORVEK_BIN, {"again.asm", extended ? "-x" : "-o"}, t.path());
    if (second.status != 0) return {"the generated source has errors:\n" + second.out + "\n" + source, source};
    LoadedMemory got = readSRecords(readfile(t.file("again.s19")));
    std::string difference = firstDifference(want, got, exactly);
    return {difference.empty() ? "" : difference + source, source};
}

void assemble(const testutil::TempDir &t, const std::string &source) {
    testutil::writefile(t.file("prog.asm"), source);
    auto first = testutil::run(ORVEK_BIN, {"prog.asm"}, t.path());
    ASSERT_EQ(first.status, 0) << first.out;
}

}  // namespace

// The program is reached only through its jump table; the info file names
// the table and its handlers.
TEST(InfoRoundTrip, AJumpTableProgram) {
    testutil::TempDir t;
    assemble(t,
             " ORG $E000\n"
             "START LDX #TABLE\n ABX\n LDX 0,X\n JMP 0,X\n"
             "TABLE FDB ONE,TWO,THREE\n"
             "ONE LDAA #$3F\n RTS\nTWO LDD #$3F0D\n RTS\nTHREE BRA THREE\n FCB 1\n"
             " ORG $FFFE\n FDB START\n");
    const std::string info =
        "* the handlers of the dispatcher\n"
        "label E000 Dispatch\n"
        "vector E008-E00D\n"
        "label E008 Handlers\n"
        "label E00E First\n"
        "const E011\n"
        "comment E00E the first handler\n"
        "lcomment E008 one for each command\n";
    for (const std::vector<std::string> &options : {std::vector<std::string>{}, {"-g"}, {"-g", "-v"}}) {
        Generated g = regenerate(t, info, options);
        EXPECT_EQ(g.failure, "");
        EXPECT_NE(g.source.find("Handlers\tFDB\tFirst\t\tone for each command\n\tFDB\tLE011\n\tFDB\tLE015\n"),
                  std::string::npos)
            << g.source;
        EXPECT_NE(g.source.find("* the first handler\nFirst\tLDAA \t#$3F"), std::string::npos) << g.source;
        EXPECT_NE(g.source.find("LDD  \t#$3F0D"), std::string::npos) << g.source;
        EXPECT_NE(g.source.find("LE015\tBRA  \tLE015"), std::string::npos) << g.source;
    }
}

// The register file on the examples: their registers named, their bytes kept.
TEST(InfoRoundTrip, ExamplesWithTheRegisterFile) {
    const std::string registers = readfile(std::string(SOURCE_DIR) + "/share/tamsil/hc11.info");
    int named = 0;
    for (auto &e : fs::directory_iterator(fs::path(SOURCE_DIR) / "examples")) {
        if (e.path().extension() != ".asm") continue;
        testutil::TempDir t;
        assemble(t, readfile(e.path().string()));
        for (const std::vector<std::string> &options :
             {std::vector<std::string>{}, {"-g", "-v"}, {"-x"}, {"-x", "-g", "-v"}}) {
            Generated g = regenerate(t, registers, options);
            EXPECT_EQ(g.failure, "") << e.path();
            named += g.source.find("\tPORTA\t") != std::string::npos || g.source.find("\tSCSR ") != std::string::npos ||
                     g.source.find("\tTCNT") != std::string::npos;
        }
    }
    EXPECT_GT(named, 0);
}

// Random bytes, rich in jumps and loads of addresses, under random info
// files: names of every kind, ranges that cut instructions and tables,
// odd lengths, pointers and vectors anywhere; without and with -a.
TEST(InfoRoundTrip, RandomImagesAndInfoFiles) {
    std::mt19937 rng(14);
    auto below = [&](unsigned n) { return static_cast<unsigned>(rng() % n); };
    const char *names[] = {"NOP", "END", "ORG", "FCB", "EQU", "loop", "Table_1", "S", "_", "abcdefghijklmnop",
                           "JMP", "PORTA", "rts", "Lx", "L12", "C"};
    const char *commands[] = {"entry", "label", "data", "word", "pointer", "vector", "const", "comment", "lcomment"};
    const std::uint8_t flow[] = {0x7E, 0xBD, 0xCE, 0xCC, 0xB6, 0x20, 0x26, 0x39, 0x18, 0x1A, 0x12, 0x96, 0x8D};
    for (int round = 0; round < 40; round++) {
        SCOPED_TRACE(round);
        unsigned size = 8 + below(300);
        unsigned base = below(2) ? 0x10000 - size : below(0x10000 - size);
        std::vector<std::uint8_t> bytes(size);
        for (unsigned i = 0; i < size; i++) bytes[i] = below(3) ? static_cast<std::uint8_t>(rng()) : flow[below(13)];
        for (unsigned i = 0; i + 2 < size; i++)
            if (bytes[i] == 0x7E || bytes[i] == 0xBD || bytes[i] == 0xCE) {
                unsigned target = base + below(size);
                bytes[i + 1] = static_cast<std::uint8_t>(target >> 8);
                bytes[i + 2] = static_cast<std::uint8_t>(target);
            }
        std::string source = " ORG $" + std::to_string(0) + "\n";
        char line[64];
        snprintf(line, sizeof line, " ORG $%04X\n", base);
        source = line;
        for (std::uint8_t b : bytes) {
            snprintf(line, sizeof line, " FCB $%02X\n", b);
            source += line;
        }
        std::string info;
        std::vector<bool> used(std::size(names));
        std::vector<unsigned> named;
        for (int n = 0; n < 25; n++) {
            std::string command = commands[below(std::size(commands))];
            unsigned at = below(8) ? base + below(size) : below(0x10000);
            unsigned last = std::min(0xFFFFu, at + below(9));
            if (command == "entry" || command == "label") {
                unsigned k = below(std::size(names));
                if (used[k] || std::find(named.begin(), named.end(), at) != named.end()) continue;
                used[k] = true;
                named.push_back(at);
                snprintf(line, sizeof line, "%s %X %s\n", command.c_str(), at, names[k]);
            } else if (command == "comment" || command == "lcomment") {
                snprintf(line, sizeof line, "%s %X text, $12 ; '*\n", command.c_str(), at);
            } else {
                snprintf(line, sizeof line, "%s %X-%X\n", command.c_str(), at, last);
            }
            info += line;
        }
        testutil::TempDir t;
        assemble(t, source);
        std::vector<std::string> options;
        if (below(2)) options.push_back("-g");
        if (below(2)) options.push_back("-v");
        EXPECT_EQ(regenerate(t, info, options).failure, "") << info;
        // The analysis under the same info file: its guesses meet names,
        // ranges and comments anywhere.
        options.push_back("-a");
        EXPECT_EQ(regenerate(t, info, options).failure, "") << info << " with -a";
        options.pop_back();
        options.push_back("-x");
        EXPECT_EQ(regenerate(t, info, options).failure, "") << info << " with -x";
    }
}
