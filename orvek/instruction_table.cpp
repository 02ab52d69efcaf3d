// The rows of the instruction table and the matching of a mnemonic field.
#include "instruction_table.h"

#include <cstring>

namespace orvek {

namespace {

using K = InstructionKind;
using M = hc11::Mnemonic;

constexpr RegisterForms alone(M m) { return {m, m, m, m, m}; }

constexpr InstructionRow directive(std::string_view name, Directive d) {
    return {name, K::Directive, M::NOP, alone(M::NOP), d, 0, 0};
}
// A segment of the aspisys dialect, with its number.
constexpr InstructionRow segment(std::string_view name, std::uint8_t number) {
    return {name, K::Directive, M::NOP, alone(M::NOP), Directive::Segment, number, 0};
}
// One instruction of the chip, under the name the description gives it.
constexpr InstructionRow op(K kind, M m) {
    return {hc11::name(m), kind, m, alone(m), Directive::None, 0, 0};
}
// Another name of one instruction of the chip (BHS for BCC).
constexpr InstructionRow alias(std::string_view name, K kind, M m) {
    return {name, kind, m, alone(m), Directive::None, 0, 0};
}
// A stem with accumulator forms, or one that needs a register letter: the
// chip's name of the memory form (NEG, LSR), or the classic three letters
// before the register letter (LDA, PSH).
constexpr InstructionRow stem(std::string_view name, K kind, M m, RegisterForms forms, char implied = 0) {
    return {name, kind, m, forms, Directive::None, 0, implied};
}
constexpr InstructionRow stem(K kind, M m, RegisterForms forms) {
    return {hc11::name(m), kind, m, forms, Directive::None, 0, 0};
}
// The forms of the letters A and B, of A, B and D, and of A, B, X and Y.
constexpr RegisterForms ab(M a, M b) { return {a, b, a, a, a}; }
constexpr RegisterForms abd(M a, M b, M d) { return {a, b, d, a, a}; }
constexpr RegisterForms abxy(M a, M b, M x, M y) { return {a, b, a, x, y}; }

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
    // inherent
    op(K::Inherent, M::NOP),
    op(K::Inherent, M::TAP),
    op(K::Inherent, M::TPA),
    op(K::Inherent, M::INX),
    op(K::Inherent, M::DEX),
    op(K::Inherent, M::CLV),
    op(K::Inherent, M::SEV),
    op(K::Inherent, M::CLC),
    op(K::Inherent, M::SEC),
    op(K::Inherent, M::CLI),
    op(K::Inherent, M::SEI),
    op(K::Inherent, M::SBA),
    op(K::Inherent, M::CBA),
    op(K::Inherent, M::TAB),
    op(K::Inherent, M::TBA),
    op(K::Inherent, M::DAA),
    op(K::Inherent, M::ABA),
    op(K::Inherent, M::TSX),
    op(K::Inherent, M::INS),
    op(K::Inherent, M::DES),
    op(K::Inherent, M::TXS),
    op(K::Inherent, M::RTS),
    op(K::Inherent, M::RTI),
    op(K::Inherent, M::WAI),
    op(K::Inherent, M::SWI),
    op(K::Inherent, M::ABX),
    op(K::Inherent, M::MUL),
    op(K::Inherent, M::XGDX),
    // the Y forms of the index instructions
    op(K::Inherent, M::ABY),
    op(K::Inherent, M::DEY),
    op(K::Inherent, M::INY),
    op(K::Inherent, M::TSY),
    op(K::Inherent, M::TYS),
    op(K::Inherent, M::XGDY),
    op(K::Inherent, M::FDIV),
    op(K::Inherent, M::IDIV),
    op(K::Inherent, M::STOP),
    op(K::Inherent, M::TEST),
    // relative branches, and BSR; BHS and BLO are BCC and BCS
    op(K::Branch, M::BRA),
    op(K::Branch, M::BHI),
    op(K::Branch, M::BLS),
    op(K::Branch, M::BCC),
    op(K::Branch, M::BCS),
    op(K::Branch, M::BNE),
    op(K::Branch, M::BEQ),
    op(K::Branch, M::BVC),
    op(K::Branch, M::BVS),
    op(K::Branch, M::BPL),
    op(K::Branch, M::BMI),
    op(K::Branch, M::BGE),
    op(K::Branch, M::BLT),
    op(K::Branch, M::BGT),
    op(K::Branch, M::BLE),
    op(K::Branch, M::BSR),
    op(K::Branch, M::BRN),
    alias("BHS", K::Branch, M::BCC),
    alias("BLO", K::Branch, M::BCS),
    // read-modify-write: the memory form, and the accumulator forms
    stem(K::ReadModifyWrite, M::NEG, ab(M::NEGA, M::NEGB)),
    stem(K::ReadModifyWrite, M::COM, ab(M::COMA, M::COMB)),
    stem(K::ReadModifyWrite, M::ROR, ab(M::RORA, M::RORB)),
    stem(K::ReadModifyWrite, M::ASR, ab(M::ASRA, M::ASRB)),
    stem(K::ReadModifyWrite, M::ROL, ab(M::ROLA, M::ROLB)),
    stem(K::ReadModifyWrite, M::DEC, ab(M::DECA, M::DECB)),
    stem(K::ReadModifyWrite, M::INC, ab(M::INCA, M::INCB)),
    stem(K::ReadModifyWrite, M::TST, ab(M::TSTA, M::TSTB)),
    stem(K::ReadModifyWrite, M::CLR, ab(M::CLRA, M::CLRB)),
    stem(K::Shift, M::LSR, abd(M::LSRA, M::LSRB, M::LSRD)),
    stem(K::Shift, M::ASL, abd(M::ASLA, M::ASLB, M::ASLD)),
    stem("LSL",  K::Shift, M::ASL, abd(M::ASLA, M::ASLB, M::ASLD)),
    // stores and jumps: no immediate form
    stem("STA",  K::StoreAccumulator, M::STAA, ab(M::STAA, M::STAB), 'A'),
    op(K::Jump, M::JMP),
    op(K::MemoryOnly, M::JSR),
    op(K::MemoryOnly, M::STS),
    op(K::MemoryOnly, M::STD),
    op(K::StoreX, M::STX),
    op(K::StoreY, M::STY),
    // 16-bit loads and compares
    op(K::LoadWord, M::LDS),
    op(K::LoadWord, M::LDD),
    op(K::CompareD, M::CPD),
    op(K::IndexX, M::CPX),
    op(K::IndexX, M::LDX),
    op(K::IndexY, M::CPY),
    op(K::IndexY, M::LDY),
    // 8-bit accumulator operations
    stem("CMP",  K::Accumulator, M::CMPA, ab(M::CMPA, M::CMPB)),
    stem("SBC",  K::Accumulator, M::SBCA, ab(M::SBCA, M::SBCB)),
    stem("AND",  K::Accumulator, M::ANDA, ab(M::ANDA, M::ANDB)),
    stem("BIT",  K::Accumulator, M::BITA, ab(M::BITA, M::BITB)),
    stem("LDA",  K::Accumulator, M::LDAA, ab(M::LDAA, M::LDAB), 'A'),
    stem("EOR",  K::Accumulator, M::EORA, ab(M::EORA, M::EORB)),
    stem("ADC",  K::Accumulator, M::ADCA, ab(M::ADCA, M::ADCB)),
    stem("ORA",  K::Accumulator, M::ORAA, ab(M::ORAA, M::ORAB), 'A'),
    stem("SUB",  K::AddSubtract, M::SUBA, abd(M::SUBA, M::SUBB, M::SUBD)),
    stem("ADD",  K::AddSubtract, M::ADDA, abd(M::ADDA, M::ADDB, M::ADDD)),
    // stack
    stem("PUL",  K::Stack, M::PULA, abxy(M::PULA, M::PULB, M::PULX, M::PULY)),
    stem("PSH",  K::Stack, M::PSHA, abxy(M::PSHA, M::PSHB, M::PSHX, M::PSHY)),
    // bit manipulation
    op(K::BitSetClear, M::BCLR),
    op(K::BitSetClear, M::BSET),
    op(K::BitBranch, M::BRCLR),
    op(K::BitBranch, M::BRSET),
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
    stem("LDB",  K::Accumulator, M::LDAA, ab(M::LDAA, M::LDAB), 'B'),
    stem("STB",  K::StoreAccumulator, M::STAA, ab(M::STAA, M::STAB), 'B'),
    stem("ORB",  K::Accumulator, M::ORAA, ab(M::ORAA, M::ORAB), 'B'),
    alias("CMPD", K::CompareD, M::CPD),
    alias("CMPX", K::IndexX, M::CPX),
    alias("CMPY", K::IndexY, M::CPY),
};
// clang-format on

// What a search that finds nothing gives; the assembler puts one 00 byte
// in its place, so that the addresses after it hold.
constexpr InstructionRow UNKNOWN = {"", K::Unknown, M::NOP, alone(M::NOP), Directive::None, 0, 0};

// Up to eight characters folded to upper case in one word, for lookups.
constexpr std::uint64_t foldedKey(std::string_view s) {
    std::uint64_t k = 0;
    for (unsigned char c : s) {
        if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 32);
        k = k << 8 | c;
    }
    return k;
}

// The same key of a field of one to eight characters at run time, its
// characters read and folded at once: a byte from 'a' to 'z' loses its
// 0x20 (the sums run on the low seven bits of each byte, so none carries
// into the next, and a byte above 0x7F stays), then the first character
// goes to the highest byte used.
std::uint64_t fieldKey(std::string_view s) {
#if defined(__GNUC__) && defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    const std::size_t n = s.size();
    unsigned char bytes[8] = {};
    if (n >= 4) {
        std::memcpy(bytes, s.data(), 4);
        std::memcpy(bytes + n - 4, s.data() + n - 4, 4);
    } else {
        bytes[0] = static_cast<unsigned char>(s[0]);
        bytes[n / 2] = static_cast<unsigned char>(s[n / 2]);
        bytes[n - 1] = static_cast<unsigned char>(s[n - 1]);
    }
    std::uint64_t w;
    std::memcpy(&w, bytes, 8);
    constexpr std::uint64_t ONES = 0x0101010101010101ull, HIGH = 0x8080808080808080ull;
    const std::uint64_t low = w & ~HIGH;
    const std::uint64_t lower = (low + (0x80 - 'a') * ONES) & ~(low + (0x80 - 'z' - 1) * ONES) & ~w & HIGH;
    return __builtin_bswap64(w ^ (lower >> 2)) >> (8 * (8 - n));
#else
    return foldedKey(s);
#endif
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

// The unknown row is 0, the classic rows follow, then the extended ones.
constexpr std::size_t CLASSIC_COUNT = sizeof ROWS / sizeof ROWS[0];
constexpr std::size_t EXTENDED_COUNT = sizeof EXTENDED_ROWS / sizeof EXTENDED_ROWS[0];
static_assert(1 + CLASSIC_COUNT + EXTENDED_COUNT <= 0xFF, "a row's number fits in a byte, 0xFF left free");

std::uint8_t rowNumber(const InstructionRow &row) {
    if (&row >= ROWS && &row < ROWS + CLASSIC_COUNT) return static_cast<std::uint8_t>(1 + (&row - ROWS));
    if (&row >= EXTENDED_ROWS && &row < EXTENDED_ROWS + EXTENDED_COUNT)
        return static_cast<std::uint8_t>(1 + CLASSIC_COUNT + (&row - EXTENDED_ROWS));
    return 0;
}

// Every row by its number, in one look: 0 and the numbers no row has are the unknown row.
struct NumberedRows {
    const InstructionRow *row[256] = {};
};
constexpr NumberedRows buildNumberedRows() {
    static_assert(CLASSIC_COUNT + EXTENDED_COUNT < 256, "a row's number fits in a byte");
    NumberedRows rows;
    for (std::size_t n = 0; n < 256; n++) rows.row[n] = &UNKNOWN;
    for (std::size_t k = 0; k < CLASSIC_COUNT; k++) rows.row[1 + k] = &ROWS[k];
    for (std::size_t k = 0; k < EXTENDED_COUNT; k++) rows.row[1 + CLASSIC_COUNT + k] = &EXTENDED_ROWS[k];
    return rows;
}
constexpr NumberedRows NUMBERED_ROWS = buildNumberedRows();

const InstructionRow &numberedRow(std::uint8_t number) { return *NUMBERED_ROWS.row[number]; }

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

bool registerForm(const InstructionRow &row, char letter, hc11::Mnemonic &out) {
    if (!hasRegisterForms(row.kind) || !joinsApart(row.kind, letter)) return false;
    switch (upper(letter)) {
    case 'A': out = row.forms.a; return true;
    case 'B': out = row.forms.b; return true;
    case 'D': out = row.forms.d; return true;
    case 'X': out = row.forms.x; return true;
    case 'Y': out = row.forms.y; return true;
    default: return false;
    }
}

MnemonicMatch match(std::string_view field) {
    // No name is longer than eight characters.
    const std::size_t n = field.size();
    if (n == 0 || n > 8) return {&UNKNOWN, 0};
    const std::size_t at = FIELDS.placeOf(fieldKey(field));
    if (!FIELDS.rows[at]) return {&UNKNOWN, 0};
    return {FIELDS.rows[at], FIELDS.registerForm[at] ? field[3] : '\0'};
}

}  // namespace instruction_table

}  // namespace orvek
