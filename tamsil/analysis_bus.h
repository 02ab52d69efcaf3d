// The memory the analysis (-a) runs code on: a bus for the engine's CPU
// (engine/bus.h). Takes the image: its loaded bytes read as known and are
// ROM (a store into them is not applied); every other byte (RAM, the
// register block, inputs) reads as unknown until the run writes it, and
// then as what was written. A stack window may be given, a range that is
// plain RAM even over the image, where a call run keeps the return address
// of the call it starts from. The chip's 64 registers (at $1000, or where a
// write of INIT moves them) always read as unknown: a status, a flag or an
// input reads as the hardware left it, not as the program wrote it. Gives back, besides the bytes, what the run
// did with them: the writes of the last step, whether the return address
// was read, where a byte copied from the image came from, and a
// fingerprint of everything written (two ways of a fork with the same
// registers and the same fingerprint go on alike). No interrupt is ever
// pending: a run follows one entry at a time.
//
// A copy is a fork: the written bytes are kept in pages of 256 that copies
// share until one of them writes.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "engine/bus.h"
#include "image.h"

namespace tamsil {

class AnalysisBus {
public:
    // What the run wrote at an address; `from` is the image address the
    // value was read from just before, where it was a copy, or -1.
    struct Cell {
        engine::Byte byte{0, false};
        bool written = false;
        std::int32_t from = -1;
    };
    struct Write {
        std::uint16_t address;
        engine::Byte byte;
    };

    explicit AnalysisBus(const Image &image) : image_(&image) {}

    // A range of plain RAM whatever the image holds there (both ends
    // included), and the two bytes in it that hold the return address.
    void setStackWindow(std::uint16_t first, std::uint16_t last, std::uint16_t frame) {
        windowFirst_ = first;
        windowLast_ = last;
        frame_ = frame;
    }
    // While set, writes are dropped: a store through an address that is
    // not known is run once to go on, but writes nothing anyone could find.
    void setDropWrites(bool drop) { dropWrites_ = drop; }

    // The bus.
    engine::Byte read(std::uint16_t address) {
        if (address == frame_ || address == static_cast<std::uint16_t>(frame_ + 1)) frameReads_++;
        if (isRegister(address)) return {0, false};
        const Cell *c = cell(address);
        if (c && c->written) {
            if (readsOfWritten_.size() < 64) readsOfWritten_.push_back(address);
            return c->byte;
        }
        if (!inWindow(address) && image_->isLoaded(address)) {
            imageReads_++;
            if (address >= watchFirst_ && address <= watchLast_ && (watched_ < 0 || address > watched_))
                watched_ = address;
            lastRead_[0] = lastRead_[1];
            lastRead_[1] = address;
            return {image_->byteAt(address), true};
        }
        return {0, false};
    }
    engine::Byte fetch(std::uint16_t address) {
        const Cell *c = cell(address);
        if (c && c->written) return c->byte;
        if (!inWindow(address) && image_->isLoaded(address)) return {image_->byteAt(address), true};
        return {0, false};
    }
    void write(std::uint16_t address, engine::Byte value) {
        if (dropWrites_) return;
        if (!inWindow(address) && image_->isLoaded(address)) {
            romWrites_++;
            return;
        }
        if (writeCount_ < writes_.size()) writes_[writeCount_++] = {address, value};
        // INIT: the high four bits place the RAM, the low four the registers.
        if (isRegister(address) && (address & 0x3F) == initOffset && value.known)
            registers_ = static_cast<std::uint16_t>((value.value & 0x0F) << 12);
        Cell &c = writable(address);
        fingerprint_ ^= hash(address, c);
        c.byte = value;
        c.written = true;
        c.from = -1;
        // A value just read from the image and stored here is a copy of it.
        for (int k = 0; k < 2 && value.known; k++) {
            const std::int32_t r = lastRead_[k];
            if (r >= 0 && image_->byteAt(static_cast<std::uint32_t>(r)) == value.value) c.from = r;
        }
        fingerprint_ ^= hash(address, c);
    }
    void advance(unsigned) {}
    std::uint16_t pendingInterrupt(bool, bool) const { return 0; }
    bool canWake(bool, bool) const { return false; }
    std::uint16_t pendingReset() const { return 0; }

    // What the caller reads between steps.
    void beginStep() { writeCount_ = 0; }
    std::size_t writeCount() const { return writeCount_; }
    const Write &writeAt(std::size_t i) const { return writes_[i]; }
    // Reads of the two bytes of the return address.
    unsigned frameReads() const { return frameReads_; }
    std::uint64_t fingerprint() const { return fingerprint_; }
    // The byte at an address as the run left it, not counted as a read.
    Cell peek(std::uint16_t address) const {
        const Cell *c = cell(address);
        if (c && c->written) return *c;
        Cell image;
        if (!inWindow(address) && image_->isLoaded(address)) image.byte = {image_->byteAt(address), true};
        return image;
    }
    // The bytes the run wrote and read back since the last call (at most
    // 64): what a loop that waits for an interrupt handler to change RAM
    // reads. forgetRead makes them unknown, as a handler may have changed
    // them; it gives whether there were any.
    void clearReads() { readsOfWritten_.clear(); }
    bool forgetReads() {
        bool any = false;
        for (std::uint16_t a : readsOfWritten_) {
            const Cell *known = cell(a);
            if (!known || !known->byte.known) continue;
            Cell &c = writable(a);
            fingerprint_ ^= hash(a, c);
            c.byte.known = false;
            fingerprint_ ^= hash(a, c);
            any = true;
        }
        readsOfWritten_.clear();
        return any;
    }
    // A range of the image whose reads are watched (both ends included),
    // and the highest address read in it, or -1.
    void watch(std::uint16_t first, std::uint16_t last) {
        watchFirst_ = first;
        watchLast_ = last;
    }
    std::int32_t highestWatched() const { return watched_; }
    // Reads of the image's own bytes so far (data, not code): a loop that
    // makes them walks a table or a text.
    std::uint32_t imageReads() const { return imageReads_; }
    // Every byte this run wrote that was also written in the earlier copy
    // of it, with another known value there, becomes unknown: what a loop
    // counts in memory from one round to the next. With keepPointers, a
    // byte of a word that points into the image in both is kept.
    void forgetChangesSince(const AnalysisBus &before, bool keepPointers) {
        for (auto &[h, p] : pages_) {
            const Page *old = nullptr;
            for (const auto &[bh, bp] : before.pages_)
                if (bh == h) old = bp.get();
            if (!old || old == p.get()) continue;
            for (unsigned i = 0; i < 256; i++) {
                const Cell &now = (*p)[i], &was = (*old)[i];
                if (!now.written || !was.written || !now.byte.known || !was.byte.known || now.byte.value == was.byte.value)
                    continue;
                const auto address = static_cast<std::uint16_t>(h << 8 | i);
                if (keepPointers && (pointsIntoImage(before, address - 1u) || pointsIntoImage(before, address)))
                    continue;
                Cell &c = writable(address);
                fingerprint_ ^= hash(address, c);
                c.byte.known = false;
                fingerprint_ ^= hash(address, c);
            }
        }
    }
    // Whether the byte at the address is one the run wrote (not the image's).
    bool written(std::uint16_t address) const {
        const Cell *c = cell(address);
        return c && c->written;
    }

private:
    using Page = std::array<Cell, 256>;

    bool inWindow(std::uint16_t address) const { return address >= windowFirst_ && address <= windowLast_; }
    // Whether the word at the address is known here and in the other copy,
    // and an address of the image in both.
    bool pointsIntoImage(const AnalysisBus &other, std::uint32_t address) const {
        const auto a = static_cast<std::uint16_t>(address), b = static_cast<std::uint16_t>(address + 1);
        const Cell h = peek(a), l = peek(b), oh = other.peek(a), ol = other.peek(b);
        if (!h.byte.known || !l.byte.known || !oh.byte.known || !ol.byte.known) return false;
        return image_->isLoaded(static_cast<std::uint16_t>(h.byte.value << 8 | l.byte.value)) &&
               image_->isLoaded(static_cast<std::uint16_t>(oh.byte.value << 8 | ol.byte.value));
    }
    bool isRegister(std::uint16_t address) const {
        return !inWindow(address) && static_cast<std::uint16_t>(address - registers_) < registerCount;
    }
    static constexpr std::uint16_t registerCount = 0x40, initOffset = 0x3D;
    // The pages written, by the high byte of their address: a run writes
    // to a few (the stack, the zero page, the registers), so a fork copies
    // a short list.
    const Cell *cell(std::uint16_t address) const {
        const auto high = static_cast<std::uint8_t>(address >> 8);
        for (const auto &[h, p] : pages_)
            if (h == high) return &(*p)[address & 0xFF];
        return nullptr;
    }
    Cell &writable(std::uint16_t address) {
        const auto high = static_cast<std::uint8_t>(address >> 8);
        for (auto &[h, p] : pages_) {
            if (h != high) continue;
            if (p.use_count() > 1) p = std::make_shared<Page>(*p);
            return (*p)[address & 0xFF];
        }
        pages_.emplace_back(high, std::make_shared<Page>());
        return (*pages_.back().second)[address & 0xFF];
    }
    static std::uint64_t hash(std::uint16_t address, const Cell &c) {
        if (!c.written) return 0;
        const std::uint64_t value = c.byte.known ? static_cast<std::uint64_t>(c.byte.value) << 1 | 1u : 0u;
        std::uint64_t h = static_cast<std::uint64_t>(address) << 16 | value;
        h *= 0x9E3779B97F4A7C15ull;
        return h ^ (h >> 29);
    }

    const Image *image_;
    std::vector<std::pair<std::uint8_t, std::shared_ptr<Page>>> pages_;
    std::uint32_t windowFirst_ = 1, windowLast_ = 0;
    std::uint16_t frame_ = 0;
    std::uint16_t registers_ = 0x1000;
    std::int32_t lastRead_[2] = {-1, -1};
    bool dropWrites_ = false;
    unsigned frameReads_ = 0;
    std::uint32_t imageReads_ = 0;
    std::uint32_t watchFirst_ = 1, watchLast_ = 0;
    std::int32_t watched_ = -1;
    unsigned romWrites_ = 0;
    std::uint64_t fingerprint_ = 0;
    std::array<Write, 12> writes_{};
    std::vector<std::uint16_t> readsOfWritten_;
    std::size_t writeCount_ = 0;
};

}  // namespace tamsil
