// Symbol records in creation order, found by their case-folded name.
#include "symbol_table.h"

#include <algorithm>
#include <new>

namespace orvek {

namespace {

// ASCII only: names never take bytes above 0x7F.
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Whether a record's name, as written, is the folded name.
bool sameName(const std::string &written, const char *folded, std::size_t size) {
    if (written.size() != size) return false;
    for (std::size_t i = 0; i < size; i++)
        if (upper(written[i]) != folded[i]) return false;
    return true;
}

constexpr std::size_t FIRST_INDEX_SIZE = 1024;

}  // namespace

// FNV-1a over the folded characters.
SymbolTable::FoldedName::FoldedName(std::string_view name) : size(std::min(name.size(), MAX_NAME)), hash(2166136261u) {
    for (std::size_t i = 0; i < size; i++) {
        text[i] = upper(name[i]);
        hash = (hash ^ static_cast<unsigned char>(text[i])) * 16777619u;
    }
}

SymbolTable::Slot &SymbolTable::slotOf(const FoldedName &name) {
    const std::size_t mask = index_.size() - 1;
    for (std::size_t at = name.hash & mask;; at = (at + 1) & mask) {
        Slot &slot = index_[at];
        if (!slot.first || (slot.hash == name.hash && sameName(slot.first->name, name.text, name.size))) return slot;
    }
}

void SymbolTable::growIndex() {
    std::vector<Slot> old(std::max(FIRST_INDEX_SIZE, index_.size() * 2));
    old.swap(index_);
    const std::size_t mask = index_.size() - 1;
    for (const Slot &slot : old) {
        if (!slot.first) continue;
        std::size_t at = slot.hash & mask;
        while (index_[at].first) at = (at + 1) & mask;
        index_[at] = slot;
    }
}

Symbol *SymbolTable::find(std::string_view name) {
    if (index_.empty()) return nullptr;
    return slotOf(FoldedName(name)).first;
}

const Symbol *SymbolTable::find(std::string_view name) const {
    return const_cast<SymbolTable *>(this)->find(name);
}

Symbol *SymbolTable::add(std::string_view name, std::uint32_t line) {
    try {
        if (2 * (names_ + 1) > index_.size()) growIndex();
        const FoldedName folded(name);
        Slot &slot = slotOf(folded);
        Symbol &s = records_.emplace_back();
        s.name.assign(name.substr(0, MAX_NAME));
        s.line = line;
        s.listedLine = line;
        // Later records of the same name are reached only through the list.
        if (!slot.first) {
            slot = {&s, folded.hash};
            names_++;
        }
        return &s;
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}

Symbol *SymbolTable::define(std::string_view name, std::uint16_t value, std::uint32_t line, Definition how) {
    Symbol *s = find(name);
    if (how == Definition::Set) {
        if (s) return s;
        s = add(name, line);
        if (!s) return nullptr;
        s->flags.add(SymbolFlag::CreatedBySet);
    } else if (!s || s->flags.has(SymbolFlag::Defined)) {
        Symbol *again = add(name, line);
        if (!again) return nullptr;
        if (s) {
            s->flags.add(SymbolFlag::Multiple);
            again->flags.add(SymbolFlag::Multiple);
        }
        s = again;
    }
    s->value = value;
    return s;
}

}  // namespace orvek
