// The line memo: takes each line's split as the first pass made it and
// gives it back to the later passes for the same line number, so that a
// line is cut into its fields and its mnemonic looked up once a run. A
// line is kept in eight bytes: its instruction row by number, its size,
// and where its mnemonic, operand and rest lie in its text and how long
// they are (its label begins the line). The memo holds no text: it relies
// on its user to ask it only while the passes read the very same lines
// under the same numbers, which holds as long as no file is included (the
// assembler drops the memo at the first INCLUDE line); a line of another
// size is never given back. A line whose fields are not pieces of its
// text as written (the joined fields of a bit instruction, a quote's
// character before a tab, a field longer than its room, a label cut to
// its 32 characters or indented) or that the splitter flagged is not kept
// and is split again.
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
        const std::string_view text = source.text;
        const std::size_t size = text.size();
        if (dropped_ || source.number == 0 || !source.lasting || size > LIMIT || line.invalidLabel ||
            line.extraAfterString || line.stringItems || !line.cutLabel.empty() ||
            (!line.label.empty() && line.label.data() != text.data()) || line.mnemonicAt > size ||
            line.mnemonic.size() > MNEMONIC_ROOM)
            return;
        // The rest and the text from the operand on run to the line's end.
        const std::size_t restAt = offset(text, line.rest), fromAt = offset(text, line.fromOperand);
        if (restAt > size || fromAt > size || line.rest.size() != size - restAt ||
            line.fromOperand.size() != size - fromAt)
            return;
        std::uint8_t operandAt = static_cast<std::uint8_t>(fromAt);
        // With the splitter's word, the mnemonic stands at its place and the
        // operand where the text from it begins.
        if (!line.fieldsAsWritten && (!found(text, line.operand.view(), fromAt, operandAt) ||
                                      (!line.mnemonic.empty() && !at(text, line.mnemonic.view(), line.mnemonicAt))))
            return;
        // The text from the operand on begins at the operand, or at the rest when there is none.
        if (fromAt != (line.operand.empty() ? restAt : operandAt)) return;
        // Given back, the fields are read from the line's text at their
        // places: each must be that piece of the text, inside it (a field
        // made up by the splitter, such as a blank for a missing operand,
        // would be read from past the line's end).
        if ((!line.operand.empty() && !at(text, line.operand.view(), operandAt)) ||
            (!line.mnemonic.empty() && !at(text, line.mnemonic.view(), line.mnemonicAt)))
            return;
        // The register letter is the mnemonic field's last character ('LDAB', 'LDA B'), or none.
        const bool letterLast = line.registerLetter != 0;
        if (letterLast && (line.mnemonic.empty() || line.mnemonic.view().back() != line.registerLetter)) return;
        const std::uint64_t label =
            line.label.size() | (line.fieldsAsWritten ? AS_WRITTEN : 0u) | (letterLast ? LETTER_LAST : 0u);
        const std::uint64_t k = std::uint64_t{instruction_table::rowNumber(*line.instruction)} << ROW |
                                std::uint64_t{size} << TEXT_SIZE | std::uint64_t{line.mnemonicAt} << MNEMONIC_AT |
                                std::uint64_t{line.mnemonic.size()} << MNEMONIC_SIZE |
                                std::uint64_t{operandAt} << OPERAND_AT | std::uint64_t{line.operand.size()} << OPERAND_SIZE |
                                std::uint64_t{restAt} << REST_AT | label << LABEL;
        const std::size_t index = source.number - 1;
        while (pieces_.size() <= index / PIECE) pieces_.emplace_back(new std::uint64_t[PIECE]());
        pieces_[index / PIECE][index % PIECE] = k;
    }

    // The kept split of `source` into `line` (a fresh ParsedLine), or false.
    bool recall(const SourceLine &source, ParsedLine &line) const {
        const std::size_t index = source.number - 1;
        if (source.number == 0 || index / PIECE >= pieces_.size()) return false;
        const std::uint64_t k = pieces_[index / PIECE][index % PIECE];
        const std::size_t size = source.text.size();
        if (k == 0 || byte(k, TEXT_SIZE) != size) return false;
        const char *at = source.text.data();
        const std::size_t mnemonicAt = byte(k, MNEMONIC_AT), mnemonicSize = byte(k, MNEMONIC_SIZE);
        const std::size_t operandAt = byte(k, OPERAND_AT), operandSize = byte(k, OPERAND_SIZE);
        const std::size_t restAt = byte(k, REST_AT), label = byte(k, LABEL);
        line.instruction = &instruction_table::numberedRow(static_cast<std::uint8_t>(byte(k, ROW)));
        line.label = {at, label & LABEL_SIZE};
        line.mnemonic.appendWithin(at + mnemonicAt, mnemonicSize);
        line.operand.appendWithin(at + operandAt, operandSize);
        line.rest = {at + restAt, size - restAt};
        const std::size_t fromAt = operandSize ? operandAt : restAt;
        line.fromOperand = {at + fromAt, size - fromAt};
        line.registerLetter = (label & LETTER_LAST) ? at[mnemonicAt + mnemonicSize - 1] : '\0';
        line.mnemonicAt = mnemonicAt;
        line.fieldsAsWritten = (label & AS_WRITTEN) != 0;
        return true;
    }

    // Nothing is kept or given back any more: the passes may read other lines.
    void drop() {
        dropped_ = true;
        pieces_.clear();
    }

private:
    // Lines kept: their places fit in a byte, their label's size and two
    // flags in another.
    static constexpr std::size_t LIMIT = 0xFF;
    static constexpr std::size_t MNEMONIC_ROOM = 136;   // what a ParsedLine's mnemonic holds in place
    static constexpr std::size_t LABEL_SIZE = 0x3F, AS_WRITTEN = 0x40, LETTER_LAST = 0x80;
    static_assert(LABEL_SIZE >= 32, "a label of 32 characters fits");
    // A kept line is one word of eight bytes, each a place, a size or the
    // row's number; these are the bytes' shifts. A word of 0 is no line
    // kept (an empty text, which would keep as 0, is split again).
    static constexpr int ROW = 0, TEXT_SIZE = 8, MNEMONIC_AT = 16, MNEMONIC_SIZE = 24, OPERAND_AT = 32,
                         OPERAND_SIZE = 40, REST_AT = 48, LABEL = 56;
    static std::size_t byte(std::uint64_t k, int shift) { return static_cast<std::size_t>((k >> shift) & 0xFF); }

    // Where a view into the text begins; beyond the text when it is none.
    static std::size_t offset(std::string_view text, std::string_view part) {
        const auto from = reinterpret_cast<std::uintptr_t>(text.data()), to = reinterpret_cast<std::uintptr_t>(part.data());
        return to >= from ? static_cast<std::size_t>(to - from) : LIMIT + 1;
    }

    // Whether the text holds a field's characters at a place.
    static bool at(std::string_view text, std::string_view field, std::size_t place) {
        return place + field.size() <= text.size() && std::memcmp(text.data() + place, field.data(), field.size()) == 0;
    }

    // Where the text holds a field's characters, first tried at `hint`.
    static bool found(std::string_view text, std::string_view field, std::size_t hint, std::uint8_t &place) {
        if (field.empty()) {
            place = static_cast<std::uint8_t>(hint);
            return true;
        }
        std::size_t k = at(text, field, hint) ? hint : text.find(field);
        if (k == std::string_view::npos) return false;
        place = static_cast<std::uint8_t>(k);
        return true;
    }

    // In pieces of PIECE lines, so that growing never copies what is kept
    // and only the pieces used take memory.
    static constexpr std::size_t PIECE = 4096;
    std::vector<std::unique_ptr<std::uint64_t[]>> pieces_;
    bool dropped_ = false;
};

}  // namespace orvek
