// Expressions, terms and the addressing mode of an instruction operand.
#include <cstring>

#include "orvek.h"

namespace orvek {

// The test of c comes first because strchr also finds the terminating NUL, which would make the
// end of the operand an operator.
static bool isoperator(char c) { return c && std::strchr("+-*/&|", c); }

// ASCII only: names and digits never take bytes above 0x7F.
static char upper(char c) { return c >= 'a' && c <= 'z' ? (char)(c - 32) : c; }
static bool namechar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.' || c == '$';
}

// Leaves two side results from term(): maxln, which oprand() compares with lineno, and flag, where
// L_DEF survives only if every name has it. A leading sign is the first operator on a total of 0,
// so -5+3 goes through FFFB to FFFE.
uint16_t Orvek::expr() {
    maxln = 0;
    flag = L_DEF;
    uint16_t total = 0;
    char pending = '+';
    if (operand[pp] == '+' || operand[pp] == '-') pending = operand[pp++];
    // No precedence: every operator applies to the total so far.
    for (;;) {
        uint16_t v = term();
        switch (pending) {
        case '+': total = (uint16_t)(total + v); break;
        case '-': total = (uint16_t)(total - v); break;
        // Multiplied as unsigned, since both values promote to int and FFFF*FFFF would overflow a
        // 32-bit one.
        case '*': total = (uint16_t)((unsigned)total * v); break;
        case '/':
            if (v == 0) {
                // The scan goes on after the message: 5/0+3 gives 3.
                error(msg::DIVISION_BY_ZERO);
                total = 0;
            } else {
                total = (uint16_t)(total / v);
            }
            break;
        case '&': total = (uint16_t)(total & v); break;
        case '|': total = (uint16_t)(total | v); break;
        }
        if (!isoperator(operand[pp])) return total;
        pending = operand[pp++];
    }
}

// Leaves pp on the first character that is not part of the term. Numbers wrap at 16 bits without a
// message: 65537 gives 1.
uint16_t Orvek::term() {
    char c = upper(operand[pp]);
    if (c == 0) {
        error(msg::SYNTAX_TERM);
        return 0;
    }
    pp++;
    uint16_t v = 0;
    if (c >= '0' && c <= '9') {
        v = (uint16_t)(c - '0');
        while (operand[pp] >= '0' && operand[pp] <= '9') v = (uint16_t)(v * 10 + (operand[pp++] - '0'));
        return v;
    }
    switch (c) {
    case '$':
        for (;;) {
            char d = operand[pp];
            int x = d >= '0' && d <= '9' ? d - '0' : d >= 'A' && d <= 'F' ? d - 'A' + 10 : d >= 'a' && d <= 'f' ? d - 'a' + 10 : -1;
            if (x < 0) return v;
            v = (uint16_t)(v * 16 + x);
            pp++;
        }
    case '%':
        while (operand[pp] == '0' || operand[pp] == '1') v = (uint16_t)(v * 2 + (operand[pp++] - '0'));
        return v;
    case '\'':
        // The character after the quote, exactly as written; no closing quote.
        if (operand[pp] == 0) return 0;
        // Through unsigned char, so that a byte such as E9 gives 00E9 even where char is signed.
        return (unsigned char)operand[pp++];
    case '*':
        // After a complete term expr() takes '*' as multiply instead, so **2 is twice addr.
        return addr;
    default:
        break;
    }
    if (!((c >= 'A' && c <= 'Z') || c == '.' || c == '_')) {
        error(msg::SYNTAX_TERM);
        return 0;
    }
    // A name counts by its first 16 characters; the rest is read and dropped.
    int n = 0;
    symbol[n++] = c;
    for (;;) {
        char d = operand[pp];
        if (!namechar(d)) break;
        // The terminator can land at index 16, so symbol needs room for 17 characters.
        if (n < 16) symbol[n++] = upper(d);
        pp++;
    }
    symbol[n] = 0;
    LABEL *lp = searchlabel(symbol);
    flag = lp ? (flag & lp->flag) : 0;
    if (!lp || !(lp->flag & L_DEF)) {
        error(msg::UNDEFINED_LABEL);
        maxln = FORWARD_LINE;
        return 0;
    }
    // One name from a later line is enough to make the whole expression count as forward.
    if (lp->line > maxln) maxln = lp->line;
    return lp->value;
}

int Orvek::oprand() {
    int mode = MODE_NONE;
    if (operand[pp] == '#') {
        mode = MODE_IMM;
        pp++;
    }
    // ',X' means offset 0. maxln is not reset then, but every path through the comma branch
    // returns before it is read.
    opr = operand[pp] == ',' ? 0 : expr();
    if (operand[pp] == ',') {
        pp++;
        char c = upper(operand[pp]);
        char after = c ? operand[pp + 1] : 0;
        if ((c == 'X' || c == 'Y') && (after == ' ' || after == '\t' || after == 0)) {
            pp++;
            if (mode == MODE_IMM) {
                error(msg::IMMEDIATE_INDEX);
                return MODE_IMM;
            }
            // Y needs a page prefix in front of the opcode; the 16-bit
            // register instructions have their own prefix pairs.
            if (c == 'X') {
                if (iyflag == 2) op[0] = 0x1A;
            } else if (iyflag == 0 || iyflag == 1) {
                // Moves the bytes up from the end so that none is overwritten before it is copied:
                // A6 becomes 18 A6. op needs one spare byte.
                for (int i = len; i > 0; i--) op[i] = op[i - 1];
                op[0] = iyflag == 0 ? 0x18 : 0xCD;
                len++;
            } else if (iyflag == 3) {
                op[0] = 0xCD;
            }
            return MODE_IDX;
        }
        while (operand[pp] && operand[pp] != ' ') pp++;
        error(msg::SYNTAX_INDEX);
        return mode;
    }
    if (operand[pp] != ' ' && operand[pp] != 0) {
        while (operand[pp] && operand[pp] != ' ') pp++;
        error(msg::ILLEGAL_CHAR);
    }
    if (mode == MODE_IMM) return MODE_IMM;
    // $FF from a line above is direct; $100, or $20 from a name defined further down, is extended.
    return (opr >= 0x100 || maxln > lineno) ? MODE_EXT : MODE_DIR;
}

}  // namespace orvek
