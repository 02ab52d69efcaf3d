// One scan over a classic line for the fields of a plain instruction line.
#include "plain_line.h"

#include <array>
#include <cstddef>
#include <cstring>

namespace orvek {

namespace {

constexpr bool blank(char c) { return c == ' ' || c == '\t'; }
constexpr bool letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
constexpr bool digit(char c) { return c >= '0' && c <= '9'; }
// The characters of a name after its first, as an operand reads them.
constexpr bool nameCharacter(char c) { return letter(c) || digit(c) || c == '_' || c == '.' || c == '$'; }
int hexValue(char c) {
    if (digit(c)) return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The classes of the characters a scan stops at, one lookup each. The
// line feed at the end of a line and the NUL after a line without one are
// in none, so a scan for a class stops at the line's end by itself.
constexpr std::uint8_t NAME = 1, LABEL_START = 2, LETTER = 4, BLANK = 8, OPERAND = 16;
constexpr std::array<std::uint8_t, 256> characterClasses() {
    std::array<std::uint8_t, 256> classes{};
    for (int c = 0; c < 256; c++) {
        const char k = static_cast<char>(c);
        std::uint8_t bits = 0;
        if (nameCharacter(k)) bits |= NAME;
        if (letter(k) || k == '_') bits |= LABEL_START;
        if (letter(k)) bits |= LETTER;
        if (blank(k)) bits |= BLANK;
        if (!blank(k) && k != '\'' && k != '\0' && k != '\n') bits |= OPERAND;
        classes[static_cast<std::size_t>(c)] = bits;
    }
    return classes;
}
constexpr std::array<std::uint8_t, 256> CLASSES = characterClasses();

// The characters of a name in upper case, and 0 for every other.
constexpr std::array<char, 256> foldedNameCharacters() {
    std::array<char, 256> folded{};
    for (int c = 0; c < 256; c++)
        if (nameCharacter(static_cast<char>(c)))
            folded[static_cast<std::size_t>(c)] = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    return folded;
}
constexpr std::array<char, 256> FOLDED = foldedNameCharacters();
bool is(char c, std::uint8_t classes) { return (CLASSES[static_cast<unsigned char>(c)] & classes) != 0; }

// Past the blanks from `at`: columns are mostly laid out with runs of
// spaces, looked at eight at a time while eight lie before `stop`.
const char *pastBlanks(const char *at, const char *stop) {
#if defined(__GNUC__) && defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    while (stop - at >= 8) {
        std::uint64_t w;
        std::memcpy(&w, at, 8);
        const std::uint64_t other = w ^ 0x2020202020202020ull;   // a zero byte for each space
        if (other != 0) {
            at += __builtin_ctzll(other) / 8;   // the first character other than a space
            break;
        }
        at += 8;
    }
#endif
    while (is(*at, BLANK)) at++;
    return at;
}

// Labels keep 32 characters; a reference counts 16.
constexpr std::size_t MAX_LABEL = 32, MAX_REFERENCE = 16;

// What a field reads as, of the shapes a plain line has; false for any other.
bool operandShape(std::string_view f, PlainLine &out) {
    if (f.empty()) return false;
    if (f[0] == '#') {
        out.operand = PlainOperand::Immediate;
        return true;
    }
    const std::size_t n = f.size();
    if (n >= 2 && f[n - 2] == ',') {
        const char r = static_cast<char>(f[n - 1] & ~0x20);
        if (r != 'X' && r != 'Y') return false;
        // An offset that reads whole: decimal digits, or '$' and hex digits.
        std::string_view offset = f.substr(0, n - 2);
        if (!offset.empty() && offset[0] == '$') {
            offset.remove_prefix(1);
            if (offset.empty()) return false;
            for (char c : offset)
                if (hexValue(c) < 0) return false;
        } else {
            for (char c : offset)
                if (!digit(c)) return false;
        }
        out.operand = r == 'X' ? PlainOperand::IndexedX : PlainOperand::IndexedY;
        return true;
    }
    if (letter(f[0]) || f[0] == '_' || f[0] == '.') {
        PlainTerm name;
        if (!PlainLineScanner::term(f, name)) return false;
        out.operand = PlainOperand::Name;
        out.name = f;
        out.key = name.key;
        return true;
    }
    unsigned long value = 0;
    if (f[0] == '$') {
        if (n < 2 || n > 5) return false;
        for (char c : f.substr(1)) {
            const int x = hexValue(c);
            if (x < 0) return false;
            value = value * 16 + static_cast<unsigned>(x);
        }
    } else {
        if (n > 5) return false;
        for (char c : f) {
            if (!digit(c)) return false;
            value = value * 10 + static_cast<unsigned>(c - '0');
        }
        if (value > 0xFFFF) return false;
    }
    out.operand = PlainOperand::Number;
    out.number = static_cast<std::uint16_t>(value);
    return true;
}

// Whether a kind reads no operand a line's length depends on: the
// inherent and stack forms, the accumulator forms of NEG..CLR and the
// shifts, and the branches, whose displacement is one byte whatever it is.
bool noOperandRead(const InstructionRow &row, char registerLetter) {
    const char r = static_cast<char>(registerLetter & ~0x20);
    switch (row.kind) {
    case InstructionKind::Inherent:
    case InstructionKind::Stack:
    case InstructionKind::Branch: return true;
    case InstructionKind::ReadModifyWrite: return r == 'A' || r == 'B';
    case InstructionKind::Shift: return r == 'A' || r == 'B' || r == 'D';
    default: return false;
    }
}

// The bytes of a data line from where its operand begins: an FCC string
// up to its delimiter's next appearance or the line end; an FCB or FDB list
// of names and numbers, one byte or word each.
// Its fields are known where the string is followed by a blank or the
// line end (more text right after it has a message).
bool data(Directive d, const char *line, const char *at, const char *stop, PlainLine &out) {
    std::size_t bytes = 0;
    const char *const operand = at;
    const char *end = nullptr;   // where the operand ends, when the fields are known
    if (d == Directive::Fcc) {
        if (at == stop) return false;
        const char delimiter = *at++;
        if (delimiter == '\0') return false;
        while (at < stop && *at != delimiter) {
            if (*at == '\0') return false;
            at++, bytes++;
        }
        if (at == stop)
            end = stop;
        else if (at + 1 == stop || is(at[1], BLANK))
            end = at + 1;
    } else if (d == Directive::Fcb || d == Directive::Fdb) {
        for (;;) {
            const char *const item = at;
            while (is(*at, NAME)) at++;
            if (at == item) return false;
            // A number reads whole: '$' and hex digits, or decimal digits.
            if (*item == '$') {
                if (at - item < 2) return false;
                for (const char *c = item + 1; c < at; c++)
                    if (hexValue(*c) < 0) return false;
            } else if (digit(*item)) {
                for (const char *c = item; c < at; c++)
                    if (!digit(*c)) return false;
            }
            bytes++;
            if (at == stop || *at != ',') break;
            at++;
        }
        if (at < stop && !is(*at, BLANK)) return false;
        if (d == Directive::Fdb) bytes *= 2;
        end = at;
    } else {
        return false;
    }
    out.operand = PlainOperand::Data;
    out.number = static_cast<std::uint16_t>(bytes);
    if (end && stop - line < 128) {
        PlainFields &f = out.fields;
        f.operandAt = static_cast<std::uint8_t>(operand - line);
        f.operandEnd = static_cast<std::uint8_t>(end - line);
        f.restAt = static_cast<std::uint8_t>(pastBlanks(end, stop) - line);
        f.listed = true;
    }
    return true;
}

}  // namespace

bool PlainLineScanner::scan(std::string_view text, PlainLine &out) {
    const char *const line = text.data();
    // The end of the line: its line feed or the end of its text; a NUL
    // inside the fields ends the split elsewhere, so the line is not plain.
    const char *const stop = line + (text.size() && text.back() == '\n' ? text.size() - 1 : text.size());
    const char *at = line;
    while (is(*at, NAME)) at++;
    if (at > line && !is(line[0], LABEL_START)) return false;
    if (at == stop || at - line > static_cast<std::ptrdiff_t>(MAX_LABEL) || !is(*at, BLANK)) return false;
    out.label = {line, static_cast<std::size_t>(at - line)};
    at = pastBlanks(at, stop);
    const char *const mnemonic = at;
    while (is(*at, LETTER)) at++;
    const std::size_t length = static_cast<std::size_t>(at - mnemonic);
    if (length < 3 || length > 5 || (at < stop && !is(*at, BLANK))) return false;
    const MnemonicMatch m = instruction_table::match({mnemonic, length});
    const InstructionKind kind = m.row->kind;
    if (kind == InstructionKind::Directive) {
        out.row = m.row;
        out.registerLetter = 0;
        out.fields = {};
        out.fields.labelEnd = static_cast<std::uint8_t>(out.label.size());
        out.fields.mnemonicAt = static_cast<std::uint8_t>(mnemonic - line);
        out.fields.mnemonicEnd = static_cast<std::uint8_t>(mnemonic + length - line);
        at = pastBlanks(at, stop);
        return data(m.row->directive, line, at, stop, out);
    }
    if (kind == InstructionKind::Unknown) return false;
    // A stem may take its register letter written apart ('LDA A').
    if (length == 3 && instruction_table::takesRegisterLetter(kind)) return false;
    out.row = m.row;
    out.registerLetter = m.registerLetter;
    out.operand = PlainOperand::None;
    PlainFields &fields = out.fields;
    fields.listed = false;
    fields.labelEnd = static_cast<std::uint8_t>(out.label.size());
    fields.mnemonicAt = static_cast<std::uint8_t>(mnemonic - line);
    fields.mnemonicEnd = static_cast<std::uint8_t>(mnemonic + length - line);
    at = pastBlanks(at, stop);
    const char *const operand = at;
    // Where the rest begins after the last operand field, or 0 when a
    // field is missing or does not stand as written.
    auto restAfterFields = [&](const char *from, int count) -> const char * {
        for (int f = 1; f < count; f++) {
            // One blank, then the next field.
            if (from >= stop || *from != ' ' || from + 1 >= stop || !is(from[1], OPERAND)) return nullptr;
            from++;
            while (is(*from, OPERAND)) from++;
            if (from < stop && !is(*from, BLANK)) return nullptr;
        }
        return from;
    };
    auto keepFields = [&](const char *end, int count) {
        const char *const rest = end == operand ? end : restAfterFields(end, count);
        if (!rest || text.size() > 128) return;
        fields.operandAt = static_cast<std::uint8_t>(operand - line);
        fields.operandEnd = static_cast<std::uint8_t>(rest - line);
        fields.restAt = static_cast<std::uint8_t>(pastBlanks(rest, stop) - line);
        fields.listed = true;
    };
    const InstructionKind k = m.row->kind;
    if (noOperandRead(*m.row, m.registerLetter)) {
        if (k == InstructionKind::Branch) {
            // The target, the one field a branch has.
            while (is(*at, OPERAND)) at++;
            if (at > operand && (at == stop || is(*at, BLANK))) keepFields(at, 1);
        } else {
            keepFields(operand, 0);   // no operand field: the rest follows the mnemonic
        }
        return true;
    }
    while (is(*at, OPERAND)) at++;
    // A quote or a NUL: the splitter reads the field otherwise.
    if (at < stop && !is(*at, BLANK)) return false;
    if (!operandShape({operand, static_cast<std::size_t>(at - operand)}, out)) return false;
    keepFields(at, k == InstructionKind::BitSetClear ? 2 : k == InstructionKind::BitBranch ? 3 : 1);
    return true;
}

bool PlainLineScanner::term(std::string_view f, PlainTerm &out) {
    const std::size_t n = f.size();
    if (n == 0) return false;
    const char first = f[0];
    if (is(first, LABEL_START) || first == '.') {
        // A classic reference counts 16 characters; a longer one names no label.
        if (n > MAX_REFERENCE) return false;
        alignas(8) char folded[MAX_REFERENCE];
        std::memset(folded, 0, sizeof folded);
        for (std::size_t k = 0; k < n; k++) {
            const char c = FOLDED[static_cast<unsigned char>(f[k])];
            if (c == 0) return false;
            folded[k] = c;
        }
        out.name = true;
        out.key.setFolded(folded, n);
        return true;
    }
    // Numbers wrap at sixteen bits, as the evaluator reads them.
    unsigned value = 0;
    if (first == '$') {
        if (n < 2) return false;
        for (std::size_t k = 1; k < n; k++) {
            const int x = hexValue(f[k]);
            if (x < 0) return false;
            value = value * 16 + static_cast<unsigned>(x);
        }
    } else {
        for (std::size_t k = 0; k < n; k++) {
            const unsigned d = static_cast<unsigned char>(f[k]) - unsigned{'0'};
            if (d > 9) return false;
            value = value * 10 + d;
        }
    }
    out.name = false;
    out.number = static_cast<std::uint16_t>(value);
    return true;
}

bool PlainLineScanner::readsAlikeExtended(const PlainLine &p, std::string_view text) {
    const PlainFields &f = p.fields;
    if (!f.listed) return false;
    const char r = static_cast<char>(p.registerLetter & ~0x20);
    if (p.row->mnemonic == "CMP" && (r == 'D' || r == 'X' || r == 'Y')) return false;
    if (p.operand == PlainOperand::Name && p.name == ".") return false;
    const char c = f.restAt < text.size() ? text[f.restAt] : '\n';
    return c == '\n' || c == ';' || (p.operand != PlainOperand::Data && letter(c));
}

bool PlainLineScanner::sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t k = 0; k < a.size(); k++)
        if ((a[k] == b[k]) ? false : !(letter(a[k]) && (a[k] ^ b[k]) == 0x20)) return false;
    return true;
}

}  // namespace orvek
