// Recording the messages of a line, with the column and detail of each.
#include "diagnostics.h"

#include <cstdio>
#include <new>

namespace orvek {

namespace {

bool blank(char c) { return c == ' ' || c == '\t'; }

// Where a field copied out of the line ends in the line: the splitter joins
// the parts of a field by one blank (a register letter written apart, the
// fields of a bit instruction) and drops blanks inside parentheses, so the
// copy is walked beside the line, the line's extra blanks and commas passed.
// Returns the position in the line of the copy's character `upTo`.
std::size_t alongLine(std::string_view line, std::size_t from, std::string_view copy, std::size_t upTo) {
    std::size_t i = from;
    for (std::size_t j = 0; j < upTo && j < copy.size() && i < line.size(); i++) {
        if (line[i] == copy[j]) {
            j++;
        } else if (copy[j] == ' ' && !blank(line[i]) && line[i] != ',') {
            j++;   // a blank the splitter put in
            i--;
        }
    }
    return i;
}

std::size_t pastBlanks(std::string_view line, std::size_t i) {
    while (i < line.size() && blank(line[i])) i++;
    return i;
}

}  // namespace

std::uint32_t Diagnostics::columnOf(LineMessage m, const char *at) const {
    const FaultField field = faultField(m);
    // Columns as editors count them: a tab goes on to the next multiple of 8.
    auto column = [this](std::size_t position) {
        std::uint32_t c = 0;
        for (std::size_t i = 0; i < position && i < lineText_.size(); i++) c = lineText_[i] == '\t' ? (c / 8 + 1) * 8 : c + 1;
        return c + firstColumn_;
    };
    if (!fields_ || field == FaultField::Line) return column(0);
    const ParsedLine &p = *fields_;
    const char *text = lineText_.data();
    // The label is a view of the line; the mnemonic follows it, past its colons and blanks.
    const std::size_t labelAt = p.label.empty() ? 0 : static_cast<std::size_t>(p.label.data() - text);
    if (field == FaultField::Label) return column(labelAt);
    std::size_t mnemonicAt = labelAt + p.label.size();
    while (mnemonicAt < lineText_.size() && lineText_[mnemonicAt] == ':') mnemonicAt++;
    mnemonicAt = pastBlanks(lineText_, mnemonicAt);
    if (field == FaultField::Mnemonic || p.mnemonic.empty()) return column(mnemonicAt);
    const std::size_t operandAt =
        pastBlanks(lineText_, alongLine(lineText_, mnemonicAt, p.mnemonic.view(), p.mnemonic.size()));
    std::size_t offset = 0;
    const char *operand = p.operand.c_str();
    if (at && at >= operand && at <= operand + p.operand.size()) offset = static_cast<std::size_t>(at - operand);
    if (offset == 0) return column(operandAt);
    return column(pastBlanks(lineText_, alongLine(lineText_, operandAt, p.operand.view(), offset)));
}

void Diagnostics::record(std::string_view text, LineMessage m, std::string_view detail, const char *at) {
    try {
        lineMessages_.emplace_back();
    } catch (const std::bad_alloc &) {
        throw OutOfMemory{console::NO_MEMORY_FOR_NODE};
    }
    try {
        lineMessages_.back().assign(text);
        lineFacts_.push_back({columnOf(m, at), std::string(detail)});
    } catch (const std::bad_alloc &) {
        lineMessages_.pop_back();
        throw OutOfMemory{console::NO_MEMORY_FOR_STRING};
    }
    total_++;
}

void Diagnostics::warn(LineWarning w, std::initializer_list<std::string_view> details) {
    if (!recording_ || trial_) return;
    std::string_view format = text(w);
    for (std::string_view detail : details) {
        const std::size_t at = format.find("%s");
        if (at == std::string_view::npos) break;
        lineWarnings_.append(format.substr(0, at));
        lineWarnings_.append(detail);
        format.remove_prefix(at + 2);
    }
    lineWarnings_.append(format);
    lineWarnings_ += '\n';
}

void Diagnostics::report(LineMessage m, std::string_view detail, const char *at) {
    if (quiet_) {
        quietFaults_++;
        if (trial_ && m != LineMessage::UndefinedLabel && m != LineMessage::DivisionByZero &&
            m != LineMessage::ValueOutOfRange && m != LineMessage::ForwardReferenceInCount)
            readingFaults_++;
    } else if (recording_)
        record(text(m), m, detail, at);
}

void Diagnostics::reportSymbolLost(std::uint16_t address, std::string_view label) {
    if (!recording_) return;
    char line[128];
    std::string name(label);
    std::snprintf(line, sizeof line, text(LineMessage::PhaseErrorSymbolLost).data(), address, name.c_str());
    record(line, LineMessage::PhaseErrorSymbolLost, describe(detail::SYMBOL_LOST, name.c_str()));
}

void Diagnostics::reportPhaseError(std::uint16_t address, std::string_view label, std::uint16_t firstPassValue) {
    if (!recording_) return;
    char line[128];
    std::string name(label);
    std::snprintf(line, sizeof line, text(LineMessage::PhaseErrorBetweenPasses).data(), address, name.c_str(),
                  firstPassValue);
    record(line, LineMessage::PhaseErrorBetweenPasses,
           describe(detail::PHASE, name.c_str(), unsigned{firstPassValue}, unsigned{address}));
}

void Diagnostics::reportFile(LineMessage m, std::string_view name, std::string_view detail) {
    if (!recording_) return;
    std::string line(text(m));
    const std::size_t at = line.find("%s");
    line.replace(at, 2, name);
    record(line, m, detail);
}

}  // namespace orvek
