// Cutting a source line into label, mnemonic, operand and comment.
#include "line_splitter.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "local_labels.h"
#include "string_items.h"

namespace orvek {

namespace {

bool blank(char c) { return c == ' ' || c == '\t'; }
// A line ends at its line feed, or where its text ends.
bool lineEnd(char c) { return c == '\n' || c == '\0'; }

// What a character can end in a field scan, looked up once per character:
// the scans of the fields run over plain characters in one tight loop.
enum class CharacterClass : std::uint8_t { Blank = 1, LineEnd = 2, Quote = 4, Colon = 8 };

// Classes that end a scan, as the bits of their values.
class StopAt {
public:
    constexpr StopAt(CharacterClass c) : bits_(static_cast<std::uint8_t>(c)) {}
    constexpr StopAt operator|(StopAt other) const { return StopAt(static_cast<std::uint8_t>(bits_ | other.bits_)); }
    constexpr bool any(std::uint8_t classes) const { return (classes & bits_) != 0; }

private:
    constexpr explicit StopAt(std::uint8_t bits) : bits_(bits) {}
    std::uint8_t bits_;
};

constexpr StopAt operator|(CharacterClass a, CharacterClass b) { return StopAt(a) | StopAt(b); }

constexpr std::array<std::uint8_t, 256> characterClasses() {
    std::array<std::uint8_t, 256> classes{};
    auto set = [&classes](char c, CharacterClass k) {
        classes[static_cast<unsigned char>(c)] = static_cast<std::uint8_t>(k);
    };
    set(' ', CharacterClass::Blank);
    set('\t', CharacterClass::Blank);
    set('\n', CharacterClass::LineEnd);
    set('\0', CharacterClass::LineEnd);
    set('\'', CharacterClass::Quote);
    set(':', CharacterClass::Colon);
    return classes;
}
constexpr std::array<std::uint8_t, 256> CLASSES = characterClasses();

// The characters of a source line; its NUL ends every scan.
class LineText {
public:
    explicit LineText(std::string_view text) : text_(text) {}
    char operator[](std::size_t i) const { return text_.data()[i]; }
    const char *at(std::size_t i) const { return text_.data() + i; }
    // The first position from i on of a character in one of the classes;
    // the NUL after the line stops every scan that includes LineEnd.
    std::size_t find(std::size_t i, StopAt stop) const {
        while (!stop.any(CLASSES[static_cast<unsigned char>(text_.data()[i])])) i++;
        return i;
    }
    std::string_view from(std::size_t i) const { return text_.substr(i); }
    std::string_view part(std::size_t at, std::size_t n) const { return text_.substr(at, n); }
    // The first position from i on of a character other than a blank.
    // Columns are mostly laid out with runs of spaces: while eight
    // characters lie within the line they are looked at at once.
    std::size_t pastBlanks(std::size_t i) const {
        const char *d = text_.data();
#if defined(__GNUC__) && defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        while (i + 8 <= text_.size()) {
            std::uint64_t w;
            std::memcpy(&w, d + i, 8);
            const std::uint64_t other = w ^ 0x2020202020202020ull;   // a zero byte for each space
            if (other == 0) {
                i += 8;
                continue;
            }
            i += static_cast<std::size_t>(__builtin_ctzll(other)) / 8;   // the first character, the lowest byte
            if (d[i] != '\t') return i;
            i++;
        }
#endif
        while (d[i] == ' ' || d[i] == '\t') i++;
        return i;
    }

private:
    std::string_view text_;
};

// A character onto a field: a classic line always fits its fields, an
// extended one may outgrow them.
template <bool extended, std::size_t N>
void add(FieldText<N> &field, char c) {
    if (extended)
        field.push(c);
    else
        field.pushWithin(c);
}

// Labels keep 32 characters.
constexpr std::size_t MAX_LABEL = 32;

// The operand of FCC: the first character is the delimiter, whatever it is,
// and blanks inside the string are ordinary characters. The strings of the
// extended language's .ascii family take escapes, so a backslash keeps the
// next character from ending the string; there a ';' may follow the string.
template <bool extended>
void splitString(const LineText &text, std::size_t &pos, ParsedLine &p, bool escapes = false,
                 bool commentMayFollow = false) {
    if (!lineEnd(text[pos])) {
        char delimiter = text[pos++];
        add<extended>(p.operand, delimiter);
        while (!lineEnd(text[pos])) {
            char c = text[pos++];
            add<extended>(p.operand, c);
            if (escapes && c == '\\' && !lineEnd(text[pos])) {
                add<extended>(p.operand, text[pos++]);
                continue;
            }
            if (c == delimiter) break;
        }
        if (!blank(text[pos]) && !lineEnd(text[pos]) && !(commentMayFollow && text[pos] == ';'))
            p.extraAfterString = true;
    }
    while (blank(text[pos])) pos++;
}

// An operand of one field, or of two or three for the bit instructions.
template <bool extended>
void splitFields(const LineText &text, std::size_t &pos, int fields, ParsedLine &p) {
    for (int f = 0; f < fields; f++) {
        if (f > 0) add<extended>(p.operand, ' ');
        if constexpr (!extended) {
            // One blank between two fields stands as written.
            if (f > 0 && !(text[pos - 1] == ' ' && !blank(text[pos - 2]))) p.fieldsAsWritten = false;
            // Runs of plain characters at once; a quote and the character
            // after it one by one.
            for (;;) {
                const std::size_t run = pos;
                pos = text.find(pos, CharacterClass::Blank | CharacterClass::LineEnd | CharacterClass::Quote);
                p.operand.appendWithin(text.at(run), pos - run);
                if (text[pos] != '\'') break;
                p.operand.pushWithin(text[pos++]);
                const char c = text[pos];
                // The character after a quote belongs to the field, a blank
                // included; a tab or the line end stands for a blank.
                if (c == '\t' || lineEnd(c)) {
                    p.operand.pushWithin(' ');
                    p.fieldsAsWritten = false;
                    break;
                }
                p.operand.pushWithin(c);
                pos++;
            }
            pos = text.pastBlanks(pos);
            continue;
        }
        bool afterQuote = false;
        for (;;) {
            char c = text[pos];
            if (afterQuote) {
                // The character after a quote belongs to the field, a blank
                // included; a tab or the line end stands for a blank.
                afterQuote = false;
                if (c == '\t' || lineEnd(c)) {
                    add<extended>(p.operand, ' ');
                    break;
                }
            } else if (c == '\'') {
                afterQuote = true;
            } else if (blank(c) || lineEnd(c)) {
                break;
            }
            add<extended>(p.operand, c);
            pos++;
        }
        while (blank(text[pos])) pos++;
    }
}

// END takes a start address only in the extended language; ELSE and ENDIF
// take nothing.
bool takesOperand(const ParsedLine &p, bool extended = false) {
    switch (p.kind()) {
    case InstructionKind::Unknown:
    case InstructionKind::Inherent:
    case InstructionKind::Stack: return false;
    case InstructionKind::Directive:
        return p.directive() == Directive::End ? extended
                                               : p.directive() != Directive::Else && p.directive() != Directive::EndIf;
    default: return true;
    }
}

// The accumulator forms (CLRA, LSRD, 'ASL B') take no operand: the rest of
// the line is comment.
bool accumulatorForm(const ParsedLine &p) {
    char r = static_cast<char>(p.registerLetter & ~0x20);
    return (p.kind() == InstructionKind::ReadModifyWrite && (r == 'A' || r == 'B')) ||
           (p.kind() == InstructionKind::Shift && (r == 'A' || r == 'B' || r == 'D'));
}

// The label: up to a blank, the line end or a colon. The extended language
// also lets it begin with '.'.
template <bool extended>
void splitLabel(const LineText &text, std::size_t &pos, ParsedLine &p) {
    const std::size_t start = pos;
    pos = text.find(pos, CharacterClass::Blank | CharacterClass::LineEnd | CharacterClass::Colon);
    std::size_t n = pos - start;
    if (n > MAX_LABEL) {
        // The rest of the field, a colon in it included, is skipped.
        n = MAX_LABEL;
        pos = text.find(pos, CharacterClass::Blank | CharacterClass::LineEnd);
        p.cutLabel = text.part(start, pos - start);
    } else if (text[pos] == ':') {
        pos++;
    }
    if (n > 0) {
        const char c = text[start];
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
        if (!letter) p.invalidLabel = true;
    }
    p.label = text.part(start, n);
    if (extended && n > 0 && (p.label[0] == '.' || LocalLabels::isLocal(p.label))) p.invalidLabel = false;
    pos = text.pastBlanks(pos);
}

// The mnemonic, with the row it names and its register letter. In the
// extended language it also ends at a ';', and a name the classic table
// does not know is looked up among the extended ones.
template <bool extended>
void splitMnemonic(const LineText &text, std::size_t &pos, ParsedLine &p) {
    std::size_t start = pos;
    p.mnemonicAt = start;
    // In the extended language a '*' where the mnemonic would begin starts a
    // comment, as in column 1.
    if (extended && text[pos] == '*') {
        p.instruction = &instruction_table::unknown();
        return;
    }
    if constexpr (extended) {
        while (!blank(text[pos]) && !lineEnd(text[pos]) && text[pos] != ';') pos++;
        p.mnemonic.append(text.at(start), pos - start);
    } else {
        pos = text.find(pos, CharacterClass::Blank | CharacterClass::LineEnd);
        p.mnemonic.appendWithin(text.at(start), pos - start);
    }
    MnemonicMatch m = instruction_table::match(text.part(start, pos - start));
    p.instruction = m.row;
    p.registerLetter = m.registerLetter;
    if (extended && m.row->kind == InstructionKind::Unknown)
        p.instruction = &instruction_table::matchExtended(text.part(start, pos - start));
    // CMPD, CMPX, CMPY: the compares of CPD, CPX, CPY, not CMP with a letter.
    const char letter = static_cast<char>(m.registerLetter & ~0x20);
    if (extended && m.row->mnemonic == "CMP" && (letter == 'D' || letter == 'X' || letter == 'Y')) {
        p.instruction = &instruction_table::matchExtended(text.part(start, pos - start));
        p.registerLetter = 0;
    }
    // A register letter written apart from its stem ('LDA A', 'PSH X')
    // means the joined form; the field then reads stem, blank, letter.
    if (pos - start == 3 && instruction_table::takesRegisterLetter(p.kind())) {
        std::size_t k = pos;
        while (blank(text[k])) k++;
        char letter = text[k];
        char next = letter ? text[k + 1] : '\0';
        if (letter && instruction_table::joinsApart(p.kind(), letter) &&
            (blank(next) || lineEnd(next) || (extended && next == ';'))) {
            p.fieldsAsWritten = false;
            add<extended>(p.mnemonic, ' ');
            add<extended>(p.mnemonic, letter);
            p.registerLetter = letter;
            pos = k + 1;
        }
    }
    pos = text.pastBlanks(pos);
}

// IF, IFNE, IFEQ and their dot and '#' spellings read a condition.
bool evaluatesCondition(const ParsedLine &p) {
    return p.kind() == InstructionKind::Directive &&
           (p.directive() == Directive::If || p.directive() == Directive::IfEqual);
}

bool labelStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '.'; }

// What ends an operand field of the extended language, besides a blank
// outside parentheses and the line end.
struct FieldRules {
    bool blanksAfterComma = false;   // a data list: 'FCB 1, 2, 3'
    bool bitField = false;           // a comma ends the field unless an index register follows it
    bool stringItems = false;        // 'FCB 'Ready',13,10' and "Hi there": blanks inside are kept
    bool dupItems = false;           // 'count DUP value', kept as written with one blank each side
    bool condition = false;          // the operand of IF and its kin: comparisons join across blanks
};

// After the blank at pos of a data list: DUP as a word and a value after
// it; gives where the value begins, or 0.
std::size_t dupValueAfter(const LineText &text, std::size_t pos) {
    while (blank(text[pos])) pos++;
    if ((text[pos] & ~0x20) != 'D' || (text[pos + 1] & ~0x20) != 'U' || (text[pos + 2] & ~0x20) != 'P' ||
        !blank(text[pos + 3]))
        return 0;
    pos += 3;
    while (blank(text[pos])) pos++;
    return lineEnd(text[pos]) || text[pos] == ';' ? 0 : pos;
}

// After the comma at pos, blanks allowed: X or Y standing alone, the index
// register. Gives where the letter stands, or 0.
std::size_t indexAfterComma(const LineText &text, std::size_t pos) {
    std::size_t k = pos + 1;
    while (blank(text[k])) k++;
    char r = static_cast<char>(text[k] & ~0x20);
    if (r != 'X' && r != 'Y') return 0;   // never reads past the NUL
    char after = text[k + 1];
    return blank(after) || lineEnd(after) || after == ',' || after == ';' ? k : 0;
}

// The binary operators an expression may have blanks around, by their
// first character ('!' only as in '!=').
bool binaryOperator(char c) {
    switch (c) {
    case '+': case '-': case '*': case '/': case '&': case '|': case '^': case '<': case '>': case '=': return true;
    default: return false;
    }
}

// The length of the binary operator at pos: 2 for << >> <= >= <> == !=,
// 1 for the others, 0 when none begins there.
std::size_t operatorLength(const LineText &text, std::size_t pos) {
    // Nothing is read past the line end: a line read in place is not
    // followed by a NUL.
    if (lineEnd(text[pos])) return 0;
    const char c = text[pos], next = text[pos + 1];
    if (c == '!') return next == '=' ? 2 : 0;
    if (!binaryOperator(c)) return 0;
    if ((c == '<' || c == '>') && (next == c || next == '=')) return 2;
    if ((c == '<' && next == '>') || (c == '=' && next == '=')) return 2;
    return 1;
}

// One term standing alone at pos (a ',X' or ',Y' after it allowed) and
// nothing after it but blanks and a ';' comment.
bool loneTermAt(const LineText &text, std::size_t pos) {
    const std::size_t start = pos;
    if (text[pos] == '\'') {
        pos += lineEnd(text[pos + 1]) ? 1 : 2;
        if (text[pos] == '\'') pos++;
    } else {
        while (!blank(text[pos]) && !lineEnd(text[pos]) && text[pos] != ';' && text[pos] != ',' &&
               !binaryOperator(text[pos]) && text[pos] != '\'')
            pos++;
    }
    if (pos == start) return false;
    if (text[pos] == ',') {
        const std::size_t letter = indexAfterComma(text, pos);
        if (!letter) return false;
        pos = letter + 1;
    }
    while (blank(text[pos])) pos++;
    return lineEnd(text[pos]) || text[pos] == ';';
}

// Whether the operator of the given length at pos compares: = == != <> <
// <= > >=. The shifts << and >> do not.
bool comparison(const LineText &text, std::size_t pos, std::size_t length) {
    const char c = text[pos];
    if (c == '=' || c == '!') return true;
    if (c != '<' && c != '>') return false;
    return length == 1 || text[pos + 1] != c;
}

// Whether an operand field so far ends in a comparison that waits for its
// second term ('A >', 'A<=', 'A<>'); a '<' or '>' before a term ('#<',
// '(>') selects a byte and compares nothing.
bool endsInComparison(std::string_view field) {
    const std::size_t n = field.size();
    const char last = n ? field[n - 1] : '\0', before = n > 1 ? field[n - 2] : '\0';
    if (last == '=') return true;
    if (last != '<' && last != '>') return false;
    if (before == last) return false;                  // a shift
    if (before == '<' && last == '>') return true;     // <>
    return n > 1 && before != '#' && before != '(' && before != ',' && before != ' ' && !binaryOperator(before) &&
           before != '~' && before != '!';
}

// How the end of an operand field so far stands for the joining rule.
struct FieldEnd {
    char last;         // its last character
    bool term;         // it ends in a character constant, which is a term whatever its character
    bool comparison;   // it ends in a comparison
};

// At the blank at pos after an expression: one binary operator and one term
// with blanks around them ('OPCHAR + 2', 'OPCHAR+ 2', 'OPCHAR +2') and only
// a comment after. A comparison joins so only in a condition. Gives where
// the operator (or, when the field already ends in one, the term) begins,
// or 0: then the text is comment.
std::size_t joinedOperatorAt(const LineText &text, std::size_t pos, FieldEnd end, bool condition) {
    while (blank(text[pos])) pos++;
    // A '*' never joins: after blanks it is the comment mark of Motorola
    // sources ('LDAA $14 * PM'), before them the location ('LDAA * here').
    if ((!end.term && end.last == '*') || text[pos] == '*') return 0;
    if (!end.term && binaryOperator(end.last)) {
        if (end.comparison && !condition) return 0;
        return loneTermAt(text, pos) ? pos : 0;
    }
    const std::size_t length = operatorLength(text, pos);
    if (!length || (!condition && comparison(text, pos, length))) return 0;
    std::size_t term = pos + length;
    while (blank(text[term])) term++;
    return loneTermAt(text, term) ? pos : 0;
}

// One operand field of the extended language. As classically, the
// character after a quote belongs to it; a second quote right after that
// character closes the constant. A ';' outside a quote begins the comment;
// blanks inside parentheses are dropped, so '( A + 1 )' is one field.
// The characters an extended operand field looks at; every other one is
// taken as it is.
constexpr std::array<bool, 256> fieldSpecials() {
    std::array<bool, 256> special{};
    for (char c : {'\'', '\n', '\0', ';', ' ', '\t', '(', ')', ','}) special[static_cast<unsigned char>(c)] = true;
    return special;
}
constexpr std::array<bool, 256> FIELD_SPECIALS = fieldSpecials();

void splitExtendedField(const LineText &text, std::size_t &pos, ParsedLine &p, FieldRules rules = {}) {
    bool afterQuote = false;
    bool itemStart = true;
    int depth = 0;
    // The size of the operand right after its last character constant, and
    // after an index register (',X', ', Y'): after either the field has
    // ended a term, whatever its characters are.
    std::size_t characterEnd = 0, indexEnd = 0;
    for (;;) {
        char c = text[pos];
        if (!afterQuote && !itemStart && !FIELD_SPECIALS[static_cast<unsigned char>(c)]) {
            const std::size_t run = pos;
            while (!FIELD_SPECIALS[static_cast<unsigned char>(text[++pos])]) {
            }
            p.operand.append(text.at(run), pos - run);
            continue;
        }
        if (itemStart && rules.stringItems) {
            if (const std::size_t n = string_items::itemLength(text.at(pos))) {
                for (std::size_t i = 0; i < n; i++) p.operand.push(text[pos++]);
                itemStart = false;
                continue;
            }
        }
        itemStart = false;
        if (afterQuote) {
            afterQuote = false;
            if (c == '\t' || lineEnd(c)) {
                p.operand.push(' ');
                break;
            }
            // An escape with its closing quote: '\n'.
            if (c == '\\' && !lineEnd(text[pos + 1]) && text[pos + 2] == '\'') {
                for (int i = 0; i < 3; i++) p.operand.push(text[pos++]);
                characterEnd = p.operand.size();
                continue;
            }
            p.operand.push(c);
            pos++;
            if (text[pos] == '\'') p.operand.push(text[pos++]);
            characterEnd = p.operand.size();
            continue;
        }
        if (c == '\'') {
            afterQuote = true;
        } else if (lineEnd(c) || c == ';') {
            break;
        } else if (blank(c)) {
            if (depth == 0 && rules.dupItems) {
                if (const std::size_t value = dupValueAfter(text, pos)) {
                    for (const char *d = string_items::DUP_WORD; *d; d++) p.operand.push(*d);
                    pos = value;
                    continue;
                }
            }
            // After an index register the operand has ended.
            if (depth == 0 && !rules.bitField && !p.operand.empty() && indexEnd != p.operand.size()) {
                const FieldEnd end{p.operand.at(p.operand.size() - 1), characterEnd == p.operand.size(),
                                   endsInComparison(p.operand.view())};
                if (const std::size_t joined = joinedOperatorAt(text, pos, end, rules.condition)) {
                    pos = joined;
                    // The blanks between the operator and its term go too.
                    if (end.term || !binaryOperator(end.last)) {
                        const std::size_t length = operatorLength(text, pos);
                        p.operand.append(text.at(pos), length);
                        pos += length;
                        while (blank(text[pos])) pos++;
                    }
                    continue;
                }
            }
            if (depth == 0) break;
            pos++;
            continue;
        } else if (c == '(') {
            depth++;
        } else if (c == ')' && depth > 0) {
            depth--;
        } else if (c == ',' && rules.bitField && depth == 0 && !indexAfterComma(text, pos)) {
            break;
        } else if (c == ',' && !rules.blanksAfterComma && blank(text[pos + 1])) {
            // 'LDAB 0, X': the blanks before an index register are dropped.
            if (const std::size_t letter = indexAfterComma(text, pos)) {
                p.operand.push(',');
                p.operand.push(text[letter]);
                pos = letter + 1;
                indexEnd = p.operand.size();
                continue;
            }
        }
        if (c == ',' && depth == 0 && indexAfterComma(text, pos) == pos + 1) indexEnd = p.operand.size() + 2;
        p.operand.push(c);
        pos++;
        if (c == ',' && depth == 0) itemStart = true;
        if (c == ',' && rules.blanksAfterComma)
            while (blank(text[pos])) pos++;
    }
    while (blank(text[pos])) pos++;
}

// The fields of a bit instruction, separated by blanks, a comma or both
// ('BSET 0,X,#$01', 'BRCLR SCSR,X #$20 *'), joined by one blank.
void splitBitFields(const LineText &text, std::size_t &pos, int fields, ParsedLine &p) {
    for (int f = 0; f < fields; f++) {
        if (f > 0) p.operand.push(' ');
        splitExtendedField(text, pos, p, {false, true});
        if (f + 1 < fields && text[pos] == ',') {
            pos++;
            while (blank(text[pos])) pos++;
        }
    }
}

// Whether the word at pos assigns a value (EQU, SET, '=', '.equ' ...): the
// word before it is then a label, even when indented ('  PORTA = 0x1000').
bool assignmentFollows(const LineText &text, std::size_t pos) {
    std::size_t end = pos;
    while (!blank(text[end]) && !lineEnd(text[end]) && text[end] != ';') end++;
    const std::string_view word = text.part(pos, end - pos);
    const InstructionRow *row = instruction_table::match(word).row;
    if (row->kind == InstructionKind::Unknown) row = &instruction_table::matchExtended(word);
    return row->kind == InstructionKind::Directive && (row->directive == Directive::Equ || row->directive == Directive::Set);
}

// The label of the extended language: it may begin with '.'; a dot
// directive or a '#' one (#INCLUDE, #ROM, #IFDEF ...) in column 1 is the
// mnemonic and no label.
void splitExtendedLabel(const LineText &text, std::size_t &pos, ParsedLine &p) {
    if (text[0] == '.' || text[0] == '#') {
        std::size_t k = 0;
        while (!blank(text[k]) && !lineEnd(text[k]) && text[k] != ';') k++;
        if (instruction_table::matchExtended(text.part(0, k)).kind != InstructionKind::Unknown) {
            p.label = text.part(0, 0);
            return;
        }
    }
    splitLabel<true>(text, pos, p);
    // An ASxxxx global label ends in two colons.
    if (!p.label.empty() && text[pos] == ':') {
        pos++;
        while (blank(text[pos])) pos++;
    }
}

}  // namespace

void LineSplitter::splitExtended(const SourceLine &line, QuotedRuns runs, ParsedLine &p) const {
    p.mnemonic.overflowInto(&mnemonicOverflow_);
    p.operand.overflowInto(&operandOverflow_);
    LineText text(line.text);
    std::size_t pos = 0;

    splitExtendedLabel(text, pos, p);
    const std::size_t start = pos;
    splitMnemonic<true>(text, pos, p);
    // An indented word ending in a colon is a label ('  loop: nop', 'x::'),
    // and so is an unknown one followed by an assignment ('  PORTA = 0x1000').
    std::size_t labelSize = p.mnemonic.size();
    while (labelSize > 0 && p.mnemonic.at(labelSize - 1) == ':') labelSize--;
    const bool colon = labelSize < p.mnemonic.size();
    const bool assigned = p.kind() == InstructionKind::Unknown && !p.mnemonic.empty() && assignmentFollows(text, pos);
    if (p.label.empty() && start > 0 && labelSize > 0 && (colon || assigned)) {
        p.label = text.part(start, std::min(labelSize, MAX_LABEL));
        if (labelSize > MAX_LABEL) p.cutLabel = text.part(start, labelSize);
        p.invalidLabel = !labelStart(p.label[0]) && !LocalLabels::isLocal(p.label);
        p.mnemonic = FieldText<136>();
        p.mnemonic.overflowInto(&mnemonicOverflow_);
        splitMnemonic<true>(text, pos, p);
    }
    p.fromOperand = text.from(pos);
    if (takesOperand(p, true)) {
        switch (p.directive()) {
        case Directive::Fcc: splitString<true>(text, pos, p, false, true); break;
        case Directive::Ascii:
        case Directive::Asciz:
        case Directive::Ascis: splitString<true>(text, pos, p, true, true); break;
        case Directive::Opt:
        case Directive::Nam: splitFields<true>(text, pos, 1, p); break;   // listed only, as classically
        case Directive::Include:
            if (text[pos] == '"')
                splitString<true>(text, pos, p, false, true);
            else
                splitExtendedField(text, pos, p);
            break;
        case Directive::Fcb:
            p.stringItems = runs == QuotedRuns::Strings;
            splitExtendedField(text, pos, p, {true, false, p.stringItems, true});
            break;
        case Directive::Fdb: splitExtendedField(text, pos, p, {true, false, false, true}); break;
        case Directive::Fill: splitExtendedField(text, pos, p, {true, false}); break;
        default:
            if (accumulatorForm(p)) break;
            if (p.kind() == InstructionKind::BitSetClear || p.kind() == InstructionKind::BitBranch)
                splitBitFields(text, pos, p.kind() == InstructionKind::BitSetClear ? 2 : 3, p);
            else
                splitExtendedField(text, pos, p, {false, false, false, false, evaluatesCondition(p)});
            break;
        }
    }
    p.rest = text.from(pos);
}

CommentAfterOperand LineSplitter::commentAfterOperand(const ParsedLine &p) {
    if (p.operand.empty() || p.rest.empty()) return {};
    // Operands that are text, not values.
    if (p.kind() == InstructionKind::Directive) {
        switch (p.directive()) {
        case Directive::Opt: case Directive::Nam: case Directive::Fcc: case Directive::Ascii:
        case Directive::Asciz: case Directive::Ascis: case Directive::Include: case Directive::Cpu: return {};
        default: break;
        }
    }
    // The rest is a view of the line, which ends at its line feed or its end.
    const std::string restText(p.rest);
    const LineText text(restText);
    std::size_t pos = 0;
    const bool comma = text[0] == ',';
    if (comma) {
        pos = 1;
    } else {
        if (text[0] == '*') return {};
        while (const std::size_t length = operatorLength(text, pos)) pos += length;
        if (pos == 0) return {};
    }
    while (blank(text[pos])) pos++;
    const char c = text[pos], next = lineEnd(c) ? '\0' : text[pos + 1];
    const auto digit = [](char d) { return d >= '0' && d <= '9'; };
    const bool hex = digit(next) || ((next & ~0x20) >= 'A' && (next & ~0x20) <= 'F');
    if (digit(c) || (c == '$' && hex) || (c == '%' && (next == '0' || next == '1')) ||
        ((c == '@' || c == '!') && digit(next)) || (c == '\'' && !lineEnd(next)))
        return {CommentStart::Literal, {}};
    const char letter = static_cast<char>(c & ~0x20);
    if (comma && (letter == 'X' || letter == 'Y') && (blank(next) || lineEnd(next) || next == ';'))
        return {CommentStart::Literal, {}};
    if (!labelStart(c)) return {};
    // A name: letters, digits, '_', '.' and '$'.
    std::size_t end = pos;
    for (char n = text[end]; labelStart(n) || digit(n) || n == '$'; n = text[++end]) {
    }
    return {CommentStart::Name, p.rest.substr(pos, end - pos)};
}

ParsedLine LineSplitter::split(const SourceLine &line, QuotedRuns runs) const {
    ParsedLine p;
    split(line, p, runs);
    return p;
}

void LineSplitter::split(const SourceLine &line, ParsedLine &into, QuotedRuns runs) const {
    if (language_ == SourceLanguage::Extended)
        splitExtended(line, runs, into);
    else
        splitClassic(line, into);
}

void LineSplitter::splitClassic(const SourceLine &line, ParsedLine &p) const {
    LineText text(line.text);
    std::size_t pos = 0;
    p.fieldsAsWritten = true;

    splitLabel<false>(text, pos, p);
    splitMnemonic<false>(text, pos, p);
    p.fromOperand = text.from(pos);
    if (takesOperand(p)) {
        if (p.directive() == Directive::Fcc) {
            splitString<false>(text, pos, p);
        } else if (!accumulatorForm(p)) {
            // Accumulator forms take no operand: the rest of the line is comment.
            int fields = p.kind() == InstructionKind::BitSetClear ? 2 : p.kind() == InstructionKind::BitBranch ? 3 : 1;
            splitFields<false>(text, pos, fields, p);
        }
    }
    p.rest = text.from(pos);
}

}  // namespace orvek
