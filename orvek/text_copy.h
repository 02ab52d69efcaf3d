// Short texts copied into text being formatted: the fields of a listing
// line, the pieces of a warning. Most are a few characters long, so each
// is copied in at most two stores of a fixed size, with no call.
#pragma once

#include <cstring>
#include <string_view>

namespace orvek {

// Copies s, of at most 16 characters, to p in at most two stores of a
// fixed size, overlapping where its length is no power of two, and never a
// byte read past its end; gives the place after it.
[[gnu::always_inline]] inline char *copyShortText(char *p, std::string_view s) {
    const char *from = s.data();
    const std::size_t n = s.size();
    if (n >= 8) {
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

// Copies s to p; gives the place after it.
inline char *copyText(char *p, std::string_view s) {
    if (s.size() > 16) {
        std::memcpy(p, s.data(), s.size());
        return p + s.size();
    }
    return copyShortText(p, s);
}

// A field of any length: stores of 16, the last one overlapping, with no
// call for a list or a comment of a few dozen characters.
[[gnu::always_inline]] inline char *copyAny(char *p, std::string_view s) {
    const std::size_t n = s.size();
    if (n <= 16) return copyShortText(p, s);
    const char *from = s.data();
    for (std::size_t i = 0; i + 16 < n; i += 16) std::memcpy(p + i, from + i, 16);
    std::memcpy(p + n - 16, from + n - 16, 16);
    return p + n;
}

// Copies a text that is mostly 16 to 32 characters long (the text of
// a warning): two stores of 16.
inline char *copyLongerText(char *p, std::string_view s) {
    const std::size_t n = s.size();
    if (n < 16 || n > 32) return copyText(p, s);
    std::memcpy(p, s.data(), 16);
    std::memcpy(p + n - 16, s.data() + n - 16, 16);
    return p + n;
}

}  // namespace orvek
