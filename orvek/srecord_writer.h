// The S-record writer: takes data bytes as (address, byte) in the order the
// program places them and gives Motorola S-record text: S1 records of up to
// 32 bytes, each line ended by CR LF, and the S9 end record. A record breaks
// only when it is full, the next byte is not at the next address, or the
// address wraps from $FFFF to $0000. A header record (S0) with a name
// may come first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace orvek {

class SRecordWriter {
public:
    // The S0 record at address 0000 whose data are the name, cut at 64
    // characters: it names what the records hold, as other tools write it.
    void header(std::string_view name);
    void put(std::uint16_t address, std::uint8_t byte);
    // The bytes of a line at once, the same records as byte by byte.
    void put(std::uint16_t address, const std::uint8_t *bytes, std::size_t count) {
        for (std::size_t i = 0; i < count; i++) {
            const auto at = static_cast<std::uint16_t>(address + i);
            if (started_ && at == nextAddress_ && count_ < 32 && at != 0) {
                data_[count_++] = bytes[i];
                nextAddress_ = static_cast<std::uint16_t>(at + 1);
            } else {
                put(at, bytes[i]);
            }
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
