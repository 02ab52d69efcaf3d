// The plain line scanner: takes the text of a classic source line and
// gives, in one scan, the fields of the most common line of a program: an
// optional label that is a plain name, an instruction mnemonic with its
// register letter joined (LDAA, not 'LDA A'), and the shape of the first
// operand field where it can be told from its characters alone: none
// taken, immediate, indexed, a name or a number; or a data line, FCB or FDB
// of names and numbers or an FCC string, with the count of its bytes. A
// line it cannot read so with certainty (a colon after the label, another
// directive, an unknown mnemonic, a quote, an expression, a register letter
// apart, a NUL) is no plain line, and the caller splits it in full. It
// evaluates and reports nothing; the first pass uses it to place a line
// without the full split. For an instruction line it also gives where the
// fields lie in the text, as the full split cuts them, when every operand
// field is there and stands as written (the fields of a bit instruction
// apart by one blank): the pass that reports lists and encodes such a line
// from the first pass's scan, its terms read again one by one (term()).
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "instruction_table.h"
#include "source_reader.h"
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

// Where the fields of a plain instruction line lie in its text: the label
// from its start, the mnemonic, the operand (every field of it, a bit
// instruction's apart by one blank as written) and the rest from its first
// character other than a blank to the end, line feed included. A classic
// line that is no piece of a longer one has at most 128 characters.
struct PlainFields {
    bool listed = false;   // false: the fields are not known
    std::uint8_t labelEnd = 0, mnemonicAt = 0, mnemonicEnd = 0, operandAt = 0, operandEnd = 0, restAt = 0;
};

// One term of an operand field read alone: a name, or a number as the
// evaluator reads it ('$' and hex digits, or decimal digits, on sixteen bits).
struct PlainTerm {
    bool name = false;
    NameKey key{NameKey::Unset{}};   // a name: folded, at most 16 characters
    std::uint16_t number = 0;
};

struct PlainLine {
    std::string_view label;   // empty when the line begins with a blank
    const InstructionRow *row = nullptr;
    char registerLetter = 0;  // as written, joined to the stem; 0 when none
    PlainOperand operand = PlainOperand::None;
    std::string_view name;    // PlainOperand::Name
    NameKey key{NameKey::Unset{}};   // and its key, folded as it was read
    std::uint16_t number = 0; // PlainOperand::Number
    PlainFields fields;       // an instruction line's fields, for the pass that reports
};

class PlainLineScanner {
public:
    // Whether `text` (its line feed, if any, included) is a plain line, and
    // if so its fields into `out`.
    static bool scan(std::string_view text, PlainLine &out);
    // Whether a field is one term, and which.
    static bool term(std::string_view field, PlainTerm &out);
    // Whether the extended language reads a plain line (scanned from
    // `text`) as the classic one: its fields stand as written and nothing
    // after them can join the operand (the rest is a ';' comment, begins
    // with a letter after an instruction, or there is none); not CMPD, CMPX
    // or CMPY (there the compares CPD, CPX, CPY), not '.' (there the
    // location counter).
    static bool readsAlikeExtended(const PlainLine &p, std::string_view text);
    // Whether two names are one name in any letter case.
    static bool sameName(std::string_view a, std::string_view b);
};

// What the first pass learnt of a plain line whose fields it knows, kept
// for the passes after it: the row (by its number), the register letter,
// the fields, the record of the line's label and that of a name that is the
// whole first operand field, when the first pass found it defined (the
// first record of its name, which a later search finds again), each by its
// number (Symbol::number; 0 when there is none, and the same record in a
// copy of the table). A plain struct of 20 bytes, so that blocks of them
// are made without clearing, in as few pages as they can take.
struct PlainRecord {
    std::uint32_t label;
    std::uint32_t operand;
    std::uint32_t number;   // the line's number
    std::uint8_t row;       // instruction_table::rowNumber
    char registerLetter;
    std::uint8_t labelEnd, mnemonicAt, mnemonicEnd, operandAt, operandEnd, restAt;

    const InstructionRow &instruction() const { return instruction_table::numberedRow(row); }
};

// The records of the first pass in the order of their lines, given back to
// the passes after it as they reach each line again: both read the same
// lines under the same numbers up to the first INCLUDE line (a later pass
// may read other lines after it: an INCLUDE in a stretch whose condition
// rests on a later name), where the memo stops giving back. The records
// lie in blocks that are never moved.
class PlainLineMemo {
public:
    void keep(const SourceLine &line, const PlainLine &p, const Symbol *label, const Symbol *operand) {
        if (!p.fields.listed || stopAt_ != 0) return;
        if (size_ == blocks_.size() * BLOCK) blocks_.emplace_back(new PlainRecord[BLOCK]);
        const PlainFields &f = p.fields;
        blocks_.back()[size_++ % BLOCK] = {label ? label->number : 0, operand ? operand->number : 0, line.number,
                                           instruction_table::rowNumber(*p.row),
                                           p.registerLetter, f.labelEnd, f.mnemonicAt, f.mnemonicEnd,
                                           f.operandAt, f.operandEnd, f.restAt};
    }
    // The record of the line, when its number is the next kept one's; the
    // records of the lines passed are passed too.
    const PlainRecord *recall(const SourceLine &line) {
        if (stopAt_ != 0 && line.number >= stopAt_) return nullptr;
        while (next_ < size_) {
            const PlainRecord &r = blocks_[next_ / BLOCK][next_ % BLOCK];
            if (r.number > line.number) return nullptr;
            next_++;
            if (r.number == line.number) return &r;
        }
        return nullptr;
    }
    // An INCLUDE line: nothing from it on is kept or given back.
    void stopAt(const SourceLine &line) {
        if (stopAt_ == 0 || line.number < stopAt_) stopAt_ = line.number;
    }
    // From the first record again, for the next pass.
    void rewind() { next_ = 0; }
    void clear() {
        blocks_.clear();
        size_ = next_ = 0;
        stopAt_ = 0;
    }

private:
    static constexpr std::size_t BLOCK = 8192;
    std::vector<std::unique_ptr<PlainRecord[]>> blocks_;
    std::size_t size_ = 0, next_ = 0;
    std::uint32_t stopAt_ = 0;   // the number of the first INCLUDE line, 0 before one
};

static_assert(sizeof(PlainRecord) == 20, "a kept line in 20 bytes");

}  // namespace orvek
