// Recording the messages of a line, with the column and detail of each.
#include "diagnostics.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <new>
#include <utility>

#include "hex_digits.h"
#include "text_copy.h"

namespace orvek {

namespace {

bool blank(char c) { return c == ' ' || c == '\t'; }

// Where a field copied out of the line ends in the line: the splitter joins
// the parts of a field by one blank (a register letter written apart, the
// fields of a bit instruction) and drops blanks inside parentheses, so the
// copy is walked beside the line, the line's extra blanks and commas passed.
// Returns the position in the line of the copy's character `upTo`.
std::size_t alongLine(std::string_view line, std::size_t from, std::string_view copy, std::size_t upTo) {
    std::size_t i = from;
    for (std::size_t j = 0; j < upTo && j < copy.size() && i < line.size(); i++) {
        if (line[i] == copy[j]) {
            j++;
        } else if (copy[j] == ' ' && !blank(line[i]) && line[i] != ',') {
            j++;   // a blank the splitter put in
            i--;
        }
    }
    return i;
}

std::size_t pastBlanks(std::string_view line, std::size_t i) {
    while (i < line.size() && blank(line[i])) i++;
    return i;
}

}  // namespace

std::uint32_t Diagnostics::columnOf(LineMessage m, const char *at) const {
    const FaultField field = faultField(m);
    const std::string_view lineText = line_ ? line_->text : std::string_view();
    const std::uint32_t firstColumn = line_ ? line_->pieceColumn : 1;
    // Columns as editors count them: a tab goes on to the next multiple of 8.
    auto column = [&](std::size_t position) {
        std::uint32_t c = 0;
        for (std::size_t i = 0; i < position && i < lineText.size(); i++) c = lineText[i] == '\t' ? (c / 8 + 1) * 8 : c + 1;
        return c + firstColumn;
    };
    if (!fields_ || field == FaultField::Line) return column(0);
    const ParsedLine &p = *fields_;
    const char *text = lineText.data();
    // The label is a view of the line; the mnemonic follows it, past its colons and blanks.
    const std::size_t labelAt = p.label.empty() ? 0 : static_cast<std::size_t>(p.label.data() - text);
    if (field == FaultField::Label) return column(labelAt);
    std::size_t mnemonicAt = labelAt + p.label.size();
    while (mnemonicAt < lineText.size() && lineText[mnemonicAt] == ':') mnemonicAt++;
    mnemonicAt = pastBlanks(lineText, mnemonicAt);
    if (field == FaultField::Mnemonic || p.mnemonic.empty()) return column(mnemonicAt);
    const std::size_t operandAt =
        pastBlanks(lineText, alongLine(lineText, mnemonicAt, p.mnemonic.view(), p.mnemonic.size()));
    std::size_t offset = 0;
    const char *operand = p.operand.c_str();
    if (at && at >= operand && at <= operand + p.operand.size()) offset = static_cast<std::size_t>(at - operand);
    if (offset == 0) return column(operandAt);
    return column(pastBlanks(lineText, alongLine(lineText, operandAt, p.operand.view(), offset)));
}

void Diagnostics::record(std::string_view text, LineMessage m, std::string_view detail, const char *at) {
    try {
        lineMessages_.emplace_back();
    } catch (const std::bad_alloc &) {
        throw OutOfMemory{console::NO_MEMORY_FOR_NODE};
    }
    try {
        lineMessages_.back().assign(text);
        lineFacts_.push_back({columnOf(m, at), std::string(detail)});
    } catch (const std::bad_alloc &) {
        lineMessages_.pop_back();
        throw OutOfMemory{console::NO_MEMORY_FOR_STRING};
    }
    total_++;
}

namespace {

// A warning's text cut at its "%s": the pieces before, between and after
// them, cut once when the program is built. Each piece lies in an array of
// a fixed size, copied whole in stores of that size; what follows a piece
// is written over the rest.
struct Piece {
    static constexpr std::size_t ROOM = 64;
    char text[ROOM] = {};
    std::size_t size = 0;
};

struct WarningPieces {
    static constexpr std::size_t MOST_HOLES = 3;
    Piece pieces[MOST_HOLES + 1];
    std::size_t holes = 0;
    std::size_t fixed = 0;   // the characters of all the pieces
    bool fits = true;        // every piece fits in its room
};

constexpr Piece pieceOf(std::string_view s) {
    Piece p{};
    for (std::size_t i = 0; i < s.size() && i < Piece::ROOM; i++) p.text[i] = s[i];
    p.size = s.size();
    return p;
}

constexpr WarningPieces cutAtHoles(std::string_view format) {
    WarningPieces w{};
    while (w.holes < WarningPieces::MOST_HOLES) {
        const std::size_t at = format.find("%s");
        if (at == format.npos) break;
        w.pieces[w.holes++] = pieceOf(format.substr(0, at));
        format.remove_prefix(at + 2);
    }
    w.pieces[w.holes] = pieceOf(format);
    for (std::size_t k = 0; k <= w.holes; k++) {
        w.fixed += w.pieces[k].size;
        w.fits = w.fits && w.pieces[k].size <= Piece::ROOM;
    }
    // More holes than a warning is cut at would stay in its last piece.
    w.fits = w.fits && format.find("%s") == format.npos;
    return w;
}

template <std::size_t... W>
constexpr std::array<WarningPieces, sizeof...(W)> cutAll(std::index_sequence<W...>) {
    return {cutAtHoles(LINE_WARNING_TEXT[W])...};
}

constexpr auto WARNING_PIECES = cutAll(std::make_index_sequence<std::size(LINE_WARNING_TEXT)>());

// The digits of a line number, cut from a table of the pairs "00" to "99"
// from the end on, and put in one store of 16 (a line number has at most
// ten digits; the room after a warning's text takes the rest).
struct DecimalPairs {
    char text[200];
};
constexpr DecimalPairs makeDecimalPairs() {
    DecimalPairs pairs{};
    for (unsigned v = 0; v < 100; v++) {
        pairs.text[2 * v] = static_cast<char>('0' + v / 10);
        pairs.text[2 * v + 1] = static_cast<char>('0' + v % 10);
    }
    return pairs;
}
constexpr DecimalPairs DECIMAL_PAIRS = makeDecimalPairs();

class Decimal {
public:
    explicit Decimal(std::uint32_t v) {
        char *p = digits_ + END;
        while (v >= 100) {
            const std::uint32_t rest = v / 100;
            p -= 2;
            std::memcpy(p, DECIMAL_PAIRS.text + 2 * (v - 100 * rest), 2);
            v = rest;
        }
        if (v >= 10) {
            p -= 2;
            std::memcpy(p, DECIMAL_PAIRS.text + 2 * v, 2);
        } else {
            *--p = static_cast<char>('0' + v);
        }
        begin_ = p;
    }
    std::size_t size() const { return static_cast<std::size_t>(digits_ + END - begin_); }
    // Writes the digits at p (and up to 16 bytes in all); gives the place after them.
    char *put(char *p) const {
        std::memcpy(p, begin_, 16);
        return p + size();
    }

private:
    static constexpr std::size_t END = 16;
    char digits_[END + 16] = {};
    char *begin_;
};

// Whether the n bytes at a and b are the same: a short file name in two
// loads of a fixed size from each (overlapping), with no call.
template <typename Word>
bool sameEnds(const char *a, const char *b, std::size_t n) {
    Word x[2], y[2];
    std::memcpy(&x[0], a, sizeof(Word));
    std::memcpy(&x[1], a + n - sizeof(Word), sizeof(Word));
    std::memcpy(&y[0], b, sizeof(Word));
    std::memcpy(&y[1], b + n - sizeof(Word), sizeof(Word));
    return x[0] == y[0] && x[1] == y[1];
}

bool sameText(const char *a, const char *b, std::size_t n) {
    if (n > 16 || n < 4) return std::memcmp(a, b, n) == 0;
    return n >= 8 ? sameEnds<std::uint64_t>(a, b, n) : sameEnds<std::uint32_t>(a, b, n);
}

constexpr bool everyWarningFits() {
    for (const WarningPieces &w : WARNING_PIECES)
        if (!w.fits) return false;
    return true;
}
static_assert(everyWarningFits(), "a warning's piece longer than its room, or more holes than it is cut at");

}  // namespace

void Diagnostics::GrowingText::grow(std::size_t n) {
    const std::size_t capacity = std::max({std::size_t{256}, 2 * capacity_, size_ + n});
    std::unique_ptr<char[]> larger(new char[capacity]);
    if (size_ > 0) std::memcpy(larger.get(), text_.get(), size_);
    text_ = std::move(larger);
    capacity_ = capacity;
}

// The kind of a warning line, between its line number and its text.
constexpr Piece WARNING_KIND = pieceOf(console::EDITOR_WARNING);
static_assert(WARNING_KIND.size <= 16, "the kind of a warning is copied in one store of 16");

char *Diagnostics::beginWarning(std::size_t n, std::size_t &frame) {
    const std::string_view file = line_ ? line_->fileName : std::string_view();
    const std::uint32_t line = line_ ? line_->physicalLine : 0;
    const bool sameFile = frameSize_ > 0 && file.size() == frameFileSize_ && sameText(frame_, file.data(), file.size());
    if (sameFile && line == frameLine_ + 1 && frame_[frameLastDigit_] != '9') {
        frame_[frameLastDigit_]++;
        frameLine_ = line;
    } else if (!sameFile || line != frameLine_) {
        const Decimal number(line);
        frame = file.size() + 1 + number.size() + WARNING_KIND.size;
        if (frame > FRAME_ROOM - 16) {   // a long file name: written as it is
            frameSize_ = 0;
            char *p = lineWarnings_.extend(frame + n, Piece::ROOM);
            p = copyText(p, file);
            *p++ = ':';
            p = number.put(p);
            std::memcpy(p, WARNING_KIND.text, 16);
            return p + WARNING_KIND.size;
        }
        char *p = copyText(frame_, file);
        *p++ = ':';
        p = number.put(p);
        frameLastDigit_ = static_cast<std::size_t>(p - frame_) - 1;
        std::memcpy(p, WARNING_KIND.text, 16);
        frameSize_ = frame;
        frameFileSize_ = file.size();
        frameLine_ = line;
    }
    frame = frameSize_;
    char *p = lineWarnings_.extend(frame + n, FRAME_ROOM);
    std::memcpy(p, frame_, FRAME_ROOM);
    return p + frame;
}

// The details fill the holes in order; a detail without a hole is left
// out, a hole without a detail stays "%s". The line is formatted whole
// where it is kept: file, line, kind, the pieces and details, line feed.
void Diagnostics::warn(LineWarning w, std::initializer_list<std::string_view> details) {
    if (!recording_ || trial_) return;
    const WarningPieces &cut = WARNING_PIECES[static_cast<std::size_t>(w)];
    const std::string_view *detail = details.begin();
    const std::size_t filled = std::min(details.size(), cut.holes);
    std::size_t n = cut.fixed + 2 * (cut.holes - filled) + 1;
    for (std::size_t k = 0; k < filled; k++) n += detail[k].size();
    const std::size_t start = lineWarnings_.size();
    std::size_t frame;
    char *p = beginWarning(n, frame);
    const char *const text = p;
    for (std::size_t k = 0; k < cut.holes; k++) {
        std::memcpy(p, cut.pieces[k].text, Piece::ROOM);
        p += cut.pieces[k].size;
        if (k < filled) {
            p = copyText(p, detail[k]);
        } else {
            *p++ = '%';
            *p++ = 's';
        }
    }
    std::memcpy(p, cut.pieces[cut.holes].text, Piece::ROOM);
    p += cut.pieces[cut.holes].size;
    *p = '\n';
    // A detail with a line feed in it (a file name may have one) ends a
    // line there: what follows is a line of its own, framed the same.
    if (std::memchr(text, '\n', static_cast<std::size_t>(p - text))) frameInnerLines(start, frame);
}

// The pieces of the warnings of a byte written again are short: each is
// copied in one store of 32.
constexpr bool shortPieces(LineWarning w, std::size_t holes) {
    const WarningPieces &cut = WARNING_PIECES[static_cast<std::size_t>(w)];
    for (std::size_t k = 0; k <= cut.holes; k++)
        if (cut.pieces[k].size > 32) return false;
    return cut.holes == holes;
}
static_assert(shortPieces(LineWarning::AlreadyWritten, 2) && shortPieces(LineWarning::AlreadyWrittenInFile, 3),
              "a byte written again is told by its address, the line and that line's file, in short pieces");

void Diagnostics::warnAlreadyWritten(std::uint16_t address, std::uint32_t firstLine, bool sameFile,
                                     std::string_view firstFile) {
    if (!recording_ || trial_) return;
    const LineWarning w = sameFile ? LineWarning::AlreadyWritten : LineWarning::AlreadyWrittenInFile;
    const WarningPieces &cut = WARNING_PIECES[static_cast<std::size_t>(w)];
    const Decimal number(firstLine);
    const std::size_t start = lineWarnings_.size();
    std::size_t frame;
    char *p = beginWarning(cut.fixed + 4 + number.size() + (sameFile ? 0 : firstFile.size()) + 1, frame);
    std::memcpy(p, cut.pieces[0].text, 32);
    p += cut.pieces[0].size;
    p = putHexByte(putHexByte(p, address >> 8), address);
    std::memcpy(p, cut.pieces[1].text, 32);
    p = number.put(p + cut.pieces[1].size);
    if (!sameFile) {
        std::memcpy(p, cut.pieces[2].text, 32);
        p = copyText(p + cut.pieces[2].size, firstFile);
    }
    std::memcpy(p, cut.pieces[cut.holes].text, 32);
    p[cut.pieces[cut.holes].size] = '\n';
    if (!sameFile && std::memchr(firstFile.data(), '\n', firstFile.size())) frameInnerLines(start, frame);
}

void Diagnostics::frameInnerLines(std::size_t from, std::size_t frame) {
    const std::string whole(lineWarnings_.view().substr(from));
    std::string_view rest = std::string_view(whole).substr(frame);
    lineWarnings_.cut(from);
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n') + 1;   // the text ends with one
        char *p = lineWarnings_.extend(frame + end, 0);
        std::memcpy(p, whole.data(), frame);
        std::memcpy(p + frame, rest.data(), end);
        rest.remove_prefix(end);
    }
}

void Diagnostics::report(LineMessage m, std::string_view detail, const char *at) {
    if (quiet_) {
        quietFaults_++;
        if (trial_ && m != LineMessage::UndefinedLabel && m != LineMessage::DivisionByZero &&
            m != LineMessage::ValueOutOfRange && m != LineMessage::ForwardReferenceInCount)
            readingFaults_++;
    } else if (recording_)
        record(text(m), m, detail, at);
}

void Diagnostics::reportSymbolLost(std::uint16_t address, std::string_view label) {
    if (!recording_) return;
    char line[128];
    std::string name(label);
    std::snprintf(line, sizeof line, text(LineMessage::PhaseErrorSymbolLost).data(), address, name.c_str());
    record(line, LineMessage::PhaseErrorSymbolLost, describe(detail::SYMBOL_LOST, name.c_str()));
}

void Diagnostics::reportPhaseError(std::uint16_t address, std::string_view label, std::uint16_t firstPassValue) {
    if (!recording_) return;
    char line[128];
    std::string name(label);
    std::snprintf(line, sizeof line, text(LineMessage::PhaseErrorBetweenPasses).data(), address, name.c_str(),
                  firstPassValue);
    record(line, LineMessage::PhaseErrorBetweenPasses,
           describe(detail::PHASE, name.c_str(), unsigned{firstPassValue}, unsigned{address}));
}

void Diagnostics::reportFile(LineMessage m, std::string_view name, std::string_view detail) {
    if (!recording_) return;
    std::string line(text(m));
    const std::size_t at = line.find("%s");
    line.replace(at, 2, name);
    record(line, m, detail);
}

}  // namespace orvek
