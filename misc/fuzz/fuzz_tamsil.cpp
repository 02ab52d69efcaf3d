// Fuzz target: load an arbitrary S-record text with up to three start
// addresses, then trace and emit, in process. The first byte gives the number
// of start addresses, the next two bytes each; the rest is the file.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tamsil.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const std::string path = "/tmp/fuzz_tamsil_" + std::to_string(getpid()) + ".s19";
    if (size == 0) return 0;
    size_t n = data[0] % 4, k = 1;
    std::vector<std::string> args{path};
    for (size_t i = 0; i < n && k + 1 < size; i++, k += 2) {
        char tok[16];
        std::snprintf(tok, sizeof tok, "-s%X", (unsigned)(data[k] << 8 | data[k + 1]));
        args.push_back(tok);
    }
    {
        std::ofstream f(path, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char *>(data + k), (std::streamsize)(size - k));
    }
    std::ostringstream out, err;
    tamsil::Driver t;
    t.run(args, out, err);
    return 0;
}
