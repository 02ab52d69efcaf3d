// EEPROM programming and erasure through PPROG, block protection by BPROT.
#include "eeprom.h"

namespace engine {

namespace {
constexpr std::uint16_t configAddress = 0x103F;  // CONFIG's address in the latch (its register offset + $1000)
// 10 ms of programming at an E clock of 2 MHz.
constexpr std::uint64_t programmingCycles = 20000;
}  // namespace

void Eeprom::reset() {
    config_ = configCell_;
    pprog_ = 0;
    bprot_ = 0x1F;
    haveLatch_ = false;
}

bool Eeprom::isProtected(std::uint16_t address) const {
    if (address == configAddress) return (bprot_ & 0x10) != 0;
    const unsigned offset = address - first;
    // BPRT0-3: $B600-$B61F, $B620-$B65F, $B660-$B6DF, $B6E0-$B7FF.
    const int block = offset < 0x20 ? 0 : offset < 0x60 ? 1 : offset < 0xE0 ? 2 : 3;
    return (bprot_ >> block) & 1;
}

void Eeprom::writeArray(std::uint16_t address, std::uint8_t value, std::uint64_t now) {
    if (!(pprog_ & EELAT)) {
        context_.tell(NoticeKind::EepromWriteUnlatched, address, now);
        return;
    }
    if (pprog_ & EPGM) return;  // the latch is held while the charge pump runs
    haveLatch_ = true;
    latchAddress_ = address;
    latchData_ = value;
}

void Eeprom::writePprog(std::uint8_t value, std::uint64_t now) {
    value &= 0xDF;
    const bool wasProgramming = (pprog_ & EPGM) != 0;
    // EPGM can be set only once EELAT is; EELAT cannot change while EPGM is set.
    if ((value & EPGM) && !(pprog_ & EELAT)) value &= static_cast<std::uint8_t>(~EPGM);
    if (wasProgramming && (value & EPGM)) value |= EELAT;
    if (!wasProgramming && (value & EPGM)) programStart_ = now;
    if (wasProgramming && !(value & EPGM)) program(now);
    pprog_ = value;
    if (!(pprog_ & EELAT)) haveLatch_ = false;
}

void Eeprom::program(std::uint64_t now) {
    if (!haveLatch_) return;
    const std::uint64_t on = now - programStart_;
    if (isProtected(latchAddress_)) {
        context_.tell(NoticeKind::EepromProtected, latchAddress_, now);
        return;
    }
    if (on < programmingCycles)
        context_.tell(NoticeKind::EepromShortProgramming, latchAddress_, now, static_cast<std::uint32_t>(on));
    const bool isConfig = latchAddress_ == configAddress;
    if (pprog_ & ERASE) {
        if (isConfig) {
            configCell_ = 0xFF;
        } else if (pprog_ & BYTE) {
            bytes_[latchAddress_ - first] = 0xFF;
        } else if (pprog_ & ROW) {
            const unsigned row = (latchAddress_ - first) & ~0x0Fu;
            for (unsigned i = 0; i < 16; i++) bytes_[row + i] = 0xFF;
        } else {
            // A bulk erase: every byte whose block is not protected.
            for (unsigned i = 0; i < size; i++)
                if (!isProtected(static_cast<std::uint16_t>(first + i))) bytes_[i] = 0xFF;
        }
    } else if (isConfig) {
        configCell_ &= latchData_;
    } else {
        bytes_[latchAddress_ - first] &= latchData_;
        context_.tell(NoticeKind::EepromProgrammed, latchAddress_, now, bytes_[latchAddress_ - first]);
    }
    changed_ = true;
}

void Eeprom::writeBprot(std::uint8_t value, std::uint64_t now, bool early) {
    value &= 0x1F;
    // Bits can be set at any time, cleared only early.
    const std::uint8_t next = early ? value : static_cast<std::uint8_t>(bprot_ | value);
    if (!early && (value & bprot_) != bprot_) context_.tell(NoticeKind::ProtectedRegisterWrite, 0x35, now);
    bprot_ = next;
}

}  // namespace engine
