// The S-record writer: takes data bytes as (address, byte) in the order the
// program places them and gives Motorola S-record text: S1 records of up to
// 32 bytes, each line ended by CR LF, and the S9 end record. A record breaks
// only when it is full or the next byte is not at the next address.
#pragma once

#include <cstdint>
#include <string>

namespace orvek {

class SRecordWriter {
public:
    void put(std::uint16_t address, std::uint8_t byte);
    // Writes the pending record and the end record, S9 with the start
    // address (0 unless one was given).
    void finish();
    void setStart(std::uint16_t address) { start_ = address; }
    // The text made so far; the caller may write it out and clear it, so
    // that a long object goes out in pieces.
    const std::string &text() const { return text_; }
    void clearText() { text_.clear(); }

private:
    void writeRecord();

    std::string text_;
    std::uint8_t data_[32];
    int count_ = 0;
    std::uint16_t recordAddress_ = 0;
    std::uint16_t nextAddress_ = 0;
    bool started_ = false;
    std::uint16_t start_ = 0;
};

}  // namespace orvek
