// Diagnostics: takes the messages raised while a line is assembled and
// gives them back in the order they were raised, with the total of the run.
// Only the reporting pass records anything, so that each fault is told once;
// the other pass reports into the void. Out of memory is an exception.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "messages.h"

namespace orvek {

// Thrown when a message cannot be stored.
struct OutOfMemory {
    const char *message;   // the console text to show
};

class Diagnostics {
public:
    // Whether messages are recorded; off during the first pass.
    void setRecording(bool on) { recording_ = on; }

    void report(LineMessage m);
    // "Phase error (symbol lost in table) at ADDR (LABEL)"
    void reportSymbolLost(std::uint16_t address, std::string_view label);
    // "Phase error between phases at ADDR (LABEL:VALUE)"
    void reportPhaseError(std::uint16_t address, std::string_view label, std::uint16_t firstPassValue);
    // A message about a file: "include file 'NAME' open error" ...
    void reportFile(LineMessage m, std::string_view name);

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

    // A warning about the current line, recorded like a message but never
    // counted; the detail fills its %s.
    void warn(LineWarning w, std::string_view detail = {});
    const std::vector<std::string> &lineWarnings() const { return lineWarnings_; }

    // The messages of the current line, each with its line feed.
    const std::vector<std::string> &lineMessages() const { return lineMessages_; }
    bool lineHasMessages() const { return !lineMessages_.empty(); }
    void startLine() {
        lineMessages_.clear();
        lineWarnings_.clear();
    }

    // Messages recorded since the last reset; wide, so it never wraps to 0.
    long total() const { return total_; }
    void resetTotal() { total_ = 0; }

private:
    void record(std::string_view text);

    bool recording_ = false;
    bool quiet_ = false;
    int quietFaults_ = 0;
    std::vector<std::string> lineMessages_;
    std::vector<std::string> lineWarnings_;
    long total_ = 0;
};

}  // namespace orvek
