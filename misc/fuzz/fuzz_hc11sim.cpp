// Fuzz target: any bytes as an image, run by hc11sim in process for a
// bounded number of cycles. The first byte chooses: bit 0 --writable, bit 1
// --ram=0000-FFFF, bit 2 a start address (-s), bit 3 a raw binary (-b,
// ending at $FFFF; otherwise S-records or Intel HEX), bit 4 --trace, bit 5
// the COP on (--config=0B), bit 6 --dump and --coverage, bit 7 --port and
// --adc levels. Then come two bytes of the start address, one of the cycle
// budget in thousands (at most 255,000 cycles), one of the length of the
// SCI's input and that input, and the rest is the image. Every output goes
// to /dev/null; the run must end, without a crash or sanitizer finding.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "simulator.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < 5) return 0;
    const std::uint8_t flags = data[0];
    char hex[8];
    std::snprintf(hex, sizeof hex, "%02X%02X", data[1], data[2]);
    const unsigned budget = data[3] * 1000u + 1;
    std::size_t inputLength = data[4];
    std::size_t at = 5;
    if (inputLength > size - at) inputLength = size - at;
    const std::string input(reinterpret_cast<const char *>(data + at), inputLength);
    at += inputLength;

    static const std::string image = "/tmp/fuzz_hc11sim_" + std::to_string(getpid()) + ".img";
    {
        std::ofstream out(image, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char *>(data + at), static_cast<std::streamsize>(size - at));
    }
    std::vector<std::string> args = {image, "--cycles=" + std::to_string(budget), "--idle=5000"};
    if (flags & 0x01) args.push_back("--writable");
    if (flags & 0x02) args.push_back("--ram=0000-FFFF");
    if (flags & 0x04) args.push_back(std::string("-s") + hex);
    if (flags & 0x08) args.push_back("-b");
    if (flags & 0x10) args.push_back("--trace=/dev/null");
    if (flags & 0x20) args.push_back("--config=0B");
    if (flags & 0x40) {
        args.push_back("--dump=/dev/null");
        args.push_back("--coverage=/dev/null");
    }
    if (flags & 0x80) {
        args.push_back(std::string("--port=A=") + hex);
        args.push_back(std::string("--adc=3=") + (hex + 2));
    }

    // The SCI's line: the input through a pipe, its output thrown away.
    int line[2];
    if (pipe(line) != 0) return 0;
    if (!input.empty() && write(line[1], input.data(), input.size()) < 0) {}
    close(line[1]);
    const int sink = open("/dev/null", O_WRONLY);
    std::ostringstream out, err;
    hc11sim::Simulator().run(args, out, err, line[0], sink);
    close(line[0]);
    close(sink);
    return 0;
}
