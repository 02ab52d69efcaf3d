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

#include "../../tests/roundtrip/in_process.h"
#include "../../tests/roundtrip/loaded_memory.h"
#include "tamsil.h"

namespace {

// The next two bytes as an option token with four hex digits.
std::string addressToken(const char *option, const uint8_t *data) {
    char token[16];
    std::snprintf(token, sizeof token, "%s%X", option, static_cast<unsigned>(data[0] << 8 | data[1]));
    return token;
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
    const roundtrip::InProcessAssembly classic = roundtrip::assembleInProcess(out.str(), false);
    const roundtrip::InProcessAssembly again = roundtrip::assembleInProcess(extendedOut.str(), true);
    // The classic source has its round trip checked elsewhere; here it is
    // the measure of the extended one.
    if (classic.errors == 0 &&
        (again.errors != 0 || roundtrip::readSRecords(classic.object).bytes != roundtrip::readSRecords(again.object).bytes))
        __builtin_trap();
    return 0;
}
