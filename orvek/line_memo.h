// The line memo: takes each line's split as the first pass made it and
// gives it back to the later passes for the same line number, so that a
// line is cut into its fields and its mnemonic looked up once a run. A
// line is kept in eleven bytes, in one vector by line number: its
// instruction row by number, its size, and where each field lies in its
// text and how long it is. The memo holds no text: it relies on its user
// to ask it only while the passes read the very same lines under the same
// numbers, which holds as long as no file is included (the assembler
// drops the memo at the first INCLUDE line); a line of another size is
// never given back. A line whose fields are not pieces of its text as
// written (the joined fields of a bit instruction, a quote's character
// before a tab, a field longer than its room, a label cut to its 32
// characters) is not kept and is split again.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "line_splitter.h"
#include "source_reader.h"

namespace orvek {

class LineMemo {
public:
    // Keeps the split of `source`, when it can be given back whole.
    void keep(const SourceLine &source, const ParsedLine &line) {
        const std::string_view text = source.text;
        if (dropped_ || source.number == 0 || !source.lasting || text.size() > LIMIT || !line.cutLabel.empty() ||
            line.mnemonic.size() > MNEMONIC_ROOM || line.mnemonicAt > LIMIT)
            return;
        Kept k;
        if (!within(text, line.label, k.labelAt) || !within(text, line.rest, k.restAt) ||
            !within(text, line.fromOperand, k.fromOperandAt))
            return;
        // The rest and the text from the operand on run to the line's end.
        if (line.rest.size() != text.size() - k.restAt || line.fromOperand.size() != text.size() - k.fromOperandAt)
            return;
        // The mnemonic stands where its field begins (an empty one keeps
        // that place), the operand where the text from it begins or, when
        // not as written, where the text has its characters.
        k.mnemonicAt = static_cast<std::uint8_t>(line.mnemonicAt);
        if (line.fieldsAsWritten) {
            k.operandAt = k.fromOperandAt;
        } else if (!found(text, line.operand.view(), k.fromOperandAt, k.operandAt) ||
                   (!line.mnemonic.empty() && !at(text, line.mnemonic.view(), line.mnemonicAt))) {
            return;
        }
        // The register letter is the mnemonic field's last character ('LDAB', 'LDA B'), or none.
        const bool letterLast = line.registerLetter != 0;
        if (letterLast && (line.mnemonic.empty() || line.mnemonic.view().back() != line.registerLetter)) return;
        k.row = instruction_table::rowNumber(*line.instruction);
        k.textSize = static_cast<std::uint8_t>(text.size());
        k.labelSize = static_cast<std::uint8_t>(line.label.size());
        k.mnemonicSize = static_cast<std::uint8_t>(line.mnemonic.size());
        k.operandSize = static_cast<std::uint8_t>(line.operand.size());
        k.flags = static_cast<std::uint8_t>((line.invalidLabel ? INVALID_LABEL : 0) |
                                            (line.extraAfterString ? EXTRA_AFTER_STRING : 0) |
                                            (line.stringItems ? STRING_ITEMS : 0) |
                                            (line.fieldsAsWritten ? AS_WRITTEN : 0) | (letterLast ? LETTER_LAST : 0));
        const std::size_t index = source.number - 1;
        if (index == kept_.size())
            kept_.push_back(k);
        else {
            if (kept_.size() < index) kept_.resize(index);
            if (kept_.size() == index) kept_.emplace_back();
            kept_[index] = k;
        }
    }

    // The kept split of `source` into `line` (a fresh ParsedLine), or false.
    bool recall(const SourceLine &source, ParsedLine &line) const {
        const std::size_t index = source.number - 1;
        if (source.number == 0 || index >= kept_.size()) return false;
        const Kept &k = kept_[index];
        if (k.row == NOT_KEPT || k.textSize != source.text.size()) return false;
        const std::string_view text = source.text;
        const char *at = text.data();
        line.instruction = &instruction_table::numberedRow(k.row);
        line.label = {at + k.labelAt, k.labelSize};
        line.mnemonic.appendWithin(at + k.mnemonicAt, k.mnemonicSize);
        line.operand.appendWithin(at + k.operandAt, k.operandSize);
        line.rest = {at + k.restAt, text.size() - k.restAt};
        line.fromOperand = {at + k.fromOperandAt, text.size() - k.fromOperandAt};
        line.registerLetter = (k.flags & LETTER_LAST) ? at[k.mnemonicAt + k.mnemonicSize - 1] : '\0';
        line.mnemonicAt = k.mnemonicAt;
        line.invalidLabel = (k.flags & INVALID_LABEL) != 0;
        line.extraAfterString = (k.flags & EXTRA_AFTER_STRING) != 0;
        line.stringItems = (k.flags & STRING_ITEMS) != 0;
        line.fieldsAsWritten = (k.flags & AS_WRITTEN) != 0;
        return true;
    }

    // Nothing is kept or given back any more: the passes may read other lines.
    void drop() {
        dropped_ = true;
        kept_ = std::vector<Kept>();
    }

private:
    // Lines kept: their places fit in a byte.
    static constexpr std::size_t LIMIT = 0xFF;
    static constexpr std::size_t MNEMONIC_ROOM = 136;   // what a ParsedLine's mnemonic holds in place
    static constexpr std::uint8_t NOT_KEPT = 0xFF;
    static constexpr std::uint8_t INVALID_LABEL = 1, EXTRA_AFTER_STRING = 2, STRING_ITEMS = 4, AS_WRITTEN = 8,
                                  LETTER_LAST = 16;

    struct Kept {
        std::uint8_t row = NOT_KEPT;   // the instruction row's number
        std::uint8_t textSize = 0;
        // Places and sizes within the line.
        std::uint8_t labelAt = 0, labelSize = 0, mnemonicAt = 0, mnemonicSize = 0, operandAt = 0, operandSize = 0;
        std::uint8_t restAt = 0, fromOperandAt = 0;
        std::uint8_t flags = 0;
    };
    static_assert(sizeof(Kept) == 11, "a kept line takes eleven bytes");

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

    // Whether the text holds a field's characters at a place.
    static bool at(std::string_view text, std::string_view field, std::size_t place) {
        return place + field.size() <= text.size() && std::memcmp(text.data() + place, field.data(), field.size()) == 0;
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

    std::vector<Kept> kept_;
    bool dropped_ = false;
};

}  // namespace orvek
