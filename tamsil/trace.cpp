// The trace pass: follows straight-line paths from the entry points and
// marks instruction starts and referenced addresses in flagtable.
#include <algorithm>
#include <functional>

#include "tamsil.h"

namespace tamsil {

void Tamsil::seed() {
    finished = false;
    if (highaddr == 0xFFFF) {
        // The illegal-opcode, COP, clock-monitor and reset vectors of the HC11.
        for (unsigned v = 0xFFF8; v <= 0xFFFE; v += 2) {
            std::uint16_t target = static_cast<std::uint16_t>(image[v] << 8 | image[v + 1]);
            flagtable[target] |= FLAG_LABEL;
        }
    } else {
        flagtable[lowaddr] |= FLAG_LABEL;
    }
}

// The lowest pending entry is always followed next, as a scan from lowaddr
// would find it; entries already decoded are dropped when they come up.
void Tamsil::trace() {
    seed();
    std::vector<std::uint32_t> pending;
    for (std::uint32_t a = lowaddr; a <= highaddr; a++)
        if (flagtable[a] & FLAG_LABEL) pending.push_back(a);
    std::greater<std::uint32_t> later;
    std::make_heap(pending.begin(), pending.end(), later);
    worklist_ = &pending;
    while (!pending.empty()) {
        std::pop_heap(pending.begin(), pending.end(), later);
        std::uint32_t entry = pending.back();
        pending.pop_back();
        if ((flagtable[entry] & (FLAG_LABEL | FLAG_CODE)) != FLAG_LABEL) continue;
        pc = entry;
        nbyte = 0;
        pathon = true;
        while (pathon && !finished) {
            std::size_t before = pending.size();
            disasm();
            for (std::size_t i = before + 1; i <= pending.size(); i++)
                std::push_heap(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(i), later);
        }
        if (finished) break;
    }
    worklist_ = nullptr;
}

}  // namespace tamsil
