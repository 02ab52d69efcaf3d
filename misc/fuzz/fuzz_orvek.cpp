// Fuzz target: a whole two-pass assembly of an arbitrary source in process.
// The first byte selects the options c, o, l, s, t, x, e and z, an input of
// odd length also -y (the cycle column); the rest is the source. With x an INCLUDE of a name beginning with 'r' reads a small
// register file, and of any other name fails, so both paths are taken.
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
    if (opts & 32) o.language = orvek::SourceLanguage::Extended;
    if (opts & 64) o.editorMessages = true;
    if (opts & 128) o.directForward = true;
    o.cycles = (size & 1) != 0;
    std::ostringstream con, lst, obj, err;
    orvek::WriteFailure failure;
    constexpr auto piece = std::size_t(1) << 16;
    TextOutput console("console", &con, TextOutput::LineEnds::AsGiven, piece, failure);
    TextOutput listing("listing", &lst, TextOutput::LineEnds::CrLf, piece, failure);
    TextOutput object("object", &obj, TextOutput::LineEnds::AsGiven, piece, failure);
    TextOutput editor("editor", &err, TextOutput::LineEnds::AsGiven, piece, failure);
    orvek::SourceReader source(std::string(reinterpret_cast<const char *>(data + 1), size - 1), "fuzz.asm",
                               o.language, [](const std::string &path, std::string &text) {
                                   if (path.empty() || path[0] != 'r') return false;
                                   text = "PORTA EQU $00\n ; registers\nR1: FCB 1, 2\n INCLUDE \"r2\"\n";
                                   return true;
                               });
    try {
        orvek::Assembler a(o, {console, listing, object, &editor});
        a.assemble(source);
        a.writeTotal();
    } catch (const orvek::RunAborted &) {
        // Symbol table overflow: a defined end of the run.
    } catch (const orvek::OutOfMemory &) {
    }
    return 0;
}
