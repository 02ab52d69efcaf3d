// Expressions, terms and the addressing mode of an instruction operand.
#include "evaluator.h"

#include <algorithm>
#include <array>
#include <string>

#include "string_items.h"

namespace orvek {

namespace {

bool isOperator(char c) {
    switch (c) {
    case '+': case '-': case '*': case '/': case '&': case '|': return true;
    default: return false;
    }
}

// ASCII only: names and digits never take bytes above 0x7F.
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }
// The characters of a name after its first: letters, digits, '_', '.' and
// '$', looked up once per character.
constexpr std::array<bool, 256> nameCharacters() {
    std::array<bool, 256> table{};
    for (int c = 0; c < 256; c++)
        table[static_cast<std::size_t>(c)] = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                                             (c >= '0' && c <= '9') || c == '_' || c == '.' || c == '$';
    return table;
}
constexpr std::array<bool, 256> NAME_CHARACTERS = nameCharacters();
// The same characters in upper case, and 0 for every other.
constexpr std::array<char, 256> foldedNameCharacters() {
    std::array<char, 256> table{};
    for (int c = 0; c < 256; c++)
        if (NAME_CHARACTERS[static_cast<std::size_t>(c)])
            table[static_cast<std::size_t>(c)] = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    return table;
}
constexpr std::array<char, 256> FOLDED_NAME_CHARACTERS = foldedNameCharacters();
bool nameCharacter(char c) { return NAME_CHARACTERS[static_cast<unsigned char>(c)]; }
int hexDigit(char d) {
    if (d >= '0' && d <= '9') return d - '0';
    if (d >= 'A' && d <= 'F') return d - 'A' + 10;
    if (d >= 'a' && d <= 'f') return d - 'a' + 10;
    return -1;
}

// A classic reference counts up to 16 characters; labels keep 32, which
// the extended language also compares.
constexpr int SIGNIFICANT_NAME = 16;
constexpr int KEPT_NAME = 32;

// What an expression needs besides its text, and what it learns on the way.
struct Scan {
    LinePosition where;
    const SymbolTable &symbols;
    Diagnostics &diagnostics;
    const LocalLabels *locals;
    std::uint32_t latestLine = 0;
    bool resolved = true;
    int nesting = 0;   // parentheses and byte selections around the current term
    bool nestingRefused = false;
};

// Deeper nesting than any program needs is refused, so a hostile line
// cannot exhaust the stack.
constexpr int MAX_NESTING = 64;

// The expression loop, once for each language: the classic one has no
// recursion, so its terms are compiled into it.
template <bool Extended>
std::uint16_t expressionValue(OperandCursor &at, Scan &scan);

// The terms only the extended language has, each where the classic one
// would stop with an error: a number in 0x, h or 0b notation (first is its
// first digit, already taken), a parenthesised expression, a low or high
// byte.
bool extendedNumber(OperandCursor &c, char first, std::uint16_t &v) {
    OperandCursor probe = c;
    if (first == '0' && (probe.peek() == 'x' || probe.peek() == 'X') && hexDigit(probe.peekNext()) >= 0) {
        probe.skip();
        for (int x; (x = hexDigit(probe.peek())) >= 0; probe.skip()) v = static_cast<std::uint16_t>(v * 16 + x);
        c = probe;
        return true;
    }
    v = static_cast<std::uint16_t>(first - '0');
    for (int x; (x = hexDigit(probe.peek())) >= 0; probe.skip()) v = static_cast<std::uint16_t>(v * 16 + x);
    if (probe.peek() == 'h' || probe.peek() == 'H') {
        probe.skip();
        c = probe;
        return true;
    }
    // 0b1010: binary, as ASxxxx writes it (0B1h above is hexadecimal).
    probe = c;
    if (first == '0' && (probe.peek() == 'b' || probe.peek() == 'B') &&
        (probe.peekNext() == '0' || probe.peekNext() == '1')) {
        probe.skip();
        v = 0;
        while (probe.peek() == '0' || probe.peek() == '1') v = static_cast<std::uint16_t>(v * 2 + (probe.take() - '0'));
        if (hexDigit(probe.peek()) < 0) {
            c = probe;
            return true;
        }
    }
    return false;
}

template <bool Extended>
std::uint16_t term(OperandCursor &at, Scan &scan);

// "'SERAIL_RX'", with "; did you mean 'SERIAL_RX'?" when a defined name is
// that close, and a word on the 16 characters a classic name counts.
std::string undefinedDetail(const SymbolTable &symbols, std::string_view name, bool classic) {
    std::string text = describe(detail::UNDEFINED, std::string(name).c_str());
    const std::string_view similar = symbols.similarName(name);
    if (!similar.empty()) text += describe(detail::DID_YOU_MEAN, std::string(similar).c_str());
    if (classic && name.size() > static_cast<std::size_t>(SIGNIFICANT_NAME)) text += detail::CUT_AT_16;
    return text;
}

// The value of a symbol record found for a name; an undefined one is 0
// and makes the expression a forward reference. `written` is the name as
// the operand has it, for the message.
std::uint16_t symbolValue(const Symbol *s, Scan &scan, std::string_view written, bool classic) {
    if (!s || !s->flags.has(SymbolFlag::Defined)) {
        if (scan.diagnostics.recording())
            scan.diagnostics.report(LineMessage::UndefinedLabel, undefinedDetail(scan.symbols, written, classic),
                                    written.data());
        scan.resolved = false;
        scan.latestLine = FORWARD_LINE;
        return 0;
    }
    if (s->line > scan.latestLine) scan.latestLine = s->line;
    return s->value;
}

// A local name ('1$', 'NAME@@'), looked up in its scope.
std::uint16_t localValue(const std::string &name, Scan &scan, std::string_view written) {
    std::string kept;
    return symbolValue(scan.symbols.find(NameKey(scan.locals->scoped(name, kept))), scan, written, false);
}


// A parenthesised expression, or the low (<) or high (>) byte of a term.
bool nestedTerm(OperandCursor &c, char first, Scan &scan, std::uint16_t &v) {
    switch (first) {
    case '(':
        v = expressionValue<true>(c, scan);
        if (c.peek() == ')')
            c.skip();
        else
            scan.diagnostics.report(LineMessage::IllegalCharInOperand, detail::NO_CLOSING_PARENTHESIS, c.position());
        return true;
    case '<': v = static_cast<std::uint16_t>(term<true>(c, scan) & 0xFF); return true;
    case '>': v = static_cast<std::uint16_t>(term<true>(c, scan) >> 8); return true;
    default: return false;
    }
}

// A nested term, within the nesting limit.
bool extendedTerm(OperandCursor &c, char first, Scan &scan, std::uint16_t &v) {
    if (first != '(' && first != '<' && first != '>') return false;
    if (scan.nesting == MAX_NESTING) {
        scan.nestingRefused = true;
        return false;   // "Syntax error"
    }
    scan.nesting++;
    const bool taken = nestedTerm(c, first, scan, v);
    scan.nesting--;
    return taken;
}

// One term: a number, a character constant, '*' or a name. It lives here
// and not in the class so that it is compiled into the expression loop.
template <bool Extended>
std::uint16_t term(OperandCursor &at, Scan &scan) {
    const LinePosition where = scan.where;
    const SymbolTable &symbols = scan.symbols;
    Diagnostics &diagnostics = scan.diagnostics;
    // The term is scanned with a local copy of the cursor, handed back at the end.
    OperandCursor c = at;
    const char *start = at.position();
    char first = upper(c.peek());
    if (first == 0) {
        diagnostics.report(LineMessage::SyntaxErrorInTerm, detail::NO_TERM_AT_END, start);
        return 0;
    }
    c.skip();
    std::uint16_t v = 0;
    if (first >= '0' && first <= '9') {
        if (Extended && extendedNumber(c, first, v)) {
            at = c;
            return v;
        }
        const OperandCursor digits = c;
        v = static_cast<std::uint16_t>(first - '0');
        while (c.peek() >= '0' && c.peek() <= '9') v = static_cast<std::uint16_t>(v * 10 + (c.take() - '0'));
        // The extended language: '1$' is a local label of ASxxxx.
        if (Extended && c.peek() == '$' && !nameCharacter(c.peekNext()) && scan.locals) {
            std::string name(1, first);
            name.append(digits.position(), static_cast<std::size_t>(c.position() - digits.position()));
            c.skip();
            at = c;
            return localValue(name + '$', scan, {start, static_cast<std::size_t>(c.position() - start)});
        }
        at = c;
        return v;
    }
    switch (first) {
    case '$':
        for (int x; (x = hexDigit(c.peek())) >= 0; c.skip()) v = static_cast<std::uint16_t>(v * 16 + x);
        at = c;
        return v;
    case '%':
        while (c.peek() == '0' || c.peek() == '1') v = static_cast<std::uint16_t>(v * 2 + (c.take() - '0'));
        at = c;
        return v;
    case '\'':
        // The extended language: a backslash escape with its closing quote, '\n'.
        if (Extended && c.peek() == '\\' && c.peekNext() != '\0') {
            OperandCursor probe = c;
            probe.skip();
            const int byte = string_items::escapeByte(probe.peek());
            const char letter = probe.take();
            if ((byte >= 0 || letter == '0') && probe.peek() == '\'') {
                probe.skip();
                at = probe;
                return static_cast<std::uint16_t>(byte < 0 ? 0 : byte);
            }
        }
        // The character after the quote, exactly as written; no closing quote.
        v = static_cast<unsigned char>(c.take());
        // The extended language also takes a closing quote: 'A'.
        if (Extended && c.peek() == '\'') c.skip();
        at = c;
        return v;
    case '*':
        at = c;
        return where.location;
    default:
        break;
    }
    if (Extended) {
        switch (first) {
        case '!':   // decimal
            if (c.peek() < '0' || c.peek() > '9') break;
            while (c.peek() >= '0' && c.peek() <= '9') v = static_cast<std::uint16_t>(v * 10 + (c.take() - '0'));
            at = c;
            return v;
        case '@':   // octal
            if (c.peek() < '0' || c.peek() > '7') break;
            while (c.peek() >= '0' && c.peek() <= '7') v = static_cast<std::uint16_t>(v * 8 + (c.take() - '0'));
            at = c;
            return v;
        case '#':   // a stray '#' inside an expression: 'CPY #BUF+#HDR_SIZE'
        case '~': {
            if (c.peek() == '#' || c.peek() == '\0') break;
            // Within the nesting limit, like parentheses: '~~~~...' cannot exhaust the stack.
            if (scan.nesting == MAX_NESTING) {
                scan.nestingRefused = true;
                break;
            }
            scan.nesting++;
            at = c;
            const std::uint16_t inner = term<true>(at, scan);
            scan.nesting--;
            return first == '~' ? static_cast<std::uint16_t>(~inner) : inner;
        }
        default: break;
        }
    }
    at = c;
    if (!((first >= 'A' && first <= 'Z') || first == '.' || first == '_')) {
        if (Extended && extendedTerm(c, first, scan, v)) {
            at = c;
            return v;
        }
        if (diagnostics.recording())
            diagnostics.report(LineMessage::SyntaxErrorInTerm,
                               scan.nesting == MAX_NESTING ? std::string(detail::TOO_DEEP) : describe(detail::NO_TERM, *start),
                               start);
        return 0;
    }
    // The extended language: a '.' alone is the location counter (ASxxxx).
    if (Extended && first == '.' && !nameCharacter(c.peek())) return where.location;
    constexpr std::size_t kept = Extended ? KEPT_NAME : SIGNIFICANT_NAME;
    NameKey name;
    name.add(first);
    bool longer = false;   // the name goes on past the characters kept
    while (nameCharacter(c.peek())) {
        char d = c.take();
        if (name.size() < kept)
            name.add(upper(d));
        else
            longer = true;
    }
    at = c;
    // The extended language: 'name@@' is local to its procedure.
    if (Extended && c.peek() == '@' && c.peekNext() == '@' && scan.locals) {
        c.skip();
        c.skip();
        at = c;
        std::string local(name.text());
        local += "@@";
        return localValue(local, scan, {start, static_cast<std::size_t>(c.position() - start)});
    }
    // The name was put in upper case as it was read. A classic name longer
    // than 16 characters names no label: cut to 16 it could only find
    // another one. The extended language compares 32 characters, as labels
    // keep them.
    name.seal();
    const Symbol *s = Extended || !longer ? symbols.find(name) : nullptr;
    return symbolValue(s, scan, {start, static_cast<std::size_t>(c.position() - start)}, !Extended);
}

// The operator at the cursor, taken: + - * / & | and, in the extended
// language, ^, the shifts << and >> and the comparisons = == != <> < <=
// > >= (written here as one letter each: L R E N l a g b); 0 when none is
// there.
template <bool Extended>
char takeOperator(OperandCursor &at) {
    const char c = at.peek();
    if (isOperator(c)) return at.take();
    if (!Extended) return 0;
    if (c == '^') return at.take();
    const char next = at.peekNext();
    constexpr struct {
        char first, second, code;
    } PAIRS[] = {{'<', '<', 'L'}, {'>', '>', 'R'}, {'=', '=', 'E'}, {'!', '=', 'N'},
                 {'<', '>', 'N'}, {'<', '=', 'a'}, {'>', '=', 'b'}};
    for (const auto &p : PAIRS) {
        if (c == p.first && next == p.second) {
            at.skip();
            at.skip();
            return p.code;
        }
    }
    switch (c) {
    case '=': at.skip(); return 'E';
    case '<': at.skip(); return 'l';
    case '>': at.skip(); return 'g';
    default: return 0;
    }
}

bool comparison(char code) {
    switch (code) {
    case 'E': case 'N': case 'l': case 'a': case 'g': case 'b': return true;
    default: return false;
    }
}

// Terms joined by operators, applied left to right.
template <bool Extended>
std::uint16_t expressionValue(OperandCursor &at, Scan &scan) {
    std::uint16_t total = 0;
    char pending = '+';
    bool added = false;      // a + or - joined two terms before
    bool compared = false;   // a comparison did
    if (at.peek() == '+' || at.peek() == '-') pending = at.take();
    for (;;) {
        const char *termAt = at.position();
        std::uint16_t v = term<Extended>(at, scan);
        switch (pending) {
        case '+': total = static_cast<std::uint16_t>(total + v); break;
        case '-': total = static_cast<std::uint16_t>(total - v); break;
        case '*': total = static_cast<std::uint16_t>(static_cast<unsigned>(total) * v); break;
        case '/':
            if (v == 0) {
                scan.diagnostics.report(LineMessage::DivisionByZero, detail::DIVISOR_ZERO, termAt);
                total = 0;
            } else {
                total = static_cast<std::uint16_t>(total / v);
            }
            break;
        case '&': total = static_cast<std::uint16_t>(total & v); break;
        case '|': total = static_cast<std::uint16_t>(total | v); break;
        case '^': total = static_cast<std::uint16_t>(total ^ v); break;
        case 'L': total = static_cast<std::uint16_t>(v >= 16 ? 0 : total << v); break;
        case 'R': total = static_cast<std::uint16_t>(v >= 16 ? 0 : total >> v); break;
        // Comparisons give 1 or 0, of the values as unsigned 16 bits.
        case 'E': total = total == v; break;
        case 'N': total = total != v; break;
        case 'l': total = total < v; break;
        case 'a': total = total <= v; break;
        case 'g': total = total > v; break;
        case 'b': total = total >= v; break;
        }
        // Past the nesting limit the rest is not read: '<<<<7' stays one error, not a row of shifts.
        if (Extended && scan.nestingRefused) return total;
        const char next = takeOperator<Extended>(at);
        if (!next) return total;
        if (Extended) {
            // 'A+B*C' means (A+B)*C here, and 'A=B+1' (A=B)+1; a source
            // written for precedence is told.
            if (((next == '*' || next == '/') && added) || (!comparison(next) && compared))
                scan.diagnostics.warn(LineWarning::EvaluatedLeftToRight);
            if (next == '+' || next == '-') added = true;
            if (comparison(next)) compared = true;
        }
        pending = next;
    }
}

// The mark of a forced form at the start of an address: '<' direct, '>'
// extended, and the ASxxxx '*' for direct when a term follows it (a '*'
// followed by an operator or another '*' is the location counter).
char forcedForm(OperandCursor &at) {
    const char c = at.peek();
    if (c == '<' || c == '>') return at.take();
    if (c != '*') return 0;
    const char next = at.peekNext();
    if (nameCharacter(next) || next == '%' || next == '(' || next == '\'') {
        at.skip();
        return '<';
    }
    return 0;
}

// Where a lone term ends the expression: the end of the operand, a
// comma or a blank. Neither language has an operator there.
bool endsExpression(char c) { return c == '\0' || c == ',' || c == ' '; }

}  // namespace

// Most expressions are one name or one hexadecimal number ('V00', '$1F',
// 'L000035' before ',X' or the end): read here at once, with the same
// result the expression loop gives them; anything else goes to the loop.
bool Evaluator::loneTerm(OperandCursor &at, LinePosition where, Value &result) {
    const char *p = at.position();
    const char first = upper(*p);
    if (first == '$') {
        std::uint16_t v = 0;
        const char *digits = ++p;
        for (int x; (x = hexDigit(*p)) >= 0; p++) v = static_cast<std::uint16_t>(v * 16 + x);
        if (p == digits || !endsExpression(*p)) return false;
        at.advance(static_cast<std::size_t>(p - at.position()));
        result = {v, false, true};
        return true;
    }
    if (!((first >= 'A' && first <= 'Z') || first == '_')) return false;
    char folded[SIGNIFICANT_NAME] = {first};
    std::size_t n = 1;
    for (p++;; p++) {
        const char c = FOLDED_NAME_CHARACTERS[static_cast<unsigned char>(*p)];
        if (!c) break;
        if (n == sizeof folded) return false;
        folded[n++] = c;
    }
    if (!endsExpression(*p)) return false;
    const NameKey name = NameKey::folded(folded, n);
    const std::string_view written(at.position(), n);
    Scan scan{where, symbols_, diagnostics_, localLabels_};
    const std::uint16_t v = symbolValue(symbols_.find(name), scan, written, language_ == SourceLanguage::Classic);
    at.advance(written.size());
    result = {v, scan.latestLine > where.line, scan.resolved};
    return true;
}

Value Evaluator::expression(OperandCursor &at, LinePosition where) {
    Value lone;
    if (loneTerm(at, where, lone)) return lone;
    return anyExpression(at, where);
}

Value Evaluator::anyExpression(OperandCursor &at, LinePosition where) {
    Scan scan{where, symbols_, diagnostics_, localLabels_};
    const std::uint16_t total = language_ == SourceLanguage::Extended ? expressionValue<true>(at, scan)
                                                                      : expressionValue<false>(at, scan);
    return {total, scan.latestLine > where.line, scan.resolved};
}

// The messages of an operand, apart from its reading, which they would
// only slow down: no index register after the comma, and a character
// that no expression takes.
void Evaluator::reportNoIndex(const char *afterComma, const char *end) {
    const std::string written(afterComma, static_cast<std::size_t>(end - afterComma));
    diagnostics_.report(LineMessage::SyntaxErrorInIndex,
                        written.empty() ? std::string(detail::NO_REGISTER_AFTER_COMMA)
                                        : describe(detail::NO_INDEX_REGISTER, written.c_str()),
                        afterComma);
}

void Evaluator::reportStray(const char *stray) {
    diagnostics_.report(LineMessage::IllegalCharInOperand, describe(detail::AFTER_VALUE, *stray), stray);
}

Operand Evaluator::operand(OperandCursor &at, LinePosition where) {
    Operand result;
    if (at.peek() == '#') {
        result.mode = AddressingMode::Immediate;
        at.skip();
    }
    char forced = 0;
    if (language_ == SourceLanguage::Extended && result.mode == AddressingMode::None) forced = forcedForm(at);
    bool resolved = true;
    if (at.peek() != ',') {
        Value v = expression(at, where);
        result.value = v.value;
        result.forward = v.forward;
        resolved = v.resolved;
    }
    if (at.peek() == ',') {
        const char *comma = at.position();
        at.skip();
        const char *afterComma = at.position();
        char r = upper(at.peek());
        char after = at.peekNext();
        if ((r == 'X' || r == 'Y') && (after == ' ' || after == '\t' || after == 0)) {
            at.skip();
            if (result.mode == AddressingMode::Immediate) {
                diagnostics_.report(LineMessage::ImmediateOrIndex, detail::IMMEDIATE_AND_INDEX, comma);
                return result;
            }
            result.mode = AddressingMode::Indexed;
            result.index = r == 'X' ? IndexRegister::X : IndexRegister::Y;
            return result;
        }
        at.skipToBlank();
        if (diagnostics_.recording()) reportNoIndex(afterComma, at.position());
        return result;
    }
    if (at.peek() != ' ' && at.peek() != 0) {
        const char *stray = at.position();
        at.skipToBlank();
        if (diagnostics_.recording()) reportStray(stray);
    }
    if (result.mode == AddressingMode::Immediate) return result;
    if (forced == '>') {
        result.mode = AddressingMode::Extended;
    } else if (forced == '<') {
        if (result.value >= 0x100)
            diagnostics_.report(LineMessage::ValueOutOfRange, describe(detail::NOT_ONE_BYTE, unsigned{result.value}));
        result.mode = AddressingMode::Direct;
        result.forcedDirect = true;
    } else if (result.forward && forwardForms_ && forwardForms_->direct(where.line)) {
        // Once every name has its value, a forward address of $100 or more
        // takes the extended form in the next layout.
        if (resolved && result.value >= 0x100) forwardForms_->grow(where.line);
        result.mode = AddressingMode::Direct;
    } else {
        result.mode = result.value >= 0x100 || result.forward ? AddressingMode::Extended : AddressingMode::Direct;
    }
    return result;
}

}  // namespace orvek
