// Hex digits in and out, as the generated source and the command line
// write them: upper-case digits, no prefix.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tamsil {

constexpr char hexDigits[] = "0123456789ABCDEF";

// Two digits of the low byte of value, written at text.
inline void putHex2(char *text, unsigned value) {
    text[0] = hexDigits[(value >> 4) & 0xF];
    text[1] = hexDigits[value & 0xF];
}

inline void appendHex2(std::string &text, unsigned value) {
    text += hexDigits[(value >> 4) & 0xF];
    text += hexDigits[value & 0xF];
}

inline void appendHex4(std::string &text, unsigned value) {
    appendHex2(text, value >> 8);
    appendHex2(text, value);
}

// Two and four digits, and four with a '$' before them, for names and messages.
inline std::string hex2(unsigned value) {
    std::string s;
    appendHex2(s, value);
    return s;
}
inline std::string hex4(unsigned value) {
    std::string s;
    appendHex4(s, value);
    return s;
}
inline std::string dollar4(unsigned value) { return "$" + hex4(value); }

// Whether a character is a hex digit, upper or lower case.
constexpr bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// The value of a hex digit, upper or lower case; other characters give
// values that callers have already excluded.
constexpr int hexDigitValue(char c) {
    return c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c - 55;
}

// One to four hex digits, upper or lower case, and nothing else.
inline bool parseHexAddress(std::string_view digits, std::uint16_t &address) {
    if (digits.empty() || digits.size() > 4) return false;
    unsigned value = 0;
    for (char c : digits) {
        if (!isHexDigit(c)) return false;
        value = value * 16 + static_cast<unsigned>(hexDigitValue(c));
    }
    address = static_cast<std::uint16_t>(value);
    return true;
}

}  // namespace tamsil
