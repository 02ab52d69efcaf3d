// The readings of all opcodes of the four pages, built by the compiler from
// the chip's instruction set and tamsil's names for what the chip leaves
// undefined.
#include "opcode_map.h"

namespace tamsil {

namespace {

using hc11::Mnemonic;
using hc11::Mode;
using hc11::OpcodeRow;
using hc11::Page;

// The opcodes of the plain page that the chip leaves undefined and tamsil
// names all the same: $61 $62 $65 $6B and their extended twins $71 $72 $75
// $7B hold the AIM, OIM, EIM and TIM of the related 6301 (written without
// an operand, and the path ends there, as an illegal-opcode trap does),
// and $87 and $C7 sit where STAA and STAB immediate would be.  Every other
// undefined opcode is "***", a path end.
struct UndefinedName {
    std::uint8_t opcode;
    const char *name;  // empty: the chip's name of the mnemonic
    Mnemonic mnemonic;
    Mode mode;
    bool endsPath;
};

// clang-format off
constexpr UndefinedName undefinedNames[] = {
    {0x61, "AIM",   Mnemonic::NOP,  Mode::Inherent,   true},
    {0x62, "OIM",   Mnemonic::NOP,  Mode::Inherent,   true},
    {0x65, "EIM",   Mnemonic::NOP,  Mode::Inherent,   true},
    {0x6B, "TIM",   Mnemonic::NOP,  Mode::Inherent,   true},
    {0x71, "AIM",   Mnemonic::NOP,  Mode::Inherent,   true},
    {0x72, "OIM",   Mnemonic::NOP,  Mode::Inherent,   true},
    {0x75, "EIM",   Mnemonic::NOP,  Mode::Inherent,   true},
    {0x7B, "TIM",   Mnemonic::NOP,  Mode::Inherent,   true},
    {0x87, "",      Mnemonic::STAA, Mode::Immediate8, false},
    {0xC7, "",      Mnemonic::STAB, Mode::Immediate8, false},
};
// clang-format on
constexpr const char *unnamed = "***";

// The chip's rows by page and opcode, and which it defines.  (The rows are
// walked here rather than found one by one: a constant expression may not
// test a found row against null where the compiler checks null pointers.)
struct Chip {
    const OpcodeRow *row[hc11::pageCount][256];
    bool defines[hc11::pageCount][256];
};

constexpr Chip chipRows() {
    Chip chip{};
    for (const OpcodeRow *r = hc11::begin(); r != hc11::end(); ++r) {
        chip.row[static_cast<int>(r->page)][r->opcode] = r;
        chip.defines[static_cast<int>(r->page)][r->opcode] = true;
    }
    return chip;
}

constexpr Chip chip = chipRows();

constexpr bool defines(Page page, std::uint8_t opcode) { return chip.defines[static_cast<int>(page)][opcode]; }
constexpr const OpcodeRow &rowOf(Page page, std::uint8_t opcode) { return *chip.row[static_cast<int>(page)][opcode]; }

// Whether the chip has the instruction in the mode on any page.
constexpr bool hasForm(Mnemonic mnemonic, Mode mode) {
    for (const OpcodeRow *r = hc11::begin(); r != hc11::end(); ++r)
        if (r->mnemonic == mnemonic && r->mode == mode) return true;
    return false;
}

// An index register of the plain page's modes read as Y.
constexpr Mode byY(Mode mode) {
    switch (mode) {
    case Mode::IndexedX: return Mode::IndexedY;
    case Mode::IndexedXMask: return Mode::IndexedYMask;
    case Mode::IndexedXMaskBranch: return Mode::IndexedYMaskBranch;
    default: return mode;
    }
}

// Control leaves for good after BRA, JMP, RTS and RTI.  SWI's service
// routine comes back with RTI to the byte after it, so the path goes on.
constexpr bool endsStraightPath(hc11::Flow flow) { return !hc11::fallsThrough(flow) && flow != hc11::Flow::Trap; }

// What an operand names: a jump, call or branch target, or data as wide as
// the instruction reads or writes it.  An indexed address is not known
// before run time, and an 8-bit immediate is a number.
constexpr ReferenceKind firstReferenceOf(Mnemonic mnemonic, Mode mode) {
    const hc11::MnemonicFacts &facts = hc11::facts(mnemonic);
    switch (mode) {
    case Mode::Relative: return ReferenceKind::Label;
    case Mode::Immediate16: return ReferenceKind::Immediate;
    case Mode::Direct:
    case Mode::Extended:
    case Mode::DirectMask:
    case Mode::DirectMaskBranch:
        if (facts.flow == hc11::Flow::Jump || facts.flow == hc11::Flow::Call) return ReferenceKind::Label;
        return facts.width == 2 ? ReferenceKind::Word : facts.width == 1 ? ReferenceKind::Byte : ReferenceKind::None;
    default: return ReferenceKind::None;
    }
}

constexpr void setName(OpcodeReading &reading, const char *name) {
    for (char &c : reading.name) c = *name != '\0' ? *name++ : ' ';
}

constexpr void setName(OpcodeReading &reading, std::string_view name) {
    std::size_t i = 0;
    for (char &c : reading.name) c = i < name.size() ? name[i++] : ' ';
}

constexpr void readAs(OpcodeReading &reading, Mnemonic mnemonic, Mode mode) {
    setName(reading, hc11::name(mnemonic));
    reading.named = true;
    reading.mnemonic = mnemonic;
    reading.mode = mode;
    reading.endsPath = endsStraightPath(hc11::facts(mnemonic).flow);
    reading.extendedWithDirectForm = mode == Mode::Extended && hasForm(mnemonic, Mode::Direct);
    reading.firstReference = firstReferenceOf(mnemonic, mode);
    reading.secondReference = hc11::branches(mode) && mode != Mode::Relative ? ReferenceKind::Label : ReferenceKind::None;
}

// An opcode the plain page leaves undefined, after any prefix.
constexpr void readUndefined(OpcodeReading &reading, std::uint8_t opcode) {
    for (const UndefinedName &u : undefinedNames) {
        if (u.opcode != opcode) continue;
        readAs(reading, u.mnemonic, u.mode);
        if (u.name[0] != '\0') {
            setName(reading, u.name);
            reading.named = false;
        }
        reading.endsPath = u.endsPath;
        return;
    }
    setName(reading, unnamed);
    reading.undefined = true;
    reading.endsPath = true;
}

// The chip defines few opcodes behind $1A and $CD and not all behind $18;
// the bytes still run on the chip.  An opcode the page leaves undefined
// reads as the plain one, by Y after $18 and by X after $1A and $CD; where
// the page defines the indexed opcode of the same column for the same
// instruction of the plain page, it reads as that one in its own mode
// (1A CE as LDY #, CD 83 as CPD #, CD DF as STX by Y, like 1A EE, CD A3
// and CD EF).
constexpr void readOffPage(OpcodeReading &reading, Page page, std::uint8_t opcode) {
    if (!defines(Page::Plain, opcode)) return readUndefined(reading, opcode);
    const OpcodeRow &plain = rowOf(Page::Plain, opcode);
    bool indexByY = page == Page::Page2;
    Mnemonic mnemonic = plain.mnemonic;
    const auto indexedOpcode = static_cast<std::uint8_t>((opcode & 0xCF) | 0x20);
    if (opcode >= 0x80 && defines(page, indexedOpcode) && defines(Page::Plain, indexedOpcode) &&
        rowOf(Page::Plain, indexedOpcode).mnemonic == plain.mnemonic) {
        mnemonic = rowOf(page, indexedOpcode).mnemonic;
        indexByY = hc11::indexedByY(rowOf(page, indexedOpcode).mode);
    }
    readAs(reading, mnemonic, indexByY ? byY(plain.mode) : plain.mode);
}

constexpr OpcodeReading readingFor(Page page, std::uint8_t opcode) {
    OpcodeReading reading{};
    if (defines(page, opcode)) {
        reading.row = &rowOf(page, opcode);
        readAs(reading, rowOf(page, opcode).mnemonic, rowOf(page, opcode).mode);
    }
    else if (page == Page::Plain)
        readUndefined(reading, opcode);
    else
        readOffPage(reading, page, opcode);
    return reading;
}

struct ReadingTable {
    OpcodeReading of[hc11::pageCount][256];
};

constexpr ReadingTable buildReadings() {
    ReadingTable table{};
    for (int page = 0; page < hc11::pageCount; page++)
        for (int opcode = 0; opcode < 256; opcode++)
            table.of[page][opcode] = readingFor(static_cast<Page>(page), static_cast<std::uint8_t>(opcode));
    return table;
}

constexpr ReadingTable readings = buildReadings();

}  // namespace

const OpcodeReading &readingOf(Page page, std::uint8_t opcode) {
    return readings.of[static_cast<int>(page)][opcode];
}

}  // namespace tamsil
