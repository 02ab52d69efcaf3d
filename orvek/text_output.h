// A text output: takes text for one destination (the console, the listing
// file, the object file), keeps it in memory and writes it to its stream in
// large pieces. A writer that makes many short lines may also format each
// straight into the pending text (reserve, then commit), with no copy. The
// first write that fails anywhere is remembered by name, for the one
// "Write error" message of the run. It never throws.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace orvek {

// The first failed write of a run.
class WriteFailure {
public:
    void note(const std::string &name) {
        if (!failed_) name_ = name;
        failed_ = true;
    }
    bool failed() const { return failed_; }
    const std::string &name() const { return name_; }

private:
    bool failed_ = false;
    std::string name_;
};

class TextOutput {
public:
    enum class LineEnds { AsGiven, CrLf };

    // Text goes to stream, or nowhere when stream is null; it is written
    // whenever more than flushAt bytes are waiting, and on flush().
    TextOutput(std::string name, std::ostream *stream, LineEnds ends, std::size_t flushAt, WriteFailure &failure);

    // The name a write failure is reported under.
    void setName(std::string name) { name_ = std::move(name); }

    void write(std::string_view text);
    void flush();

    // Room for at least n bytes right after the pending text, for a text
    // formatted in place; null when the text goes nowhere. The room holds
    // until the next write, commit or flush. Line ends are the caller's:
    // commit() takes the bytes as they are, whatever LineEnds says.
    char *reserve(std::size_t n) {
        // An output to nowhere has no room, and goes the long way.
        return capacity_ - used_ >= n ? buffer_.get() + used_ : room(n);
    }
    // Whether room for n bytes (n > 0) is there already, and where it begins
    // then: a writer's short way, that makes no room.
    bool hasRoom(std::size_t n) const { return capacity_ - used_ >= n; }
    char *pending() { return buffer_.get() + used_; }
    // The room that is there after the pending text between any two calls:
    // an output of a bounded piece writes its text out before less is left.
    // Zero for an output to nowhere, or one whose piece grows.
    std::size_t roomKept() const { return roomKept_; }
    // Whether write() turns each line feed into CR LF.
    bool convertsLineEnds() const { return ends_ == LineEnds::CrLf; }
    // Takes the first n bytes of the room into the pending text.
    void commit(std::size_t n) {
        used_ += n;
        if (used_ > flushAt_) flush();
    }

private:
    // Room for n more bytes after the pending text (null for an output
    // to nowhere).
    char *room(std::size_t n);

    std::string name_;
    std::ostream *stream_;
    LineEnds ends_;
    std::size_t flushAt_;
    WriteFailure &failure_;
    // The pending text is the first used_ bytes of the buffer; the rest is
    // room, left untouched until it is written (so it costs the system
    // nothing), and a write is a plain copy.
    std::unique_ptr<char[]> buffer_;
    std::size_t capacity_ = 0;
    std::size_t used_ = 0;
    std::size_t roomKept_ = 0;
};

}  // namespace orvek
