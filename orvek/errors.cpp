// The error list of the current line.
#include <cstdio>
#include <new>
#include <ostream>

#include "orvek.h"

namespace orvek {

// Queues messages on a linked list during pass 2, then prints them oldest first, freeing each once
// shown. Outside pass 2 nothing is queued or printed, but clearerrors empties the list in any
// pass.
void Orvek::error(const char *str) {
    if (pass != 2) return;
    NODE *np = new (std::nothrow) NODE;
    if (!np) {
        flushcon();
        errs_ << "*** Memory overflow for string node\n";
        fatal(EXIT_FILE);
    }
    try {
        np->string = str;
    } catch (const std::bad_alloc &) {
        // The node is not on the list yet, so nothing else could free it.
        delete np;
        flushcon();
        errs_ << "*** Memory overflow for string storage\n";
        fatal(EXIT_FILE);
    }
    if (!errorroot) {
        errorroot = np;
    } else {
        // Appending at the tail keeps the messages in the order reported.
        NODE *last = errorroot;
        while (last->node) last = last->node;
        last->node = np;
    }
    err++;
    errline = 1;
}

void Orvek::errorout() {
    if (pass != 2) return;
    while (errorroot) {
        NODE *np = errorroot;
        lformat("%s", np->string.c_str());
        if (!oflg) lstput(lbuf);
        if (cflg) {
            conput(lbuf);
        } else {
            char line[1100];
            std::snprintf(line, sizeof line, "%05u  %s", (unsigned)lineno, lbuf);
            conput(line);
        }
        errorroot = np->node;
        delete np;
    }
}

void Orvek::clearerrors() {
    while (errorroot) {
        NODE *np = errorroot;
        errorroot = np->node;
        delete np;
    }
}

}  // namespace orvek
