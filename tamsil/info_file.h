// The info file: what the user knows about the image, one command a line.
// The InfoFileParser takes the text of an info file (and reads the files it
// includes); it gives an Annotations value: the entry points, the names of
// addresses, the ranges by kind, and the comments.  The driver hands that
// value to the tracer and the emitter, which only read it.  The parser
// never looks at the image and never writes source text; an error is given
// back as a message and a place, never written by the parser itself.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tamsil {

enum class InfoCommand : std::uint8_t {
    Entry, Label, Data, Word, Pointer, Vector, Const, Comment, LineComment, Include, Registers
};

// What a range says about its bytes.  None is every byte no range names.
enum class RangeKind : std::uint8_t { None, Data, Word, Pointer, Vector, Const };

struct InfoCommandName {
    std::string_view keyword;  // in lower case; any letter case is read
    InfoCommand command;
};

constexpr InfoCommandName infoCommandNames[] = {
    {"entry", InfoCommand::Entry},     {"label", InfoCommand::Label},     {"data", InfoCommand::Data},
    {"word", InfoCommand::Word},       {"pointer", InfoCommand::Pointer}, {"vector", InfoCommand::Vector},
    {"const", InfoCommand::Const},     {"comment", InfoCommand::Comment}, {"lcomment", InfoCommand::LineComment},
    {"include", InfoCommand::Include}, {"registers", InfoCommand::Registers},
};

// The assembler counts this many characters of a name in a reference.
constexpr std::size_t longestName = 16;

class Annotations {
public:
    bool empty() const { return entries_.empty() && names_.empty() && layout_.empty() && comments_.empty() &&
                                lineComments_.empty(); }

    const std::vector<std::uint16_t> &entries() const { return entries_; }
    bool hasNames() const { return !names_.empty(); }
    // The name of an address, or null when it has none.
    const std::string *nameOf(std::uint16_t address) const {
        if (names_.empty()) return nullptr;
        auto it = names_.find(address);
        return it == names_.end() ? nullptr : &it->second;
    }
    const std::unordered_map<std::uint16_t, std::string> &names() const { return names_; }

    bool hasRanges() const { return !layout_.empty(); }
    RangeKind kindAt(std::uint32_t address) const {
        return layout_.empty() || address > 0xFFFF ? RangeKind::None
                                                   : static_cast<RangeKind>(layout_[address] & kindMask);
    }
    // Data, word, pointer and vector bytes are never decoded as code.
    bool isTable(std::uint32_t address) const {
        RangeKind k = kindAt(address);
        return k != RangeKind::None && k != RangeKind::Const;
    }
    // Whether a 16-bit item of a word, pointer or vector range starts here:
    // its range holds both bytes, high byte first.  An odd last byte is none.
    bool itemStartsAt(std::uint32_t address) const {
        if (layout_.empty() || address >= 0xFFFF) return false;
        std::uint8_t first = layout_[address], second = layout_[address + 1];
        RangeKind k = static_cast<RangeKind>(first & kindMask);
        return (k == RangeKind::Word || k == RangeKind::Pointer || k == RangeKind::Vector) && (first & itemStart) &&
               (second & kindMask) == (first & kindMask) && !(second & itemStart);
    }

    bool hasComments() const { return !comments_.empty() || !lineComments_.empty(); }
    // Comment lines before the line holding an address, in their order.
    const std::vector<std::string> *commentsAt(std::uint16_t address) const { return find(comments_, address); }
    const std::vector<std::string> *lineCommentsAt(std::uint16_t address) const {
        return find(lineComments_, address);
    }
    // The first address from `from` to `to` that has any comment, if any.
    std::optional<std::uint16_t> firstCommentIn(std::uint32_t from, std::uint32_t to) const;
    // The line comments of the addresses from..to, joined by "; ", for a
    // comment field; empty when there are none.
    std::string lineCommentsIn(std::uint32_t from, std::uint32_t to) const;
    // Each comment line of the addresses from..to, in address order.
    template <class Each>
    void forEachCommentLine(std::uint32_t from, std::uint32_t to, Each each) const {
        if (!firstCommentIn(from, to)) return;
        for (std::uint32_t a = from; a <= to && a <= 0xFFFF; a++)
            if (const std::vector<std::string> *lines = commentsAt(static_cast<std::uint16_t>(a)))
                for (const std::string &line : *lines) each(line);
    }

    // Where a `registers` command puts the HC11 register block for the
    // extended source; none when no command moves it.
    std::optional<std::uint16_t> registerBase() const { return registerBase_; }

private:
    friend class InfoFileParser;
    static constexpr std::uint8_t kindMask = 0x07;
    static constexpr std::uint8_t itemStart = 0x08;
    using CommentMap = std::map<std::uint16_t, std::vector<std::string>>;
    static const std::vector<std::string> *find(const CommentMap &map, std::uint16_t address) {
        auto it = map.find(address);
        return it == map.end() ? nullptr : &it->second;
    }

    std::vector<std::uint16_t> entries_;
    std::unordered_map<std::uint16_t, std::string> names_;
    // One byte an address once any range is given: kind and item start.
    std::vector<std::uint8_t> layout_;
    CommentMap comments_;
    CommentMap lineComments_;
    std::optional<std::uint16_t> registerBase_;
};

// Why a name cannot stand for an address; None when it can.
enum class NameFault : std::uint8_t { None, BadForm, Register, OtherAddress };
NameFault checkName(std::string_view name, std::uint16_t address);

struct InfoError {
    std::string place;  // FILE:LINE, or FILE alone for a file that cannot be read
    int message;        // a tamsil::Message
    std::string parameter;
};

class InfoFileParser {
public:
    // A bare file name that is not found where it is looked for is also
    // looked up in these folders, in their order (the shipped info files).
    explicit InfoFileParser(std::vector<std::string> sharedFolders = {}) : sharedFolders_(std::move(sharedFolders)) {}

    // The name as given, or a bare name found in a shared folder.
    std::string locate(const std::string &name) const;
    // Reads the file and what it includes into the annotations so far;
    // false, with the error, at the first fault.
    bool readFile(const std::string &name);
    // Reads the text as the file `name` (for the tests and the fuzz target).
    bool readText(const std::string &name, std::string_view text);

    const InfoError &error() const { return error_; }
    Annotations take() { return std::move(annotations_); }

private:
    bool readLines(const std::string &name, std::string_view text);
    bool readLine(const std::string &place, const std::string &folder, std::string_view line);
    bool fail(const std::string &place, int message, std::string_view parameter = {});
    bool addName(const std::string &place, std::uint16_t address, std::string_view name);
    void addRange(RangeKind kind, std::uint16_t first, std::uint16_t last);

    Annotations annotations_;
    std::map<std::string, std::uint16_t> addressOfName_;
    std::vector<std::string> sharedFolders_;
    std::vector<std::string> including_;  // the files being read, outermost first
    InfoError error_;
};

}  // namespace tamsil
