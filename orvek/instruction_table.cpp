// The rows of the instruction table and the matching of a mnemonic field.
#include "instruction_table.h"

#include <cstring>

namespace orvek {

namespace {

using K = InstructionKind;

constexpr InstructionRow directive(std::string_view name, Directive d) {
    return {name, K::Directive, 0, {0, 0}, d};
}
// A segment of the aspisys dialect, numbered in its opcode byte.
constexpr InstructionRow segment(std::string_view name, std::uint8_t number) {
    return {name, K::Directive, 0, {number, 0}, Directive::Segment};
}
constexpr InstructionRow op(std::string_view name, K kind, std::uint8_t byte) {
    return {name, kind, 1, {byte, 0}, Directive::None};
}
// A page prefix byte, then the opcode.
constexpr InstructionRow op(std::string_view name, K kind, std::uint8_t prefix, std::uint8_t byte) {
    return {name, kind, 2, {prefix, byte}, Directive::None};
}

// The order matters: a three-letter stem names the first row that begins
// with it (BRC is BRCLR, XGD is XGDX).
// clang-format off
constexpr InstructionRow ROWS[] = {
    directive("ORG", Directive::Org),
    directive("EQU", Directive::Equ),
    directive("SET", Directive::Set),
    directive("END", Directive::End),
    directive("OPT", Directive::Opt),
    directive("NAM", Directive::Nam),
    directive("FCB", Directive::Fcb),
    directive("FDB", Directive::Fdb),
    directive("FCC", Directive::Fcc),
    directive("RMB", Directive::Rmb),
    // 0x0x to 0x3x: inherent
    op("NOP",  K::Inherent, 0x01),
    op("TAP",  K::Inherent, 0x06),
    op("TPA",  K::Inherent, 0x07),
    op("INX",  K::Inherent, 0x08),
    op("DEX",  K::Inherent, 0x09),
    op("CLV",  K::Inherent, 0x0A),
    op("SEV",  K::Inherent, 0x0B),
    op("CLC",  K::Inherent, 0x0C),
    op("SEC",  K::Inherent, 0x0D),
    op("CLI",  K::Inherent, 0x0E),
    op("SEI",  K::Inherent, 0x0F),
    op("SBA",  K::Inherent, 0x10),
    op("CBA",  K::Inherent, 0x11),
    op("TAB",  K::Inherent, 0x16),
    op("TBA",  K::Inherent, 0x17),
    op("DAA",  K::Inherent, 0x19),
    op("ABA",  K::Inherent, 0x1B),
    op("TSX",  K::Inherent, 0x30),
    op("INS",  K::Inherent, 0x31),
    op("DES",  K::Inherent, 0x34),
    op("TXS",  K::Inherent, 0x35),
    op("RTS",  K::Inherent, 0x39),
    op("RTI",  K::Inherent, 0x3B),
    op("WAI",  K::Inherent, 0x3E),
    op("SWI",  K::Inherent, 0x3F),
    op("ABX",  K::Inherent, 0x3A),
    op("MUL",  K::Inherent, 0x3D),
    op("XGDX", K::Inherent, 0x8F),
    // Y forms of the index instructions: page prefix 18, then the X opcode
    op("ABY",  K::Inherent, 0x18, 0x3A),
    op("DEY",  K::Inherent, 0x18, 0x09),
    op("INY",  K::Inherent, 0x18, 0x08),
    op("TSY",  K::Inherent, 0x18, 0x30),
    op("TYS",  K::Inherent, 0x18, 0x35),
    op("XGDY", K::Inherent, 0x18, 0x8F),
    op("FDIV", K::Inherent, 0x03),
    op("IDIV", K::Inherent, 0x02),
    op("STOP", K::Inherent, 0xCF),
    op("TEST", K::Inherent, 0x00),
    // 0x2x: relative branches, and BSR
    op("BRA",  K::Branch, 0x20),
    op("BHI",  K::Branch, 0x22),
    op("BLS",  K::Branch, 0x23),
    op("BCC",  K::Branch, 0x24),
    op("BCS",  K::Branch, 0x25),
    op("BNE",  K::Branch, 0x26),
    op("BEQ",  K::Branch, 0x27),
    op("BVC",  K::Branch, 0x28),
    op("BVS",  K::Branch, 0x29),
    op("BPL",  K::Branch, 0x2A),
    op("BMI",  K::Branch, 0x2B),
    op("BGE",  K::Branch, 0x2C),
    op("BLT",  K::Branch, 0x2D),
    op("BGT",  K::Branch, 0x2E),
    op("BLE",  K::Branch, 0x2F),
    op("BSR",  K::Branch, 0x8D),
    op("BRN",  K::Branch, 0x21),
    op("BHS",  K::Branch, 0x24),
    op("BLO",  K::Branch, 0x25),
    // 0x4x: read-modify-write, the byte of the accumulator A form
    op("NEG",  K::ReadModifyWrite, 0x40),
    op("COM",  K::ReadModifyWrite, 0x43),
    op("ROR",  K::ReadModifyWrite, 0x46),
    op("ASR",  K::ReadModifyWrite, 0x47),
    op("ROL",  K::ReadModifyWrite, 0x49),
    op("DEC",  K::ReadModifyWrite, 0x4A),
    op("INC",  K::ReadModifyWrite, 0x4C),
    op("TST",  K::ReadModifyWrite, 0x4D),
    op("CLR",  K::ReadModifyWrite, 0x4F),
    op("LSR",  K::Shift, 0x44),
    op("ASL",  K::Shift, 0x48),
    op("LSL",  K::Shift, 0x48),
    // stores and jumps: the byte of the (missing) immediate column, never emitted as it is
    op("STA",  K::StoreAccumulator, 0x87),
    op("JMP",  K::Jump, 0x6E),
    op("JSR",  K::MemoryOnly, 0x8D),
    op("STS",  K::MemoryOnly, 0x8F),
    op("STD",  K::MemoryOnly, 0xCD),
    op("STX",  K::StoreX, 0xCF),
    op("STY",  K::StoreY, 0x18, 0xCF),
    // 16-bit loads and compares: the immediate column
    op("LDS",  K::LoadWord, 0x8E),
    op("LDD",  K::LoadWord, 0xCC),
    op("CPD",  K::CompareD, 0x1A, 0x83),
    op("CPX",  K::IndexX, 0x8C),
    op("LDX",  K::IndexX, 0xCE),
    op("CPY",  K::IndexY, 0x18, 0x8C),
    op("LDY",  K::IndexY, 0x18, 0xCE),
    // 0x8x: 8-bit accumulator operations, the immediate column of register A
    op("CMP",  K::Accumulator, 0x81),
    op("SBC",  K::Accumulator, 0x82),
    op("AND",  K::Accumulator, 0x84),
    op("BIT",  K::Accumulator, 0x85),
    op("LDA",  K::Accumulator, 0x86),
    op("EOR",  K::Accumulator, 0x88),
    op("ADC",  K::Accumulator, 0x89),
    op("ORA",  K::Accumulator, 0x8A),
    op("SUB",  K::AddSubtract, 0x80),
    op("ADD",  K::AddSubtract, 0x8B),
    // 0x3x: stack, the byte of the A form
    op("PUL",  K::Stack, 0x32),
    op("PSH",  K::Stack, 0x36),
    // 0x1x: bit manipulation, the byte of the X-indexed form
    op("BCLR", K::BitSetClear, 0x1D),
    op("BSET", K::BitSetClear, 0x1C),
    op("BRCLR",K::BitBranch, 0x1F),
    op("BRSET",K::BitBranch, 0x1E),
};
// clang-format on
static_assert(sizeof ROWS / sizeof ROWS[0] == 109, "the instruction table has 109 rows");

// The extended language's own names. They are looked up whole, never by
// their first three letters, and only when the classic table has no match.
// clang-format off
constexpr InstructionRow EXTENDED_ROWS[] = {
    directive("ZMB", Directive::ZeroBytes),
    directive("BSZ", Directive::ZeroBytes),
    directive("FILL", Directive::Fill),
    directive("INCLUDE", Directive::Include),
    directive("=", Directive::Equ),
    directive("==", Directive::Equ),
    directive("PAGE", Directive::Opt),
    directive("TTL", Directive::Opt),
    directive("SPC", Directive::Opt),
    directive(".ORG", Directive::Org),
    directive(".EQU", Directive::Equ),
    directive(".BYTE", Directive::Fcb),
    directive(".DB", Directive::Fcb),
    directive(".FCB", Directive::Fcb),
    directive(".WORD", Directive::Fdb),
    directive(".DW", Directive::Fdb),
    directive(".FDB", Directive::Fdb),
    directive(".ASCII", Directive::Ascii),
    directive(".ASCIZ", Directive::Asciz),
    directive(".ASCIS", Directive::Ascis),
    directive(".BLKB", Directive::Rmb),
    directive(".DS", Directive::Rmb),
    directive(".RMB", Directive::Rmb),
    directive(".AREA", Directive::Opt),
    directive(".MODULE", Directive::Opt),
    directive(".GLOBL", Directive::Opt),
    directive(".TITLE", Directive::Opt),
    directive(".SBTTL", Directive::Opt),
    directive(".LIST", Directive::Opt),
    directive(".NLIST", Directive::Opt),
    directive(".PAGE", Directive::Opt),
    directive(".END", Directive::End),
    directive(".INCLUDE", Directive::Include),
    // the data directives of other assemblers (AS11, MGTEK, asl, Z80-style)
    directive("DB", Directive::Fcb),
    directive("DEFB", Directive::Fcb),
    directive("DC.B", Directive::Fcb),
    directive("DW", Directive::Fdb),
    directive("DEFW", Directive::Fdb),
    directive("DC.W", Directive::Fdb),
    directive("DS", Directive::Rmb),
    directive("DEFS", Directive::Rmb),
    directive("DS.B", Directive::Rmb),
    directive("DS.W", Directive::ReserveWords),
    directive("CPU", Directive::Cpu),
    directive(".CPU", Directive::Cpu),
    directive("PROCESSOR", Directive::Cpu),
    // conditional assembly
    directive("IF", Directive::If),
    directive("IFNE", Directive::If),
    directive("IFEQ", Directive::IfEqual),
    directive("IFDEF", Directive::IfDefined),
    directive("IFNDEF", Directive::IfNotDefined),
    directive("ELSE", Directive::Else),
    directive("ENDIF", Directive::EndIf),
    directive("ENDC", Directive::EndIf),
    directive(".IF", Directive::If),
    directive(".IFNE", Directive::If),
    directive(".IFEQ", Directive::IfEqual),
    directive(".IFDEF", Directive::IfDefined),
    directive(".IFNDEF", Directive::IfNotDefined),
    directive(".ELSE", Directive::Else),
    directive(".ENDIF", Directive::EndIf),
    directive("#IF", Directive::If),
    directive("#IFNE", Directive::If),
    directive("#IFEQ", Directive::IfEqual),
    directive("#IFDEF", Directive::IfDefined),
    directive("#IFNDEF", Directive::IfNotDefined),
    directive("#ELSE", Directive::Else),
    directive("#ENDIF", Directive::EndIf),
    // the aspisys ASM11: segments, and # spellings
    segment("#ROM", 0),
    segment("#RAM", 1),
    segment("#DATA", 2),
    segment("#EEPROM", 3),
    segment("#XROM", 4),
    segment("#VECTORS", 5),
    segment("#SEG0", 6),
    segment("#SEG1", 7),
    segment("#SEG2", 8),
    segment("#SEG3", 9),
    segment("#SEG4", 10),
    segment("#SEG5", 11),
    segment("#SEG6", 12),
    segment("#SEG7", 13),
    segment("#SEG8", 14),
    segment("#SEG9", 15),
    directive("#INCLUDE", Directive::Include),
    directive("#LISTON", Directive::Opt),
    directive("#LISTOFF", Directive::Opt),
    directive("#PAGE", Directive::Opt),
    directive("#EJECT", Directive::Opt),
    directive("PROC", Directive::Procedure),
    directive("ENDP", Directive::EndProcedure),
    // older Motorola-style names: B forms without their letter, CMP for CP
    op("LDB",  K::Accumulator, 0x86),
    op("STB",  K::StoreAccumulator, 0x87),
    op("ORB",  K::Accumulator, 0x8A),
    op("CMPD", K::CompareD, 0x1A, 0x83),
    op("CMPX", K::IndexX, 0x8C),
    op("CMPY", K::IndexY, 0x18, 0x8C),
};
// clang-format on

// What a search that finds nothing gives: one 00 byte.
constexpr InstructionRow UNKNOWN = {"", K::Unknown, 1, {0x00, 0}, Directive::None};

// Up to eight characters folded to upper case in one word, for lookups.
constexpr std::uint64_t foldedKey(std::string_view s) {
    std::uint64_t k = 0;
    for (unsigned char c : s) {
        if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 32);
        k = k << 8 | c;
    }
    return k;
}

// Whether a kind has register forms: a stem joined to A, B, D, X or Y.
constexpr bool hasRegisterForms(InstructionKind kind) {
    switch (kind) {
    case K::ReadModifyWrite:
    case K::Shift:
    case K::StoreAccumulator:
    case K::Accumulator:
    case K::AddSubtract:
    case K::Stack: return true;
    default: return false;
    }
}

// Every field the table matches, so that a search is one lookup instead of
// a walk over the table: whole names first; then three-letter beginnings,
// which name the first row that begins so; then those beginnings joined to
// a register letter, for the kinds that take one. An earlier entry keeps its
// key. Folded keys in open addressing, probed linearly, built by the compiler.
constexpr std::size_t INDEX_BITS = 10;
constexpr std::size_t INDEX_SIZE = std::size_t{1} << INDEX_BITS;   // more than twice the entries

constexpr std::size_t firstPlace(std::uint64_t key) {
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> (64 - INDEX_BITS));
}

struct FieldIndex {
    std::uint64_t keys[INDEX_SIZE] = {};
    const InstructionRow *rows[INDEX_SIZE] = {};   // null: an empty place
    bool registerForm[INDEX_SIZE] = {};            // a stem joined to its register letter

    // The place of a key, or the empty place where it would go.
    constexpr std::size_t placeOf(std::uint64_t key) const {
        std::size_t at = firstPlace(key);
        while (rows[at] && keys[at] != key) at = (at + 1) % INDEX_SIZE;
        return at;
    }
    constexpr void add(std::uint64_t key, const InstructionRow &row, bool withLetter) {
        const std::size_t at = placeOf(key);
        if (rows[at]) return;
        keys[at] = key;
        rows[at] = &row;
        registerForm[at] = withLetter;
    }
};

constexpr FieldIndex buildFieldIndex() {
    FieldIndex ix;
    for (const InstructionRow &row : ROWS) ix.add(foldedKey(row.mnemonic), row, false);
    for (const InstructionRow &row : ROWS) {
        const std::uint64_t stem = foldedKey(row.mnemonic.substr(0, 3));
        // The first row of a beginning counts, even where a whole name of
        // three letters has taken its key.
        bool firstOfStem = true;
        for (const InstructionRow &earlier : ROWS) {
            if (&earlier == &row) break;
            if (foldedKey(earlier.mnemonic.substr(0, 3)) == stem) firstOfStem = false;
        }
        if (!firstOfStem) continue;
        ix.add(stem, row, false);
        if (!hasRegisterForms(row.kind)) continue;
        for (char letter : {'A', 'B', 'D', 'X', 'Y'})
            ix.add(stem << 8 | static_cast<unsigned char>(letter), row, true);
    }
    return ix;
}

constexpr FieldIndex FIELDS = buildFieldIndex();

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

}  // namespace

namespace instruction_table {

const InstructionRow &unknown() { return UNKNOWN; }

const InstructionRow &matchExtended(std::string_view field) {
    if (field.empty() || field.size() > 9) return UNKNOWN;
    if (field.size() > 8) {
        // PROCESSOR: longer than a key holds.
        for (const InstructionRow &row : EXTENDED_ROWS) {
            if (row.mnemonic.size() != field.size()) continue;
            std::size_t i = 0;
            while (i < field.size() && upper(field[i]) == row.mnemonic[i]) i++;
            if (i == field.size()) return row;
        }
        return UNKNOWN;
    }
    const std::uint64_t key = foldedKey(field);
    for (const InstructionRow &row : EXTENDED_ROWS)
        if (foldedKey(row.mnemonic) == key) return row;
    return UNKNOWN;
}

bool takesRegisterLetter(InstructionKind kind) { return hasRegisterForms(kind); }

bool conditional(Directive d) {
    switch (d) {
    case Directive::If:
    case Directive::IfEqual:
    case Directive::IfDefined:
    case Directive::IfNotDefined:
    case Directive::Else:
    case Directive::EndIf: return true;
    default: return false;
    }
}

bool joinsApart(InstructionKind kind, char letter) {
    char c = upper(letter);
    switch (kind) {
    case K::ReadModifyWrite:
    case K::StoreAccumulator:
    case K::Accumulator: return c == 'A' || c == 'B';
    case K::Shift:
    case K::AddSubtract: return c == 'A' || c == 'B' || c == 'D';
    case K::Stack: return c == 'A' || c == 'B' || c == 'X' || c == 'Y';
    default: return false;
    }
}

MnemonicMatch match(std::string_view field) {
    // No name is longer than eight characters.
    const std::size_t n = field.size();
    if (n == 0 || n > 8) return {&UNKNOWN, 0};
    const std::size_t at = FIELDS.placeOf(foldedKey(field));
    if (!FIELDS.rows[at]) return {&UNKNOWN, 0};
    return {FIELDS.rows[at], FIELDS.registerForm[at] ? field[3] : '\0'};
}

}  // namespace instruction_table

}  // namespace orvek
