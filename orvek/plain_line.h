// The plain line scanner: takes the text of a classic source line and
// gives, in one scan, the fields of the most common line of a program: an
// optional label that is a plain name, an instruction mnemonic with its
// register letter joined (LDAA, not 'LDA A'), and the shape of the first
// operand field where it can be told from its characters alone: none
// taken, immediate, indexed, a name or a number; or a data line, FCB or FDB
// of names and numbers or an FCC string, with the count of its bytes. A
// line it cannot read so with certainty (a colon after the label, another
// directive, an unknown mnemonic, a quote, an expression, a register letter
// apart, a NUL) is no plain line, and the caller splits it in full. It evaluates and reports
// nothing; the first pass uses it to place a line without the full split.
#pragma once

#include <cstdint>
#include <string_view>

#include "instruction_table.h"
#include "symbol_table.h"

namespace orvek {

// The first operand field of a plain line.
enum class PlainOperand : std::uint8_t {
    None,        // the instruction takes none, or its length never depends on it (a branch)
    Immediate,   // '#' and anything after it
    IndexedX,    // ',X' or an offset of digits before it
    IndexedY,
    Name,        // one name of at most 16 characters
    Number,      // '$' and one to four hex digits, or a decimal number up to 65535
    Data,        // FCB, FDB or FCC, the count of its bytes in `number`
};

struct PlainLine {
    std::string_view label;   // empty when the line begins with a blank
    const InstructionRow *row = nullptr;
    char registerLetter = 0;  // as written, joined to the stem; 0 when none
    PlainOperand operand = PlainOperand::None;
    std::string_view name;    // PlainOperand::Name
    NameKey key;              // and its key, folded as it was read
    std::uint16_t number = 0; // PlainOperand::Number
};

class PlainLineScanner {
public:
    // Whether `text` (its line feed, if any, included) is a plain line, and
    // if so its fields into `out`.
    static bool scan(std::string_view text, PlainLine &out);
    // Whether two names are one name in any letter case.
    static bool sameName(std::string_view a, std::string_view b);
};

}  // namespace orvek
