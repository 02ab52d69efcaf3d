// Round trip: orvek assembles a program, tamsil turns the S-records back into
// source, and orvek assembles that source again with no error and the same
// memory content over the loaded range.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <sstream>

#include "loaded_memory.h"
#include "testutil.h"

namespace fs = std::filesystem;
using testutil::readfile;

namespace {

using roundtrip::firstDifference;
using roundtrip::LoadedMemory;
using roundtrip::readSRecords;

// Assembles source, regenerates it with the options and reassembles it
// (with -x, as orvek -x); returns a failure text, or an empty string when
// both images agree: over the loaded range, or with -g in every loaded
// address and no other.
std::string roundtrip(const std::string &source, const std::vector<std::string> &options = {}) {
    // Both runs work in one scratch folder, so each step finds its input by the file name the step
    // before it wrote. The order is fixed: assemble, read the image, disassemble, rename, assemble
    // again, compare. The first step that fails returns its own text.
    testutil::TempDir t;
    testutil::writefile(t.file("prog.asm"), source);
    auto first = testutil::run(ORVEK_BIN, {"prog.asm"}, t.path());
    if (first.status != 0) return "the original does not assemble:\n" + first.out;
    LoadedMemory want = readSRecords(readfile(t.file("prog.s19")));
    std::vector<std::string> args = {"prog.s19", "-f"};
    args.insert(args.end(), options.begin(), options.end());
    auto gen = testutil::run(TAMSIL_BIN, args, t.path());
    if (gen.status != 0) return "tamsil failed:\n" + gen.out + gen.err;
    // The new name gives the second assembly its own output, again.s19. The image read as got
    // therefore cannot be the prog.s19 left by the first run.
    fs::rename(t.file("prog.ASM"), t.file("again.asm"));
    bool extended = std::find(options.begin(), options.end(), "-x") != options.end();
    auto second = testutil::run(ORVEK_BIN, extended ? std::vector<std::string>{"again.asm", "-x"}
                                                    : std::vector<std::string>{"again.asm"},
                                t.path());
    std::string generated = readfile(t.file("again.asm"));
    if (second.status != 0) return "the generated source has errors:\n" + second.out + "\n" + testutil::lf(generated);
    LoadedMemory got = readSRecords(readfile(t.file("again.s19")));
    // The range is compared first because firstDifference, when not exact, looks only from
    // want.low to want.high. A byte loaded outside that range would otherwise go unnoticed. This
    // message gives the addresses in decimal, while firstDifference prints hexadecimal.
    if (got.low != want.low || got.high != want.high) {
        std::ostringstream m;
        m << "range differs: " << want.low << "-" << want.high << " became " << got.low << "-" << got.high;
        return m.str();
    }
    // Without -g a gap compares equal to a loaded zero. With -g a gap has to stay a gap.
    bool exactly = std::find(options.begin(), options.end(), "-g") != options.end();
    std::string difference = firstDifference(want, got, exactly);
    return difference.empty() ? "" : difference + testutil::lf(generated);
}

// Without options over the loaded range; with -g (and -v) exactly the
// loaded addresses, whatever gaps the program has.
const std::vector<std::vector<std::string>> optionSets = {
    {}, {"-g"}, {"-g", "-v"}, {"-a"}, {"-a", "-g"}, {"-x"}, {"-x", "-g"}, {"-x", "-g", "-v"}, {"-x", "-a", "-g"}};

TEST(RoundTrip, Examples) {
    int n = 0;
    for (auto &e : fs::directory_iterator(fs::path(SOURCE_DIR) / "examples")) {
        if (e.path().extension() != ".asm") continue;
        n++;
        for (const auto &options : optionSets)
            EXPECT_EQ(roundtrip(readfile(e.path().string()), options), "") << e.path() << " " << options.size();
    }
    // An empty or misplaced examples folder would run no round trip at all and still pass, so at
    // least one program must have been found.
    EXPECT_GT(n, 0);
}

TEST(RoundTrip, RomDumpAsRawBinary) {
    // The monitor burned into an 8 KiB EPROM at $E000: erased cells read $FF.
    testutil::TempDir t;
    testutil::writefile(t.file("monitor.asm"), readfile(std::string(SOURCE_DIR) + "/examples/monitor.asm"));
    ASSERT_EQ(testutil::run(ORVEK_BIN, {"monitor.asm", "-o"}, t.path()).status, 0);
    LoadedMemory program = readSRecords(readfile(t.file("monitor.s19")));
    std::string rom;
    // readSRecords marks an unloaded address with -1, which becomes the erased value $FF here. The
    // string ends up 8192 bytes long, with index 0 standing for $E000.
    for (int a = 0xE000; a <= 0xFFFF; a++) rom += static_cast<char>(program.at(a) < 0 ? 0xFF : program.at(a));
    testutil::writefile(t.file("rom.bin"), rom);
    // The first pass hands both programs an empty argument in place of -x, since run passes on
    // each entry of args as it is.
    for (const char *extended : {"", "-x"}) {
        SCOPED_TRACE(extended);
        auto gen = testutil::run(TAMSIL_BIN, {"rom.bin", "-b", "-v", "-f", extended}, t.path());
        ASSERT_EQ(gen.status, 0) << gen.out;
        auto again = testutil::run(ORVEK_BIN, {"rom.ASM", "-o", extended}, t.path());
        ASSERT_EQ(again.status, 0) << again.out;
        LoadedMemory got = readSRecords(readfile(t.file("rom.s19")));
        // The check covers the whole address space. The dump holds a byte for each ROM cell, so
        // even the $FF filler must be loaded again, and below $E000 nothing may be.
        for (int a = 0; a <= 0xFFFF; a++) {
            // The cast to unsigned char matters where char is signed: a $FF byte would turn into
            // -1 and look the same as an address that is not loaded.
            int want = a >= 0xE000 ? static_cast<unsigned char>(rom[static_cast<std::size_t>(a - 0xE000)]) : -1;
            ASSERT_EQ(got.at(a), want) << std::hex << a;
        }
    }
}

TEST(RoundTrip, EdgeImages) {
    const char *sources[] = {
        " ORG $FFFF\n FCB 1\n",                                   // a body that is only the last byte
        " LDAA #1\n STAA $40\n BRA *\n",                          // a range from $0000
        " LDAA $08\n BSET $09 1\n JSR $0B\n BRA *\n FCB 7,8\n RTS\n", // zero-page data and code further down
        " ORG $00FC\n LDX #$1234\n LDY 0,X\n RTS\n",            // code across $00FF/$0100
        " ORG $E000\nE LDX #TAB\n LDAA 0,X\n RTS\nTAB FCC /Don't/\n FCB 0,$27,$7F\n"
        " ORG $FFFE\n FDB E\n",                                  // vectors, data with an apostrophe
        // A call into a gap: the path runs through the filled bytes up to
        // the vectors, and its last instruction would reach past $FFFF.
        " ORG $F000\n JSR $F900\n ORG $FFFE\n FDB $F000\n",
    };
    for (const char *src : sources) {
        EXPECT_EQ(roundtrip(src), "") << src;
        EXPECT_EQ(roundtrip(src, {"-a", "-g"}), "") << src;
        EXPECT_EQ(roundtrip(src, {"-x"}), "") << src;
    }
}

// Random programs of every instruction form: a main path that calls
// subroutines, short branches to labels a few instructions on, then data.
class Generator {
public:
    // The seed alone drives the choices, so the number in a failure message is enough for the same
    // build to produce the program again.
    explicit Generator(unsigned seed) : rng_(seed) {}

    std::string program() {
        // Text and label numbers start afresh with each call, but rng_ runs on, so a second call
        // on the same object gives a different program.
        out_.str("");
        nlabel_ = 0;
        int base = pick({0x0000, 0x0100, 0x2000, 0x8000, 0xE000});
        // In the zero page a direct JSR would call into the program's own
        // bytes; keep the calls indexed there.
        zeropage_ = base == 0;
        bool vectors = base == 0xE000 && coin();
        out_ << " ORG $" << hex4(base) << "\n";
        int nsub = 1 + (int)(rng_() % 6);
        // The label goes out without a line end because the first instruction of block starts with
        // a space and completes the line. This needs a block of at least one instruction; SUB
        // labels below rely on the same.
        out_ << "MAIN";
        // At most 59 instructions of up to 5 bytes, 6 closing NOPs, 6 calls and a jump make 322
        // bytes. A main path that starts at $0000 thus ends below $0200, where its subroutines are
        // placed.
        block(20 + (int)(rng_() % 40));
        for (int s = 0; s < nsub; s++) out_ << " JSR SUB" << s << "\n";
        // Either ending keeps the main path from running on into the subroutines and data behind
        // it.
        out_ << (coin() ? "STAY BRA STAY\n" : " JMP MAIN\n");
        // Subroutines of a zero-page program go above $FF, where JSR reaches
        // them in the extended form on both sides.
        if (zeropage_) out_ << " ORG $0200\n";
        for (int s = 0; s < nsub; s++) {
            out_ << "SUB" << s;
            block(3 + (int)(rng_() % 15));
            out_ << " RTS\n";
            if (coin()) data();
        }
        // Even the longest program from $E000 stays under 2 KiB, far below the vectors. The four
        // words fill $FFF8 to $FFFF exactly.
        if (vectors) {
            out_ << " ORG $FFF8\n FDB MAIN,MAIN,MAIN,MAIN\n";
        }
        return out_.str();
    }

private:
    std::mt19937 rng_;
    std::ostringstream out_;
    bool zeropage_ = false;
    int nlabel_ = 0;

    bool coin() { return rng_() & 1; }
    int pick(std::initializer_list<int> v) { return *(v.begin() + rng_() % v.size()); }
    const char *pick(const std::vector<const char *> &v) { return v[rng_() % v.size()]; }
    // The mask lets callers pass a raw random number, negative or not: -1 gives FF.
    static std::string hex2(int v) { char b[8]; snprintf(b, sizeof b, "%02X", v & 0xFF); return b; }
    static std::string hex4(int v) { char b[8]; snprintf(b, sizeof b, "%04X", v & 0xFFFF); return b; }
    std::string dir() { return "$" + hex2((int)(rng_() % 256)); }
    // The sum runs from $0100 to $FFFF, so it never yields an address that dir could also give.
    std::string ext() { return "$" + hex4(0x100 + (int)(rng_() % 0xFF00)); }
    std::string imm8() { return "#$" + hex2((int)rng_()); }
    std::string imm16() { return "#$" + hex4((int)rng_()); }
    std::string idx() { return "$" + hex2((int)rng_()) + (coin() ? ",X" : ",Y"); }

    std::string memop(bool imm, bool wide) {
        // Without imm only cases 0 to 2 can come up, so the immediate default is out of reach for
        // stores, which have no such form.
        switch (rng_() % (imm ? 4 : 3)) {
        case 0: return dir();
        case 1: return ext();
        case 2: return idx();
        default: return wide ? imm16() : imm8();
        }
    }

    void data() {
        if (rng_() % 3 == 0) {
            // Messages and filler as a ROM holds them.
            out_ << " FCB $0D,$0A\n FCC /";
            int n = 1 + (int)(rng_() % 90);
            for (int i = 0; i < n; i++) {
                // The range is $20 to $7E, the printable ASCII characters. A slash is swapped for
                // another character because it is the delimiter that ends the FCC text.
                char c = (char)(0x20 + rng_() % 95);
                out_ << (c == '/' ? '\\' : c);
            }
            out_ << "/\n FCB " << (coin() ? "0" : "$0D,$0A,4") << "\n";
            // Up to 23 equal bytes follow the text, or none.
            int fill = (int)(rng_() % 24), value = pick({0x00, 0xFF, 0x20, 0x2A, 0x12});
            for (int i = 0; i < fill; i++) out_ << " FCB $" << hex2(value) << "\n";
        } else if (coin()) {
            out_ << " FCB ";
            int n = 1 + (int)(rng_() % 12);
            for (int i = 0; i < n; i++) out_ << (i ? "," : "") << "$" << hex2((int)rng_());
            out_ << "\n";
        } else {
            out_ << " FCC /";
            int n = 1 + (int)(rng_() % 30);
            for (int i = 0; i < n; i++) {
                char c = (char)(0x20 + rng_() % 95);
                if (c == '/') c = '.';
                out_ << c;
            }
            out_ << "/\n";
        }
    }

    // n instructions; a branch targets a label placed a few instructions on.
    void block(int n) {
        // The generated programs are only assembled and disassembled, never executed, so
        // unbalanced stack operations and random addresses do no harm.
        static const std::vector<const char *> inherent = {
            "NOP", "INX", "DEX", "INY", "DEY", "ABX", "ABY", "TAB", "TBA", "PSHA", "PULB", "PSHX", "PULX",
            "PSHY", "PULY", "CLC", "SEC", "CLI", "SEI", "CLV", "SEV", "TAP", "TPA", "MUL", "IDIV", "FDIV",
            "XGDX", "XGDY", "TSX", "TXS", "TSY", "TYS", "DAA", "ABA", "SBA", "CBA", "CLRA", "CLRB", "NEGA",
            "COMB", "LSRD", "ASLD", "INCA", "DECB", "TSTA", "ROLA", "RORB", "ASRA", "LSRB", "ASLA", "INS",
            "DES", "WAI", "SWI", "TEST"};
        static const std::vector<const char *> byteops = {"LDAA", "LDAB", "ADDA", "ADDB", "SUBA", "SUBB",
                                                          "CMPA", "CMPB", "ANDA", "ANDB", "ORAA", "ORAB",
                                                          "EORA", "EORB", "BITA", "BITB", "ADCA", "ADCB",
                                                          "SBCA", "SBCB"};
        static const std::vector<const char *> wordops = {"LDD", "LDX", "LDY", "LDS", "CPX", "CPY", "CPD",
                                                          "ADDD", "SUBD"};
        static const std::vector<const char *> stores = {"STAA", "STAB", "STD", "STX", "STY", "STS"};
        static const std::vector<const char *> rmw = {"NEG", "COM", "LSR", "ROR", "ASR", "ASL", "ROL",
                                                      "DEC", "INC", "TST", "CLR"};
        static const std::vector<const char *> branches = {"BNE", "BEQ", "BCC", "BCS", "BPL", "BMI", "BVC",
                                                           "BVS", "BGE", "BLT", "BGT", "BLE", "BHI", "BLS",
                                                           "BRN"};
        // The last instruction, n - 1, can place a label at n + 5 at the furthest, which n + 10
        // entries hold.
        std::vector<std::string> pending(n + 10);
        for (int i = 0; i < n; i++) {
            if (!pending[i].empty()) out_ << pending[i];
            // Targets lie 1 to 6 places ahead, so at most 5 instructions of up to 5 bytes are
            // skipped: 25 bytes, well inside the 127 a short branch reaches. A place that already
            // has a label keeps it and the new number is dropped. Since nlabel_ runs on from block
            // to block, names stay unique within a program.
            auto target = [&]() {
                std::string l = "T" + std::to_string(nlabel_++);
                int at = i + 1 + (int)(rng_() % 6);
                if (!pending[at].empty()) return pending[at];
                pending[at] = l;
                return l;
            };
            switch (rng_() % 9) {
            case 0: out_ << " " << pick(inherent) << "\n"; break;
            case 1: out_ << " " << pick(byteops) << " " << memop(true, false) << "\n"; break;
            case 2: out_ << " " << pick(wordops) << " " << memop(true, true) << "\n"; break;
            case 3: out_ << " " << pick(stores) << " " << memop(false, false) << "\n"; break;
            // These instructions have no direct form on the HC11, so dir is left out.
            case 4: out_ << " " << pick(rmw) << " " << (coin() ? ext() : idx()) << "\n"; break;
            case 5: out_ << " " << pick(branches) << " " << target() << "\n"; break;
            case 6:
                out_ << (coin() ? " BSET " : " BCLR ") << (coin() ? dir() : idx()) << " $" << hex2((int)rng_())
                     << "\n";
                break;
            case 7:
                out_ << (coin() ? " BRSET " : " BRCLR ") << (coin() ? dir() : idx()) << " $" << hex2((int)rng_())
                     << " " << target() << "\n";
                break;
            // Outside the zero page the lowest base is $0100, so a direct call lands below the
            // program and not in its bytes.
            default: out_ << " JSR " << (coin() && !zeropage_ ? dir() : idx()) << "\n"; break;
            }
        }
        // Labels placed beyond the last instruction get a NOP each; without it, branches to them
        // would name an undefined symbol.
        for (int i = n; i < (int)pending.size(); i++)
            if (!pending[i].empty()) out_ << pending[i] << " NOP\n";
    }
};

// Zero-page programs and those with vectors have gaps between their ORG sections, which only the
// runs with -g compare exactly.
TEST(RoundTrip, GeneratedPrograms) {
    for (unsigned seed = 1; seed <= 60; seed++) {
        std::string src = Generator(seed).program();
        EXPECT_EQ(roundtrip(src), "") << "seed " << seed << "\n" << src;
        EXPECT_EQ(roundtrip(src, {"-g", "-v"}), "") << "seed " << seed << " with -g -v\n" << src;
        EXPECT_EQ(roundtrip(src, {"-a", "-g"}), "") << "seed " << seed << " with -a -g\n" << src;
        EXPECT_EQ(roundtrip(src, {"-x"}), "") << "seed " << seed << " with -x\n" << src;
        EXPECT_EQ(roundtrip(src, {"-x", "-g", "-v"}), "") << "seed " << seed << " with -x -g -v\n" << src;
        EXPECT_EQ(roundtrip(src, {"-x", "-a", "-g"}), "") << "seed " << seed << " with -x -a -g\n" << src;
    }
}

}  // namespace
