// The instruction handlers: each completes op and len from the table bytes
// and the operand, and keeps the full length whatever the errors.
#include "orvek.h"

namespace orvek {

static char upper(char c) { return (c >= 'a' && c <= 'z') ? (char)(c - 32) : c; }

// Nothing to complete: op and len already describe the whole instruction.
void Orvek::inherent() {}

void Orvek::branch() {
    // The displacement counts from the byte after the two-byte branch and wraps at 16 bits: at
    // addr 0x1000, a target of 0x1000 gives 0xFFFE, stored as 0xFE.
    uint16_t target = expr();
    opr = (uint16_t)(target - addr - 2);
    if (operand[pp]) error(msg::EXTRA_IN_OPERAND);
    // Read as an unsigned word, a displacement that fits a signed byte is 0 to 0x7F or 0xFF80 to
    // 0xFFFF. Outside that the low byte is still stored and len still becomes 2.
    if (opr > 0x7F && opr < 0xFF80) error(msg::BRANCH_RANGE);
    op[1] = (unsigned char)opr;
    len = 2;
}

void Orvek::stack() {
    char r = upper(regch);
    unsigned char base = op[0];  // 32 PUL, 36 PSH
    switch (r) {
    case 'A': break;
    case 'B': op[0] = (unsigned char)(base + 1); break;
    case 'X': op[0] = base == 0x32 ? 0x38 : 0x3C; break;
    // Y uses the X opcode behind the prefix byte 0x18, hence the length of two.
    case 'Y':
        op[0] = 0x18;
        op[1] = base == 0x32 ? 0x38 : 0x3C;
        len = 2;
        break;
    default: error(msg::NEED_REGISTER); break;
    }
}

void Orvek::memory() {
    char r = upper(regch);
    auto one = [this] { op[len++] = (unsigned char)opr; };
    auto two = [this] {
        op[len++] = (unsigned char)(opr >> 8);
        op[len++] = (unsigned char)opr;
    };
    // The common mode additions to the opcode byte, the last one before the operand.
    auto common = [&](int mode) {
        // The addition goes to op[len - 1], so it must come before one() or two(), which advance
        // len.
        switch (mode) {
        case MODE_DIR: op[len - 1] += 0x10; one(); break;
        case MODE_IDX:
            op[len - 1] += 0x20;
            if (opr > 0xFF) error(msg::VALUE_RANGE);
            one();
            break;
        case MODE_EXT: op[len - 1] += 0x30; two(); break;
        }
    };

    switch (cls) {
    case 3:
    case 10: {
        // Register forms return before oprand() and the final check for extra characters. The
        // table byte is the A form and B lies 0x10 above it: 0x44 becomes 0x54.
        if (r == 'A') return;
        if (r == 'B') {
            op[0] += 0x10;
            return;
        }
        if (cls == 10 && r == 'D') {
            op[0] = op[0] == 0x44 ? 0x04 : 0x05;  // LSRD, ASLD
            return;
        }
        int mode = oprand();
        if (mode == MODE_IDX) {
            common(mode);
        } else {
            // No direct form on these: a short address is assembled extended.
            if (mode == MODE_IMM || mode == MODE_NONE) error(msg::IMMEDIATE_NOT_ALLOWED);
            common(MODE_EXT);
        }
        break;
    }
    case 4: {
        if (r != 'A' && r != 'B') error(msg::NEED_REGISTER);
        if (r == 'B') op[0] += 0x40;
        int mode = oprand();
        if (mode == MODE_IMM || mode == MODE_NONE) {
            error(msg::IMMEDIATE_NOT_ALLOWED);
            // Carrying on as direct mode still emits an operand byte, so the length holds after
            // the error.
            mode = MODE_DIR;
        }
        common(mode);
        break;
    }
    case 5: {
        int mode = oprand();
        // The table byte here is already the indexed opcode, so only the operand byte is added and
        // common() is bypassed.
        if (mode == MODE_IDX) {
            if (opr > 0xFF) error(msg::VALUE_RANGE);
            one();
        } else {
            if (mode == MODE_IMM || mode == MODE_NONE) error(msg::INVALID_MODE);
            op[len - 1] += 0x10;  // JMP has no direct form
            two();
        }
        break;
    }
    case 6:
    case 15:
    case 16: {
        // Set before oprand() reads the operand; class 6 clears it, so no value carries over from
        // an earlier instruction.
        iyflag = cls == 15 ? 1 : cls == 16 ? 2 : 0;
        int mode = oprand();
        if (mode == MODE_IMM || mode == MODE_NONE) {
            error(msg::IMMEDIATE_NOT_ALLOWED);
            mode = MODE_DIR;
        }
        common(mode);
        break;
    }
    case 7:
    case 17:
    case 18:
    case 19: {
        iyflag = cls == 17 ? 3 : cls == 18 ? 1 : cls == 19 ? 2 : 0;
        int mode = oprand();
        // The table byte is the immediate opcode, so it stays unchanged and a full word follows,
        // high byte first.
        if (mode == MODE_IMM)
            two();
        else
            common(mode);
        break;
    }
    case 8:
    case 11: {
        bool d = cls == 11 && r == 'D';
        if (r != 'A' && r != 'B' && !d) error(msg::NEED_REGISTER);
        // The D opcode replaces the table byte before the mode is added: SUBD direct goes from
        // 0x80 to 0x83, then to 0x93 in common().
        if (d) op[0] = op[0] == 0x80 ? 0x83 : 0xC3;  // SUBD, ADDD
        if (r == 'B') op[0] += 0x40;
        int mode = oprand();
        if (mode == MODE_IMM) {
            if (d) {
                two();
            } else {
                if (opr > 0xFF) error(msg::VALUE_RANGE);
                one();
            }
        } else {
            common(mode);
        }
        break;
    }
    }
    // Characters after the operand are an error for every memory instruction.
    if (operand[pp]) error(msg::EXTRA_IN_OPERAND);
}

void Orvek::bitop() {
    int mode = oprand();
    // The table byte is the indexed opcode; the mask clears bit 3, or bits 2 and 3, to reach the
    // direct one.
    unsigned char direct = cls == 13 ? 0xF7 : 0xF3;  // 1C/1D become 14/15, 1E/1F become 12/13
    switch (mode) {
    case MODE_DIR: op[0] &= direct; break;
    case MODE_EXT:
        error(msg::ZEROPAGE);
        op[0] &= direct;
        break;
    case MODE_IMM: error(msg::BIT_IMMEDIATE); break;
    default: break;
    }
    op[len++] = (unsigned char)opr;
    if (operand[pp] != ' ') error(msg::REQUIRED_2ND);
    // Steps over the blank that joins the fields, but not past the closing NUL. A missing field is
    // still evaluated, so its byte is emitted and the length kept.
    if (operand[pp]) pp++;
    // Signed, so a word such as 0xFFFE counts as -2, passes the test below and is stored as 0xFE.
    int16_t temp = (int16_t)expr();
    if (temp > 255) error(msg::VALUE_RANGE);
    op[len++] = (unsigned char)temp;
    if (cls == 13) {
        if (operand[pp]) error(msg::EXTRA_IN_OPERAND);
        return;
    }
    if (operand[pp] != ' ') error(msg::REQUIRED_3RD);
    if (operand[pp]) pp++;
    // With opcode, address and mask emitted, len is 3: at addr 0x1000, a branch to itself gives
    // 0xFFFC, stored as 0xFC.
    uint16_t target = expr();
    // Relative to the next instruction: the displacement byte is still to come.
    opr = (uint16_t)(target - addr - len - 1);
    if (operand[pp]) error(msg::EXTRA_IN_OPERAND);
    if (opr > 0x7F && opr < 0xFF80) error(msg::BRANCH_RANGE);
    op[len++] = (unsigned char)opr;
}

}  // namespace orvek
