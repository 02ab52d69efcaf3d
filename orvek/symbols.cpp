// The symbol table: records in creation order, found by case-folded name.
#include <algorithm>
#include <cstring>
#include <new>

#include "orvek.h"

namespace orvek {

// The index key of a name: the name in upper case, built in a reused buffer.
const std::string &Orvek::foldname(const char *name) {
    key_.assign(name);
    for (char &c : key_)
        if (c >= 'a' && c <= 'z') c = (char)(c - 'a' + 'A');
    return key_;
}

LABEL *Orvek::registlabel(const char *name) {
    LABEL *lp;
    try {
        labels_.emplace_back();
        lp = &labels_.back();
        // The index keeps the first record of a name; later ones of the same
        // name are reached only through the list.
        index_.emplace(foldname(name), lp);
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
    size_t n = std::min(std::strlen(name), sizeof lp->name - 1);
    std::memcpy(lp->name, name, n);
    lp->name[n] = 0;
    lp->line = lineno;
    if (!labeltop)
        labeltop = lp;
    else
        labelast->p = lp;
    labelast = lp;
    return lp;
}

LABEL *Orvek::searchlabel(const char *name) {
    auto it = index_.find(foldname(name));
    return it == index_.end() ? nullptr : it->second;
}

void Orvek::listlabel() {
    auto put = [this] {
        if (!oflg) lstput(lbuf);
        if (cflg) conput(lbuf);
    };
    lformat("\nSymbols:\n\n");
    put();
    for (LABEL *lp = labeltop; lp; lp = lp->p) {
        lformat("%-32s|  value %04X  flag %c%c%c(%02X)  line %5d\n", lp->name, lp->value,
                (lp->flag & L_DEF) ? ' ' : 'U', (lp->flag & L_MULTI) ? 'M' : ' ',
                (lp->flag & L_EQU) ? '=' : ' ', lp->flag, (int32_t)lp->line);
        put();
    }
    lformat("\n");
    put();
}

}  // namespace orvek
