// Cutting a source line into label, mnemonic, operand and comment.
#include "line_splitter.h"

namespace orvek {

namespace {

bool blank(char c) { return c == ' ' || c == '\t'; }
// A line ends at its line feed, or where its text ends.
bool lineEnd(char c) { return c == '\n' || c == '\0'; }

// The characters of a source line; its NUL ends every scan.
class LineText {
public:
    explicit LineText(std::string_view text) : text_(text) {}
    char operator[](std::size_t i) const { return text_.data()[i]; }
    std::string_view from(std::size_t i) const { return text_.substr(i); }
    std::string_view part(std::size_t at, std::size_t n) const { return text_.substr(at, n); }

private:
    std::string_view text_;
};

// Labels keep 32 characters.
constexpr std::size_t MAX_LABEL = 32;

// The operand of FCC: the first character is the delimiter, whatever it is,
// and blanks inside the string are ordinary characters.
void splitString(const LineText &text, std::size_t &pos, ParsedLine &p) {
    if (!lineEnd(text[pos])) {
        char delimiter = text[pos++];
        p.operand.push(delimiter);
        while (!lineEnd(text[pos])) {
            char c = text[pos++];
            p.operand.push(c);
            if (c == delimiter) break;
        }
        if (!blank(text[pos]) && !lineEnd(text[pos])) p.extraAfterString = true;
    }
    while (blank(text[pos])) pos++;
}

// An operand of one field, or of two or three for the bit instructions.
void splitFields(const LineText &text, std::size_t &pos, int fields, ParsedLine &p) {
    for (int f = 0; f < fields; f++) {
        if (f > 0) p.operand.push(' ');
        bool afterQuote = false;
        for (;;) {
            char c = text[pos];
            if (afterQuote) {
                // The character after a quote belongs to the field, a blank
                // included; a tab or the line end stands for a blank.
                afterQuote = false;
                if (c == '\t' || lineEnd(c)) {
                    p.operand.push(' ');
                    break;
                }
            } else if (c == '\'') {
                afterQuote = true;
            } else if (blank(c) || lineEnd(c)) {
                break;
            }
            p.operand.push(c);
            pos++;
        }
        while (blank(text[pos])) pos++;
    }
}

bool takesOperand(const ParsedLine &p) {
    switch (p.kind()) {
    case InstructionKind::Unknown:
    case InstructionKind::Inherent:
    case InstructionKind::Stack: return false;
    case InstructionKind::Directive: return p.directive() != Directive::End;
    default: return true;
    }
}

// The label: up to a blank, the line end or a colon.
void splitLabel(const LineText &text, std::size_t &pos, ParsedLine &p) {
    std::size_t n = 0;
    for (;;) {
        char c = text[pos];
        if (blank(c) || lineEnd(c)) break;
        if (c == ':') {
            pos++;
            break;
        }
        if (n == 0) {
            bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
            if (!letter) p.invalidLabel = true;
        }
        if (n == MAX_LABEL) {
            // The rest of the field, a colon in it included, is skipped.
            while (!blank(text[pos]) && !lineEnd(text[pos])) pos++;
            break;
        }
        n++;
        pos++;
    }
    p.label = text.part(0, n);
    while (blank(text[pos])) pos++;
}

// The mnemonic, with the row it names and its register letter.
void splitMnemonic(const LineText &text, std::size_t &pos, ParsedLine &p) {
    std::size_t start = pos;
    while (!blank(text[pos]) && !lineEnd(text[pos])) p.mnemonic.push(text[pos++]);
    MnemonicMatch m = instruction_table::match(text.part(start, pos - start));
    p.instruction = m.row;
    p.registerLetter = m.registerLetter;
    // A register letter written apart from its stem ('LDA A', 'PSH X')
    // means the joined form; the field then reads stem, blank, letter.
    if (pos - start == 3 && instruction_table::takesRegisterLetter(p.kind())) {
        std::size_t k = pos;
        while (blank(text[k])) k++;
        char letter = text[k];
        char next = letter ? text[k + 1] : '\0';
        if (letter && instruction_table::joinsApart(p.kind(), letter) && (blank(next) || lineEnd(next))) {
            p.mnemonic.push(' ');
            p.mnemonic.push(letter);
            p.registerLetter = letter;
            pos = k + 1;
        }
    }
    while (blank(text[pos])) pos++;
}

}  // namespace

ParsedLine LineSplitter::split(const SourceLine &line) const {
    ParsedLine p;
    LineText text(line.text);
    std::size_t pos = 0;

    splitLabel(text, pos, p);
    splitMnemonic(text, pos, p);
    if (takesOperand(p)) {
        char r = static_cast<char>(p.registerLetter & ~0x20);
        bool accumulatorForm =
            (p.kind() == InstructionKind::ReadModifyWrite && (r == 'A' || r == 'B')) ||
            (p.kind() == InstructionKind::Shift && (r == 'A' || r == 'B' || r == 'D'));
        if (p.directive() == Directive::Fcc) {
            splitString(text, pos, p);
        } else if (!accumulatorForm) {
            // Accumulator forms take no operand: the rest of the line is comment.
            int fields = p.kind() == InstructionKind::BitSetClear ? 2 : p.kind() == InstructionKind::BitBranch ? 3 : 1;
            splitFields(text, pos, fields, p);
        }
    }
    p.rest = text.from(pos);
    return p;
}

}  // namespace orvek
