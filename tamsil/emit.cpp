// The emission pass: definitions below and above the loaded range, the
// traced code as instruction lines and everything else as FCC and FCB data.

#include "tamsil.h"

namespace tamsil {

namespace {

// String runs hold the printable characters other than the apostrophe,
// which would end the FCC string.
bool printable(std::uint8_t b) { return b >= 0x20 && b <= 0x7E && b != 0x27; }

const char DIGITS[] = "0123456789ABCDEF";

std::string hex4(unsigned v) {
    return {DIGITS[(v >> 12) & 15], DIGITS[(v >> 8) & 15], DIGITS[(v >> 4) & 15], DIGITS[v & 15]};
}

void hex4to(std::string &s, unsigned v) {
    for (int shift = 12; shift >= 0; shift -= 4) s += DIGITS[(v >> shift) & 15];
}

}  // namespace

void Tamsil::say(const std::string &s) {
    size_t from = 0;
    for (size_t nl; (nl = s.find('\n', from)) != std::string::npos; from = nl + 1) {
        text.append(s, from, nl - from);
        text += eol;
    }
    text.append(s, from, std::string::npos);
}

// Whether a gets its label where it stands; early zero-page labels are
// defined ahead of the body instead.
bool Tamsil::named(std::uint32_t a) const {
    a &= 0xFFFF;
    return (flagtable[a] & FLAG_NAMED) && !(a < 0x100 && early[a]);
}

// Defines an address outside the body by EQU, or reserves it by RMB.
void Tamsil::define(std::uint16_t a) {
    if (a < 0x100 && early[a]) return;
    std::uint8_t f = flagtable[a];
    if (f & (FLAG_LABEL | FLAG_IMMREF)) {
        say("L" + hex4(a) + "\tEQU\t$" + hex4(a) + "\n");
    } else if (f & (FLAG_BYTEREF | FLAG_WORDREF)) {
        if (a != nextaddr) say("\tORG\t$" + hex4(a) + "\n");
        bool byte = f & FLAG_BYTEREF;
        say("L" + hex4(a) + (byte ? "\tRMB\t1\n" : "\tRMB\t2\n"));
        nextaddr = static_cast<std::uint16_t>(a + (byte ? 1 : 2));
        placed = true;
    }
}

void Tamsil::emit() {
    finished = false;
    nextaddr = 0xFFFF;
    placed = false;
    for (unsigned a = 0; a < lowaddr; a++) define(static_cast<std::uint16_t>(a));
    for (unsigned a = lowaddr; a < 0x100; a++)
        if (early[a]) say("L" + hex4(a) + "\tEQU\t$" + hex4(a) + "\n");
    pc = lowaddr;
    nbyte = 0;
    // The assembler's counter starts at 0, so a body at $FFFF needs its
    // origin unless a reservation really ends there.
    if (nextaddr != lowaddr || (!placed && lowaddr <= highaddr)) say("\tORG\t$" + hex4(lowaddr) + "\n");
    while (!finished) disasm();
    putdata(PUT_FLUSH, 0);
    nextaddr = static_cast<std::uint16_t>(pc);
    for (std::uint32_t a = pc; a <= 0xFFFF; a++) define(static_cast<std::uint16_t>(a));
    say("\tEND\n");
}

void Tamsil::putline() {
    std::uint16_t at = static_cast<std::uint16_t>(pc);
    std::uint8_t f = flagtable[at];
    if (named(at)) {
        labelfield.assign(1, 'L');
        hex4to(labelfield, at);
    } else {
        labelfield.clear();
    }
    // More than five bytes come only from repeated prefixes; such an
    // instruction is written as data so that no byte is lost.
    if ((f & FLAG_CODE) && codetext[0] != '*' && nbyte <= 5) {
        indata = false;
        putdata(PUT_FLUSH, 0);
        // "%s\t%s\n": the label field and the 25 characters of the instruction.
        text += labelfield;
        text += '\t';
        text.append(codetext, 25);
        text += eol;
        // A label on a byte inside the instruction is defined by value;
        // bytes past $FFFF are defined where their wrapped address lies.
        for (unsigned i = 1; i < nbyte; i++) {
            std::uint32_t a = pc + i;
            if (a <= 0xFFFF && named(a)) say("L" + hex4(a) + "\tEQU\t$" + hex4(a) + "\n");
        }
        return;
    }
    if (!indata && f == 0) say("* L" + hex4(at) + "\n");
    indata = true;
    for (unsigned i = 0; i < nbyte; i++) {
        std::uint16_t a = static_cast<std::uint16_t>(pc + i);
        if (named(a)) {
            putdata(PUT_FLUSH, 0);
            text += 'L';
            hex4to(text, a);
        }
        putdata(PUT_BYTE, image[a]);
    }
}

void Tamsil::putdata(int mode, std::uint8_t byte) {
    if (mode == PUT_FLUSH) {
        if (datacnt != 0) {
            if (strflg)
                putfcc(PUT_FLUSH, 0);
            else
                putfcb(PUT_FLUSH, 0);
            datacnt = 0;
        }
        return;
    }
    if (printable(byte)) {
        if (strflg)
            putfcc(PUT_BYTE, byte);
        else
            putfcb(PUT_FLUSH, byte);
        strflg = true;
    } else {
        if (strflg)
            putfcc(PUT_FLUSH, byte);
        else
            putfcb(PUT_BYTE, byte);
        strflg = false;
    }
}

void Tamsil::putfcc(int mode, std::uint8_t byte) {
    if ((mode == PUT_BYTE && datacnt >= 40) || (mode == PUT_FLUSH && datacnt != 0)) {
        say("\tFCC\t'" + std::string(reinterpret_cast<const char *>(databuf), static_cast<std::size_t>(datacnt)) +
            "'\n");
        datacnt = 0;
    }
    databuf[datacnt++] = byte;
}

void Tamsil::putfcb(int mode, std::uint8_t byte) {
    if ((mode == PUT_BYTE && datacnt >= 8) || (mode == PUT_FLUSH && datacnt != 0)) {
        std::string line = "\tFCB\t";
        for (int i = 0; i < datacnt; i++) {
            if (i) line += ',';
            line += '$';
            line += DIGITS[databuf[i] >> 4];
            line += DIGITS[databuf[i] & 15];
        }
        say(line + "\n");
        datacnt = 0;
    }
    databuf[datacnt++] = byte;
}

}  // namespace tamsil
