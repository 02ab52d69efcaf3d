// Expressions, terms and the addressing mode of an instruction operand.
#include "evaluator.h"

#include <cstring>

namespace orvek {

namespace {

bool isOperator(char c) { return c && std::strchr("+-*/&|", c); }

// ASCII only: names and digits never take bytes above 0x7F.
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }
bool nameCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
           c == '$';
}
int hexDigit(char d) {
    if (d >= '0' && d <= '9') return d - '0';
    if (d >= 'A' && d <= 'F') return d - 'A' + 10;
    if (d >= 'a' && d <= 'f') return d - 'a' + 10;
    return -1;
}

// A name counts by its first 16 characters; the rest is read and dropped.
constexpr int SIGNIFICANT_NAME = 16;

}  // namespace

Value Evaluator::expression(OperandCursor &at, LinePosition where) {
    std::uint32_t latestLine = 0;
    bool resolved = true;
    std::uint16_t total = 0;
    char pending = '+';
    if (at.peek() == '+' || at.peek() == '-') pending = at.take();
    for (;;) {
        std::uint16_t v = term(at, where, latestLine, resolved);
        switch (pending) {
        case '+': total = static_cast<std::uint16_t>(total + v); break;
        case '-': total = static_cast<std::uint16_t>(total - v); break;
        case '*': total = static_cast<std::uint16_t>(static_cast<unsigned>(total) * v); break;
        case '/':
            if (v == 0) {
                diagnostics_.report(LineMessage::DivisionByZero);
                total = 0;
            } else {
                total = static_cast<std::uint16_t>(total / v);
            }
            break;
        case '&': total = static_cast<std::uint16_t>(total & v); break;
        case '|': total = static_cast<std::uint16_t>(total | v); break;
        }
        if (!isOperator(at.peek())) return {total, latestLine > where.line, resolved};
        pending = at.take();
    }
}

std::uint16_t Evaluator::term(OperandCursor &at, LinePosition where, std::uint32_t &latestLine, bool &resolved) {
    char c = upper(at.peek());
    if (c == 0) {
        diagnostics_.report(LineMessage::SyntaxErrorInTerm);
        return 0;
    }
    at.skip();
    std::uint16_t v = 0;
    if (c >= '0' && c <= '9') {
        v = static_cast<std::uint16_t>(c - '0');
        while (at.peek() >= '0' && at.peek() <= '9') v = static_cast<std::uint16_t>(v * 10 + (at.take() - '0'));
        return v;
    }
    switch (c) {
    case '$':
        for (int x; (x = hexDigit(at.peek())) >= 0; at.skip()) v = static_cast<std::uint16_t>(v * 16 + x);
        return v;
    case '%':
        while (at.peek() == '0' || at.peek() == '1') v = static_cast<std::uint16_t>(v * 2 + (at.take() - '0'));
        return v;
    case '\'':
        // The character after the quote, exactly as written; no closing quote.
        return static_cast<unsigned char>(at.take());
    case '*':
        return where.location;
    default:
        break;
    }
    if (!((c >= 'A' && c <= 'Z') || c == '.' || c == '_')) {
        diagnostics_.report(LineMessage::SyntaxErrorInTerm);
        return 0;
    }
    char name[SIGNIFICANT_NAME];
    int n = 0;
    name[n++] = c;
    while (nameCharacter(at.peek())) {
        char d = at.take();
        if (n < SIGNIFICANT_NAME) name[n++] = upper(d);
    }
    const Symbol *s = symbols_.find(std::string_view(name, static_cast<std::size_t>(n)));
    if (!s || !s->flags.has(SymbolFlag::Defined)) {
        diagnostics_.report(LineMessage::UndefinedLabel);
        resolved = false;
        latestLine = FORWARD_LINE;
        return 0;
    }
    if (s->line > latestLine) latestLine = s->line;
    return s->value;
}

Operand Evaluator::operand(OperandCursor &at, LinePosition where) {
    Operand result;
    if (at.peek() == '#') {
        result.mode = AddressingMode::Immediate;
        at.skip();
    }
    if (at.peek() != ',') {
        Value v = expression(at, where);
        result.value = v.value;
        result.forward = v.forward;
    }
    if (at.peek() == ',') {
        at.skip();
        char r = upper(at.peek());
        char after = at.peekNext();
        if ((r == 'X' || r == 'Y') && (after == ' ' || after == '\t' || after == 0)) {
            at.skip();
            if (result.mode == AddressingMode::Immediate) {
                diagnostics_.report(LineMessage::ImmediateOrIndex);
                return result;
            }
            result.mode = AddressingMode::Indexed;
            result.index = r == 'X' ? IndexRegister::X : IndexRegister::Y;
            return result;
        }
        at.skipToBlank();
        diagnostics_.report(LineMessage::SyntaxErrorInIndex);
        return result;
    }
    if (at.peek() != ' ' && at.peek() != 0) {
        at.skipToBlank();
        diagnostics_.report(LineMessage::IllegalCharInOperand);
    }
    if (result.mode == AddressingMode::Immediate) return result;
    result.mode = result.value >= 0x100 || result.forward ? AddressingMode::Extended : AddressingMode::Direct;
    return result;
}

}  // namespace orvek
