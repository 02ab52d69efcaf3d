// The memory map, the register block and the interrupt priorities of the
// simulated chip.
#include "machine.h"

#include <algorithm>

namespace engine {

namespace {

// The SCI and SPI beside the timer's sources.
constexpr std::uint32_t sciSource = 1 << 12;
// settle() ORs this bit and sciSource into the same word as timer_.requests(), so neither may
// coincide with a timer_source bit.
constexpr std::uint32_t spiSource = 1 << 13;

// One row ties a request bit to the vector it fetches; the order of rows in the table below is
// itself the priority, so moving a row changes which interrupt wins.
struct SourceVector {
    std::uint32_t source;
    Vector vector;
};

// The maskable sources in the chip's fixed order, highest first (IRQ,
// above the real-time interrupt, has no pin here).
constexpr SourceVector priorityOrder[] = {
    {timer_source::RealTime, Vector::RealTime},
    {timer_source::IC1, Vector::InputCapture1},
    {timer_source::IC2, Vector::InputCapture2},
    {timer_source::IC3, Vector::InputCapture3},
    {timer_source::OC1, Vector::OutputCompare1},
    {timer_source::OC2, Vector::OutputCompare2},
    {timer_source::OC3, Vector::OutputCompare3},
    {timer_source::OC4, Vector::OutputCompare4},
    {timer_source::I4O5, Vector::OutputCompare5},
    {timer_source::Overflow, Vector::TimerOverflow},
    {timer_source::PulseOverflow, Vector::PulseAccumulatorOverflow},
    {timer_source::PulseInput, Vector::PulseAccumulatorInput},
    {spiSource, Vector::Spi},
    {sciSource, Vector::Sci},
};

// HPRIO's PSEL3:0: the source raised above the others (0101 and 0110 name
// IRQ, which keeps its place).
constexpr std::uint32_t promotedBy[16] = {
    timer_source::Overflow, timer_source::PulseOverflow, timer_source::PulseInput, spiSource,
    sciSource,              0,                           0,                        timer_source::RealTime,
    timer_source::IC1,      timer_source::IC2,           timer_source::IC3,        timer_source::OC1,
    timer_source::OC2,      timer_source::OC3,           timer_source::OC4,        timer_source::I4O5,
};

// Finds the row by exact match, so source must be a single bit. resolvePriority() calls it only
// with a bit that is pending, which keeps the 0 entries of promotedBy out.
constexpr std::uint16_t vectorOf(std::uint32_t source) {
    for (const SourceVector &row : priorityOrder)
        if (row.source == source) return static_cast<std::uint16_t>(row.vector);
    return 0;
}

}  // namespace

// eeprom_ keeps a reference to context_, so context_ has to be declared before it in the class,
// and the link set in the body still reaches it. That reference and the cell pointers in blocks_
// point into this object, which is why Machine cannot be copied.
Machine::Machine(const MachineOptions &options, MachineLink *link)
    : options_(options), flat_(0x10000), usage_(0x10000, 0), timer_(context_), sci_(context_),
      eeprom_(context_) {
    context_.link = link;
    // The counter is 32 bits wide because a range may end at $FFFF: a 16-bit counter would wrap to
    // 0 and the loop would not end.
    for (const auto &range : options_.ram)
        for (std::uint32_t a = range.first; a <= range.second; a++) flat_[a].flags = Writable | Mapped;
    // Known is left out, so a read before the first write misses the fast path and slowRead() can
    // report it.
    for (Cell &c : ram_) c.flags = Writable | Mapped;
    // The CONFIG cell, the port levels and the EEPROM cells are set before reset(), which latches
    // CONFIG and hands the levels of ports A and D to the timer and the SPI.
    eeprom_.setConfigCell(options_.config);
    ports_.setLevels(options_.portLevels);
    adc_.setValues(options_.adcValues);
    // Matches the $FF fill of Eeprom's own array. Without Writable, each program write to these
    // cells falls through to slowWrite() and so reaches the EEPROM's latch.
    for (unsigned i = 0; i < Eeprom::size; i++) eepromCells_[i] = Cell{0xFF, Known | Mapped | IsEeprom};
    reset();
}

bool Machine::inExternalRam(std::uint16_t address) const {
    for (const auto &range : options_.ram)
        if (address >= range.first && address <= range.second) return true;
    return false;
}

void Machine::reset() {
    // cycle_ keeps counting across resets; early() measures from this mark. A reset at cycle 1000
    // leaves the protected registers open through cycle 1063.
    resetCycle_ = cycle_;
    init_ = 0x01;
    registerBase_ = 0x1000;
    ramBase_ = 0x0000;
    initWritten_ = false;
    option_ = 0x10;
    hprio_ = 0x05;
    spi_.reset();
    spi_.setMisoLevel((ports_.level(Port::D) & 0x04) != 0);
    // Must come before cop_.reset() and remap(): both use the CONFIG value that this call latches
    // from the cell.
    eeprom_.reset();
    cop_.reset(cycle_, eeprom_.config());
    timer_.reset(cycle_, ports_.level(Port::A));
    sci_.reset(cycle_);
    ports_.reset();
    adc_.reset();
    resetRequested_ = false;
    // remap() needs the base addresses and the EEPROM state set above; settle() comes last because
    // it reads the requests and due times of the peripherals just reset.
    remap();
    settle();
}

// The block table: which 64 bytes are registers, internal RAM, EEPROM or
// the flat memory behind them. The register block wins over the RAM, the
// RAM over the EEPROM, and external RAM the user placed over the EEPROM
// hides it.
void Machine::remap() {
    for (unsigned b = 0; b < blocks_.size(); b++) {
        const auto address = static_cast<std::uint16_t>(b << 6);
        Block &block = blocks_[b];
        block.kind = BlockKind::Cells;
        // INIT places the registers at a multiple of $1000, so they fill exactly one 64-byte block
        // and an equality test is enough.
        if (address == registerBase_) {
            block.kind = BlockKind::Registers;
            block.cells = nullptr;
        } else if (static_cast<std::uint16_t>(address - ramBase_) < ram_.size()) {
            // The 16-bit wrap lets one comparison check both ends: with ramBase_ at $1000, address
            // $0FC0 gives $FFC0, which is not below 512.
            block.cells = &ram_[static_cast<std::uint16_t>(address - ramBase_)];
        } else if (eepromOn() && address >= Eeprom::first && address < Eeprom::first + Eeprom::size &&
                   !inExternalRam(address)) {
            block.cells = &eepromCells_[address - Eeprom::first];
            // This kind keeps reads off the fast path while EELAT is set, so writeRegister() has
            // to call remap() whenever EELAT changes.
            if (eeprom_.latched()) block.kind = BlockKind::LatchedEeprom;
        } else {
            block.cells = &flat_[address];
        }
    }
}

// Gives null for the register block, which has no cells; callers must test for it unless they have
// already ruled that block out.
Machine::Cell *Machine::cellFor(std::uint16_t address) {
    const Block &b = blocks_[address >> 6];
    return b.cells ? &b.cells[address & 63] : nullptr;
}
const Machine::Cell *Machine::cellFor(std::uint16_t address) const {
    const Block &b = blocks_[address >> 6];
    return b.cells ? &b.cells[address & 63] : nullptr;
}

bool Machine::load(std::uint16_t address, std::uint8_t value) {
    if (inRegisterBlock(address)) {
        // Kept behind the block, in case INIT moves it away.
        flat_[address] = Cell{value, static_cast<std::uint8_t>(Known | Loaded | Mapped |
                                                                (options_.writableImage ? Writable : 0))};
        return false;
    }
    Cell *c = cellFor(address);
    if (c->flags & IsEeprom) {
        // The byte goes into both copies. If only the cell had it, the next refreshEeprom() would
        // put the old array value back and mark the cell Written.
        eeprom_.load(static_cast<std::uint16_t>(address - Eeprom::first), value);
        c->value = value;
        c->flags |= Loaded;
        return true;
    }
    // Image bytes in the internal RAM are its first contents; elsewhere
    // they are ROM unless the image is writable.
    const bool internalRam = c >= ram_.data() && c < ram_.data() + ram_.size();
    c->value = value;
    // The flags are replaced, not added to, so an image byte that lands in external RAM loses
    // Writable and becomes ROM unless writableImage is set.
    c->flags = static_cast<std::uint8_t>(Known | Loaded | Mapped |
                                         (internalRam || options_.writableImage ? Writable : 0));
    return true;
}

// Takes what read() and fetch() cannot settle from a Known cell: registers, the latched EEPROM,
// and bytes without a known value. A fetch passes 0 as use, so it leaves no data-read mark.
Byte Machine::slowRead(std::uint16_t address, std::uint8_t use) {
    const Block &b = blocks_[address >> 6];
    if (b.kind == BlockKind::Registers) return Byte{readRegister(address & 63), true};
    Cell &c = b.cells[address & 63];
    usage_[address] |= use;
    if (b.kind == BlockKind::LatchedEeprom) {
        if (!(c.flags & WarnedRead)) {
            c.flags |= WarnedRead;
            context_.tell(NoticeKind::EepromReadLatched, address, cycle_);
        }
        return Byte{0xFF, false};
    }
    // A cell can be Written but not Known when the program stored an unknown value, for example a
    // copy of unwritten RAM. It returns that value, still unknown, without a notice.
    if (c.flags & (Known | Written)) return Byte{c.value, (c.flags & Known) != 0};
    if (c.flags & Mapped) {
        // RAM nobody wrote: $00, unknown, named once.
        if (!(c.flags & WarnedRead)) {
            c.flags |= WarnedRead;
            context_.tell(NoticeKind::UnwrittenRead, address, cycle_);
        }
        return Byte{0x00, false};
    }
    if (!(c.flags & WarnedRead)) {
        c.flags |= WarnedRead;
        context_.tell(NoticeKind::UnmappedRead, address, cycle_);
    }
    return Byte{0xFF, false};
}

void Machine::slowWrite(std::uint16_t address, Byte value) {
    const Block &b = blocks_[address >> 6];
    if (b.kind == BlockKind::Registers) {
        // Only the value is passed on; whether it was known is lost here, and slowRead() reports
        // register contents as known.
        writeRegister(address & 63, value.value);
        return;
    }
    Cell &c = b.cells[address & 63];
    if (c.flags & IsEeprom) {
        if (c.flags & WarnedWrite) {
            // Named once; the write still goes to the latch when EELAT is set.
            if (eeprom_.latched()) eeprom_.writeArray(address, value.value, cycle_);
        } else {
            // Only an unlatched write uses up the warning, since writeArray() gives its notice
            // only when EELAT is clear. The mark is set first, and later unlatched writes to this
            // address are dropped silently.
            if (!eeprom_.latched()) c.flags |= WarnedWrite;
            eeprom_.writeArray(address, value.value, cycle_);
        }
        return;
    }
    // The write is dropped either way. The mark stays in the cell across reset(), so each address
    // is named at most once in a run.
    if (c.flags & WarnedWrite) return;
    c.flags |= WarnedWrite;
    context_.tell((c.flags & Mapped) ? NoticeKind::RomWrite : NoticeKind::UnmappedWrite, address, cycle_);
}

std::uint8_t Machine::readRegister(unsigned offset) {
    std::uint8_t value = 0;
    if (offset == 0x00 || (offset >= 0x0B && offset <= 0x27)) {
        value = timer_.read(offset, cycle_);
    } else if (offset >= 0x02 && offset <= 0x0A) {
        value = ports_.read(offset);
    } else if (offset >= 0x2B && offset <= 0x2F) {
        value = sci_.read(offset, cycle_);
    } else if (offset >= 0x30 && offset <= 0x34) {
        value = adc_.read(offset, cycle_);
    } else {
        switch (offset) {
        case 0x28: case 0x29: case 0x2A: value = spi_.read(offset); break;
        case 0x35: value = eeprom_.readBprot(); break;
        case 0x39: value = option_; break;
        case 0x3B: value = eeprom_.readPprog(); break;
        case 0x3C: value = hprio_; break;
        case 0x3D: value = init_; break;
        // Reads the cell, not the latched copy, so a newly programmed CONFIG shows here at once
        // while eepromOn() keeps using the old value until the next reset.
        case 0x3F: value = eeprom_.configCell(); break;
        default: break;  // COPRST, TEST1 and the reserved addresses read as $00
        }
    }
    // Reading a register can change a peripheral's state, so the pending requests and the next
    // event are worked out again.
    settle();
    return value;
}

void Machine::writeRegister(unsigned offset, std::uint8_t value) {
    // Names each register once, using one bit per offset: the 64 offsets just fit the 64-bit mask.
    auto protectedWrite = [&] {
        const std::uint64_t bit = std::uint64_t{1} << offset;
        if (protectedWarned_ & bit) return;
        protectedWarned_ |= bit;
        context_.tell(NoticeKind::ProtectedRegisterWrite, static_cast<std::uint16_t>(offset), cycle_);
    };
    if (offset == 0x00 || (offset >= 0x0B && offset <= 0x27)) {
        timer_.write(offset, value, cycle_, early());
    } else if (offset >= 0x02 && offset <= 0x0A) {
        ports_.write(offset, value);
    } else if (offset >= 0x2B && offset <= 0x2F) {
        sci_.write(offset, value, cycle_);
    } else {
        switch (offset) {
        case 0x28: case 0x29: case 0x2A: spi_.write(offset, value, cycle_); break;
        case 0x30:
            // The notice is given once per machine, and the conversion is started whether or not
            // bit 7 of OPTION is set.
            if (!(option_ & 0x80) && !adcWarned_) {
                adcWarned_ = true;
                context_.tell(NoticeKind::AdcPoweredDown, 0x30, cycle_);
            }
            adc_.start(value, cycle_);
            break;
        case 0x35: eeprom_.writeBprot(value, cycle_, early()); break;
        case 0x39: {
            // IRQE, DLY and CR1:0 only in the first 64 cycles.
            constexpr std::uint8_t timed = 0x33;
            if (early()) {
                option_ = value;
            } else {
                // With option_ at $10, a late write of $93 differs in the timed bits ($83 & $33 =
                // $03), so it is reported; the next line then keeps $10 and takes only $80, giving
                // $90.
                if ((value ^ option_) & timed) protectedWrite();
                option_ = static_cast<std::uint8_t>((option_ & timed) | (value & ~timed));
            }
            cop_.setRate(option_ & 3);
            break;
        }
        case 0x3A: cop_.write(value, cycle_); break;
        case 0x3B: {
            // Sampled before writePprog(), which may change EELAT. Clearing EPGM there also
            // carries out the programming, so the cells are refreshed afterwards, and the 1024
            // blocks are rebuilt only if EELAT changed.
            const bool wasLatched = eeprom_.latched();
            eeprom_.writePprog(value, cycle_);
            if (eeprom_.takeChanged()) refreshEeprom();
            if (wasLatched != eeprom_.latched()) remap();
            break;
        }
        case 0x3C: hprio_ = static_cast<std::uint8_t>((hprio_ & 0xE0) | (value & 0x1F)); break;
        case 0x3D:
            // INIT: once, in the first 64 cycles: RAM (bits 7-4) and the
            // register block (bits 3-0) to the start of a 4 KiB page.
            if (early() && !initWritten_) {
                // A value of $10 puts the RAM at $1000 and the registers at $0000. If both halves
                // name the same page, the registers hide the first 64 bytes of RAM.
                initWritten_ = true;
                init_ = value;
                ramBase_ = static_cast<std::uint16_t>((value >> 4) << 12);
                registerBase_ = static_cast<std::uint16_t>((value & 0x0F) << 12);
                remap();
            } else if (value != init_) {
                protectedWrite();
            }
            break;
        // The address is fixed because Eeprom recognises CONFIG by $103F, wherever INIT has moved
        // the register block.
        case 0x3F: eeprom_.writeArray(0x103F, value, cycle_); break;
        default: break;
        }
    }
    settle();
}

void Machine::refreshEeprom() {
    for (unsigned i = 0; i < Eeprom::size; i++) {
        Cell &c = eepromCells_[i];
        const std::uint8_t now = eeprom_.byteAt(static_cast<std::uint16_t>(i));
        // Only a byte whose value changed counts as written: erasing a byte that is already $FF
        // leaves it unmarked, and holdsData() still skips it if it was not loaded.
        if (c.value != now) c.flags |= Written;
        c.value = now;
    }
}

// The interrupt requests and the next event, after anything that may
// have changed them.
void Machine::settle() {
    pending_ = timer_.requests() | (sci_.interruptRequested() ? sciSource : 0) |
               (spi_.interruptRequested() ? spiSource : 0);
    std::uint64_t next = std::min({timer_.nextEvent(), sci_.nextEvent(), spi_.nextEvent()});
    // Once the COP has timed out, its due time has passed and stays there until the reset;
    // counting it would make every advance() call runEvents().
    if (!resetRequested_) next = std::min(next, cop_.nextEvent());
    if (waitsIdle()) next = std::min(next, sci_.lastActivity() + options_.idleCycles);
    nextEvent_ = next;
}

void Machine::runEvents() {
    timer_.runUntil(cycle_);
    sci_.runUntil(cycle_);
    spi_.runUntil(cycle_);
    if (!resetRequested_ && cop_.nextEvent() <= cycle_) {
        resetRequested_ = true;
        // Reports the cycle the timeout was due, which can be earlier than cycle_ because
        // advance() moves by several cycles at a time.
        context_.tell(NoticeKind::CopTimeout, 0x3A, cop_.nextEvent(), static_cast<std::uint32_t>(cop_.timeout()));
    }
    if (waitsIdle() && cycle_ >= sci_.lastActivity() + options_.idleCycles) {
        // This makes waitsIdle() false from now on, and reset() does not clear it, so the idle end
        // is reached once per machine. The next line records whether a byte was waiting at that
        // moment.
        idleReached_ = true;
        idleUnread_ = sci_.holdsUnread();
    }
    settle();
}

// The line can bring nothing more the program takes: it has ended, or the
// program leaves the byte it brought unread.
bool Machine::waitsIdle() const {
    return options_.idleCycles && !idleReached_ && sci_.receiverEnabled() &&
           (sci_.inputEnded() || (options_.idleWhenUnread && sci_.holdsUnread()));
}

std::uint16_t Machine::resolvePriority() const {
    // After reset hprio_ is $05, whose entry is 0, so the fixed order applies. With $03 a pending
    // SPI request is served even before the real-time interrupt.
    const std::uint32_t promoted = promotedBy[hprio_ & 0x0F];
    if (promoted & pending_) return vectorOf(promoted);
    for (const SourceVector &row : priorityOrder)
        if (row.source & pending_) return static_cast<std::uint16_t>(row.vector);
    return 0;
}

bool Machine::canWake(bool xMasked, bool iMasked) const {
    (void)xMasked;
    if (cop_.enabled()) return true;  // its reset ends the wait
    if (iMasked) return false;
    return pending_ != 0 || timer_.mayInterrupt() || sci_.mayInterrupt() || spi_.mayInterrupt();
}

std::uint16_t Machine::pendingReset() {
    if (!resetRequested_) return 0;
    // reset() clears resetRequested_, so one timeout hands the COP vector to the CPU once, with
    // the peripherals and the memory map already reset.
    reset();
    return static_cast<std::uint16_t>(Vector::Cop);
}

std::uint8_t Machine::peek(std::uint16_t address) const {
    const Cell *c = cellFor(address);
    // Goes straight to the cell, so an EEPROM byte is visible even while EELAT is set. The
    // register block gives 0.
    return c ? c->value : 0;
}

bool Machine::wasLoaded(std::uint16_t address) const {
    const Cell *c = cellFor(address);
    return c && (c->flags & Loaded);
}

bool Machine::holdsData(std::uint16_t address) const {
    const Cell *c = cellFor(address);
    return c && (c->flags & (Loaded | Written));
}

}  // namespace engine
