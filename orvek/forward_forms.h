// The direct forms of forward references (-z): takes the lines whose
// forward address came out at $100 or more, and gives whether a line's
// forward address is still assembled in the direct form. The layout starts
// short, every forward address direct; a line only ever grows to the
// extended form, so the pass driver's loop of first passes ends. The lines
// are the numbers of the source across its included files, the same in
// every pass.
#pragma once

#include <cstdint>
#include <unordered_set>

namespace orvek {

class ForwardForms {
public:
    bool direct(std::uint32_t line) const { return grown_.count(line) == 0; }
    // The address of the line came out at $100 or more: extended from now on.
    void grow(std::uint32_t line) {
        if (grown_.insert(line).second) grewThisRound_ = true;
    }
    void startRound() { grewThisRound_ = false; }
    bool grewThisRound() const { return grewThisRound_; }

private:
    std::unordered_set<std::uint32_t> grown_;
    bool grewThisRound_ = false;
};

}  // namespace orvek
