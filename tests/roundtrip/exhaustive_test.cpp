// Every instruction form through tamsil and back through the real orvek:
// each opcode alone and after each prefix byte (18, 1A, CD), with operand
// bytes that give zero-page and other addresses, addresses inside other
// instructions and branches of both signs.  Each form is an entry point of
// one large image; the regenerated source must assemble with no error to
// exactly the loaded bytes.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "../tamsil/helpers.h"
#include "decoder.h"
#include "image.h"
#include "loaded_memory.h"
#include "testutil.h"

namespace {

using tamsiltest::Bytes;

constexpr std::uint8_t prefixes[] = {0x18, 0x1A, 0xCD};

// Operand bytes after the opcode.  The first byte is a direct address or a
// branch displacement; the first two an extended address.  Placeholder
// values 0x100 and up are replaced by a byte of an address inside the image.
constexpr int insideHigh = 0x100, insideLow = 0x101;
const std::vector<std::vector<int>> operandPatterns = {
    {0x00, 0x40, 0x01, 0x02},              // direct $00, extended $0040, branch +0 and +2
    {0x40, 0xFF, 0xF0, 0x80},              // direct $40, extended $40FF, branches -16 and -128
    {0xFF, 0x03, 0x7F, 0x81},              // direct $FF, branch -1, extended $FF03, branch +127
    {0x80, 0x00, 0x10, 0xFD},              // extended $8000, branch -128
    {0x05, 0x12, 0x34, 0x7F},              // direct $05, branch +5, extended $0512
    {insideHigh, insideLow, 0x03, 0xF9},   // an extended address inside another instruction
};

struct FormImage {
    Bytes bytes;
    std::vector<std::uint16_t> entries;
    int forms = 0;
};

// All forms laid end to end from base, each one decoded where it lies to
// find its length; the image ends with RTS.
FormImage buildForms(std::uint16_t base) {
    tamsil::Image scratch;
    tamsil::Decoder decoder(scratch);
    FormImage image;
    std::uint32_t at = base;
    // An address a few forms on, odd so that it falls inside instructions.
    auto inside = [&](std::uint32_t from) { return static_cast<std::uint16_t>((from + 37) | 1); };
    for (int page = -1; page < 3; page++) {
        for (int opcode = 0; opcode < 256; opcode++) {
            for (const std::vector<int> &pattern : operandPatterns) {
                Bytes form;
                if (page >= 0) form.push_back(prefixes[page]);
                form.push_back(static_cast<std::uint8_t>(opcode));
                for (int b : pattern)
                    form.push_back(static_cast<std::uint8_t>(b == insideHigh  ? inside(at) >> 8
                                                             : b == insideLow ? inside(at) & 0xFF
                                                                              : b));
                for (std::size_t i = 0; i < form.size(); i++)
                    scratch.store(static_cast<std::uint16_t>(at + i), form[i]);
                scratch.setLoadedRange(base, static_cast<std::uint16_t>(at + form.size() - 1));
                tamsil::Instruction insn = decoder.decode(at);
                form.resize(insn.length);
                image.bytes.insert(image.bytes.end(), form.begin(), form.end());
                image.entries.push_back(static_cast<std::uint16_t>(at));
                image.forms++;
                at += insn.length;
            }
        }
    }
    image.bytes.push_back(0x39);
    return image;
}

// Regenerates the image (with -x as the extended source, assembled by
// orvek -x) and assembles the source; a failure text, or empty.
std::string regenerateAndAssemble(std::uint16_t base, const FormImage &image, bool extended) {
    testutil::TempDir dir;
    testutil::writefile(dir.file("forms.S19"), tamsiltest::srecfile(base, image.bytes));
    std::string entries;
    char token[8];
    for (std::uint16_t e : image.entries) {
        std::snprintf(token, sizeof token, "-s%04X", e);
        entries += std::string(token) + "\n";
    }
    testutil::writefile(dir.file("entries"), entries);
    testutil::RunResult gen =
        testutil::run(TAMSIL_BIN, {"forms", "-f", "@entries", extended ? "-x" : "-f"}, dir.path());
    if (gen.status != 0) return "tamsil failed:\n" + gen.out + gen.err;
    std::string source = testutil::readfile(dir.file("forms.ASM"));
    testutil::writefile(dir.file("again.asm"), source);
    testutil::RunResult assembled =
        testutil::run(ORVEK_BIN, {"again.asm", "-o", extended ? "-x" : "-o"}, dir.path());
    if (assembled.status != 0) return "orvek reports errors:\n" + assembled.out;
    roundtrip::LoadedMemory got = roundtrip::readSRecords(testutil::readfile(dir.file("again.s19")));
    int last = base + static_cast<int>(image.bytes.size()) - 1;
    if (got.low != base || got.high != last) return "the loaded range changed";
    for (int a = base; a <= last; a++) {
        int want = image.bytes[static_cast<std::size_t>(a - base)];
        if (got.at(a) != want) {
            char where[96];
            std::snprintf(where, sizeof where, "byte at %04X: %02X became %02X\n", a, want, got.at(a));
            // The lines around the first difference.
            char label[16];
            std::snprintf(label, sizeof label, extended ? "_%04X" : "L%04X", a & ~0xF);
            std::size_t near = source.find(label);
            return where + (near == std::string::npos ? source.substr(0, 2000) : source.substr(near, 1500));
        }
    }
    return "";
}

}  // namespace

TEST(ExhaustiveRoundTrip, EveryInstructionFormAssemblesBackToItsBytes) {
    // In the zero page, direct and extended operands name addresses of the
    // body, above and below the instruction; at $8000 they lie outside.
    for (std::uint16_t base : {0x0000, 0x8000}) {
        SCOPED_TRACE(base);
        FormImage image = buildForms(base);
        EXPECT_EQ(image.forms, 4 * 256 * static_cast<int>(operandPatterns.size()));
        EXPECT_EQ(regenerateAndAssemble(base, image, false), "");
        EXPECT_EQ(regenerateAndAssemble(base, image, true), "") << "with -x";
    }
}
