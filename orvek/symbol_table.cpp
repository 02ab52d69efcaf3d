// Symbol records in creation order, found by their case-folded name.
#include "symbol_table.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace orvek {

namespace {

// ASCII only: names never take bytes above 0x7F.
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr bool LITTLE_END = true;
#else
constexpr bool LITTLE_END = false;
#endif

// Eight characters put in upper case at once: a byte from 'a' to 'z'
// loses its 0x20. The sums run on the low seven bits of each byte, so none
// carries into the next; a byte above 0x7F (a label may hold one) stays.
std::uint64_t upperWord(std::uint64_t w) {
    constexpr std::uint64_t ONES = 0x0101010101010101ull, HIGH = 0x8080808080808080ull;
    const std::uint64_t low = w & ~HIGH;
    const std::uint64_t fromA = low + (0x80 - 'a') * ONES;      // bit 7 set from 'a' on
    const std::uint64_t pastZ = low + (0x80 - 'z' - 1) * ONES;  // bit 7 set past 'z'
    return w ^ (((fromA & ~pastZ & ~w) & HIGH) >> 2);
}

// Whether a record's name, as written, is the folded name.
bool sameName(std::string_view written, std::string_view folded) {
    if (written.size() != folded.size()) return false;
    for (std::size_t i = 0; i < folded.size(); i++)
        if (upper(written[i]) != folded[i]) return false;
    return true;
}

// The same for a record and the folded name of a key, a word of eight
// characters at a time: both are zero after their ends.
inline bool sameName(const Symbol &s, const NameKey &key) {
    const std::size_t n = key.size();
    if (n != s.name().size()) return false;
    if (!LITTLE_END) return sameName(s.name(), key.text());
    std::uint64_t w[4];
    s.nameWords(w);
    const std::uint64_t *k = key.words();
    std::uint64_t diff = upperWord(w[0]) ^ k[0];
    if (n > 8) diff |= upperWord(w[1]) ^ k[1];
    if (n > 16) diff |= (upperWord(w[2]) ^ k[2]) | (upperWord(w[3]) ^ k[3]);
    return diff == 0;
}

constexpr std::size_t FIRST_INDEX_SIZE = 1024;

}  // namespace

NameKey::NameKey(std::string_view name) : words_{}, size_(std::min(name.size(), MAX_NAME)), hash_(0) {
    std::memcpy(bytes(), name.data(), size_);
    for (std::size_t i = 0; i < (size_ + 7) / 8; i++) words_[i] = upperWord(words_[i]);
    hashText();
}

NameKey NameKey::folded(std::string_view upperCase) {
    NameKey key;
    key.size_ = std::min(upperCase.size(), MAX_NAME);
    std::memcpy(key.bytes(), upperCase.data(), key.size_);
    key.hashText();
    return key;
}

// Eight characters at a time, each word mixed in by a multiply. A product
// carries a bit of its factor only upwards, so the upper half is folded
// back and multiplied once more: the upper half of that depends on every
// character, and its lowest bits pick the place in the index.
void NameKey::hashText() {
    constexpr std::uint64_t MIX = 0x9E3779B97F4A7C15ull;
    std::uint64_t h = size_;
    for (std::size_t i = 0; i < (size_ + 7) / 8; i++) h = (h ^ words_[i]) * MIX;
    h = (h ^ (h >> 32)) * MIX;
    hash_ = static_cast<std::uint32_t>(h >> 32);
}

void Symbol::setName(std::string_view written) {
    size_ = static_cast<std::uint8_t>(std::min(written.size(), NameKey::MAX_NAME));
    std::memcpy(text_, written.data(), size_);
}

SymbolRecords::SymbolRecords(const SymbolRecords &other) : size_(other.size_) {
    blocks_.reserve(other.blocks_.size());
    for (const auto &block : other.blocks_) {
        blocks_.emplace_back(new Symbol[BLOCK]);
        std::copy(block.get(), block.get() + BLOCK, blocks_.back().get());
    }
}

Symbol &SymbolRecords::emplace_back() {
    if (size_ == blocks_.size() * BLOCK) {
        blocks_.reserve(blocks_.size() + 1);
        blocks_.emplace_back(new Symbol[BLOCK]);
    }
    Symbol &s = (*this)[size_];
    size_++;
    return s;
}

SymbolTable::Slot &SymbolTable::slotOf(const NameKey &name) {
    const std::size_t mask = index_.size() - 1;
    for (std::size_t at = name.hash() & mask;; at = (at + 1) & mask) {
        Slot &slot = index_[at];
        if (!slot.record) return slot;
        if (slot.hash == name.hash() && sameName(records_[slot.record - 1], name)) return slot;
    }
}

void SymbolTable::growIndex() {
    std::vector<Slot> old(std::max(FIRST_INDEX_SIZE, index_.size() * 2));
    old.swap(index_);
    const std::size_t mask = index_.size() - 1;
    for (const Slot &slot : old) {
        if (!slot.record) continue;
        std::size_t at = slot.hash & mask;
        while (index_[at].record) at = (at + 1) & mask;
        index_[at] = slot;
    }
}

// As slotOf, giving the record found at once.
Symbol *SymbolTable::find(const NameKey &name) {
    if (index_.empty()) return nullptr;
    const std::size_t mask = index_.size() - 1;
    for (std::size_t at = name.hash() & mask;; at = (at + 1) & mask) {
        const Slot &slot = index_[at];
        if (!slot.record) return nullptr;
        if (slot.hash == name.hash()) {
            Symbol &s = records_[slot.record - 1];
            if (sameName(s, name)) return &s;
        }
    }
}

const Symbol *SymbolTable::find(const NameKey &name) const {
    return const_cast<SymbolTable *>(this)->find(name);
}

Symbol *SymbolTable::add(std::string_view name, std::uint32_t line) { return add(NameKey(name), name, line); }

Symbol *SymbolTable::add(const NameKey &key, std::string_view name, std::uint32_t line) {
    try {
        if (2 * (names_ + 1) > index_.size()) growIndex();
        return addAt(slotOf(key), key, name, line);
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}

// A new record at its index place (the name's, or the empty one it takes).
Symbol *SymbolTable::addAt(Slot &slot, const NameKey &key, std::string_view name, std::uint32_t line) {
    try {
        Symbol &s = records_.emplace_back();
        s.number = static_cast<std::uint32_t>(records_.size());
        s.setName(name);
        s.line = line;
        s.listedLine = line;
        // Later records of the same name are reached only through the list.
        if (!slot.record) {
            slot = {key.hash(), static_cast<std::uint32_t>(records_.size())};
            names_++;
        }
        return &s;
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}

Symbol *SymbolTable::define(std::string_view name, std::uint16_t value, std::uint32_t line, Definition how) {
    const NameKey key(name);
    // One search: the index has room for one more name before it is searched.
    try {
        if (2 * (names_ + 1) > index_.size()) growIndex();
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
    Slot &slot = slotOf(key);
    Symbol *s = slot.record ? &records_[slot.record - 1] : nullptr;
    if (how == Definition::Set) {
        if (s) return s;
        s = addAt(slot, key, name, line);
        if (!s) return nullptr;
        s->flags.add(SymbolFlag::CreatedBySet);
    } else if (!s || s->flags.has(SymbolFlag::Defined)) {
        Symbol *again = addAt(slot, key, name, line);
        if (!again) return nullptr;
        if (s) {
            s->flags.add(SymbolFlag::Multiple);
            again->flags.add(SymbolFlag::Multiple);
            Symbol *last = s;
            while (last->nextOfName) last = &records_[last->nextOfName - 1];
            last->nextOfName = static_cast<std::uint32_t>(records_.size());
        }
        s = again;
    }
    s->value = value;
    return s;
}

}  // namespace orvek

namespace orvek {

namespace {

// Whether two names, compared in any letter case, differ by one edit: a
// character changed, added or dropped, or two neighbours swapped.
bool oneEditApart(std::string_view a, std::string_view b) {
    if (a.size() > b.size()) std::swap(a, b);
    if (b.size() - a.size() > 1) return false;
    std::size_t i = 0;
    while (i < a.size() && upper(a[i]) == upper(b[i])) i++;
    if (i == a.size()) return b.size() > a.size();   // one added at the end (equal names are no edit)
    auto same = [](std::string_view x, std::string_view y) {
        if (x.size() != y.size()) return false;
        for (std::size_t k = 0; k < x.size(); k++)
            if (upper(x[k]) != upper(y[k])) return false;
        return true;
    };
    if (a.size() < b.size()) return same(a.substr(i), b.substr(i + 1));
    if (same(a.substr(i + 1), b.substr(i + 1))) return true;
    return i + 1 < a.size() && upper(a[i]) == upper(b[i + 1]) && upper(a[i + 1]) == upper(b[i]) &&
           same(a.substr(i + 2), b.substr(i + 2));
}

}  // namespace

std::string_view SymbolTable::similarName(std::string_view name) const {
    constexpr std::size_t SIGNIFICANT = 16;
    for (const Symbol &s : records_) {
        if (!s.flags.has(SymbolFlag::Defined)) continue;
        if (oneEditApart(name, s.name())) return s.name();
    }
    if (name.size() > SIGNIFICANT)
        for (const Symbol &s : records_)
            if (s.flags.has(SymbolFlag::Defined) && s.name().size() >= SIGNIFICANT && !sameName(s.name(), NameKey(name).text()) &&
                NameKey(s.name().substr(0, SIGNIFICANT)).text() == NameKey(name.substr(0, SIGNIFICANT)).text())
                return s.name();
    return {};
}

}  // namespace orvek
