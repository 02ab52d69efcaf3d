// Short texts copied into text being formatted: the fields of a listing
// line, the pieces of a warning. Most are a few characters long, so each
// is copied in at most two stores of a fixed size, with no call.
#pragma once

#include <cstring>
#include <string_view>

namespace orvek {

// Copies s to p; gives the place after it. Up to 16 characters take two
// fixed-size stores, overlapping where the length is no power of two.
inline char *copyText(char *p, std::string_view s) {
    const char *from = s.data();
    const std::size_t n = s.size();
    if (n > 16) {
        std::memcpy(p, from, n);
    } else if (n >= 8) {
        std::memcpy(p, from, 8);
        std::memcpy(p + n - 8, from + n - 8, 8);
    } else if (n >= 4) {
        std::memcpy(p, from, 4);
        std::memcpy(p + n - 4, from + n - 4, 4);
    } else if (n >= 2) {
        std::memcpy(p, from, 2);
        std::memcpy(p + n - 2, from + n - 2, 2);
    } else if (n == 1) {
        *p = *from;
    }
    return p + n;
}

}  // namespace orvek
