// Recording the messages of a line, with the column and detail of each.
#include "diagnostics.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <new>
#include <utility>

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
    // Columns as editors count them: a tab goes on to the next multiple of 8.
    auto column = [this](std::size_t position) {
        std::uint32_t c = 0;
        for (std::size_t i = 0; i < position && i < lineText_.size(); i++) c = lineText_[i] == '\t' ? (c / 8 + 1) * 8 : c + 1;
        return c + firstColumn_;
    };
    if (!fields_ || field == FaultField::Line) return column(0);
    const ParsedLine &p = *fields_;
    const char *text = lineText_.data();
    // The label is a view of the line; the mnemonic follows it, past its colons and blanks.
    const std::size_t labelAt = p.label.empty() ? 0 : static_cast<std::size_t>(p.label.data() - text);
    if (field == FaultField::Label) return column(labelAt);
    std::size_t mnemonicAt = labelAt + p.label.size();
    while (mnemonicAt < lineText_.size() && lineText_[mnemonicAt] == ':') mnemonicAt++;
    mnemonicAt = pastBlanks(lineText_, mnemonicAt);
    if (field == FaultField::Mnemonic || p.mnemonic.empty()) return column(mnemonicAt);
    const std::size_t operandAt =
        pastBlanks(lineText_, alongLine(lineText_, mnemonicAt, p.mnemonic.view(), p.mnemonic.size()));
    std::size_t offset = 0;
    const char *operand = p.operand.c_str();
    if (at && at >= operand && at <= operand + p.operand.size()) offset = static_cast<std::size_t>(at - operand);
    if (offset == 0) return column(operandAt);
    return column(pastBlanks(lineText_, alongLine(lineText_, operandAt, p.operand.view(), offset)));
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

// The details fill the holes in order; a detail without a hole is left
// out, a hole without a detail stays "%s".
void Diagnostics::warn(LineWarning w, std::initializer_list<std::string_view> details) {
    if (!recording_ || trial_) return;
    const WarningPieces &cut = WARNING_PIECES[static_cast<std::size_t>(w)];
    const std::string_view *detail = details.begin();
    const std::size_t filled = std::min(details.size(), cut.holes);
    std::size_t n = cut.fixed + 2 * (cut.holes - filled) + 1;
    for (std::size_t k = 0; k < filled; k++) n += detail[k].size();
    char *p = lineWarnings_.extend(n, Piece::ROOM);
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
    p[cut.pieces[cut.holes].size] = '\n';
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
