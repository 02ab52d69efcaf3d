// Quoted text of the extended language: takes operand or line text and
// gives where a string item of a data list ends, and the byte each
// character of a string stands for, backslash escapes read (\n \r \t \b \f
// \\ \' \" \0 and octal \ooo; an unknown escape is the character itself).
// Also how a 'count DUP value' item stands in a data operand. It holds no state and reports nothing; the callers decide what a string
// means where they meet one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace orvek::string_items {

// A 'count DUP value' item of a data list as the splitter leaves it in the
// operand: its words joined by one blank each, DUP in upper case.
constexpr char DUP_WORD[] = " DUP ";

// The length of the string item that begins at text (NUL-terminated),
// both quotes included; 0 when none begins there. A string item is a quote
// (' or "), at least one character (a backslash takes the next with it)
// and the first unescaped quote of its kind, followed by a comma, a blank,
// a ';' or the end: 'Ready' and "Hi there" are string items; 'M,'C,'P and
// '' are not (there the classic character constants stand). A "" is an
// empty string item.
std::size_t itemLength(const char *text);

// The byte of the string character at s[i], escape included, moving i past it.
std::uint8_t character(std::string_view s, std::size_t &i);

// The byte of a one-character escape (the letter after the backslash), or
// -1 when the letter is no escape of its own (an octal digit included).
int escapeByte(char letter);

}  // namespace orvek::string_items
