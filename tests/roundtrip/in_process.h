// One assembly by orvek in process, with the text outputs the program
// itself uses (written in pieces of 64 KiB): the object text and the error
// count of a source. For the round-trip tests and the fuzz target of
// tamsil, which assemble what tamsil writes without running a program.
// Every output is flushed before its text is read, or a text longer than
// one piece would come back cut at the last piece written.
#pragma once

#include <cstddef>
#include <sstream>
#include <string>

#include "assembler.h"

namespace roundtrip {

struct InProcessAssembly {
    std::string object;  // the S-records, as the object file would hold them
    long errors = 0;
};

inline InProcessAssembly assembleInProcess(const std::string &text, bool extended) {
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
    for (TextOutput *t : {&console, &listing, &object, &editor}) t->flush();
    return {obj.str(), a.errorCount()};
}

}  // namespace roundtrip
