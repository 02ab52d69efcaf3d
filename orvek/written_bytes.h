// The written bytes: takes every address the program emits a byte to, with
// the line that emits it, and gives back, for an address already written
// in this run, the line that wrote it first. It only remembers; the
// assembler decides what to say. The record of an address costs six bytes
// and is taken from the system at the first byte, untouched pages staying
// free.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace orvek {

// A line as an editor finds it: the file and the line within it.
struct LinePlace {
    std::string_view file;
    std::uint32_t line = 0;
};

class WrittenBytes {
public:
    // Notes that `place` writes `address`. When an earlier line wrote it,
    // returns true with that line in `first`, and the record stays with it.
    bool write(std::uint16_t address, LinePlace place, LinePlace &first);
    // The same for `count` addresses from `address` on, none past $FFFF:
    // returns how many were free before the first that an earlier line
    // wrote (count when none), with that line in `first`. Every free
    // address is noted, also after it.
    std::size_t write(std::uint16_t address, std::size_t count, LinePlace place, LinePlace &first);

private:
    std::uint16_t fileIndex(std::string_view file);

    struct Free {
        void operator()(void *p) const { std::free(p); }
    };
    // Indexed by address: the line (0 when the address holds no byte) and
    // the index of its file in files_.
    std::unique_ptr<std::uint32_t[], Free> lines_;
    std::unique_ptr<std::uint16_t[], Free> files_;
    std::vector<std::string> fileNames_;
    std::uint16_t lastFile_ = 0;
};

}  // namespace orvek
