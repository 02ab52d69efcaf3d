// In-process assembly of a source text, for the orvek unit tests.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "orvek.h"
#include "testutil.h"

namespace harness {

struct Assembled {
    std::string console;                // console text of pass 2 and after
    std::string listing;                // listing text, LF line ends
    std::string srec;                   // S-record text, LF line ends
    std::vector<unsigned char> bytes;   // all data bytes of the S1 records, in order
    std::vector<std::string> messages;  // the console's numbered error messages, without number
    long errors = 0;
};

// Runs both passes over text with the given option flags ("c", "s", "t" ...);
// no file is touched.
inline Assembled assemble(const std::string &text, const std::string &opts = "") {
    std::istringstream in;
    std::ostringstream out, errs;
    orvek::Orvek a(in, out, errs);
    for (char c : opts) {
        if (c == 'c') a.cflg = a.oflg = 1;
        if (c == 'o') a.oflg = 1;
        if (c == 'l') a.lflg = 1;
        if (c == 's') a.sflg = 1;
        if (c == 't') a.tflg = 1;
    }
    a.src = text;
    a.inithex();
    a.passes();
    Assembled r;
    r.console = a.context();
    r.listing = testutil::lf(a.lsttext());
    r.srec = testutil::lf(a.objtext());
    r.errors = a.err;
    std::istringstream recs(r.srec);
    std::string line;
    while (std::getline(recs, line)) {
        if (line.rfind("S1", 0) != 0) continue;
        int count = std::stoi(line.substr(2, 2), nullptr, 16);
        for (int i = 0; i < count - 3; i++) r.bytes.push_back((unsigned char)std::stoi(line.substr(8 + 2 * i, 2), nullptr, 16));
    }
    std::istringstream con(r.console);
    while (std::getline(con, line)) {
        // "%05d  message": five digits and two blanks.
        if (line.size() > 7 && line.compare(5, 2, "  ") == 0 &&
            line.substr(0, 5).find_first_not_of("0123456789") == std::string::npos)
            r.messages.push_back(line.substr(7));
    }
    return r;
}

}  // namespace harness
