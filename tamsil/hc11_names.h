// The names the HC11 gives its control registers and interrupt vectors,
// as data: what share/tamsil/hc11.info says, built in for the extended
// source (-x).  Takes nothing; gives the 49 registers of the 64-byte block
// by their offset from its base ($1000 after reset, where INIT puts it),
// and the 21 vectors by their slot, each with the name of the slot, a short
// name for the routine it points to, and what raises it.  It never decides
// where the block lies or which names a run uses.
#pragma once

#include <cstdint>
#include <string_view>

namespace tamsil {

struct RegisterName {
    std::uint8_t offset;  // from the base of the block
    std::string_view name;
    std::string_view meaning;
};

// The block after reset; INIT can move it to any $x000.
constexpr std::uint16_t defaultRegisterBase = 0x1000;
constexpr std::uint16_t registerBlockSize = 0x40;

// clang-format off
// 16-bit registers are named at their first (high) byte; $01, $06 and
// $35-$38 have no name.
constexpr RegisterName registerNames[] = {
    {0x00, "PORTA",  "port A data"},
    {0x02, "PIOC",   "parallel I/O control"},
    {0x03, "PORTC",  "port C data"},
    {0x04, "PORTB",  "port B data"},
    {0x05, "PORTCL", "port C latched"},
    {0x07, "DDRC",   "port C data direction"},
    {0x08, "PORTD",  "port D data"},
    {0x09, "DDRD",   "port D data direction"},
    {0x0A, "PORTE",  "port E data (analog inputs)"},
    {0x0B, "CFORC",  "timer compare force"},
    {0x0C, "OC1M",   "output compare 1 mask"},
    {0x0D, "OC1D",   "output compare 1 data"},
    {0x0E, "TCNT",   "timer counter, 16 bits"},
    {0x10, "TIC1",   "input capture 1, 16 bits"},
    {0x12, "TIC2",   "input capture 2, 16 bits"},
    {0x14, "TIC3",   "input capture 3, 16 bits"},
    {0x16, "TOC1",   "output compare 1, 16 bits"},
    {0x18, "TOC2",   "output compare 2, 16 bits"},
    {0x1A, "TOC3",   "output compare 3, 16 bits"},
    {0x1C, "TOC4",   "output compare 4, 16 bits"},
    {0x1E, "TOC5",   "output compare 5, 16 bits"},
    {0x20, "TCTL1",  "timer control 1"},
    {0x21, "TCTL2",  "timer control 2"},
    {0x22, "TMSK1",  "timer interrupt mask 1"},
    {0x23, "TFLG1",  "timer interrupt flags 1"},
    {0x24, "TMSK2",  "timer interrupt mask 2"},
    {0x25, "TFLG2",  "timer interrupt flags 2"},
    {0x26, "PACTL",  "pulse accumulator control"},
    {0x27, "PACNT",  "pulse accumulator count"},
    {0x28, "SPCR",   "SPI control"},
    {0x29, "SPSR",   "SPI status"},
    {0x2A, "SPDR",   "SPI data"},
    {0x2B, "BAUD",   "SCI baud rate"},
    {0x2C, "SCCR1",  "SCI control 1"},
    {0x2D, "SCCR2",  "SCI control 2"},
    {0x2E, "SCSR",   "SCI status"},
    {0x2F, "SCDR",   "SCI data"},
    {0x30, "ADCTL",  "A/D control and status"},
    {0x31, "ADR1",   "A/D result 1"},
    {0x32, "ADR2",   "A/D result 2"},
    {0x33, "ADR3",   "A/D result 3"},
    {0x34, "ADR4",   "A/D result 4"},
    {0x39, "OPTION", "system configuration options"},
    {0x3A, "COPRST", "COP watchdog reset"},
    {0x3B, "PPROG",  "EEPROM programming control"},
    {0x3C, "HPRIO",  "highest priority interrupt and mode"},
    {0x3D, "INIT",   "RAM and register mapping"},
    {0x3E, "TEST1",  "factory test"},
    {0x3F, "CONFIG", "system configuration (EEPROM)"},
};

struct VectorName {
    std::uint16_t slot;
    std::string_view slotName;  // the name hc11.info gives the slot
    std::string_view routine;   // the name of the routine it points to
    std::string_view meaning;
};

// From $FFD6 up, highest priority last.
constexpr VectorName vectorSlots[] = {
    {0xFFD6, "SCIVEC",   "sci",   "SCI serial system"},
    {0xFFD8, "SPIVEC",   "spi",   "SPI serial transfer complete"},
    {0xFFDA, "PAIVEC",   "pai",   "pulse accumulator input edge"},
    {0xFFDC, "PAOVVEC",  "paov",  "pulse accumulator overflow"},
    {0xFFDE, "TOFVEC",   "tof",   "timer overflow"},
    {0xFFE0, "OC5VEC",   "oc5",   "timer output compare 5"},
    {0xFFE2, "OC4VEC",   "oc4",   "timer output compare 4"},
    {0xFFE4, "OC3VEC",   "oc3",   "timer output compare 3"},
    {0xFFE6, "OC2VEC",   "oc2",   "timer output compare 2"},
    {0xFFE8, "OC1VEC",   "oc1",   "timer output compare 1"},
    {0xFFEA, "IC3VEC",   "ic3",   "timer input capture 3"},
    {0xFFEC, "IC2VEC",   "ic2",   "timer input capture 2"},
    {0xFFEE, "IC1VEC",   "ic1",   "timer input capture 1"},
    {0xFFF0, "RTIVEC",   "rti",   "real-time interrupt"},
    {0xFFF2, "IRQVEC",   "irq",   "IRQ pin"},
    {0xFFF4, "XIRQVEC",  "xirq",  "XIRQ pin"},
    {0xFFF6, "SWIVEC",   "swi",   "software interrupt"},
    {0xFFF8, "ILLOPVEC", "illop", "illegal opcode trap"},
    {0xFFFA, "COPVEC",   "cop",   "COP watchdog failure"},
    {0xFFFC, "CLMVEC",   "clm",   "clock monitor failure"},
    {0xFFFE, "RESETVEC", "reset", "reset"},
};
// clang-format on

constexpr bool vectorSlotsInOrder() {
    std::uint16_t slot = 0xFFD6;
    for (const VectorName &v : vectorSlots) {
        if (v.slot != slot) return false;
        slot = static_cast<std::uint16_t>(slot + 2);
    }
    return slot == 0;
}
static_assert(vectorSlotsInOrder(), "one row per vector slot, from $FFD6 to $FFFE");

constexpr bool registersInOrder() {
    int last = -1;
    for (const RegisterName &r : registerNames) {
        if (r.offset <= last || r.offset >= registerBlockSize) return false;
        last = r.offset;
    }
    return true;
}
static_assert(registersInOrder(), "registers by increasing offset inside the block");

// The row of a vector slot, or null.
constexpr const VectorName *vectorSlotAt(std::uint32_t address) {
    if (address < vectorSlots[0].slot || address > 0xFFFE || (address & 1)) return nullptr;
    return &vectorSlots[(address - vectorSlots[0].slot) / 2];
}

// The register at an offset of the block, or null.
constexpr const RegisterName *registerAt(unsigned offset) {
    for (const RegisterName &r : registerNames)
        if (r.offset == offset) return &r;
    return nullptr;
}

}  // namespace tamsil
