// The S0 header, S1 data records and the S9 end record.
#include "srecord_writer.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "hex_digits.h"

namespace orvek {

namespace {

// The digits of the 32 data bytes of a record at p; gives the sum of the
// bytes. Where the machine works on 16 bytes at once, a byte's two
// halves are spread apart and each becomes '0' + v, or 'A' + v - 10 past 9.
unsigned putDataDigits(char *p, const std::uint8_t *bytes, std::size_t count) {
#if defined(__SSE2__)
    (void)count;
    const __m128i low4 = _mm_set1_epi8(0x0F), nine = _mm_set1_epi8(9), zero = _mm_set1_epi8('0'),
                  pastNine = _mm_set1_epi8('A' - '0' - 10);
    const auto digits = [&](__m128i halves) {
        return _mm_add_epi8(_mm_add_epi8(halves, zero), _mm_and_si128(_mm_cmpgt_epi8(halves, nine), pastNine));
    };
    __m128i sums = _mm_setzero_si128();
    for (int half = 0; half < 2; half++) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + 16 * half));
        const __m128i high = _mm_and_si128(_mm_srli_epi16(b, 4), low4), low = _mm_and_si128(b, low4);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(p + 32 * half), digits(_mm_unpacklo_epi8(high, low)));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(p + 32 * half + 16), digits(_mm_unpackhi_epi8(high, low)));
        sums = _mm_add_epi64(sums, _mm_sad_epu8(b, _mm_setzero_si128()));
    }
    return static_cast<unsigned>(_mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
#else
    unsigned sum = 0;
    for (std::size_t i = 0; i < count; i++) {
        p = putHexByte(p, bytes[i]);
        sum += bytes[i];
    }
    return sum;
#endif
}

}  // namespace

void SRecordWriter::putAcross(std::uint16_t address, const std::uint8_t *bytes, std::size_t count) {
    while (count > 0) {
        // A gap, a jump backwards or a full record starts a new record,
        // and so does $0000: a record never runs past $FFFF, where every
        // reader would put its bytes at $10000 on.
        if (address != nextAddress_ || room_ == 0) startRecord(address);
        const std::size_t n = count < room_ ? count : room_;
        copyBytes(data_ + count_, bytes, n);
        count_ += n;
        room_ -= n;
        bytes += n;
        count -= n;
        nextAddress_ = address + static_cast<std::uint32_t>(n);
        address = static_cast<std::uint16_t>(address + n);
    }
}

void SRecordWriter::startRecord(std::uint16_t address) {
    writeRecord();
    recordAddress_ = address;
    room_ = std::min(RECORD_BYTES, std::size_t{0x10000} - address);
}

void SRecordWriter::grow(std::size_t n) {
    const std::size_t capacity = std::max(2 * capacity_, size_ + n + 4096);
    std::unique_ptr<char[]> text(new char[capacity]);
    if (size_ > 0) std::memcpy(text.get(), text_.get(), size_);
    text_ = std::move(text);
    capacity_ = capacity;
}

// "S1" count, address, data, checksum: the count covers the address, the
// data and the checksum; the checksum is the complement of their sum.
void SRecordWriter::writeRecord() {
    if (count_ == 0) return;
    // Room for the digits of all 32 bytes, which the checksum follows
    // where the data end.
    char *const record = textRoom(DATA_AT + 2 * RECORD_BYTES + 2 + 2);
    const unsigned count = static_cast<unsigned>(count_) + 3u;
    const unsigned sum = putDataDigits(record + DATA_AT, data_, count_) + count + (recordAddress_ >> 8) +
                         (recordAddress_ & 0xFFu);
    char *p = record;
    *p++ = 'S';
    *p++ = '1';
    p = putHexByte(p, count);
    p = putHexByte(p, recordAddress_ >> 8);
    p = putHexByte(p, recordAddress_);
    p += 2 * count_;
    p = putHexByte(p, ~sum);
    *p++ = '\r';
    *p++ = '\n';
    size_ += static_cast<std::size_t>(p - record);
    std::memset(data_, 0, sizeof data_);
    count_ = 0;
    room_ = 0;
}

void SRecordWriter::header(std::string_view name) {
    constexpr std::size_t LONGEST_NAME = 64;
    name = name.substr(0, LONGEST_NAME);
    const unsigned count = static_cast<unsigned>(name.size()) + 3u;
    unsigned sum = count;
    char *const line = textRoom(2 + 2 * (LONGEST_NAME + 4) + 2);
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
    size_ += static_cast<std::size_t>(p - line);
}

void SRecordWriter::finish() {
    writeRecord();
    char *const line = textRoom(12);
    char *p = line;
    *p++ = 'S';
    *p++ = '9';
    p = putHexByte(p, 3);
    p = putHexByte(p, start_ >> 8);
    p = putHexByte(p, start_);
    p = putHexByte(p, ~(3u + (start_ >> 8) + (start_ & 0xFFu)));
    *p++ = '\r';
    *p++ = '\n';
    size_ += static_cast<std::size_t>(p - line);
}

}  // namespace orvek
