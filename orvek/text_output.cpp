// Buffered writing of the console, listing and object text.
#include "text_output.h"

#include <algorithm>
#include <cstring>
#include <ostream>
#include <utility>

namespace orvek {

namespace {
// The largest piece kept in memory, and what a last write may add beyond
// it before the piece is written: room for a line formatted in place.
constexpr std::size_t LARGEST_PIECE = std::size_t{1} << 24;
constexpr std::size_t PIECE_SLACK = 8192;
}  // namespace

TextOutput::TextOutput(std::string name, std::ostream *stream, LineEnds ends, std::size_t flushAt,
                       WriteFailure &failure)
    : name_(std::move(name)), stream_(stream), ends_(ends), flushAt_(flushAt), failure_(failure) {
    // A bounded output takes the room of one piece at once: growing by
    // doubling would copy the text at every step.
    if (stream_ && flushAt_ <= LARGEST_PIECE) {
        capacity_ = flushAt_ + PIECE_SLACK;
        buffer_.reset(new char[capacity_]);
        // Every write and commit leaves at most flushAt_ bytes waiting.
        roomKept_ = PIECE_SLACK;
    }
}

char *TextOutput::room(std::size_t n) {
    if (!stream_) return nullptr;
    if (capacity_ - used_ < n) {
        const std::size_t capacity = std::max(2 * capacity_, used_ + n);
        std::unique_ptr<char[]> larger(new char[capacity]);
        if (used_ > 0) std::memcpy(larger.get(), buffer_.get(), used_);
        buffer_ = std::move(larger);
        capacity_ = capacity;
    }
    return buffer_.get() + used_;
}

void TextOutput::write(std::string_view text) {
    if (!stream_) return;
    // A text larger than a piece, with nothing waiting before it and no line
    // ends to change, goes to the stream as it is: copying it first would
    // only take fresh memory from the system.
    if (used_ == 0 && ends_ == LineEnds::AsGiven && text.size() > flushAt_ / 2 && text.size() > PIECE_SLACK) {
        stream_->write(text.data(), static_cast<std::streamsize>(text.size()));
        stream_->flush();
        if (!*stream_) failure_.note(name_);
        return;
    }
    // Every byte may be a line feed that takes a carriage return.
    char *out = room(ends_ == LineEnds::CrLf ? 2 * text.size() : text.size());
    const char *from = text.data();
    const char *const end = from + text.size();
    if (ends_ == LineEnds::CrLf) {
        for (;;) {
            const void *found = std::memchr(from, '\n', static_cast<std::size_t>(end - from));
            if (!found) break;
            const char *nl = static_cast<const char *>(found);
            const std::size_t n = static_cast<std::size_t>(nl - from);
            std::memcpy(out, from, n);
            out += n;
            *out++ = '\r';
            *out++ = '\n';
            from = nl + 1;
        }
    }
    std::memcpy(out, from, static_cast<std::size_t>(end - from));
    out += end - from;
    used_ = static_cast<std::size_t>(out - buffer_.get());
    if (used_ > flushAt_) flush();
}

void TextOutput::flush() {
    if (stream_ && used_ > 0) {
        stream_->write(buffer_.get(), static_cast<std::streamsize>(used_));
        stream_->flush();
        if (!*stream_) failure_.note(name_);
    }
    used_ = 0;
}

}  // namespace orvek
