// What the trace learned about each of the 65536 target addresses.  Takes
// marks, one flag at a time, from the driver (start addresses) and the
// tracer; gives them back to the emitter.  Flags are only ever added.
#pragma once

#include <cstdint>
#include <vector>

namespace tamsil {

enum class AddressFlag : std::uint8_t {
    Label = 0x80,           // entry point, or jump, call or branch target
    Code = 0x40,            // first byte of a traced instruction
    ByteReference = 0x20,   // used as byte data
    WordReference = 0x10,   // used as word data
    ImmediateValue = 0x08,  // the value of a 16-bit immediate operand
    Named = 0x04,           // named by the info file
};

// A set of address flags, for asking whether an address has any of them.
class FlagSet {
public:
    constexpr FlagSet(AddressFlag flag) : bits_(static_cast<std::uint8_t>(flag)) {}
    constexpr FlagSet operator|(FlagSet other) const { return FlagSet(static_cast<std::uint8_t>(bits_ | other.bits_)); }
    constexpr std::uint8_t bits() const { return bits_; }

private:
    constexpr explicit FlagSet(std::uint8_t bits) : bits_(bits) {}
    std::uint8_t bits_;
};

constexpr FlagSet operator|(AddressFlag a, AddressFlag b) { return FlagSet(a) | FlagSet(b); }

// Any of these gives an address a label in the generated source.
constexpr FlagSet namingFlags = AddressFlag::Label | AddressFlag::ByteReference | AddressFlag::WordReference |
                                AddressFlag::ImmediateValue | AddressFlag::Named;

class AddressFlags {
public:
    AddressFlags() : bits_(0x10000, 0) {}

    void mark(std::uint16_t address, AddressFlag flag) { bits_[address] |= static_cast<std::uint8_t>(flag); }
    bool has(std::uint16_t address, AddressFlag flag) const { return hasAny(address, flag); }
    bool hasAny(std::uint16_t address, FlagSet flags) const { return (bits_[address] & flags.bits()) != 0; }
    bool none(std::uint16_t address) const { return bits_[address] == 0; }
    // A label that no path has decoded yet.
    bool isPendingEntry(std::uint16_t address) const {
        return has(address, AddressFlag::Label) && !has(address, AddressFlag::Code);
    }
    // All flags of an address as one byte, for comparing whole tables.
    std::uint8_t bits(std::uint16_t address) const { return bits_[address]; }

    bool operator==(const AddressFlags &other) const { return bits_ == other.bits_; }

private:
    std::vector<std::uint8_t> bits_;
};

}  // namespace tamsil
