// String items of data lists and the escapes of strings.
#include "string_items.h"

namespace orvek::string_items {

namespace {

// \n \r \t \b \f, and 0 for \0 when no other octal digit follows it.
constexpr struct {
    char written;
    std::uint8_t byte;
} ESCAPES[] = {{'n', 0x0A}, {'r', 0x0D}, {'t', 0x09}, {'b', 0x08}, {'f', 0x0C}};

bool octalDigit(char c) { return c >= '0' && c <= '7'; }

bool endsItem(char c) { return c == ',' || c == ' ' || c == '\t' || c == ';' || c == '\n' || c == '\0'; }

}  // namespace

int escapeByte(char letter) {
    for (const auto &e : ESCAPES)
        if (e.written == letter) return e.byte;
    switch (letter) {
    case '\\': case '\'': case '"': return static_cast<unsigned char>(letter);
    default: return -1;
    }
}

std::size_t itemLength(const char *text) {
    const char quote = text[0];
    if (quote != '\'' && quote != '"') return 0;
    std::size_t i = 1;
    while (text[i] && text[i] != '\n' && text[i] != quote) i += text[i] == '\\' && text[i + 1] ? 2 : 1;
    if (text[i] != quote) return 0;
    if (quote == '\'' && i == 1) return 0;   // '' is the quote character
    return endsItem(text[i + 1]) ? i + 1 : 0;
}

std::uint8_t character(std::string_view s, std::size_t &i) {
    const char c = s[i++];
    if (c != '\\' || i == s.size()) return static_cast<std::uint8_t>(c);
    const char e = s[i++];
    if (octalDigit(e)) {
        unsigned v = static_cast<unsigned>(e - '0');
        for (int n = 1; n < 3 && i < s.size() && octalDigit(s[i]); n++) v = v * 8 + static_cast<unsigned>(s[i++] - '0');
        return static_cast<std::uint8_t>(v);
    }
    const int byte = escapeByte(e);
    return static_cast<std::uint8_t>(byte < 0 ? e : byte);
}

}  // namespace orvek::string_items
