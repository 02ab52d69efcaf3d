// The digits of hexadecimal text, upper case, as the listing, the
// S-records and the messages write addresses and bytes.
#pragma once

namespace orvek {

inline constexpr char HEX_DIGITS[] = "0123456789ABCDEF";

// The digit of the low four bits of a value.
constexpr char hexDigit(unsigned v) { return HEX_DIGITS[v & 15]; }

}  // namespace orvek
