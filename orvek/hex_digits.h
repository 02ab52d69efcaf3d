// The digits of hexadecimal text, upper case, as the listing, the
// S-records and the messages write addresses and bytes.
#pragma once

#include <cstring>

namespace orvek {

inline constexpr char HEX_DIGITS[] = "0123456789ABCDEF";

// The digit of the low four bits of a value.
constexpr char hexDigit(unsigned v) { return HEX_DIGITS[v & 15]; }

// The two digits of every byte, "00" to "FF" in order: the writers that
// turn many bytes into text take a byte's pair at once.
struct HexPairs {
    char text[512];
};
constexpr HexPairs makeHexPairs() {
    HexPairs pairs{};
    for (unsigned v = 0; v < 256; v++) {
        pairs.text[2 * v] = hexDigit(v >> 4);
        pairs.text[2 * v + 1] = hexDigit(v);
    }
    return pairs;
}
inline constexpr HexPairs HEX_PAIRS = makeHexPairs();

// Writes the two digits of the low byte of v at p; gives the place after them.
inline char *putHexByte(char *p, unsigned v) {
    std::memcpy(p, HEX_PAIRS.text + 2 * (v & 0xFF), 2);
    return p + 2;
}

}  // namespace orvek
