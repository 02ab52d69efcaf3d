// The generated source while the emitter writes it: one buffer that grows
// as pieces are added at its end.  Takes characters, strings, hex numbers
// and line ends (the run's, given once); gives the whole text as one
// string, or sends it to a stream in pieces as its lines end, reusing the
// buffer.  A piece is copied in place: no call and no checks beyond the one
// for room, which a std::string append would make for every piece.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

#include "hex_text.h"

namespace tamsil {

class SourceText {
public:
    explicit SourceText(std::string lineEnd) : lineEnd_(std::move(lineEnd)) {}

    SourceText &operator+=(char c) {
        *extend(1) = c;
        return *this;
    }
    SourceText &operator+=(std::string_view s) {
        append(s.data(), s.size());
        return *this;
    }
    void append(const char *s, std::size_t n) {
        if (n != 0) std::memcpy(extend(n), s, n);
    }
    // A field of fixed width, all its characters.
    template <std::size_t width>
    void appendField(const char (&field)[width]) {
        std::memcpy(extend(width), field, width);
    }
    // One or two characters: copied one by one, which is quicker than a call.
    void endLine() {
        char *at = extend(lineEnd_.size());
        for (char c : lineEnd_) *at++ = c;
        if (sink_ && size_ >= pieceSize) send();
    }

    // Room for n characters at the end, which the caller writes.
    char *extend(std::size_t n) {
        if (chars_.size() - size_ < n) grow(n);
        char *at = &chars_[size_];
        size_ += n;
        return at;
    }
    // Room for about this many characters in all, so that the text is not
    // copied while it grows.
    void reserve(std::size_t n) {
        if (n > chars_.size()) chars_.resize(n);
    }
    // Once: the text is moved out.
    std::string take() {
        chars_.resize(size_);
        size_ = 0;
        return std::move(chars_);
    }

    // From the start, in place of take(): the text goes to out in pieces of
    // about pieceSize characters, so that it never stands in memory whole.
    void sendTo(std::ostream &out) {
        sink_ = &out;
        reserve(pieceSize + pieceSize / 4);
    }
    // Sends the rest.
    void finish() {
        if (sink_) send();
    }

private:
    static constexpr std::size_t pieceSize = std::size_t{1} << 16;

    // A stream that has failed takes nothing more; its state tells.
    void send() {
        sink_->write(chars_.data(), static_cast<std::streamsize>(size_));
        size_ = 0;
    }
    void grow(std::size_t n) { chars_.resize(std::max({2 * chars_.size(), size_ + n, std::size_t{4096}})); }

    std::string chars_;  // the text, then room not yet written
    std::size_t size_ = 0;
    std::string lineEnd_;
    std::ostream *sink_ = nullptr;  // none: the text stays for take()
};

inline void appendHex2(SourceText &text, unsigned value) { putHex2(text.extend(2), value); }

inline void appendHex4(SourceText &text, unsigned value) {
    char *digits = text.extend(4);
    putHex2(digits, value >> 8);
    putHex2(digits + 2, value);
}

}  // namespace tamsil
