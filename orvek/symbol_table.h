// The symbol table: takes names with their values and gives them back by
// name, in any letter case, and in the order they were created. A name can
// have several records (a label defined twice); a search finds the first.
// Names count by their first 32 characters, as records keep them. It
// reports nothing: running out of memory is a null record, which the
// caller turns into "symbol table overflow".
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace orvek {

// Flag bits of a symbol record; their values show in the symbol list.
enum class SymbolFlag : std::uint16_t {
    OnOrgLine = 0x01,     // the label stands on an ORG line
    Assigned = 0x02,      // the value was assigned by EQU or SET
    CreatedBySet = 0x04,  // the record was created by SET
    Multiple = 0x40,      // the name was defined more than once
    Defined = 0x80,       // the value is valid
};

class SymbolFlags {
public:
    SymbolFlags() = default;
    SymbolFlags(SymbolFlag f) : bits_(static_cast<std::uint16_t>(f)) {}
    bool has(SymbolFlag f) const { return bits_ & static_cast<std::uint16_t>(f); }
    bool hasAny(SymbolFlags f) const { return bits_ & f.bits_; }
    // Exactly these flags and no other.
    bool is(SymbolFlag f) const { return bits_ == static_cast<std::uint16_t>(f); }
    void add(SymbolFlags f) { bits_ |= f.bits_; }
    std::uint16_t bits() const { return bits_; }
    friend SymbolFlags operator|(SymbolFlags a, SymbolFlags b) { return SymbolFlags(a.bits_ | b.bits_); }

private:
    explicit SymbolFlags(unsigned bits) : bits_(static_cast<std::uint16_t>(bits)) {}
    std::uint16_t bits_ = 0;
};

inline SymbolFlags operator|(SymbolFlag a, SymbolFlag b) { return SymbolFlags(a) | SymbolFlags(b); }

// Line marker of a value that rests on a forward reference; printed as -1.
constexpr std::uint32_t FORWARD_LINE = 0xFFFFFFFFu;

// One record: 64 bytes on a 64-byte boundary, the name as written inline
// and zero after its end, so that a search reads the index place and this
// one cache line. Nothing in it owns memory.
struct alignas(64) Symbol {
    // The name as written, at most 32 characters.
    std::string_view name() const { return {text_, size_}; }
    const char *cName() const { return text_; }
    void setName(std::string_view written);
    // The name as four words, zero after its end.
    void nameWords(std::uint64_t (&w)[4]) const { std::memcpy(w, text_, sizeof w); }

    std::uint16_t value = 0;
    SymbolFlags flags;
    std::uint32_t line = 0;     // the line that created the record, or FORWARD_LINE
    std::uint32_t listedLine = 0;   // that line's number within its own file, for the symbol list
    // Where a label was defined, as an editor finds the line (the number of
    // its file among those the caller keeps), and the next record of the
    // same name, counted from 1 (0: none): the messages of a name defined
    // twice tell each line.
    std::uint32_t file = 0;
    std::uint32_t fileLine = 0;
    std::uint32_t nextOfName = 0;
    // The record's place in creation order, counted from 1: it finds the
    // same record in a copy of the table (SymbolTable::record).
    std::uint32_t number = 0;

private:
    char text_[33] = {};
    std::uint8_t size_ = 0;
};
static_assert(sizeof(Symbol) == 64, "a symbol record fills one cache line");

// The records in creation order, in blocks that never move: a record's
// address holds while later ones are added, and the blocks are freed whole.
class SymbolRecords {
public:
    static constexpr std::size_t BLOCK = 512;   // records a block (32 KiB)
    SymbolRecords() = default;
    SymbolRecords(const SymbolRecords &other);
    SymbolRecords(SymbolRecords &&) = default;
    SymbolRecords &operator=(const SymbolRecords &other) { return *this = SymbolRecords(other); }
    SymbolRecords &operator=(SymbolRecords &&) = default;
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    Symbol &operator[](std::size_t i) { return blocks_[i / BLOCK][i % BLOCK]; }
    const Symbol &operator[](std::size_t i) const { return blocks_[i / BLOCK][i % BLOCK]; }
    // A new record at the end (throws std::bad_alloc when memory runs out).
    Symbol &emplace_back();

    class const_iterator {
    public:
        const_iterator(const SymbolRecords &r, std::size_t i) : records_(&r), at_(i) {}
        const Symbol &operator*() const { return (*records_)[at_]; }
        const Symbol *operator->() const { return &(*records_)[at_]; }
        const_iterator &operator++() { at_++; return *this; }
        bool operator!=(const const_iterator &o) const { return at_ != o.at_; }
        bool operator==(const const_iterator &o) const { return at_ == o.at_; }

    private:
        const SymbolRecords *records_;
        std::size_t at_;
    };
    const_iterator begin() const { return {*this, 0}; }
    const_iterator end() const { return {*this, size_}; }

private:
    std::vector<std::unique_ptr<Symbol[]>> blocks_;
    std::size_t size_ = 0;
};

// How a label is defined in the first pass.
enum class Definition { Label, Set };

// A name as it is searched: its kept characters in upper case (ASCII
// only; names never take bytes above 0x7F), and their hash.
class NameKey {
public:
    static constexpr std::size_t MAX_NAME = 32;
    explicit NameKey(std::string_view name);
    // A name its reader has already put in upper case.
    static NameKey folded(std::string_view upperCase);
    // The same for a name of at most 16 characters, in sixteen bytes that
    // are zero after it.
    static NameKey folded(const char (&upperCase)[16], std::size_t size) {
        NameKey key;
        key.setFolded(upperCase, size);
        return key;
    }
    // The same in place of what the key held.
    void setFolded(const char (&upperCase)[16], std::size_t size) {
        std::memcpy(words_, upperCase, 16);
        words_[2] = words_[3] = 0;
        size_ = size;
        hashText();
    }
    // A name built as its reader scans it: an empty one, then its
    // characters in upper case one by one (at most MAX_NAME), then sealed,
    // which hashes it; only a sealed key is searched.
    NameKey() : words_{}, size_(0), hash_(0) {}
    // A key whose text is still to be set (setFolded), made without clearing.
    struct Unset {};
    explicit NameKey(Unset) {}
    void add(char upperCase) { bytes()[size_++] = upperCase; }
    void seal() { hashText(); }
    std::size_t size() const { return size_; }
    std::string_view text() const { return {reinterpret_cast<const char *>(words_), size_}; }
    std::uint32_t hash() const { return hash_; }
    // The folded text as four words, zero after its end.
    const std::uint64_t *words() const { return words_; }

private:
    char *bytes() { return reinterpret_cast<char *>(words_); }
    void hashText();
    // The text, zero after its end, so that it hashes eight characters at a time.
    std::uint64_t words_[MAX_NAME / 8];
    std::size_t size_;
    std::uint32_t hash_;
};

class SymbolTable {
public:
    // The first record of a name, or null.
    Symbol *find(std::string_view name) { return find(NameKey(name)); }
    Symbol *find(const NameKey &name);
    // The record of a number (Symbol::number).
    Symbol &record(std::uint32_t number) { return records_[number - 1]; }
    const Symbol &record(std::uint32_t number) const { return records_[number - 1]; }
    const Symbol *find(const NameKey &name) const;

    // A new record for a name, created at a line; null when memory runs out.
    Symbol *add(std::string_view name, std::uint32_t line);

    // Defines a label of the first pass at a value and returns its record
    // (null when memory runs out). A SET name keeps its record and its value
    // until its own SET replaces it, so that 'N SET N+1' counts from N; a
    // name waiting for its EQU keeps its record; a name already defined gets
    // a second record, and both are marked multiple.
    Symbol *define(std::string_view name, std::uint16_t value, std::uint32_t line, Definition how);

    // Records in creation order.
    const SymbolRecords &records() const { return records_; }
    // The record that follows `s` under its name, or null.
    const Symbol *nextOfName(const Symbol &s) const { return s.nextOfName ? &records_[s.nextOfName - 1] : nullptr; }

    // A defined name close to `name`, for "did you mean": one that differs
    // by one character (changed, added, dropped, or two swapped), or whose
    // first 16 characters are those of a longer reference. Empty when none.
    std::string_view similarName(std::string_view name) const;

    // The characters a name keeps.
    static constexpr std::size_t MAX_NAME = NameKey::MAX_NAME;

private:
    // One place of the index: the hash of a name and the number of its
    // first record, counted from 1; 0 is an empty place. Eight bytes, so
    // that a large index still spends few cache lines.
    struct Slot {
        std::uint32_t hash = 0;
        std::uint32_t record = 0;
    };
    // The place of the name's first record, or the empty place where it
    // would go. The index is never full.
    Slot &slotOf(const NameKey &name);
    Symbol *addAt(Slot &slot, const NameKey &key, std::string_view name, std::uint32_t line);
    void growIndex();
    Symbol *add(const NameKey &key, std::string_view name, std::uint32_t line);

    SymbolRecords records_;
    // Open addressing with linear probing; its size is a power of two, at
    // most half of it is used.
    std::vector<Slot> index_;
    std::size_t names_ = 0;
};

}  // namespace orvek
