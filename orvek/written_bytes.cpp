// The first writer of every address.
#include "written_bytes.h"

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

bool WrittenBytes::write(std::uint16_t address, LinePlace place, LinePlace &first) {
    if (!lines_) allocate();
    const std::uint16_t file = fileIndex(place.file);
    if (lines_[address]) {
        first = {files_[address] == file ? place.file : fileNames_[files_[address]], lines_[address]};
        return true;
    }
    lines_[address] = place.line;
    files_[address] = file;
    return false;
}

std::size_t WrittenBytes::write(std::uint16_t address, std::size_t count, LinePlace place, LinePlace &first) {
    if (count == 0) return 0;
    if (!lines_) allocate();
    const std::uint16_t file = fileIndex(place.file);
    std::size_t free = count;
    for (std::size_t i = 0; i < count; i++) {
        const std::size_t at = address + i;
        if (lines_[at]) {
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
