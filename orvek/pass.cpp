// One pass over the source: the frame around every line.
#include <cstring>

#include "orvek.h"

namespace orvek {

void Orvek::deflabel() {
    LABEL *lp = searchlabel(label);
    if (pass == 1) {
        if (cls == 0 && opcode == D_SET) {
            // A name SET again keeps its value until its own SET replaces it,
            // so that 'N SET N+1' counts from N and not from the location.
            if (lp) {
                labp = lp;
                return;
            }
            lp = registlabel(label);
            if (!lp) {
                conput("symbol table overflow\n");
                fatal(EXIT_SYMFULL);
            }
            lp->flag |= L_SET;
        } else if (!lp || (lp->flag & L_DEF)) {
            // A name assigned only by an EQU that was not yet resolved keeps
            // its record; a defined name gets a second one.
            LABEL *np = registlabel(label);
            if (!np) {
                conput("symbol table overflow\n");
                fatal(EXIT_SYMFULL);
            }
            if (lp) {
                lp->flag |= L_MULTI;
                np->flag |= L_MULTI;
            }
            lp = np;
        }
        lp->value = addr;
        labp = lp;
        return;
    }
    labp = lp;
    if (!lp) {
        lformat(msg::PHASE_LOST, addr, label);
        error(lbuf);
    } else if (lp->flag & L_MULTI) {
        error(msg::MULTI_DEFINED);
    } else if (!(lp->flag & (L_ORG | L_EQU)) && lp->value != addr) {
        lformat(msg::PHASE_BETWEEN, addr, label, lp->value);
        error(lbuf);
    }
}

// A record carrying only L_EQU (or only L_ORG) is an EQU still waiting for
// its value; every other label is defined by the end of its line.
static void settled(LABEL *lp) {
    if (lp && lp->flag != L_ORG && lp->flag != L_EQU) lp->flag |= L_DEF;
}

void Orvek::frame() {
    getlabel();
    getmnem();
    if (!(cls == 1 || cls == 9 || (cls == 0 && opcode == D_END) || cls == -1)) getoperand();
    if (label[0])
        deflabel();
    else
        labp = nullptr;
    pp = 0;
    o = 0;
    iyflag = 0;
    switch (cls) {
    case -1:
        settled(labp);
        if (!mnemonic[0]) {
            len = 0;
            if (label[0])
                lformat("%5d %04X            %-8s\n", lineno, addr, label);
            else
                lformat("%5d\n", lineno);
        } else {
            len = 1;
            op[0] = 0;
            error(msg::OPCODE_ERROR);
            if (pass == 2) listline("00");
        }
        break;
    case 0: directive(); break;
    case 1: inherent(); break;
    case 2: branch(); break;
    case 9: stack(); break;
    case 13:
    case 14: bitop(); break;
    default: memory(); break;
    }
    settled(labp);
    bool data = cls == 0 && (opcode == D_FCB || opcode == D_FDB || opcode == D_FCC);
    if (data && pass == 2) listdata_first();
    if (cls >= 1 && pass == 2) listop();
    if (pass == 2 && cls != 0 && !lflg)
        for (int i = 0; i < len; i++) puthex(0, (uint16_t)(addr + i), op[i]);
    if (data)
        addr = (uint16_t)(addr + (pass == 1 ? o : ot));
    else
        addr = (uint16_t)(addr + len);
    label[0] = 0;
    mnemonic[0] = 0;
    operand[0] = 0;
}

void Orvek::assemble(int pas) {
    pass = pas;
    lineno = 0;
    addr = 0;
    while (getln()) {
        errline = 0;
        o = 0;
        ot = 0;
        if (buf[0] == '*') {
            // "%5d                 %s": the whole line from column 23.
            if (pass == 2) listcomment();
        } else
            frame();
        if (pass == 2) {
            listout();
            errorout();
            listdata_rest();
        }
    }
}

}  // namespace orvek
