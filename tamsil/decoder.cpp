// Decoding of one MC68HC11 instruction into its orvek text, with the marks
// that the trace pass makes for the addresses its operands name.
#include <cstring>

#include "tamsil.h"

namespace tamsil {

namespace {

// BRA, RTS, RTI and both JMPs end a path after any prefix byte.
bool endsPath(std::uint8_t b) { return b == 0x20 || b == 0x39 || b == 0x3B || b == 0x6E || b == 0x7E; }

// The HC11 prefix bytes: 18 selects Y, 1A and CD the CPD/CPY/LDY/STY pages.
bool isPrefix(std::uint8_t b) { return b == 0x18 || b == 0x1A || b == 0xCD; }

const PREFIXROW *prefixrow(std::uint8_t opcode) {
    for (const PREFIXROW &row : prefixtab)
        if (row.opcode == opcode) return &row;
    return nullptr;
}

std::uint8_t refflag(Ref kind) {
    switch (kind) {
    case REF_LABEL: return FLAG_LABEL;
    case REF_BYTE: return FLAG_BYTEREF;
    case REF_WORD: return FLAG_WORDREF;
    default: return 0;
    }
}

}  // namespace

std::uint8_t Tamsil::getbyte() const { return image[(pc + nbyte) & 0xFFFF]; }

// Positions are compared without wrap-around, so a run past $FFFF ends.
bool Tamsil::isend() const { return pc + nbyte > highaddr; }

void Tamsil::hexput(int pos, unsigned value) {
    static const char digits[] = "0123456789ABCDEF";
    codetext[pos] = digits[(value >> 4) & 0xF];
    codetext[pos + 1] = digits[value & 0xF];
}

void Tamsil::strput(int pos, const char *s) {
    while (*s) codetext[pos++] = *s++;
}

void Tamsil::mark(std::uint16_t addr, std::uint8_t bit) {
    if (passno != 1 || bit == 0) return;
    flagtable[addr] |= bit;
    if (worklist_ && bit == FLAG_LABEL && addr >= lowaddr && addr <= highaddr) worklist_->push_back(addr);
}

void Tamsil::putoperand(std::uint16_t address, std::uint8_t opcode, Opd form, Ref kind) {
    // Bits 4 and 5 of the opcode give the addressing mode of rows 6x to Fx.
    if (form == OPD_ROW8 || form == OPD_ROW16) {
        static const Opd modes[4] = {OPD_IMM8, OPD_DIR, OPD_IDX, OPD_EXT};
        int mode = (opcode >> 4) & 3;
        form = mode == 0 && form == OPD_ROW16 ? OPD_IMM16 : modes[mode];
    }
    int pos = form == OPD_BITREL ? opdend : 6;
    auto take = [this]() {
        std::uint8_t b = getbyte();
        nbyte++;
        return b;
    };
    auto index = [&](std::uint8_t n) {
        strput(pos, "$");
        hexput(pos + 1, n);
        codetext[pos + 3] = ',';
        codetext[pos + 4] = prefix == 0x18 ? 'Y' : 'X';
        pos += 5;
    };
    auto label = [&](const char *lead, unsigned value) {
        strput(pos, lead);
        pos += static_cast<int>(std::strlen(lead));
        hexput(pos, value >> 8);
        hexput(pos + 2, value);
        pos += 4;
    };
    auto mask = [&](std::uint8_t m) {
        strput(pos, " $");
        hexput(pos + 2, m);
        pos += 4;
    };
    switch (form) {
    case OPD_IMM8: {
        std::uint8_t n = take();
        strput(pos, "#$");
        hexput(pos + 2, n);
        pos += 4;
        break;
    }
    case OPD_DIR:
    case OPD_DIRMASK: {
        std::uint8_t n = take();
        label("L", n);
        mark(n, refflag(kind));
        // A zero-page label defined further down would be a forward
        // reference to the assembler, which then chooses the extended form.
        if (passno == 1 && n >= lowaddr && n > address) early[n] = true;
        if (form == OPD_DIRMASK) mask(take());
        break;
    }
    case OPD_IDX:
    case OPD_IDXMASK:
        index(take());
        if (form == OPD_IDXMASK) mask(take());
        break;
    case OPD_EXT: {
        unsigned hi = take();
        std::uint16_t a = static_cast<std::uint16_t>(hi << 8 | take());
        label("L", a);
        mark(a, refflag(kind));
        break;
    }
    case OPD_IMM16: {
        unsigned hi = take();
        std::uint16_t v = static_cast<std::uint16_t>(hi << 8 | take());
        label("#L", v);
        if (kind == REF_WORD) mark(v, FLAG_IMMREF);
        break;
    }
    case OPD_REL:
    case OPD_BITREL: {
        std::int8_t r = static_cast<std::int8_t>(take());
        // A branch counts from address + 2 even after a prefix; BRSET and
        // BRCLR count from the end of the whole instruction.
        unsigned from = form == OPD_REL ? address + 2u : address + nbyte;
        std::uint16_t target = static_cast<std::uint16_t>(from + r);
        label(form == OPD_REL ? "L" : " L", target);
        if (kind == REF_LABEL) mark(target, FLAG_LABEL);
        break;
    }
    default:
        break;
    }
    opdend = pos;
}

void Tamsil::disasm() {
    prefix = 0;
    nbyte = 0;
    std::uint8_t b;
    bool decode = true;
    for (;;) {
        b = getbyte();
        if (isend()) {
            finished = true;
            return;
        }
        nbyte++;
        if (passno == 1 && prefix == 0) flagtable[pc] |= FLAG_CODE;
        if (endsPath(b)) pathon = false;
        // A byte the trace never reached is taken alone and not decoded.
        if (!(flagtable[pc] & FLAG_CODE)) {
            decode = false;
            break;
        }
        if (!isPrefix(b)) break;
        prefix = b;
    }
    if (decode) {
        const OPCODE &row = opcodetab[b];
        std::uint8_t name = row.name;
        if (prefix != 0) {
            if (const PREFIXROW *p = prefixrow(b)) {
                int i = prefix == 0x18 ? 0 : prefix == 0x1A ? 1 : 2;
                if (p->name[i] != SAME_NAME) name = p->name[i];
                if (p->state[i] != KEEP_STATE) prefix = p->state[i];
            }
        }
        std::memset(codetext, ' ', 25);
        codetext[25] = 0;
        strput(0, mnemtab[name]);
        if (row.acc) codetext[3] = row.acc;
        std::uint16_t address = static_cast<std::uint16_t>(pc);
        if (row.opd1 != OPD_NONE) putoperand(address, b, row.opd1, row.ref1);
        if (row.opd2 != OPD_NONE) putoperand(address, b, row.opd2, row.ref2);
        if (row.pathend) pathon = false;
        codetext[5] = '\t';
    }
    if (passno == 2) putline();
    pc += nbyte;
}

}  // namespace tamsil
