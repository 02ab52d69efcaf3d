// The S0 header, S1 data records and the S9 end record.
#include "srecord_writer.h"

#include "hex_digits.h"

namespace orvek {

namespace {

char *hexByte(char *p, unsigned v) {
    *p++ = hexDigit(v >> 4);
    *p++ = hexDigit(v);
    return p;
}

}  // namespace

void SRecordWriter::put(std::uint16_t address, std::uint8_t byte) {
    // A gap, a jump backwards or a full record starts a new record, and so
    // does $0000: a record never runs past $FFFF, where every reader would
    // put its bytes at $10000 on.
    if (!started_ || address != nextAddress_ || count_ >= 32 || address == 0) {
        writeRecord();
        started_ = true;
        recordAddress_ = address;
    }
    data_[count_++] = byte;
    nextAddress_ = static_cast<std::uint16_t>(address + 1);
}

// "S1" count, address, data, checksum: the count covers the address, the
// data and the checksum; the checksum is the complement of their sum.
void SRecordWriter::writeRecord() {
    if (count_ == 0) return;
    unsigned count = static_cast<unsigned>(count_) + 3u;
    unsigned sum = count + (recordAddress_ >> 8) + (recordAddress_ & 0xFF);
    char line[2 + 2 * 36 + 2];
    char *p = line;
    *p++ = 'S';
    *p++ = '1';
    p = hexByte(p, count);
    p = hexByte(p, recordAddress_ >> 8);
    p = hexByte(p, recordAddress_ & 0xFF);
    for (int i = 0; i < count_; i++) {
        p = hexByte(p, data_[i]);
        sum += data_[i];
    }
    p = hexByte(p, ~sum & 0xFFu);
    *p++ = '\r';
    *p++ = '\n';
    text_.append(line, static_cast<std::size_t>(p - line));
    count_ = 0;
}

void SRecordWriter::header(std::string_view name) {
    constexpr std::size_t LONGEST_NAME = 64;
    name = name.substr(0, LONGEST_NAME);
    const unsigned count = static_cast<unsigned>(name.size()) + 3u;
    unsigned sum = count;
    char line[2 + 2 * (LONGEST_NAME + 4) + 2];
    char *p = line;
    *p++ = 'S';
    *p++ = '0';
    p = hexByte(p, count);
    p = hexByte(p, 0);
    p = hexByte(p, 0);
    for (char c : name) {
        p = hexByte(p, static_cast<unsigned char>(c));
        sum += static_cast<unsigned char>(c);
    }
    p = hexByte(p, ~sum & 0xFFu);
    *p++ = '\r';
    *p++ = '\n';
    text_.append(line, static_cast<std::size_t>(p - line));
}

void SRecordWriter::finish() {
    writeRecord();
    char line[12];
    char *p = line;
    *p++ = 'S';
    *p++ = '9';
    p = hexByte(p, 3);
    p = hexByte(p, start_ >> 8);
    p = hexByte(p, start_ & 0xFF);
    p = hexByte(p, ~(3u + (start_ >> 8) + (start_ & 0xFFu)) & 0xFFu);
    *p++ = '\r';
    *p++ = '\n';
    text_.append(line, static_cast<std::size_t>(p - line));
}

}  // namespace orvek
