// The source reader: takes the whole text of a source file (and, in the
// extended language, a way to load the files it includes) and gives its
// lines one at a time with their numbers, each as the assembler sees it:
// classically at most 127 characters with the line feed, in the extended
// language the whole line; always cut at a NUL byte. Included files are read
// in place of their INCLUDE line and numbered on their own; a ^Z at the
// start of an extended line ends its file, as on DOS. It never
// reports: an include that fails is a result for the caller to report.
// Rewinding starts the numbering again for the next pass.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "source_language.h"

namespace orvek {

struct SourceLine {
    // From 1 across the whole source, included lines counted in; 32 bits, so
    // long sources number on. A name created on a later number is a forward
    // reference.
    std::uint32_t number = 0;
    std::uint32_t fileLine = 0;      // the number within its own file
    // The line of its file where the text begins, counting the lines of the
    // file itself: a piece of a long classic line has the number of the
    // line it belongs to (what an editor shows), where fileLine counts pieces.
    std::uint32_t physicalLine = 0;
    bool continued = false;          // a classic piece that goes on a longer line
    std::uint32_t pieceColumn = 1;   // where in its line such a piece begins
    std::uint32_t depth = 0;         // 0 in the main file, 1 in a file it includes ...
    std::string_view fileName;       // as opened: the main name, or the path built for an include
    // With its line feed when it has one, and followed by a NUL when it has
    // none, so that every scan stops at one of the two; it stays valid until
    // the next line is read.
    std::string_view text;
    // The text lies in the file's text as read, which lasts the whole run:
    // the same line of a later pass has the very same characters.
    bool lasting = false;
};

// A file's text as read whole: its bytes and a NUL after them, in memory
// of its own that the read fills straight (it is not cleared first).
class FileText {
public:
    FileText() = default;
    explicit FileText(std::string_view text);
    // Takes bytes whose first `size` are the text, with room for one more.
    FileText(std::unique_ptr<char[]> bytes, std::size_t size);

    const char *data() const { return bytes_ ? bytes_.get() : ""; }
    std::size_t size() const { return size_; }
    std::string_view view() const { return {data(), size_}; }
    // The text edited in place: its bytes, then keeping the first n of them.
    char *bytes() { return bytes_.get(); }
    void cut(std::size_t n);

private:
    std::unique_ptr<char[]> bytes_;
    std::size_t size_ = 0;
};

// Reads a file whole into text; false when it cannot be read.
using FileLoader = std::function<bool(const std::string &path, std::string &text)>;

enum class IncludeResult { Opened, Unreadable, Cycle, TooDeep, TooLarge };

// The largest source or included file read: 16 MiB, some 200 times the
// largest real HC11 source known. A loader reads at most one byte more, so
// that a file that never ends (/dev/zero, a pipe) ends its read.
constexpr std::size_t MAX_SOURCE_SIZE = std::size_t{16} << 20;

class SourceReader {
public:
    // A carriage return before a line feed is dropped, any other stays; a
    // UTF-8 byte-order mark at the very start of a file is dropped.
    explicit SourceReader(std::string text, std::string name = "",
                          SourceLanguage language = SourceLanguage::Classic, FileLoader loader = nullptr)
        : SourceReader(FileText(text), std::move(name), language, std::move(loader)) {}
    SourceReader(FileText text, std::string name, SourceLanguage language, FileLoader loader);

    // The next line, or false at the end of the text. A classic line longer
    // than 127 characters arrives in pieces, each counted as a line of its own.
    bool next(SourceLine &line) {
        // Most lines of the main file are whole, with their line feed, in a
        // text without NUL bytes: read in place from their length alone.
        const std::size_t n = *length_;
        if (n == 0) return language_ == SourceLanguage::Classic ? nextPiece(line) : nextWhole(line);
        length_++;
        const char *at = cursor_;
        cursor_ = at + n;
        const std::uint32_t number = ++number_;
        line.number = number;
        line.fileLine = number - notOfFile_;
        line.physicalLine = number - pieces_;
        line.continued = false;
        line.pieceColumn = 1;
        line.fileName = name_;
        line.text = std::string_view(at, n);
        line.lasting = true;
        return true;
    }

    // Reads the named file next, before the rest of the current one. The
    // name is taken relative to the folder of the current file; `path` gets
    // the name so built. A name that cannot be read as written is also
    // tried with '\' as '/' and with the file name in lower and in upper
    // case, as sources from DOS hosts mean it; the lines carry the name
    // that was read. Files nest to MAX_INCLUDE_DEPTH; a file that is
    // already being read is a cycle; a file larger than MAX_SOURCE_SIZE is
    // not read.
    IncludeResult include(std::string_view name, std::string &path);

    void rewind();

    // The name of the main source file, as given.
    const std::string &name() const { return name_; }

    // The names of the included files that were read, as read.
    std::vector<std::string> includedFiles() const;

    // The INCLUDE lines that lead to the current line, innermost first:
    // each file and line, up to the main source; empty in the main source.
    struct IncludedAt {
        std::string_view file;
        std::uint32_t line;
    };
    std::vector<IncludedAt> includeChain() const;
    // A folder to look in for an included file that is not found beside
    // the file that includes it (-I); folders are tried in the order given.
    void addSearchFolder(std::string folder) { searchFolders_.push_back(std::move(folder)); }

    static constexpr std::size_t MAX_INCLUDE_DEPTH = 32;

private:
    struct File {
        // As opened: the main file's name, or the name an included file was
        // read under, kept in loaded_; the lines carry it, and it stays in
        // place while more files are read.
        std::string_view name;
        std::string identity;    // the normal form of the path, to find cycles
        std::string_view text;   // owned by the reader
        std::size_t position = 0;
        std::uint32_t line = 0;
    };
    // A classic piece of a long line, a line in a text with NUL bytes, or
    // the last line without its line feed.
    [[gnu::noinline]] bool nextPiece(SourceLine &line);
    [[gnu::noinline]] bool nextWhole(SourceLine &line);
    void measureLines();
    // The main file's place as read from the lengths, into files_[0] and back.
    void holdMainFile();
    void resumeMainFile();
    // Loads a path (in one of its spellings) once: Opened, Unreadable or TooLarge.
    IncludeResult load(const std::string &path, const std::string &identity);
    std::vector<std::string> searchFolders_;

    FileText text_;
    bool holdsNul_ = false;   // whether a line may have to be cut at a NUL byte
    // The classic text without NUL bytes, measured once: the length of
    // each line with its line feed, 0 for a line longer than one piece, and
    // a 0 after the last line feed (the only length of any other text).
    // length_ is that of the line being read (or of its pieces), cursor_
    // where the next piece begins.
    // The extended language measures the main file's lines the same way,
    // up to 255 characters, with a 0 for a line that begins with a ^Z; while
    // an included file is read, length_ is held at a 0 of its own.
    std::unique_ptr<std::uint8_t[]> lengths_;
    const std::uint8_t *heldLength_ = nullptr;   // the main file's, while an include is read
    const std::uint8_t *afterLast_ = nullptr;   // the 0 after the lengths
    const std::uint8_t *length_ = nullptr;
    const char *cursor_ = nullptr;
    SourceLanguage language_;
    FileLoader loader_;
    char line_[128];
    std::uint32_t number_ = 0;
    // The classic pieces numbered so far that go on a line begun before:
    // a line's number less these is its line in the file.
    // In the extended language, the lines of included files numbered so
    // far: a main line's number less these is its line in the file.
    std::uint32_t pieces_ = 0;
    std::uint32_t notOfFile_ = 0;   // 0 in the classic language, pieces_ in the extended
    bool lineGoesOn_ = false;   // the last classic piece ended without its line feed
    std::uint32_t pieceColumn_ = 1;
    std::string name_;
    // The extended language: the files being read, the main one first, and
    // every included text as loaded the first time (both passes read the same).
    std::vector<File> files_;
    struct Loaded {
        std::string name;   // the spelling that could be read
        std::string text;
    };
    std::map<std::string, Loaded> loaded_;
    std::map<std::string, bool> readable_;
    std::string wholeLine_;
};

}  // namespace orvek
