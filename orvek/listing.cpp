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

static const char HEXD[] = "0123456789ABCDEF";

static char *padded(char *p, const char *s, int width) {
    while (*s) {
        *p++ = *s++;
        width--;
    }
    while (width-- > 0) *p++ = ' ';
    return p;
}

// "%5d": the line number right-aligned in five columns, or wider.
static char *lineno5(char *p, uint32_t v) {
    char num[12];
    int n = 0;
    do {
        num[n++] = (char)('0' + v % 10);
        v /= 10;
    } while (v);
    for (int i = n; i < 5; i++) *p++ = ' ';
    while (n) *p++ = num[--n];
    return p;
}

// "%5d %04X %-10s %-8s %-7s %-16s %s" with the line number, the address,
// the code field, the three fields and the rest of the line, written by
// hand: this runs for every line of the listing.
void Orvek::listline(const char *code) {
    char *p = lineno5(lbuf, lineno);
    *p++ = ' ';
    for (int shift = 12; shift >= 0; shift -= 4) *p++ = HEXD[(addr >> shift) & 15];
    *p++ = ' ';
    p = padded(p, code, 10);
    *p++ = ' ';
    p = padded(p, label, 8);
    *p++ = ' ';
    p = padded(p, mnemonic, 7);
    *p++ = ' ';
    p = padded(p, operand, 16);
    *p++ = ' ';
    p = padded(p, buf + b, 0);
    *p = 0;
}

void Orvek::listcomment() {
    char *p = lineno5(lbuf, lineno);
    p = padded(p, "", 17);
    p = padded(p, buf, 0);
    *p = 0;
}

void Orvek::listop() {
    // The code field shows exactly the bytes that are emitted.
    char code[12];
    int n = 0;
    for (int i = 0; i < len && i < 5; i++) {
        code[n++] = HEXD[op[i] >> 4];
        code[n++] = HEXD[op[i] & 15];
    }
    code[n] = 0;
    listline(code);
}

// Takes up to four data bytes for one listing line and emits them from tadr.
static int takefour(Orvek &a) {
    int taken = 0;
    a.objhp = 0;
    a.objhex[0] = 0;
    while (taken < 4 && a.ot < a.o) {
        unsigned char v = a.obj[a.ot];
        a.objhex[a.objhp++] = HEXD[v >> 4];
        a.objhex[a.objhp++] = HEXD[v & 15];
        a.objhex[a.objhp] = 0;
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
    // "%-9s  " and "%-10s " agree for the at most eight digits of objhex.
    listline(objhex);
}

void Orvek::listdata_rest() {
    while (ot < o) {
        tadr = addr;
        int n = takefour(*this);
        // "      %04X %-9s\n"
        char line[40] = "      ";
        char *p = line + 6;
        for (int shift = 12; shift >= 0; shift -= 4) *p++ = HEXD[(addr >> shift) & 15];
        *p++ = ' ';
        p = padded(p, objhex, 9);
        *p++ = '\n';
        *p = 0;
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
