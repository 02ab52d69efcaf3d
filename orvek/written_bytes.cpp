// The first writer of every address.
#include "written_bytes.h"

#include <algorithm>
#include <new>

namespace orvek {

namespace {
constexpr std::size_t ADDRESSES = 0x10000;
}  // namespace

std::uint16_t WrittenBytes::findFile(std::string_view file) {
    std::size_t i = 0;
    while (i < fileNames_.size() && fileNames_[i] != file) i++;
    // More files than an index holds share the last index; only their name
    // in a message can then be wrong.
    if (i == fileNames_.size()) {
        if (fileNames_.size() <= 0xFFFF) fileNames_.emplace_back(file);
        i = fileNames_.size() - 1;
    }
    lastFile_ = static_cast<std::uint16_t>(i);
    // Adding a name can move the stored strings, so the cached pointer is taken again after every
    // search.
    lastText_ = fileNames_[i].data();
    lastSize_ = fileNames_[i].size();
    return lastFile_;
}

void WrittenBytes::allocate() {
    // The lines first: the files' table after them stays aligned.
    void *p = std::calloc(ADDRESSES, sizeof(std::uint32_t) + sizeof(std::uint16_t));
    if (!p) throw std::bad_alloc();
    block_.reset(p);
    lines_ = static_cast<std::uint32_t *>(p);
    files_ = reinterpret_cast<std::uint16_t *>(lines_ + ADDRESSES);
}

void WrittenBytes::startLog(std::string_view file) {
    // 8192 + 8 bytes is a multiple of 8, which keeps the entries and runs that follow aligned.
    constexpr std::size_t BITS = ADDRESSES / 8 + 8;
    void *p = std::calloc(1, BITS + ADDRESSES * sizeof(std::uint16_t) + ADDRESSES * sizeof(Run));
    if (!p) throw std::bad_alloc();
    logBlock_.reset(p);
    bits_ = static_cast<std::uint8_t *>(p);
    log_ = logEnd_ = reinterpret_cast<std::uint16_t *>(bits_ + BITS);
    runs_ = reinterpret_cast<Run *>(log_ + ADDRESSES);
    logging_ = true;
    // The one file is the first of the table's names, index 0.
    fileIndex(file);
}

void WrittenBytes::leaveLog() {
    // Allocating comes first: if it throws, the log is still whole and in use. The file table
    // needs no filling, as its zeroes already name the log's only file.
    allocate();
    for (std::uint32_t r = 0; r < runCount_; r++) {
        const auto end = r + 1 < runCount_ ? runs_[r + 1].first : static_cast<std::uint32_t>(logEnd_ - log_);
        std::uint32_t line = runs_[r].line;
        std::size_t at = runs_[r].address;
        for (std::uint32_t e = runs_[r].first; e < end; e++) {
            line += log_[e] >> 8;
            const std::size_t count = log_[e] & 0xFFu;
            for (std::size_t i = 0; i < count; i++) lines_[at + i] = line;
            at += count;
        }
    }
    logging_ = false;
    logBlock_.reset();
}

bool WrittenBytes::takeBits(std::uint16_t address, std::size_t count) {
    // All bits are tested before one is set, so a refused write leaves the log unchanged for the
    // replay.
    for (std::size_t i = 0; i < count; i++)
        if (bits_[(address + i) >> 3] >> ((address + i) & 7) & 1) return false;
    for (std::size_t i = 0; i < count; i++) bits_[(address + i) >> 3] |= static_cast<std::uint8_t>(1u << ((address + i) & 7));
    return true;
}

bool WrittenBytes::write(std::uint16_t address, LinePlace place, LinePlace &first) {
    if (logging_) leaveLog();
    if (!lines_) allocate();
    const std::uint16_t file = fileIndex(place.file);
    if (lines_[address]) {
        // A name from fileNames_ is only a view, good until another file is added.
        first = {files_[address] == file ? place.file : fileNames_[files_[address]], lines_[address]};
        return true;
    }
    lines_[address] = place.line;
    files_[address] = file;
    return false;
}

std::size_t WrittenBytes::write(std::uint16_t address, std::size_t count, LinePlace place, LinePlace &first,
                                bool oneFile) {
    if (count == 0) return 0;
    if (!lines_ && !logging_) startLog(place.file);
    if (logging_) {
        if ((oneFile || fileIndex(place.file) == 0) && takeBits(address, count)) {
            // An entry's count has eight bits, so 600 bytes become entries of 255, 255 and 90.
            for (std::size_t done = 0; done < count; done += 0xFF)
                log(static_cast<std::uint16_t>(address + done), std::min<std::size_t>(count - done, 0xFF), place.line);
            return count;
        }
        leaveLog();
    }
    if (!lines_) allocate();
    const std::uint16_t file = fileIndex(place.file);
    std::size_t free = count;
    for (std::size_t i = 0; i < count; i++) {
        const std::size_t at = address + i;
        if (lines_[at]) {
            // free still equal to count means no clash yet. With the second and fourth of four
            // addresses taken, the result is 1, and the first and third are noted.
            if (free == count) {
                free = i;
                first = {files_[at] == file ? place.file : fileNames_[files_[at]], lines_[at]};
            }
            continue;
        }
        lines_[at] = place.line;
        files_[at] = file;
    }
    return free;
}

}  // namespace orvek
