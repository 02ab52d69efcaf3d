// Conditional assembly: takes the conditional lines (IF, IFEQ, IFNE,
// IFDEF, IFNDEF, ELSE, ENDIF and their dot and # spellings) with the truth
// of their conditions, and the include depth of every line, and gives
// whether the current line is assembled. An IF belongs to the file it
// stands in: an ELSE or ENDIF in another file does not close it, and an IF
// still open when its file ends is left unclosed. Nesting has no limit but
// memory. The first pass collects the lines of the IFs left unclosed, so
// that the reporting pass can name them on their own lines.
#pragma once

#include <cstdint>
#include <unordered_set>
#include <vector>

namespace orvek {

class Conditionals {
public:
    // A new pass: no IF open. The unclosed IFs found so far are kept.
    void startPass() { open_.clear(); }

    bool assembling() const { return open_.empty() || open_.back().taking; }

    // Every line, before it is assembled: the IFs of files deeper than the
    // line's have ended with their files.
    void enterLine(std::uint32_t depth) {
        while (!open_.empty() && open_.back().depth > depth) leaveOpen();
    }
    // The end of the source: every IF still open stays unclosed.
    void endOfSource() {
        while (!open_.empty()) leaveOpen();
    }

    // IF and its kin; the condition counts only where lines are assembled.
    void open(bool condition, std::uint32_t line, std::uint32_t depth) {
        const bool outer = assembling();
        open_.push_back({outer && condition, outer, line, depth});
    }
    // ELSE and ENDIF: false when no IF of this file is open.
    bool otherwise(std::uint32_t depth) {
        if (!openHere(depth)) return false;
        open_.back().taking = open_.back().outer && !open_.back().taking;
        return true;
    }
    bool close(std::uint32_t depth) {
        if (!openHere(depth)) return false;
        open_.pop_back();
        return true;
    }

    // Whether the IF of this line was left unclosed in an earlier pass.
    bool unclosed(std::uint32_t line) const { return unclosed_.count(line) != 0; }

private:
    struct Open {
        bool taking;      // its lines are assembled
        bool outer;       // the lines around it are assembled
        std::uint32_t line;
        std::uint32_t depth;
    };
    bool openHere(std::uint32_t depth) const { return !open_.empty() && open_.back().depth == depth; }
    void leaveOpen() {
        unclosed_.insert(open_.back().line);
        open_.pop_back();
    }

    std::vector<Open> open_;
    std::unordered_set<std::uint32_t> unclosed_;
};

}  // namespace orvek
