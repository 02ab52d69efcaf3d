// Reading source lines and cutting them into label, mnemonic and operand.
#include <algorithm>
#include <cstring>

#include "orvek.h"

namespace orvek {

static bool white(char c) { return c == ' ' || c == '\t'; }
// A line ends at its newline, or at the terminator when it has none.
static bool lineend(char c) { return c == '\n' || c == '\0'; }

bool Orvek::getln() {
    if (srcpos >= src.size()) return false;
    size_t avail = std::min<size_t>(127, src.size() - srcpos);
    const char *from = src.data() + srcpos;
    const void *nl = std::memchr(from, '\n', avail);
    size_t n = nl ? (size_t)((const char *)nl - from) + 1 : avail;
    std::memcpy(buf, from, n);
    buf[n] = 0;
    srcpos += n;
    lineno++;
    return true;
}

void Orvek::getlabel() {
    b = 0;
    int n = 0;
    bool firstflg = true;
    for (;;) {
        char c = buf[b];
        if (white(c) || lineend(c)) break;
        if (c == ':') {
            b++;
            break;
        }
        if (firstflg) {
            bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
            if (!letter) error(msg::INVALID_LABEL);
            firstflg = false;
        }
        if (n == 32) {
            // Labels keep 32 characters; the rest of the field, a colon in it
            // included, is skipped without a message.
            while (!white(buf[b]) && !lineend(buf[b])) b++;
            break;
        }
        label[n++] = c;
        b++;
    }
    label[n] = 0;
    while (white(buf[b])) b++;
}

void Orvek::getmnem() {
    int n = 0;
    while (!white(buf[b]) && !lineend(buf[b])) mnemonic[n++] = buf[b++];
    mnemonic[n] = 0;
    matchmnem();
    while (white(buf[b])) b++;
}

void Orvek::getoperand() {
    int n = 0;
    if (cls == 0 && opcode == D_FCC) {
        // The first character is the delimiter, whatever it is; blanks inside
        // the string are ordinary characters.
        if (!lineend(buf[b])) {
            char delchar = buf[b++];
            operand[n++] = delchar;
            while (!lineend(buf[b])) {
                char c = buf[b++];
                operand[n++] = c;
                if (c == delchar) break;
            }
            if (!white(buf[b]) && !lineend(buf[b])) error(msg::EXTRA_CHARACTER);
        }
        operand[n] = 0;
        while (white(buf[b])) b++;
        return;
    }
    char r = (char)(regch & ~0x20);
    if ((cls == 3 && (r == 'A' || r == 'B')) || (cls == 10 && (r == 'A' || r == 'B' || r == 'D'))) {
        // Accumulator forms take no operand: the rest of the line is comment.
        operand[0] = 0;
        return;
    }
    int fields = cls == 13 ? 2 : cls == 14 ? 3 : 1;
    bool litflg = false;
    for (int f = 0; f < fields; f++) {
        if (f > 0) operand[n++] = ' ';
        for (;;) {
            char c = buf[b];
            if (litflg) {
                // The character after a quote belongs to the field, a blank
                // included; a tab or the line end stands for a blank.
                litflg = false;
                if (c == '\t' || lineend(c)) {
                    operand[n++] = ' ';
                    break;
                }
            } else if (c == '\'') {
                litflg = true;
            } else if (white(c) || lineend(c)) {
                break;
            }
            operand[n++] = c;
            b++;
        }
        operand[n] = 0;
        while (white(buf[b])) b++;
    }
}

}  // namespace orvek
