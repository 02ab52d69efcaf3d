// Fuzz target: a whole two-pass assembly of an arbitrary source in process.
// The first byte selects the options c, o, l, s and t; the rest is the source.
#include <cstddef>
#include <cstdint>
#include <sstream>

#include "orvek.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0) return 0;
    std::istringstream in;
    std::ostringstream out, errs;
    orvek::Orvek a(in, out, errs);
    uint8_t opts = data[0];
    if (opts & 1) a.cflg = a.oflg = 1;
    if (opts & 2) a.oflg = 1;
    if (opts & 4) a.lflg = 1;
    if (opts & 8) a.sflg = 1;
    if (opts & 16) a.tflg = 1;
    a.src.assign(reinterpret_cast<const char *>(data + 1), size - 1);
    try {
        a.inithex();
        a.passes();
    } catch (const orvek::RunEnd &) {
        // Symbol table overflow or out of memory: a defined end of the run.
    }
    return 0;
}
