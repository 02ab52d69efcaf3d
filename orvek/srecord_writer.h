// The S-record writer: takes data bytes as (address, byte) in the order the
// program places them and gives Motorola S-record text: S1 records of up to
// 32 bytes, each line ended by CR LF, and the S9 end record. A record breaks
// only when it is full, the next byte is not at the next address, or the
// address wraps from $FFFF to $0000. A header record (S0) with a name
// may come first. Each byte goes into its record's text as it comes, its
// two digits taken from a table.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "hex_digits.h"

namespace orvek {

class SRecordWriter {
public:
    // The S0 record at address 0000 whose data are the name, cut at 64
    // characters: it names what the records hold, as other tools write it.
    void header(std::string_view name);
    void put(std::uint16_t address, std::uint8_t byte) { put(address, &byte, 1); }
    // The bytes of a line at once, the same records as byte by byte.
    void put(std::uint16_t address, const std::uint8_t *bytes, std::size_t count) {
        while (count > 0) {
            // A gap, a jump backwards or a full record starts a new record,
            // and so does $0000: a record never runs past $FFFF, where every
            // reader would put its bytes at $10000 on.
            if (!started_ || address != nextAddress_ || count_ == RECORD_BYTES || address == 0) startRecord(address);
            std::size_t n = std::min(count, RECORD_BYTES - count_);
            n = std::min(n, std::size_t{0x10000} - address);
            char *digits = record_ + DATA_AT + 2 * count_;
            unsigned sum = sum_;
            for (std::size_t i = 0; i < n; i++) {
                digits = putHexByte(digits, bytes[i]);
                sum += bytes[i];
            }
            sum_ = sum;
            count_ += n;
            bytes += n;
            count -= n;
            address = static_cast<std::uint16_t>(address + n);
            nextAddress_ = address;
        }
    }
    // Writes the pending record and the end record, S9 with the start
    // address (0 unless one was given).
    void finish();
    void setStart(std::uint16_t address) { start_ = address; }
    // The text made so far; the caller may write it out and clear it, so
    // that a long object goes out in pieces.
    const std::string &text() const { return text_; }
    void clearText() { text_.clear(); }

private:
    static constexpr std::size_t RECORD_BYTES = 32;
    // "S1", the count and the address come before the data digits.
    static constexpr std::size_t DATA_AT = 2 + 2 + 4;

    void startRecord(std::uint16_t address);
    void writeRecord();

    std::string text_;
    // The record being filled: its data digits as they come, the rest
    // written when it is complete.
    char record_[DATA_AT + 2 * RECORD_BYTES + 2 + 2];
    std::size_t count_ = 0;
    unsigned sum_ = 0;   // of the data bytes
    std::uint16_t recordAddress_ = 0;
    std::uint16_t nextAddress_ = 0;
    bool started_ = false;
    std::uint16_t start_ = 0;
};

}  // namespace orvek
