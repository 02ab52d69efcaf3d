// The directives ORG, EQU, SET, END, OPT, NAM, FCB, FDB, FCC and RMB, and
// those of the extended language.
#include "directives.h"

namespace orvek {

namespace {

// The escapes of .ascii strings: \n \r \t \b \f, and a character that
// stands for itself (\\ \' \"); octal digits are handled apart.
constexpr struct {
    char written;
    std::uint8_t byte;
} ESCAPES[] = {{'n', 0x0A}, {'r', 0x0D}, {'t', 0x09}, {'b', 0x08}, {'f', 0x0C}};

bool octalDigit(char c) { return c >= '0' && c <= '7'; }

}  // namespace

void Directives::skipStrayImmediate(OperandCursor &at) const {
    if (evaluator_.language() == SourceLanguage::Extended && at.peek() == '#') at.skip();
}

std::string_view Directives::includeName(const ParsedLine &line) {
    std::string_view name = line.operand.view();
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"') return name.substr(1, name.size() - 2);
    if (!name.empty() && name.front() == '"') return name.substr(1);
    return name;
}

std::uint16_t Directives::count(OperandCursor &at, LinePosition where) {
    Value v = evaluator_.expression(at, where);
    if (v.forward) diagnostics_.report(LineMessage::ForwardReferenceInCount, forwardDetail());
    return v.value;
}

void Directives::endOfOperand(const OperandCursor &at) {
    if (!at.atEnd() && diagnostics_.recording())
        diagnostics_.report(LineMessage::ExtraCharacterInOperand, describe(detail::EXTRA_TEXT, at.position()),
                            at.position());
}

// "ORG needs a value known here, ...", with the directive as written.
std::string Directives::forwardDetail() const {
    return diagnostics_.recording() ? describe(detail::FORWARD_IN, std::string(line_->mnemonic.view()).c_str())
                                    : std::string();
}

DirectiveResult Directives::process(const ParsedLine &line, Symbol *label, LinePosition where) {
    DirectiveResult r;
    r.location = where.location;
    buffer_.clear();
    line_ = &line;
    OperandCursor at(line.operand.c_str());
    switch (line.directive()) {
    case Directive::Org: {
        Value v = evaluator_.expression(at, where);
        endOfOperand(at);
        if (v.forward) diagnostics_.report(LineMessage::ForwardReferenceInOrg, forwardDetail());
        r.location = v.value;
        if (label) {
            label->value = v.value;
            label->flags.add(SymbolFlag::OnOrgLine | SymbolFlag::Defined);
        }
        break;
    }
    case Directive::Equ:
    case Directive::Set: {
        skipStrayImmediate(at);
        Value v = evaluator_.expression(at, where);
        endOfOperand(at);
        if (label) {
            label->value = v.value;
            label->flags.add(SymbolFlag::Assigned);
            if (line.directive() == Directive::Set && !label->flags.has(SymbolFlag::CreatedBySet))
                diagnostics_.report(LineMessage::SetChangedAnotherLabel,
                                    describe(detail::SET_ON_LABEL, label->name.c_str(), unsigned{label->fileLine}));
            // The marker makes every later use of this name a forward
            // reference too, so the choice of direct or extended agrees.
            if (v.forward) label->line = FORWARD_LINE;
            if (v.resolved) label->flags.add(SymbolFlag::Defined);
        } else {
            diagnostics_.report(LineMessage::EquNeedsLabel,
                                describe(detail::EQU_WITHOUT_LABEL, std::string(line.mnemonic.view()).c_str()));
        }
        r.listing = DirectiveResult::Listing::Assignment;
        r.assigned = v.value;
        break;
    }
    case Directive::Fcb:
    case Directive::Fdb:
        r.listing = DirectiveResult::Listing::Data;
        data(line, at, where);
        break;
    case Directive::Fcc:
        r.listing = DirectiveResult::Listing::Data;
        string(line);
        break;
    case Directive::Ascii:
    case Directive::Asciz:
    case Directive::Ascis:
        r.listing = DirectiveResult::Listing::Data;
        escapedString(line);
        break;
    case Directive::ZeroBytes: {
        r.listing = DirectiveResult::Listing::Data;
        buffer_.assign(count(at, where), 0);
        endOfOperand(at);
        break;
    }
    case Directive::Fill: {
        r.listing = DirectiveResult::Listing::Data;
        const auto value = static_cast<std::uint8_t>(evaluator_.expression(at, where).value);
        if (at.peek() == ',') {
            at.skip();
            buffer_.assign(count(at, where), value);
        } else {
            diagnostics_.report(LineMessage::RequiredSecondOperand,
                                describe(detail::BIT_FIELDS, std::string(line.mnemonic.view()).c_str(),
                                         detail::FILL_FIELDS),
                                at.position());
        }
        endOfOperand(at);
        break;
    }
    case Directive::Rmb: {
        Value v = evaluator_.expression(at, where);
        endOfOperand(at);
        if (v.forward) diagnostics_.report(LineMessage::ForwardReferenceInRmb, forwardDetail());
        r.reserved = v.value;
        break;
    }
    default:   // END, OPT and NAM only show in the listing; INCLUDE is the assembler's
        break;
    }
    r.data = {buffer_.data(), buffer_.size()};
    return r;
}

// FCB and FDB: values separated by commas, one byte or two (high first) each.
void Directives::data(const ParsedLine &line, OperandCursor &at, LinePosition where) {
    const bool words = line.directive() == Directive::Fdb;
    for (;;) {
        skipStrayImmediate(at);
        std::uint16_t v = evaluator_.expression(at, where).value;
        if (words) push(static_cast<std::uint8_t>(v >> 8));
        push(static_cast<std::uint8_t>(v));
        if (at.peek() != ',') break;
        at.skip();
    }
    endOfOperand(at);
}

// FCC: the characters between the delimiter and its next appearance, or the
// end of the line when it does not come again.
void Directives::string(const ParsedLine &line) {
    std::string_view s = line.operand.view();
    if (s.empty()) return;
    char delimiter = s[0];
    std::size_t i = 1;
    while (i < s.size() && s[i] != delimiter) push(static_cast<std::uint8_t>(s[i++]));
    if (i < s.size()) {
        i++;
        if (i < s.size())
            diagnostics_.report(LineMessage::ExtraCharacterInOperand,
                                describe(detail::EXTRA_TEXT, std::string(s.substr(i)).c_str()), line.operand.c_str() + i);
    }
}

// .ascii, .asciz, .ascis: like FCC, with backslash escapes; .asciz ends
// the bytes with a 0, .ascis sets bit 7 of the last character.
void Directives::escapedString(const ParsedLine &line) {
    std::string_view s = line.operand.view();
    if (s.empty()) return;
    const char delimiter = s[0];
    std::size_t i = 1;
    while (i < s.size() && s[i] != delimiter) {
        char c = s[i++];
        if (c != '\\' || i == s.size()) {
            push(static_cast<std::uint8_t>(c));
            continue;
        }
        char e = s[i++];
        if (octalDigit(e)) {
            unsigned v = static_cast<unsigned>(e - '0');
            for (int n = 1; n < 3 && i < s.size() && octalDigit(s[i]); n++) v = v * 8 + static_cast<unsigned>(s[i++] - '0');
            push(static_cast<std::uint8_t>(v));
            continue;
        }
        std::uint8_t byte = static_cast<std::uint8_t>(e);
        for (const auto &x : ESCAPES)
            if (x.written == e) byte = x.byte;
        push(byte);
    }
    if (i < s.size()) {
        i++;
        if (i < s.size())
            diagnostics_.report(LineMessage::ExtraCharacterInOperand,
                                describe(detail::EXTRA_TEXT, std::string(s.substr(i)).c_str()), line.operand.c_str() + i);
    }
    if (line.directive() == Directive::Asciz) push(0);
    if (line.directive() == Directive::Ascis && !buffer_.empty()) buffer_.back() |= 0x80;
}

}  // namespace orvek
