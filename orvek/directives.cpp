// The directives ORG, EQU, SET, END, OPT, NAM, FCB, FDB, FCC and RMB.
#include "orvek.h"

namespace orvek {

static const char *EQU_LINE = "%5d      %04X       %-8s %-7s %-16s %s";

void Orvek::directive() {
    switch (opcode) {
    case D_ORG:
        addr = expr();
        if (operand[pp]) error(msg::EXTRA_IN_OPERAND);
        if (maxln > lineno) error(msg::FORWARD_ORG);
        if (labp) {
            labp->value = addr;
            labp->flag |= L_ORG | L_DEF;
        }
        listline("");
        break;
    case D_EQU:
    case D_SET: {
        uint16_t v = expr();
        if (operand[pp]) error(msg::EXTRA_IN_OPERAND);
        if (labp) {
            labp->value = v;
            labp->flag |= L_EQU;
            if (opcode == D_SET && !(labp->flag & L_SET)) error(msg::SET_CHANGED);
            // The marker makes every later use of this name a forward
            // reference too, so the choice of direct or extended agrees.
            if (maxln > lineno) labp->line = FORWARD_LINE;
            if (flag & L_DEF) labp->flag |= L_DEF;
        } else {
            lformat("%s", msg::EQU_NEED_LABEL);
            error(lbuf);
        }
        lformat(EQU_LINE, lineno, v, label, mnemonic, operand, buf + b);
        break;
    }
    case D_END:
    case D_OPT:
    case D_NAM:
        listline("");
        break;
    case D_FCB:
    case D_FDB:
        o = 0;
        for (;;) {
            uint16_t v = expr();
            if (opcode == D_FDB) obj[o++] = (unsigned char)(v >> 8);
            obj[o++] = (unsigned char)v;
            if (operand[pp] != ',') break;
            pp++;
        }
        if (operand[pp]) error(msg::EXTRA_IN_OPERAND);
        break;
    case D_FCC:
        o = 0;
        if (operand[0]) {
            char delim = operand[0];
            pp = 1;
            while (operand[pp] && operand[pp] != delim) obj[o++] = (unsigned char)operand[pp++];
            if (operand[pp] == delim) {
                pp++;
                if (operand[pp]) error(msg::EXTRA_IN_OPERAND);
            }
        }
        break;
    case D_RMB:
        len = expr();
        if (operand[pp]) error(msg::EXTRA_IN_OPERAND);
        if (maxln > lineno) error(msg::FORWARD_RMB);
        listline("");
        break;
    }
}

}  // namespace orvek
