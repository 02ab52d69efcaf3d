// The S-record writer: takes data bytes as (address, byte) in the order the
// program places them and gives Motorola S-record text: S1 records of up to
// 32 bytes, each line ended by CR LF, and the S9 end record. A record breaks
// only when it is full, the next byte is not at the next address, or the
// address wraps from $FFFF to $0000. A header record (S0) with a name
// may come first. The bytes wait in their record as they are; its text is
// made when the record is complete.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

namespace orvek {

class SRecordWriter {
public:
    // The S0 record at address 0000 whose data are the name, cut at 64
    // characters: it names what the records hold, as other tools write it.
    void header(std::string_view name);
    void put(std::uint16_t address, std::uint8_t byte) { put(address, &byte, 1); }
    // The bytes of a line at once, the same records as byte by byte.
    void put(std::uint16_t address, const std::uint8_t *bytes, std::size_t count) {
        // Most lines go on at the next address, in the room of the record.
        if (goesOn(address, count)) {
            copyBytes(data_ + count_, bytes, count);
            count_ += count;
            room_ -= count;
            nextAddress_ += static_cast<std::uint32_t>(count);
        } else {
            putAcross(address, bytes, count);
        }
    }
    // Whether `count` bytes at `address` go on at the next address, in the
    // room of the record; putInRoom puts 1 to 8 such bytes there. Neither
    // adds text.
    bool goesOn(std::uint16_t address, std::size_t count) const { return address == nextAddress_ && count <= room_; }
    void putInRoom(const std::uint8_t *bytes, std::size_t count) {
        copyFew(data_ + count_, bytes, count);
        count_ += count;
        room_ -= count;
        nextAddress_ += static_cast<std::uint32_t>(count);
    }
    // Writes the pending record and the end record, S9 with the start
    // address (0 unless one was given).
    void finish();
    void setStart(std::uint16_t address) { start_ = address; }
    // The text made so far; the caller may write it out and clear it, so
    // that a long object goes out in pieces.
    std::string_view text() const { return {text_ ? text_.get() : "", size_}; }
    std::size_t textSize() const { return size_; }
    void clearText() { size_ = 0; }

private:
    static constexpr std::size_t RECORD_BYTES = 32;
    // "S1", the count and the address come before the data digits.
    static constexpr std::size_t DATA_AT = 2 + 2 + 4;

    // The n bytes (1 to 8) from `from` at `to`, with no call.
    static void copyFew(std::uint8_t *to, const std::uint8_t *from, std::size_t n) {
        if (n >= 4) {
            // Two loads of four, overlapping where n is less than 8.
            std::uint32_t head, tail;
            std::memcpy(&head, from, 4);
            std::memcpy(&tail, from + n - 4, 4);
            std::memcpy(to, &head, 4);
            std::memcpy(to + n - 4, &tail, 4);
        } else if (n >= 2) {
            std::uint16_t head, tail;
            std::memcpy(&head, from, 2);
            std::memcpy(&tail, from + n - 2, 2);
            std::memcpy(to, &head, 2);
            std::memcpy(to + n - 2, &tail, 2);
        } else {
            *to = *from;
        }
    }
    // The n bytes (a few, mostly) from `from` at `to`.
    static void copyBytes(std::uint8_t *to, const std::uint8_t *from, std::size_t n) {
        if (n >= 4 && n <= 8) {
            // Two loads of four, overlapping where n is less than 8.
            std::uint32_t head, tail;
            std::memcpy(&head, from, 4);
            std::memcpy(&tail, from + n - 4, 4);
            std::memcpy(to, &head, 4);
            std::memcpy(to + n - 4, &tail, 4);
        } else if (n >= 2 && n < 4) {
            std::uint16_t head, tail;
            std::memcpy(&head, from, 2);
            std::memcpy(&tail, from + n - 2, 2);
            std::memcpy(to, &head, 2);
            std::memcpy(to + n - 2, &tail, 2);
        } else if (n == 1) {
            *to = *from;
        } else if (n > 8) {
            std::memcpy(to, from, n);
        }
    }
    // A run that starts a record or fills one, or runs past $FFFF.
    [[gnu::noinline]] void putAcross(std::uint16_t address, const std::uint8_t *bytes, std::size_t count);
    void startRecord(std::uint16_t address);
    void writeRecord();
    // Room for n more characters of text at its end.
    char *textRoom(std::size_t n) {
        if (capacity_ - size_ < n) grow(n);
        return text_.get() + size_;
    }
    void grow(std::size_t n);

    // The text: its characters, how many, and room for how many.
    std::unique_ptr<char[]> text_;
    std::size_t size_ = 0, capacity_ = 0;
    // The data of the record being filled, zero past its count.
    std::uint8_t data_[RECORD_BYTES] = {};
    std::size_t count_ = 0;
    // The bytes the record may still take: up to 32 in all, none past $FFFF.
    std::size_t room_ = 0;
    std::uint16_t recordAddress_ = 0;
    // The address after the last byte put, $10000 after $FFFF, so that
    // $0000 always starts a record; none is the next before the first.
    static constexpr std::uint32_t NO_ADDRESS = 0xFFFFFFFF;
    std::uint32_t nextAddress_ = NO_ADDRESS;
    std::uint16_t start_ = 0;
};

}  // namespace orvek
