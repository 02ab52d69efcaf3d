// Diagnostics: takes the messages raised while a line is assembled and
// gives them back in the order they were raised, with the total of the run.
// Only the reporting pass records anything, so that each fault is told once;
// the other pass reports into the void. Out of memory is an exception.
// Beside its classic text each message keeps its facts for the editor
// lines (-e): the column where the field at fault begins, found from the
// fields of the line, and the detail its caller knows. A warning is kept as
// the whole line it is shown as, "FILE:LINE: warning: TEXT".
#pragma once

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "line_splitter.h"
#include "messages.h"

namespace orvek {

// Thrown when a message cannot be stored.
struct OutOfMemory {
    const char *message;   // the console text to show
};

// What an editor line tells beyond the classic text of a message.
struct MessageFacts {
    std::uint32_t column = 1;   // 1-based, in characters of the line as read
    std::string detail;         // empty when the classic text says it all
};

// A detail made from one of the formats of messages.h.
template <typename... Args>
std::string describe(const char *format, Args... args) {
    const int n = std::snprintf(nullptr, 0, format, args...);
    std::string text(n > 0 ? static_cast<std::size_t>(n) : 0, '\0');
    std::snprintf(text.data(), text.size() + 1, format, args...);
    return text;
}

class Diagnostics {
public:
    // Whether messages are recorded; off during the first pass.
    void setRecording(bool on) { recording_ = on; }
    bool recording() const { return recording_; }

    // The line being assembled, then its fields once it is split; both stay
    // valid while its messages are raised.
    void setLine(const SourceLine &line) {
        line_ = &line;
        fields_ = nullptr;
    }
    void setFields(const ParsedLine &fields) { fields_ = &fields; }

    // A message with what a person needs to act on it; `at` is the place in
    // the operand text where the fault lies, when it lies within the
    // operand, else the message's own field counts (faultField).
    void report(LineMessage m, std::string_view detail = {}, const char *at = nullptr);
    // "Phase error (symbol lost in table) at ADDR (LABEL)"
    void reportSymbolLost(std::uint16_t address, std::string_view label);
    // "Phase error between phases at ADDR (LABEL:VALUE)"
    void reportPhaseError(std::uint16_t address, std::string_view label, std::uint16_t firstPassValue);
    // A message about a file: "include file 'NAME' open error" ...
    void reportFile(LineMessage m, std::string_view name, std::string_view detail = {});

    // The facts of the current line's messages, in their order.
    const std::vector<MessageFacts> &lineFacts() const { return lineFacts_; }

    // Quiet: faults are counted, not recorded, so that a caller can try
    // reading a text as a value and take it as a comment when it is none.
    void beginQuiet() {
        quiet_ = true;
        quietFaults_ = 0;
    }
    // Ends the quiet stretch; whether any fault was raised in it.
    bool endQuiet() {
        quiet_ = false;
        return quietFaults_ != 0;
    }

    // A trial reading, the same in both passes: nothing is recorded, no
    // warning kept, and every fault counted as in the reporting pass. The
    // end gives whether a fault of reading was raised (a character that
    // cannot stand where it stands); a name without a value, a division
    // by zero or a value out of range rest on the values of names, which
    // the first pass may not have yet, and do not count.
    void beginTrial() {
        trialRecording_ = recording_;
        recording_ = true;
        quiet_ = trial_ = true;
        readingFaults_ = 0;
    }
    bool endTrial() {
        recording_ = trialRecording_;
        quiet_ = trial_ = false;
        return readingFaults_ != 0;
    }

    // A warning about the current line, recorded like a message but never
    // counted; the details fill its %s in order. Only the reporting pass
    // records, and the line's end writes them: the one way a line is warned of.
    void warn(LineWarning w, std::initializer_list<std::string_view> details = {});
    // "$ADDR already written by line N" (with "of FILE" when that line lies
    // in another file than the current one): the warning of a byte written
    // again, which a source that writes its addresses again has on most of
    // its lines, formatted without the general filling of the holes.
    void warnAlreadyWritten(std::uint16_t address, std::uint32_t firstLine, bool sameFile, std::string_view firstFile);
    // The warnings of the current line as they are shown, "FILE:LINE:
    // warning: TEXT" and a line feed each (the file and line of its file
    // of the line set last), in one text kept from line to line (a source
    // may have one on most lines). A text with a line feed of its own goes
    // on as a further warning line of the same file and line.
    std::string_view lineWarnings() const { return lineWarnings_.view(); }

    // The messages of the current line, each with its line feed.
    const std::vector<std::string> &lineMessages() const { return lineMessages_; }
    bool lineHasMessages() const { return !lineMessages_.empty(); }
    // Whether the current line raised anything: a message or a warning.
    bool lineRaisedAny() const { return !lineMessages_.empty() || lineWarnings_.size() != 0; }
    void startLine() {
        // The facts go with the messages, one for each; most lines have
        // neither.
        if (!lineMessages_.empty()) {
            lineMessages_.clear();
            lineFacts_.clear();
        }
        lineWarnings_.clear();
    }
    // The start of a line and its setLine at once, as the pass loop takes
    // each line.
    void startLine(const SourceLine &line) {
        startLine();
        setLine(line);
    }

    // Messages recorded since the last reset; wide, so it never wraps to 0.
    long total() const { return total_; }
    void resetTotal() { total_ = 0; }

private:
    void record(std::string_view text, LineMessage m, std::string_view detail = {}, const char *at = nullptr);
    std::uint32_t columnOf(LineMessage m, const char *at) const;
    // Room for a warning line of n characters in all, its frame written:
    // the file, its line and the kind; gives where its text goes, and the
    // length of the frame.
    char *beginWarning(std::size_t n, std::size_t &frame);
    // The frame of the last warning, "FILE:LINE: warning: ", kept while it
    // is short (0: none kept): the next line of the same file is mostly
    // warned of next, so its last digit is counted on.
    static constexpr std::size_t FRAME_ROOM = 64;
    char frame_[FRAME_ROOM] = {};
    std::size_t frameSize_ = 0;
    std::size_t frameLastDigit_ = 0;
    std::size_t frameFileSize_ = 0;
    std::uint32_t frameLine_ = 0;
    void frameInnerLines(std::size_t from, std::size_t frame);

    bool recording_ = false;
    // The line set last, whose text and first column (that of its text in
    // its line of the file) the columns of its messages are counted from.
    const SourceLine *line_ = nullptr;
    const ParsedLine *fields_ = nullptr;
    std::vector<std::string> lineMessages_;
    std::vector<MessageFacts> lineFacts_;
    bool quiet_ = false;
    int quietFaults_ = 0;
    bool trial_ = false, trialRecording_ = false;
    int readingFaults_ = 0;
    // A text that grows and is never given back: its room stays from line
    // to line, and a warning is formatted straight into it.
    class GrowingText {
    public:
        // n more characters at the end, to be filled by the caller, who may
        // store up to `spare` characters past them (they are not taken).
        char *extend(std::size_t n, std::size_t spare) {
            if (capacity_ - size_ < n + spare) grow(n + spare);
            char *p = text_.get() + size_;
            size_ += n;
            return p;
        }
        void clear() { size_ = 0; }
        void cut(std::size_t n) { size_ = n; }
        std::size_t size() const { return size_; }
        std::string_view view() const { return {text_.get(), size_}; }

    private:
        void grow(std::size_t n);
        std::unique_ptr<char[]> text_;
        std::size_t size_ = 0, capacity_ = 0;
    };
    GrowingText lineWarnings_;
    long total_ = 0;
};

}  // namespace orvek
