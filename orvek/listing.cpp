// Listing lines: formats, data bytes four to a line, truncation and routing.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "orvek.h"

namespace orvek {

void Orvek::lformat(const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(lbuf, sizeof lbuf, fmt, ap);
    va_end(ap);
}

void Orvek::listop() {
    // The code field shows exactly the bytes that are emitted.
    char code[12];
    int n = 0;
    for (int i = 0; i < len && i < 5; i++) n += std::snprintf(code + n, sizeof code - n, "%02X", op[i]);
    lformat("%5d %04X %-10s %-8s %-7s %-16s %s", lineno, addr, code, label, mnemonic, operand, buf + b);
}

// Takes up to four data bytes for one listing line and emits them from tadr.
static int takefour(Orvek &a) {
    int taken = 0;
    a.objhp = 0;
    a.objhex[0] = 0;
    while (taken < 4 && a.ot < a.o) {
        unsigned char v = a.obj[a.ot];
        std::snprintf(a.objhex + a.objhp, sizeof a.objhex - a.objhp, "%02X", v);
        a.objhp += 2;
        a.puthex(0, a.tadr, v);
        a.tadr = (uint16_t)(a.tadr + 1);
        a.ot++;
        taken++;
    }
    return taken;
}

void Orvek::listdata_first() {
    ot = 0;
    tadr = addr;
    takefour(*this);
    lformat("%5d %04X %-9s  %-8s %-7s %-16s %s", lineno, addr, objhex, label, mnemonic, operand, buf + b);
}

void Orvek::listdata_rest() {
    while (ot < o) {
        tadr = addr;
        int n = takefour(*this);
        char line[40];
        std::snprintf(line, sizeof line, "      %04X %-9s\n", (unsigned)addr, objhex);
        if (!oflg) lstput(line);
        if (cflg) conput(line);
        addr = (uint16_t)(addr + n);
    }
}

void Orvek::listout() {
    if (tflg && std::strlen(lbuf) >= 80) {
        lbuf[79] = '\n';
        lbuf[80] = 0;
    }
    if (!oflg) lstput(lbuf);
    if (cflg || errline) conput(lbuf);
}

}  // namespace orvek
