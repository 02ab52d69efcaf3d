// Reading the source text line by line.
#include "source_reader.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace orvek {

// The longest line the assembler reads at once, its line feed included.
constexpr std::size_t MAX_LINE = 127;

SourceReader::SourceReader(std::string text) : text_(std::move(text)) {
    // A UTF-8 byte-order mark, which some editors put first, is not text.
    if (text_.compare(0, 3, "\xEF\xBB\xBF") == 0) text_.erase(0, 3);
    std::size_t w = text_.find('\r');
    if (w == std::string::npos) return;
    for (std::size_t r = w; r < text_.size(); r++) {
        if (text_[r] == '\r' && r + 1 < text_.size() && text_[r + 1] == '\n') continue;
        text_[w++] = text_[r];
    }
    text_.resize(w);
}

bool SourceReader::next(SourceLine &line) {
    if (position_ >= text_.size()) return false;
    std::size_t avail = std::min(MAX_LINE, text_.size() - position_);
    const char *from = text_.data() + position_;
    const void *nl = std::memchr(from, '\n', avail);
    std::size_t n = nl ? static_cast<std::size_t>(static_cast<const char *>(nl) - from) + 1 : avail;
    position_ += n;
    std::memcpy(line_, from, n);
    line_[n] = '\0';
    line.number = ++number_;
    // Everything after a NUL byte is invisible to the fields and the listing.
    line.text = std::string_view(line_, std::strlen(line_));
    return true;
}

void SourceReader::rewind() {
    position_ = 0;
    number_ = 0;
}

}  // namespace orvek
