// Symbol records in creation order, found by their case-folded name.
#include "symbol_table.h"

#include <algorithm>
#include <new>

namespace orvek {

constexpr std::size_t MAX_NAME = 32;

const std::string &SymbolTable::foldedKey(std::string_view name) const {
    key_.assign(name);
    for (char &c : key_)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return key_;
}

Symbol *SymbolTable::find(std::string_view name) {
    auto it = firstByName_.find(foldedKey(name));
    return it == firstByName_.end() ? nullptr : it->second;
}

const Symbol *SymbolTable::find(std::string_view name) const {
    return const_cast<SymbolTable *>(this)->find(name);
}

Symbol *SymbolTable::add(std::string_view name, std::uint32_t line) {
    try {
        Symbol &s = records_.emplace_back();
        s.name.assign(name.substr(0, MAX_NAME));
        s.line = line;
        s.listedLine = line;
        // Later records of the same name are reached only through the list.
        firstByName_.emplace(foldedKey(name), &s);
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
