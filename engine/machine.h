// The simulated MC68HC11E9 around the CPU: a bus for the CPU template
// (engine/bus.h). It holds the memory map (the register block at $1000,
// moved by INIT; 512 bytes of internal RAM at $0000, also moved by INIT;
// the external RAM ranges the user gives; the image's bytes, which are ROM
// unless made writable; the EEPROM at $B600-$B7FF) and the peripherals:
// the SCI, the SPI, the timer with port A, the COP watchdog, the EEPROM
// with PPROG, BPROT and CONFIG, ports B-E and the A/D converter. Takes the options and
// the image's bytes; gives bytes that know whether they were ever written,
// the interrupt the priorities (HPRIO) select, the COP's reset, and what
// the run needs to know afterwards (which bytes were executed, read,
// loaded, written). Time passes only through advance; each peripheral is
// called when its next event is due, not on every cycle. It writes no text:
// what a user should hear of goes to the MachineLink as a Notice.
#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "bus.h"
#include "cop.h"
#include "eeprom.h"
#include "notices.h"
#include "ports.h"
#include "sci.h"
#include "spi.h"
#include "timer.h"

namespace engine {

struct MachineOptions {
    // External RAM, as an expanded-mode board has: first and last address.
    std::vector<std::pair<std::uint16_t, std::uint16_t>> ram;
    // The image's bytes can be written (otherwise they are ROM).
    bool writableImage = false;
    std::array<std::uint8_t, portCount> portLevels{};
    std::array<std::uint8_t, 8> adcValues{};
    // The CONFIG cell: $0F (NOSEC, NOCOP, ROMON, EEON) is the E9's as
    // shipped; NOCOP (bit 2) clear turns the COP watchdog on.
    std::uint8_t config = 0x0F;
    // Cycles after the end of the line input (or with a received byte left
    // unread) in which the program neither sends nor reads a byte before
    // the run is asked to stop; 0: never.
    std::uint64_t idleCycles = 0;
    // Whether a byte left unread also starts that count (not for a person
    // typing ahead on a terminal).
    bool idleWhenUnread = true;
};

// The per-address marks of what the run did with an address.
namespace usage {
constexpr std::uint8_t DataRead = 1 << 0;  // read as data by an instruction
}  // namespace usage

class Machine {
public:
    Machine(const MachineOptions &options, MachineLink *link);
    Machine(const Machine &) = delete;
    Machine &operator=(const Machine &) = delete;

    // A byte of the image, before the run. False when it lies under the
    // register block, where no program can read it.
    bool load(std::uint16_t address, std::uint8_t value);

    // The reset of the peripherals and the memory map (not of memory).
    void reset();

    // The bus.
    Byte read(std::uint16_t address) {
        const Block &b = blocks_[address >> 6];
        if (b.kind == BlockKind::Cells) {
            const Cell &c = b.cells[address & 63];
            usage_[address] |= usage::DataRead;
            if (c.flags & Known) return Byte{c.value, true};
        }
        return slowRead(address, usage::DataRead);
    }
    // Instruction bytes and vectors; what ran is the run's to mark (it
    // knows an opcode from a vector).
    Byte fetch(std::uint16_t address) {
        const Block &b = blocks_[address >> 6];
        if (b.kind == BlockKind::Cells) {
            const Cell &c = b.cells[address & 63];
            if (c.flags & Known) return Byte{c.value, true};
        }
        return slowRead(address, 0);
    }
    void write(std::uint16_t address, Byte value) {
        const Block &b = blocks_[address >> 6];
        if (b.kind == BlockKind::Cells) {
            Cell &c = b.cells[address & 63];
            if (c.flags & Writable) {
                c.value = value.value;
                c.flags = static_cast<std::uint8_t>((c.flags & ~Known) | Written | (value.known ? Known : 0));
                return;
            }
        }
        slowWrite(address, value);
    }
    void advance(unsigned cycles) {
        cycle_ += cycles;
        if (cycle_ >= nextEvent_) runEvents();
    }
    std::uint16_t pendingInterrupt(bool xMasked, bool iMasked) {
        (void)xMasked;  // no XIRQ pin: XIRQ never asks
        if (iMasked || !pending_) return 0;
        return resolvePriority();
    }
    bool canWake(bool xMasked, bool iMasked) const;
    std::uint16_t pendingReset();

    // For the run.
    // The address of the instruction about to run, which notices name.
    void setInstructionAddress(std::uint16_t pc) { context_.pc = pc; }
    std::uint64_t cycles() const { return cycle_; }
    // The cycle of the next event of any peripheral: until then nothing
    // changes unless the program accesses a register (a waiting CPU can skip there).
    std::uint64_t nextEvent() const { return nextEvent_; }
    // The COP has timed out: the next pendingReset resets.
    bool resetRequested() const { return resetRequested_; }
    // Whether the byte holds a value something loaded or wrote (an opcode
    // there can run); the register block always does.
    bool holdsValue(std::uint16_t address) const {
        const Block &b = blocks_[address >> 6];
        return b.kind == BlockKind::Registers || (b.cells[address & 63].flags & (Known | Written)) != 0;
    }
    // The byte without any effect on the machine (no flag clears, no mark).
    std::uint8_t peek(std::uint16_t address) const;
    // Whether the idle time has passed: after the end of the input, or
    // with a received byte the program leaves unread.
    bool idleReached() const { return idleReached_; }
    bool idleWithUnreadInput() const { return idleUnread_; }
    std::uint8_t usageOf(std::uint16_t address) const { return usage_[address]; }
    bool wasLoaded(std::uint16_t address) const;
    // Loaded or written, and not in the register block: what a dump holds.
    bool holdsData(std::uint16_t address) const;
    std::uint16_t registerBase() const { return registerBase_; }
    bool inRegisterBlock(std::uint16_t address) const {
        return static_cast<std::uint16_t>(address - registerBase_) < 0x40;
    }

    // For the tests.
    const Timer &timer() const { return timer_; }
    const Sci &sci() const { return sci_; }
    const Cop &cop() const { return cop_; }

private:
    enum class BlockKind : std::uint8_t { Cells, Registers, LatchedEeprom };
    // Flags of a memory cell.
    static constexpr std::uint8_t Known = 1 << 0;      // holds a known value
    static constexpr std::uint8_t Written = 1 << 1;    // the program wrote it
    static constexpr std::uint8_t Loaded = 1 << 2;     // the image gave it
    static constexpr std::uint8_t Writable = 1 << 3;   // RAM
    static constexpr std::uint8_t Mapped = 1 << 4;     // RAM, ROM or EEPROM: some memory is there
    static constexpr std::uint8_t WarnedRead = 1 << 5;
    static constexpr std::uint8_t WarnedWrite = 1 << 6;
    static constexpr std::uint8_t IsEeprom = 1 << 7;
    struct Cell {
        std::uint8_t value = 0;
        std::uint8_t flags = 0;
    };
    struct Block {
        Cell *cells = nullptr;
        BlockKind kind = BlockKind::Cells;
    };

    Byte slowRead(std::uint16_t address, std::uint8_t use);
    void slowWrite(std::uint16_t address, Byte value);
    std::uint8_t readRegister(unsigned offset);
    void writeRegister(unsigned offset, std::uint8_t value);
    Cell *cellFor(std::uint16_t address);
    const Cell *cellFor(std::uint16_t address) const;
    void remap();
    void refreshEeprom();
    void runEvents();
    void settle();
    std::uint16_t resolvePriority() const;
    bool waitsIdle() const;
    bool early() const { return cycle_ - resetCycle_ < 64; }
    bool eepromOn() const { return (eeprom_.config() & 0x01) != 0; }
    bool inExternalRam(std::uint16_t address) const;

    MachineOptions options_;
    MachineContext context_;
    std::vector<Cell> flat_;       // 65,536: every address outside the internal RAM and the EEPROM
    std::array<Cell, 512> ram_{};  // the internal RAM
    std::array<Cell, Eeprom::size> eepromCells_{};
    std::vector<std::uint8_t> usage_;
    std::array<Block, 1024> blocks_{};  // 64 bytes each
    std::uint64_t cycle_ = 0, resetCycle_ = 0;
    std::uint64_t nextEvent_ = 0;
    std::uint32_t pending_ = 0;
    bool resetRequested_ = false;
    bool idleReached_ = false, idleUnread_ = false;
    std::uint16_t registerBase_ = 0x1000, ramBase_ = 0x0000;
    std::uint8_t init_ = 0x01, option_ = 0x10, hprio_ = 0x05;
    bool initWritten_ = false;
    bool adcWarned_ = false;
    std::uint64_t protectedWarned_ = 0;  // registers already named, by offset bit
    Timer timer_;
    Sci sci_;
    Spi spi_;
    Cop cop_;
    Eeprom eeprom_;
    Ports ports_;
    Adc adc_;
};

}  // namespace engine
