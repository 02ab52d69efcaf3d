// Fuzz target: a whole two-pass assembly of an arbitrary source in process.
// The first byte selects the options c, o, l, s and t; the rest is the source.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <sstream>

#include "assembler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0) return 0;
    using orvek::TextOutput;
    const uint8_t opts = data[0];
    orvek::AssemblerOptions o;
    if (opts & 1) o.consoleListing = true, o.listingFile = false;
    if (opts & 2) o.listingFile = false;
    if (opts & 4) o.objectFile = false;
    if (opts & 8) o.symbolList = true;
    if (opts & 16) o.truncate = true;
    std::ostringstream con, lst, obj;
    orvek::WriteFailure failure;
    constexpr auto piece = std::size_t(1) << 16;
    TextOutput console("console", &con, TextOutput::LineEnds::AsGiven, piece, failure);
    TextOutput listing("listing", &lst, TextOutput::LineEnds::CrLf, piece, failure);
    TextOutput object("object", &obj, TextOutput::LineEnds::AsGiven, piece, failure);
    orvek::SourceReader source(std::string(reinterpret_cast<const char *>(data + 1), size - 1));
    try {
        orvek::Assembler a(o, {console, listing, object});
        a.assemble(source);
        a.writeTotal();
    } catch (const orvek::RunAborted &) {
        // Symbol table overflow: a defined end of the run.
    } catch (const orvek::OutOfMemory &) {
    }
    return 0;
}
