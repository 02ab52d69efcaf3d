// The line memo: takes each line's split as the first pass made it and
// gives it back, for the same line number and the same text, to the later
// passes, so that a line is cut into its fields and its mnemonic looked up
// once a run (the assembler asks it with -z, whose first pass runs again
// and again). It keeps only a line whose text lasts the whole run (read in
// place from its file) and gives it back only for the very same text (the
// same characters of the same file), so a kept split is the split that the
// splitter would make again, even where a later pass reads other lines
// than the first (an INCLUDE in a stretch that a later pass assembles). It
// keeps a line in a few bytes: the instruction row, where the text lies
// and where each field lies in it. A line whose
// fields are not pieces of its text as written (a register letter apart
// from its stem, the joined fields of a bit instruction, a quote's
// character before a tab, a field longer than its room) is not kept and is
// split again.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "line_splitter.h"
#include "source_reader.h"

namespace orvek {

class LineMemo {
public:
    // Keeps the split of `source`, when it can be given back whole.
    void keep(const SourceLine &source, const ParsedLine &line) {
        if (source.number == 0 || !source.lasting || source.text.size() > LIMIT) return;
        const std::string_view text = source.text;
        Kept k;
        if (!within(text, line.label, k.labelAt) || !within(text, line.rest, k.restAt) ||
            !within(text, line.fromOperand, k.fromOperandAt) || !within(text, line.cutLabel, k.cutLabelAt))
            return;
        if (line.fieldsAsWritten) {
            k.mnemonicAt = static_cast<std::uint8_t>(line.mnemonicAt);
            k.operandAt = k.fromOperandAt;
        } else if (!found(text, line.mnemonic.view(), line.mnemonicAt, k.mnemonicAt) ||
                   !found(text, line.operand.view(), k.fromOperandAt, k.operandAt)) {
            return;
        }
        k.row = line.instruction;
        k.text = text.data();
        k.textSize = static_cast<std::uint8_t>(text.size());
        k.labelSize = static_cast<std::uint8_t>(line.label.size());
        k.cutLabelSize = static_cast<std::uint8_t>(line.cutLabel.size());
        k.mnemonicSize = static_cast<std::uint8_t>(line.mnemonic.size());
        k.operandSize = static_cast<std::uint8_t>(line.operand.size());
        k.registerLetter = line.registerLetter;
        k.flags = static_cast<std::uint8_t>((line.invalidLabel ? INVALID_LABEL : 0) |
                                            (line.extraAfterString ? EXTRA_AFTER_STRING : 0) |
                                            (line.stringItems ? STRING_ITEMS : 0));
        const std::size_t index = source.number - 1;
        while (pieces_.size() <= index / PIECE) pieces_.emplace_back(new Kept[PIECE]);
        pieces_[index / PIECE][index % PIECE] = k;
    }

    // The kept split of `source` into `line` (a fresh ParsedLine), or false.
    bool recall(const SourceLine &source, ParsedLine &line) const {
        const std::size_t index = source.number - 1;
        if (source.number == 0 || index / PIECE >= pieces_.size()) return false;
        const Kept &k = pieces_[index / PIECE][index % PIECE];
        if (!k.row || k.text != source.text.data() || k.textSize != source.text.size()) return false;
        const std::string_view text = source.text;
        line.instruction = k.row;
        const char *at = text.data();
        line.label = {at + k.labelAt, k.labelSize};
        line.cutLabel = {at + k.cutLabelAt, k.cutLabelSize};
        line.mnemonic.appendWithin(at + k.mnemonicAt, k.mnemonicSize);
        line.operand.appendWithin(at + k.operandAt, k.operandSize);
        line.rest = {at + k.restAt, text.size() - k.restAt};
        line.fromOperand = {at + k.fromOperandAt, text.size() - k.fromOperandAt};
        line.registerLetter = k.registerLetter;
        line.mnemonicAt = k.mnemonicAt;
        line.invalidLabel = (k.flags & INVALID_LABEL) != 0;
        line.extraAfterString = (k.flags & EXTRA_AFTER_STRING) != 0;
        line.stringItems = (k.flags & STRING_ITEMS) != 0;
        return true;
    }

private:
    // Lines kept: as long as the room of a mnemonic field, more than a
    // classic line holds.
    static constexpr std::size_t LIMIT = 136;
    static constexpr std::uint8_t INVALID_LABEL = 1, EXTRA_AFTER_STRING = 2, STRING_ITEMS = 4;

    struct Kept {
        const InstructionRow *row = nullptr;   // none: not kept
        const char *text = nullptr;             // where the line's text lies
        // Places and sizes within a line of at most LIMIT characters.
        std::uint8_t textSize = 0;
        std::uint8_t labelAt = 0, labelSize = 0, cutLabelAt = 0, cutLabelSize = 0;
        std::uint8_t mnemonicAt = 0, mnemonicSize = 0, operandAt = 0, operandSize = 0;
        std::uint8_t restAt = 0, fromOperandAt = 0;
        char registerLetter = 0;
        std::uint8_t flags = 0;
    };
    static_assert(LIMIT <= 0xFF, "a kept line's places fit in a byte");

    // Where a view into the text begins; an empty view anywhere is at 0.
    static bool within(std::string_view text, std::string_view part, std::uint8_t &at) {
        if (part.empty()) {
            at = 0;
            return true;
        }
        if (part.data() < text.data() || part.data() + part.size() > text.data() + text.size()) return false;
        at = static_cast<std::uint8_t>(part.data() - text.data());
        return true;
    }

    // Where the text holds a field's characters, first tried at `hint`.
    static bool found(std::string_view text, std::string_view field, std::size_t hint, std::uint8_t &at) {
        if (field.empty()) {
            at = 0;
            return true;
        }
        if (hint + field.size() <= text.size() && std::memcmp(text.data() + hint, field.data(), field.size()) == 0) {
            at = static_cast<std::uint8_t>(hint);
            return true;
        }
        const std::size_t k = text.find(field);
        if (k == std::string_view::npos) return false;
        at = static_cast<std::uint8_t>(k);
        return true;
    }

    // In pieces of PIECE lines, so that growing never copies what is kept
    // (a copy would hold twice the memory for a moment).
    static constexpr std::size_t PIECE = 4096;
    std::vector<std::unique_ptr<Kept[]>> pieces_;
};

}  // namespace orvek
