// The source reader: takes the whole text of a source file and gives its
// lines one at a time with their numbers, each as the assembler sees it: at
// most 127 characters with the line feed, cut at a NUL byte. It never fails
// and never reports; rewinding starts the numbering again for the next pass.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace orvek {

struct SourceLine {
    std::uint32_t number = 0;   // from 1; 32 bits, so long sources number on
    // With its line feed when it has one, and always followed by a NUL; it
    // stays valid until the next line is read.
    std::string_view text;
};

class SourceReader {
public:
    // A carriage return before a line feed is dropped, any other stays; a
    // UTF-8 byte-order mark at the very start is dropped.
    explicit SourceReader(std::string text);

    // The next line, or false at the end of the text. A line longer than 127
    // characters arrives in pieces, each counted as a line of its own.
    bool next(SourceLine &line);

    void rewind();

private:
    std::string text_;
    char line_[128];
    std::size_t position_ = 0;
    std::uint32_t number_ = 0;
};

}  // namespace orvek
