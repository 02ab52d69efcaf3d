// Fuzz target: a whole two-pass assembly of an arbitrary source in process.
// The first byte selects the options c, o, l, s, t, x, e and z, an input of
// odd length also -y (the cycle column); the rest is the source. With x an INCLUDE of a name beginning with 'r' reads a small
// register file, and of any other name fails, so both paths are taken.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <sstream>

#include "assembler.h"

namespace {

struct Outputs {
    std::string console, listing, object, editor;
    long errors = -1;
    bool operator==(const Outputs &o) const {
        return console == o.console && listing == o.listing && object == o.object && editor == o.editor &&
               errors == o.errors;
    }
};

Outputs run(const orvek::AssemblerOptions &o, const uint8_t *text, size_t size) {
    using orvek::TextOutput;
    std::ostringstream con, lst, obj, err;
    orvek::WriteFailure failure;
    constexpr auto piece = std::size_t(1) << 16;
    TextOutput console("console", &con, TextOutput::LineEnds::AsGiven, piece, failure);
    TextOutput listing("listing", &lst, TextOutput::LineEnds::CrLf, piece, failure);
    TextOutput object("object", &obj, TextOutput::LineEnds::AsGiven, piece, failure);
    TextOutput editor("editor", &err, TextOutput::LineEnds::AsGiven, piece, failure);
    orvek::SourceReader source(std::string(reinterpret_cast<const char *>(text), size), "fuzz.asm", o.language,
                               [](const std::string &path, std::string &text) {
                                   if (path.empty() || path[0] != 'r') return false;
                                   text = "PORTA EQU $00\n ; registers\nR1: FCB 1, 2\n INCLUDE \"r2\"\n";
                                   return true;
                               });
    Outputs out;
    try {
        orvek::Assembler a(o, {console, listing, object, &editor});
        a.assemble(source);
        a.writeTotal();
        out.errors = a.errorCount();
    } catch (const orvek::RunAborted &) {
        // Symbol table overflow: a defined end of the run.
    } catch (const orvek::OutOfMemory &) {
    }
    console.flush();
    listing.flush();
    object.flush();
    editor.flush();
    out.console = con.str();
    out.listing = lst.str();
    out.object = obj.str();
    out.editor = err.str();
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0) return 0;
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
    const Outputs plain = run(o, data + 1, size - 1);
    // The plain lines of a run are placed, encoded and listed from
    // one scan: the full way must give the very same outputs.
    o.plainLines = false;
    if (!(run(o, data + 1, size - 1) == plain)) __builtin_trap();
    return 0;
}
