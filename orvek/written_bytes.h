// The written bytes: takes every address the program emits a byte to, with
// the line that emits it, and gives back, for an address already written
// in this run, the line that wrote it first. It only remembers; the
// assembler decides what to say. While every write names the file of the
// first and no address is written twice, it keeps a bit an address and a
// log of two bytes a write (its count and how many lines on from the one
// before); the first address written again, or a second file, turns the
// log into the table of six bytes an address that finds the first writer
// at once.
// Both are taken from the system at the first byte, untouched pages
// staying free.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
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
    // returns true with that line in `first`, and the record stays with it;
    // a line of the same file names it by the very text of `place.file`.
    bool write(std::uint16_t address, LinePlace place, LinePlace &first);
    // The same for `count` addresses from `address` on, none past $FFFF:
    // returns how many were free before the first that an earlier line
    // wrote (count when none), with that line in `first`. Every free
    // address is noted, also after it.
    // A caller whose lines all name one file says so in `oneFile`, as
    // for writeFree.
    [[gnu::noinline]] std::size_t write(std::uint16_t address, std::size_t count, LinePlace place, LinePlace &first,
                                        bool oneFile = false);
    // Most lines write a few addresses that no line wrote before: when
    // `count` (1 to 8) addresses from `address` on, none past $FFFF, are
    // such, notes them as write does and returns true; otherwise notes
    // none and returns false, for write to tell. A caller whose lines all
    // name one file (a source that includes none) says so in `oneFile`:
    // the name is then compared only once.
    bool writeFree(std::uint16_t address, std::size_t count, LinePlace place, bool oneFile = false) {
        if (count - 1 >= 8) return false;
        if (logging_ && (oneFile || fileIndex(place.file) == 0)) {
            // Bit k of the word at byte b stands for address 8 * b + k; the
            // count fits in the bits of one word from any start.
            std::uint8_t *const at = bits_ + (address >> 3);
            const std::uint64_t word = loadBits(at);
            const std::uint64_t mask = ((std::uint64_t{1} << count) - 1) << (address & 7);
            if (word & mask) return false;
            storeBits(at, word | mask);
            log(address, count, place.line);
            return true;
        }
        if (!lines_) return false;
        // The entries are read and written two (or four) at once, from the
        // first and to the last, overlapping where fewer: no entry past
        // the count is touched.
        std::uint32_t *const lines = lines_ + address;
        const std::uint64_t linePair = place.line * std::uint64_t{0x100000001};
        if (count - 2 <= 2) {
            if (load<std::uint64_t>(lines) | load<std::uint64_t>(lines + count - 2)) return false;
            store(lines, linePair);
            store(lines + count - 2, linePair);
        } else if (count == 1) {
            if (lines[0]) return false;
            lines[0] = place.line;
        } else {
            if (load<std::uint64_t>(lines) | load<std::uint64_t>(lines + 2) | load<std::uint64_t>(lines + count - 4) |
                load<std::uint64_t>(lines + count - 2))
                return false;
            store(lines, linePair);
            store(lines + 2, linePair);
            store(lines + count - 4, linePair);
            store(lines + count - 2, linePair);
        }
        // The files' table holds 0, the first file's index, where nothing
        // was written: the bytes of a source of one file leave it as it is.
        if (oneFile && lastText_) {
            if (lastFile_ != 0) noteFile(address, count, lastFile_);
        } else {
            noteFile(address, count, fileIndex(place.file));
        }
        return true;
    }
    // The commonest write of a source of one file, with no call: 1 to 8
    // addresses, none past $FFFF, that no line wrote, right after those of
    // the write before, at most 255 lines on. Notes them and returns true;
    // otherwise notes none and returns false, for writeFree to tell. An
    // address so noted is never $0000.
    bool writeOn(std::uint16_t address, std::size_t count, std::uint32_t line) {
        const std::uint32_t delta = line - lastLine_;
        if (!logging_ || address != runEnd_ || delta > 0xFF || count - 1 >= 8) return false;
        std::uint8_t *const at = bits_ + (address >> 3);
        const std::uint64_t word = loadBits(at);
        const std::uint64_t mask = ((std::uint64_t{1} << count) - 1) << (address & 7);
        if (word & mask) return false;
        std::uint16_t *const entry = logEnd_;
        storeBits(at, word | mask);
        *entry = static_cast<std::uint16_t>(count | delta << 8);
        logEnd_ = entry + 1;
        lastLine_ = line;
        runEnd_ = address + static_cast<std::uint32_t>(count);
        return true;
    }

private:
    // The log: a write that goes on from where the one before ended, at
    // most 255 lines after it, takes an entry; any other starts a run.
    void log(std::uint16_t address, std::size_t count, std::uint32_t line) {
        const std::uint32_t delta = line - lastLine_;
        if (address != runEnd_ || delta > 0xFF) {
            runs_[runCount_++] = {static_cast<std::uint32_t>(logEnd_ - log_), line, address};
            *logEnd_++ = static_cast<std::uint16_t>(count);
        } else {
            *logEnd_++ = static_cast<std::uint16_t>(count | delta << 8);
        }
        lastLine_ = line;
        runEnd_ = address + static_cast<std::uint32_t>(count);
    }
    [[gnu::noinline]] void startLog(std::string_view file);
    // The table from the log, which ends.
    [[gnu::noinline]] void leaveLog();
    // Whether the `count` addresses from `address` on are free in the
    // bits; notes them when they are.
    bool takeBits(std::uint16_t address, std::size_t count);
    static std::uint64_t loadBits(const std::uint8_t *p) {
        std::uint64_t v = load<std::uint64_t>(p);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
        v = __builtin_bswap64(v);
#endif
        return v;
    }
    static void storeBits(std::uint8_t *p, std::uint64_t v) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
        v = __builtin_bswap64(v);
#endif
        store(p, v);
    }
    // The file of the count (1 to 8) entries from `at` on, in the same way.
    void noteFile(std::size_t at, std::size_t count, std::uint16_t file) {
        std::uint16_t *const files = files_ + at;
        if (count == 1) {
            files[0] = file;
        } else if (count < 4) {
            const std::uint32_t two = file * std::uint32_t{0x10001};
            store(files, two);
            store(files + count - 2, two);
        } else {
            const std::uint64_t four = file * std::uint64_t{0x0001000100010001};
            store(files, four);
            store(files + count - 4, four);
        }
    }
    // The index of the file's name: most bytes come from the file of the
    // bytes before them, whose name is compared first.
    std::uint16_t fileIndex(std::string_view file) {
        return file.size() == lastSize_ && sameText(file.data(), lastText_, file.size())
                   ? lastFile_
                   : findFile(file);
    }
    [[gnu::noinline]] std::uint16_t findFile(std::string_view file);
    [[gnu::noinline]] void allocate();
    // Whether the n bytes at a and b are the same; a short name is compared
    // in two loads of a fixed size from each (overlapping), with no call.
    static bool sameText(const char *a, const char *b, std::size_t n) {
        if (n > 16) return std::memcmp(a, b, n) == 0;
        if (n >= 8) return load<std::uint64_t>(a) == load<std::uint64_t>(b) &&
                           load<std::uint64_t>(a + n - 8) == load<std::uint64_t>(b + n - 8);
        if (n >= 4) return load<std::uint32_t>(a) == load<std::uint32_t>(b) &&
                           load<std::uint32_t>(a + n - 4) == load<std::uint32_t>(b + n - 4);
        for (std::size_t i = 0; i < n; i++)
            if (a[i] != b[i]) return false;
        return true;
    }
    template <typename T>
    static T load(const void *p) {
        T v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    template <typename T>
    static void store(void *p, T v) {
        std::memcpy(p, &v, sizeof v);
    }

    struct Free {
        void operator()(void *p) const { std::free(p); }
    };
    // One block of zeroed memory for both tables, large enough that the
    // system gives it as untouched pages (a page nobody writes to is never
    // touched). Indexed by address: the line (0 when the address holds no
    // byte), and the index of its file in fileNames_.
    std::unique_ptr<void, Free> block_;
    // The log, in a block of its own: the bits (8 bytes more, so that a word
    // can be read from any address), the entries and the runs. A write
    // takes at least one free address, so neither has more than 65536.
    struct Run {
        std::uint32_t first;   // its first entry
        std::uint32_t line;    // the line of its first entry
        std::uint16_t address;
    };
    std::unique_ptr<void, Free> logBlock_;
    bool logging_ = false;
    std::uint8_t *bits_ = nullptr;
    std::uint16_t *log_ = nullptr, *logEnd_ = nullptr;
    Run *runs_ = nullptr;
    std::uint32_t runCount_ = 0;
    std::uint32_t lastLine_ = 0;
    std::uint32_t runEnd_ = 0x10001;   // where no write ends
    std::uint32_t *lines_ = nullptr;
    std::uint16_t *files_ = nullptr;
    std::vector<std::string> fileNames_;
    std::uint16_t lastFile_ = 0;
    // The name of lastFile_ in fileNames_ (its text stays where it is until
    // the next name is added); no size matches it before the first.
    const char *lastText_ = nullptr;
    std::size_t lastSize_ = std::string_view::npos;
};

}  // namespace orvek
