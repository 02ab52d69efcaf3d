// In-process assembly of a source text, for the orvek unit tests.
#pragma once

#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "assembler.h"
#include "testutil.h"

namespace harness {

struct Assembled {
    std::string console;                // console text of the passes
    std::string listing;                // listing text, LF line ends
    std::string srec;                   // S-record text, LF line ends, without the header record
    std::string header;                 // the S0 record of -x, LF ended; empty without one
    std::vector<unsigned char> bytes;   // all data bytes of the S1 records, in order
    std::vector<std::string> messages;  // the console's numbered error messages, without number
    std::string editor;                 // the FILE:LINE lines of -e
    long errors = 0;
};

// Bytes as "86 41 ", for messages that show what differs.
inline std::string hex(const std::vector<unsigned char> &v) {
    std::string s;
    char b[4];
    for (unsigned char c : v) {
        snprintf(b, sizeof b, "%02X ", c);
        s += b;
    }
    return s;
}

// Files an INCLUDE may name, by the path it builds.
using Files = std::map<std::string, std::string>;

// The options of the command line letters ("c", "s", "t" ...).
inline orvek::AssemblerOptions options(const std::string &letters) {
    orvek::AssemblerOptions o;
    for (char c : letters) {
        if (c == 'c') o.consoleListing = true, o.listingFile = false;
        if (c == 'o') o.listingFile = false;
        if (c == 'l') o.objectFile = false;
        if (c == 's') o.symbolList = true;
        if (c == 't') o.truncate = true;
        if (c == 'x') o.language = orvek::SourceLanguage::Extended;
        if (c == 'e') o.editorMessages = true;
        if (c == 'z') o.directForward = true;
        if (c == 'y') o.cycles = true;
    }
    return o;
}

// Runs both passes over text, the source "main.asm", with the given option
// letters; an INCLUDE reads from files. No file is touched.
inline Assembled assemble(const std::string &text, const orvek::AssemblerOptions &o, const Files &files = {},
                          const std::vector<std::string> &searchFolders = {});
inline Assembled assemble(const std::string &text, const std::string &opts = "", const Files &files = {}) {
    return assemble(text, options(opts), files);
}

// The same with options built apart (-D definitions, -I folders).
inline Assembled assemble(const std::string &text, const orvek::AssemblerOptions &o, const Files &files,
                          const std::vector<std::string> &searchFolders) {
    using orvek::TextOutput;
    constexpr auto whole = std::numeric_limits<std::size_t>::max();
    std::ostringstream con, lst, obj, err;
    orvek::WriteFailure failure;
    TextOutput console("console", &con, TextOutput::LineEnds::AsGiven, whole, failure);
    TextOutput listing("listing", &lst, TextOutput::LineEnds::CrLf, whole, failure);
    TextOutput object("object", &obj, TextOutput::LineEnds::AsGiven, whole, failure);
    TextOutput editor("editor", &err, TextOutput::LineEnds::AsGiven, whole, failure);
    orvek::Assembler a(o, {console, listing, object, &editor});
    orvek::SourceReader source(text, "main.asm", o.language, [&files](const std::string &path, std::string &t) {
        auto f = files.find(path);
        if (f == files.end()) return false;
        t = f->second;
        return true;
    });
    for (const std::string &folder : searchFolders) source.addSearchFolder(folder);
    a.assemble(source);
    for (TextOutput *t : {&console, &listing, &object, &editor}) t->flush();
    Assembled r;
    r.console = con.str();
    r.listing = testutil::lf(lst.str());
    r.srec = testutil::lf(obj.str());
    // The header record (-x) apart, so that the records compare with a classic run's.
    if (r.srec.rfind("S0", 0) == 0) {
        const std::size_t end = r.srec.find('\n') + 1;
        r.header = r.srec.substr(0, end);
        r.srec.erase(0, end);
    }
    r.editor = err.str();
    r.errors = a.errorCount();
    std::istringstream recs(r.srec);
    std::string line;
    while (std::getline(recs, line)) {
        if (line.rfind("S1", 0) != 0) continue;
        int count = std::stoi(line.substr(2, 2), nullptr, 16);
        for (int i = 0; i < count - 3; i++) r.bytes.push_back((unsigned char)std::stoi(line.substr(8 + 2 * i, 2), nullptr, 16));
    }
    std::istringstream messages(r.console);
    while (std::getline(messages, line)) {
        // "%05d  message": five digits and two blanks.
        if (line.size() > 7 && line.compare(5, 2, "  ") == 0 &&
            line.substr(0, 5).find_first_not_of("0123456789") == std::string::npos)
            r.messages.push_back(line.substr(7));
    }
    return r;
}

}  // namespace harness
