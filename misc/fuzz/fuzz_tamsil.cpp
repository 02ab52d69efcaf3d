// Fuzz target: load an arbitrary S-record text or raw binary with up to
// three start addresses and the options of a run, then trace and emit, in
// process.  The first byte chooses: bits 0-1 the number of start addresses,
// bit 2 -g, bit 3 -v, bit 4 an info file (-i), bit 5 -a, bit 7 a raw
// binary (-b), bit 6 with a load address, and without bit 7 the extended
// source (-x).  The file may be S-records or Intel HEX.  Then come two
// bytes per start address, two for the load address, with an info file two
// bytes of its length and its text, and the rest is the file.
//
// With -x the classic source of the same run is made too, and both are
// assembled in process, the extended one by orvek -x: the extended one
// must assemble without error to exactly the bytes of the classic one.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../../tests/roundtrip/loaded_memory.h"
#include "assembler.h"
#include "tamsil.h"

namespace {

// The next two bytes as an option token with four hex digits.
std::string addressToken(const char *option, const uint8_t *data) {
    char token[16];
    std::snprintf(token, sizeof token, "%s%X", option, static_cast<unsigned>(data[0] << 8 | data[1]));
    return token;
}

// Assembles a source in process; the object text, and the error count.
std::string assemble(const std::string &text, bool extended, long &errors) {
    orvek::AssemblerOptions o;
    o.listingFile = false;
    if (extended) o.language = orvek::SourceLanguage::Extended;
    std::ostringstream con, lst, obj, err;
    orvek::WriteFailure failure;
    constexpr auto piece = std::size_t(1) << 16;
    using orvek::TextOutput;
    TextOutput console("console", &con, TextOutput::LineEnds::AsGiven, piece, failure);
    TextOutput listing("listing", &lst, TextOutput::LineEnds::CrLf, piece, failure);
    TextOutput object("object", &obj, TextOutput::LineEnds::AsGiven, piece, failure);
    TextOutput editor("editor", &err, TextOutput::LineEnds::AsGiven, piece, failure);
    orvek::SourceReader source(text, "again.asm", o.language, [](const std::string &, std::string &) { return false; });
    orvek::Assembler a(o, {console, listing, object, &editor});
    a.assemble(source);
    errors = a.errorCount();
    return obj.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const std::string path = "/tmp/fuzz_tamsil_" + std::to_string(getpid()) + ".s19";
    if (size == 0) return 0;
    const uint8_t choice = data[0];
    size_t k = 1;
    std::vector<std::string> args{path};
    for (size_t i = 0; i < (choice & 3u) && k + 1 < size; i++, k += 2) args.push_back(addressToken("-s", data + k));
    if (choice & 0x04) args.push_back("-g");
    if (choice & 0x08) args.push_back("-v");
    if (choice & 0x20) args.push_back("-a");
    const bool extended = (choice & 0xC0) == 0x40;
    if (choice & 0x80) {
        if ((choice & 0x40) && k + 1 < size) {
            args.push_back(addressToken("-b", data + k));
            k += 2;
        } else {
            args.push_back("-b");
        }
    }
    if ((choice & 0x10) && k + 1 < size) {
        static const std::string infoPath = "/tmp/fuzz_tamsil_" + std::to_string(getpid()) + ".info";
        size_t length = std::min(static_cast<size_t>(data[k] << 8 | data[k + 1]), size - k - 2);
        k += 2;
        std::ofstream info(infoPath, std::ios::binary | std::ios::trunc);
        info.write(reinterpret_cast<const char *>(data + k), static_cast<std::streamsize>(length));
        k += length;
        args.push_back("-i" + infoPath);
    }
    {
        std::ofstream f(path, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char *>(data + k), static_cast<std::streamsize>(size - k));
    }
    std::ostringstream out, err;
    tamsil::Driver t;
    int status = t.run(args, out, err);
    if (!extended || status != 0) return 0;
    std::ostringstream extendedOut, extendedErr;
    args.push_back("-x");
    if (tamsil::Driver().run(args, extendedOut, extendedErr) != 0) __builtin_trap();
    long classicErrors = 0, extendedErrors = 0;
    roundtrip::LoadedMemory classic = roundtrip::readSRecords(assemble(out.str(), false, classicErrors));
    roundtrip::LoadedMemory again = roundtrip::readSRecords(assemble(extendedOut.str(), true, extendedErrors));
    // The classic source has its round trip checked elsewhere; here it is
    // the measure of the extended one.
    if (classicErrors == 0 && (extendedErrors != 0 || classic.bytes != again.bytes)) __builtin_trap();
    return 0;
}
