// The S0 header, S1 data records and the S9 end record.
#include "srecord_writer.h"

namespace orvek {

void SRecordWriter::startRecord(std::uint16_t address) {
    writeRecord();
    started_ = true;
    recordAddress_ = address;
}

// "S1" count, address, data, checksum: the count covers the address, the
// data and the checksum; the checksum is the complement of their sum.
void SRecordWriter::writeRecord() {
    if (count_ == 0) return;
    const unsigned count = static_cast<unsigned>(count_) + 3u;
    const unsigned sum = sum_ + count + (recordAddress_ >> 8) + (recordAddress_ & 0xFFu);
    char *p = record_;
    *p++ = 'S';
    *p++ = '1';
    p = putHexByte(p, count);
    p = putHexByte(p, recordAddress_ >> 8);
    p = putHexByte(p, recordAddress_);
    p += 2 * count_;
    p = putHexByte(p, ~sum);
    *p++ = '\r';
    *p++ = '\n';
    text_.append(record_, static_cast<std::size_t>(p - record_));
    count_ = 0;
    sum_ = 0;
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
    p = putHexByte(p, count);
    p = putHexByte(p, 0);
    p = putHexByte(p, 0);
    for (char c : name) {
        p = putHexByte(p, static_cast<unsigned char>(c));
        sum += static_cast<unsigned char>(c);
    }
    p = putHexByte(p, ~sum);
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
    p = putHexByte(p, 3);
    p = putHexByte(p, start_ >> 8);
    p = putHexByte(p, start_);
    p = putHexByte(p, ~(3u + (start_ >> 8) + (start_ & 0xFFu)));
    *p++ = '\r';
    *p++ = '\n';
    text_.append(line, static_cast<std::size_t>(p - line));
}

}  // namespace orvek
