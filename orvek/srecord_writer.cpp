// S1 data records and the S9 end record.
#include "srecord_writer.h"

namespace orvek {

namespace {

const char HEX_DIGITS[] = "0123456789ABCDEF";

void hexByte(std::string &s, unsigned v) {
    s += HEX_DIGITS[(v >> 4) & 15];
    s += HEX_DIGITS[v & 15];
}

}  // namespace

void SRecordWriter::put(std::uint16_t address, std::uint8_t byte) {
    // A gap, a jump backwards or a full record starts a new record; the
    // address wraps, so FFFF and 0000 stay in one.
    if (!started_ || address != nextAddress_ || count_ >= 32) {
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
    text_ += "S1";
    hexByte(text_, count);
    hexByte(text_, recordAddress_ >> 8);
    hexByte(text_, recordAddress_ & 0xFF);
    for (int i = 0; i < count_; i++) {
        hexByte(text_, data_[i]);
        sum += data_[i];
    }
    hexByte(text_, ~sum & 0xFFu);
    text_ += "\r\n";
    count_ = 0;
}

void SRecordWriter::finish() {
    writeRecord();
    text_ += "S9030000FC\r\n";
}

}  // namespace orvek
