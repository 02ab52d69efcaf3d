// Buffered writing of the console, listing and object text.
#include "text_output.h"

#include <cstring>
#include <ostream>
#include <utility>

namespace orvek {

namespace {
// The largest piece kept in memory, and what a last write may add beyond
// it before the piece is written.
constexpr std::size_t LARGEST_PIECE = std::size_t{1} << 24;
constexpr std::size_t PIECE_SLACK = 4096;
}  // namespace

TextOutput::TextOutput(std::string name, std::ostream *stream, LineEnds ends, std::size_t flushAt,
                       WriteFailure &failure)
    : name_(std::move(name)), stream_(stream), ends_(ends), flushAt_(flushAt), failure_(failure) {
    // A bounded output takes the room of one piece at once: growing by
    // doubling would copy the text and touch fresh memory at every step.
    // Memory that is never written costs nothing.
    if (stream_ && flushAt_ <= LARGEST_PIECE) pending_.reserve(flushAt_ + PIECE_SLACK);
}

void TextOutput::write(std::string_view text) {
    if (ends_ == LineEnds::CrLf) {
        for (const char *nl; (nl = static_cast<const char *>(std::memchr(text.data(), '\n', text.size())));) {
            std::size_t n = static_cast<std::size_t>(nl - text.data());
            pending_.append(text.data(), n);
            pending_.append("\r\n", 2);
            text.remove_prefix(n + 1);
        }
    }
    pending_.append(text);
    if (pending_.size() > flushAt_) flush();
}

void TextOutput::flush() {
    if (stream_ && !pending_.empty()) {
        stream_->write(pending_.data(), static_cast<std::streamsize>(pending_.size()));
        stream_->flush();
        if (!*stream_) failure_.note(name_);
    }
    pending_.clear();
}

}  // namespace orvek
