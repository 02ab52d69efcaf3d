// The directives ORG, EQU, SET, END, OPT, NAM, FCB, FDB, FCC and RMB.
#include "directives.h"

namespace orvek {

void Directives::endOfOperand(const OperandCursor &at) {
    if (!at.atEnd()) diagnostics_.report(LineMessage::ExtraCharacterInOperand);
}

DirectiveResult Directives::process(const ParsedLine &line, Symbol *label, LinePosition where) {
    DirectiveResult r;
    r.location = where.location;
    OperandCursor at(line.operand.c_str());
    switch (line.directive()) {
    case Directive::Org: {
        Value v = evaluator_.expression(at, where);
        endOfOperand(at);
        if (v.forward) diagnostics_.report(LineMessage::ForwardReferenceInOrg);
        r.location = v.value;
        if (label) {
            label->value = v.value;
            label->flags.add(SymbolFlag::OnOrgLine | SymbolFlag::Defined);
        }
        break;
    }
    case Directive::Equ:
    case Directive::Set: {
        Value v = evaluator_.expression(at, where);
        endOfOperand(at);
        if (label) {
            label->value = v.value;
            label->flags.add(SymbolFlag::Assigned);
            if (line.directive() == Directive::Set && !label->flags.has(SymbolFlag::CreatedBySet))
                diagnostics_.report(LineMessage::SetChangedAnotherLabel);
            // The marker makes every later use of this name a forward
            // reference too, so the choice of direct or extended agrees.
            if (v.forward) label->line = FORWARD_LINE;
            if (v.resolved) label->flags.add(SymbolFlag::Defined);
        } else {
            diagnostics_.report(LineMessage::EquNeedsLabel);
        }
        r.listing = DirectiveResult::Listing::Assignment;
        r.assigned = v.value;
        break;
    }
    case Directive::Fcb:
    case Directive::Fdb:
        r.listing = DirectiveResult::Listing::Data;
        data(line, at, where, r.data);
        break;
    case Directive::Fcc:
        r.listing = DirectiveResult::Listing::Data;
        string(line, r.data);
        break;
    case Directive::Rmb: {
        Value v = evaluator_.expression(at, where);
        endOfOperand(at);
        if (v.forward) diagnostics_.report(LineMessage::ForwardReferenceInRmb);
        r.reserved = v.value;
        break;
    }
    default:   // END, OPT and NAM only show in the listing
        break;
    }
    return r;
}

// FCB and FDB: values separated by commas, one byte or two (high first) each.
void Directives::data(const ParsedLine &line, OperandCursor &at, LinePosition where, DataBytes &out) {
    const bool words = line.directive() == Directive::Fdb;
    for (;;) {
        std::uint16_t v = evaluator_.expression(at, where).value;
        if (words) out.push(static_cast<std::uint8_t>(v >> 8));
        out.push(static_cast<std::uint8_t>(v));
        if (at.peek() != ',') break;
        at.skip();
    }
    endOfOperand(at);
}

// FCC: the characters between the delimiter and its next appearance, or the
// end of the line when it does not come again.
void Directives::string(const ParsedLine &line, DataBytes &out) {
    std::string_view s = line.operand.view();
    if (s.empty()) return;
    char delimiter = s[0];
    std::size_t i = 1;
    while (i < s.size() && s[i] != delimiter) out.push(static_cast<std::uint8_t>(s[i++]));
    if (i < s.size()) {
        i++;
        if (i < s.size()) diagnostics_.report(LineMessage::ExtraCharacterInOperand);
    }
}

}  // namespace orvek
