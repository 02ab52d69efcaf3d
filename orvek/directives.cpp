// The directives ORG, EQU, SET, END, OPT, NAM, FCB, FDB, FCC and RMB, and
// those of the extended language.
#include "directives.h"

#include <cstring>

#include "string_items.h"

namespace orvek {

namespace {

// The names of the HC11 family a CPU line may give, in any case: 6811,
// HC11, 68HC11, 68HC711, 68HC811, with an MC before and a variant after
// (68HC11A1, MC68HC711E9).
bool namesTheHc11(std::string_view name) {
    // The name is cut down from the front, one optional part at a time: mc68hc711e9 becomes
    // 68HC711E9, then HC711E9, 711E9 and 11E9, which leaves E9 as the variant.
    std::string n;
    for (char c : name) n += static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    if (n.rfind("MC", 0) == 0) n.erase(0, 2);
    // Tested before the 68 is cut off, since the steps below insist on an HC that this name lacks.
    // It takes no variant.
    if (n == "6811") return true;
    if (n.rfind("68", 0) == 0) n.erase(0, 2);
    if (n.rfind("HC", 0) != 0) return false;
    n.erase(0, 2);
    if (!n.empty() && (n[0] == '7' || n[0] == '8')) n.erase(0, 1);
    if (n.rfind("11", 0) != 0) return false;
    // What follows the 11 may be empty, but holds letters and digits only, so 68HC11-A1 is
    // refused.
    for (std::size_t i = 2; i < n.size(); i++)
        if (!((n[i] >= 'A' && n[i] <= 'Z') || (n[i] >= '0' && n[i] <= '9'))) return false;
    return true;
}

}  // namespace

void Directives::skipStrayImmediate(OperandCursor &at) const {
    // Skips one '#' at most. In the classic language it stays in place for the expression reader
    // to meet.
    if (evaluator_.language() == SourceLanguage::Extended && at.peek() == '#') at.skip();
}

std::string_view Directives::includeName(const ParsedLine &line) {
    std::string_view name = line.operand.view();
    // The size test keeps a lone quote out of this case; the next one turns it into an empty name.
    // The view points into the line's operand and lives no longer than that.
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"') return name.substr(1, name.size() - 2);
    if (!name.empty() && name.front() == '"') return name.substr(1);
    return name;
}

std::uint16_t Directives::count(OperandCursor &at, LinePosition where) {
    Value v = evaluator_.expression(at, where);
    // A forward count is reported but still returned, so callers go on with the value they got.
    if (v.forward) diagnostics_.report(LineMessage::ForwardReferenceInCount, forwardDetail());
    return v.value;
}

void Directives::endOfOperand(const OperandCursor &at) {
    // Asking for recording first saves formatting the detail in the pass that drops it. A trial
    // reading switches recording on, so there the report is reached in both passes.
    if (!at.atEnd() && diagnostics_.recording())
        diagnostics_.report(LineMessage::ExtraCharacterInOperand, describe(detail::EXTRA_TEXT, at.position()),
                            at.position());
}

// "ORG needs a value known here, ...", with the directive as written.
std::string Directives::forwardDetail() const {
    // Needs line_, which process, condition and readsWhole set before they read anything. The
    // string copy gives the mnemonic the closing NUL that the format needs, and lasts until
    // describe returns.
    return diagnostics_.recording() ? describe(detail::FORWARD_IN, std::string(line_->mnemonic.view()).c_str())
                                    : std::string();
}

DirectiveResult Directives::process(const ParsedLine &line, Symbol *label, LinePosition where) {
    DirectiveResult r;
    // Directives that do not move the origin hand the location back as it came.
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
        // The label takes the new origin, not the location before the line: with ORG $8000 it
        // becomes $8000.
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
            // By now the label already has its new value; the message tells of the change and does
            // not prevent it.
            if (line.directive() == Directive::Set && !label->flags.has(SymbolFlag::CreatedBySet))
                diagnostics_.report(LineMessage::SetChangedAnotherLabel,
                                    describe(detail::SET_ON_LABEL, label->cName(), unsigned{label->fileLine}));
            // The marker makes every later use of this name a forward
            // reference too, so the choice of direct or extended agrees.
            if (v.forward) label->line = FORWARD_LINE;
            // The flag is only added here: an unresolved value leaves it as it was.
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
        // ZMB 3 gives 00 00 00, and a count of 0 leaves the buffer empty.
        buffer_.assign(count(at, where), 0);
        endOfOperand(at);
        break;
    }
    case Directive::Fill: {
        r.listing = DirectiveResult::Listing::Data;
        // Only the low byte is kept, so $1234 fills with $34. The value may be a forward reference
        // without a message from here; the count may not, as it decides how many bytes the line
        // takes.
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
    case Directive::Rmb:
    case Directive::ReserveWords: {
        Value v = evaluator_.expression(at, where);
        endOfOperand(at);
        if (v.forward) diagnostics_.report(LineMessage::ForwardReferenceInRmb, forwardDetail());
        // Only the size is given back, and location stays unchanged. ReserveWords counts two bytes
        // a word, so 3 reserves 6.
        r.reserved = line.directive() == Directive::Rmb ? v.value : static_cast<std::uint16_t>(2 * v.value);
        break;
    }
    case Directive::End:
        // The extended language: END START gives the start address; any
        // other text after END stays a comment, with a warning.
        if (!line.operand.empty()) {
            // The operand may be plain comment text, so the faults of trying it as an expression
            // are counted and not recorded. It is a start address only if it read without fault,
            // to its end, and with a known value.
            diagnostics_.beginQuiet();
            const Value v = evaluator_.expression(at, where);
            const bool faults = diagnostics_.endQuiet();
            if (!faults && at.atEnd() && v.resolved) {
                r.started = true;
                r.assigned = v.value;
            } else {
                diagnostics_.warn(LineWarning::EndOperandIgnored, {line.operand.view()});
            }
        }
        break;
    case Directive::Segment:
        // Without an operand placed stays false, which tells the caller that location is merely
        // the current one.
        if (!at.atEnd()) {
            Value v = evaluator_.expression(at, where);
            endOfOperand(at);
            if (v.forward) diagnostics_.report(LineMessage::ForwardReferenceInOrg, forwardDetail());
            r.location = v.value;
            r.placed = true;
        }
        break;
    case Directive::Cpu:
        // The line is only checked and changes nothing in the result. An empty operand fails the
        // check too.
        if (!namesTheHc11(line.operand.view()))
            diagnostics_.report(LineMessage::UnsupportedProcessor,
                                describe(detail::NOT_THE_HC11, std::string(line.operand.view()).c_str()));
        break;
    default:   // END, OPT and NAM only show in the listing; INCLUDE is the assembler's
        break;
    }
    // Taken last, because adding bytes can move the buffer. The pointer holds until the next
    // process or readsWhole, which both reuse the buffer.
    r.data = {buffer_.data(), buffer_.size()};
    return r;
}

bool Directives::condition(const ParsedLine &line, LinePosition where) {
    line_ = &line;
    OperandCursor at(line.operand.c_str());
    switch (line.directive()) {
    case Directive::IfDefined:
    case Directive::IfNotDefined: {
        // The whole operand is taken as the name, without the expression reader. For a defined
        // name IFDEF compares true with true and holds; IFNDEF compares true with false and does
        // not.
        const bool defined = evaluator_.definedAbove(line.operand.view(), where);
        return defined == (line.directive() == Directive::IfDefined);
    }
    default: {
        const Value v = evaluator_.expression(at, where);
        endOfOperand(at);
        // An unknown value makes the condition false whichever directive asks. Taken as 0, it
        // would satisfy the test for zero.
        if (!v.resolved) return false;
        if (v.forward) {
            diagnostics_.report(LineMessage::ForwardReferenceInCondition, forwardDetail());
            return false;
        }
        // Directive::If holds for a value other than 0, the other directives that come here for 0:
        // there a 0 compares false with false and gives true.
        return (v.value != 0) == (line.directive() == Directive::If);
    }
    }
}

bool Directives::readsWhole(const ParsedLine &line, LinePosition where, std::vector<std::uint8_t> &bytes) {
    line_ = &line;
    buffer_.clear();
    OperandCursor at(line.operand.c_str());
    // The trial must enclose the whole reading, so that data can run its normal course while its
    // messages are only counted.
    diagnostics_.beginTrial();
    data(line, at, where);
    const bool faults = diagnostics_.endTrial();
    // The swap hands the bytes over without copying and takes the caller's old storage in return,
    // whose contents are then cleared. The bytes are handed over even when the reading had faults.
    bytes.swap(buffer_);
    buffer_.clear();
    return !faults;
}

// FCB and FDB: values separated by commas, one byte or two (high first)
// each. The extended language adds string items to FCB lists whose classic
// reading fails ('Ready', "Hi\n"), and 'count DUP value' items to both:
// count copies of the value.
void Directives::data(const ParsedLine &line, OperandCursor &at, LinePosition where) {
    const bool words = line.directive() == Directive::Fdb;
    const bool extended = evaluator_.language() == SourceLanguage::Extended;
    for (;;) {
        skipStrayImmediate(at);
        // A length of 0 means that no string item starts here, and the text is read as an
        // expression.
        const std::size_t quoted = line.stringItems ? string_items::itemLength(at.position()) : 0;
        if (quoted) {
            // The length includes both quotes: 'Ready' counts 7 and gives 5 characters. The loop
            // has no step of its own, as character moves i past what it read.
            const std::string_view s(at.position() + 1, quoted - 2);
            for (std::size_t i = 0; i < s.size();) push(string_items::character(s, i));
            at.advance(quoted);
        } else {
            const Value first = evaluator_.expression(at, where);
            std::uint16_t v = first.value;
            std::size_t copies = 1;
            // The size of the word includes its closing NUL, which must stay out of the
            // comparison. An operand that ends early stops the comparison at its own NUL.
            if (extended && std::strncmp(at.position(), string_items::DUP_WORD, sizeof string_items::DUP_WORD - 1) == 0) {
                at.advance(sizeof string_items::DUP_WORD - 1);
                // The count sets how many bytes the line takes, so it must be known here; the
                // value repeated need not be.
                if (first.forward)
                    diagnostics_.report(LineMessage::ForwardReferenceInCount, describe(detail::FORWARD_IN, detail::DUP_COUNT));
                copies = first.value;
                v = evaluator_.expression(at, where).value;
            }
            // FDB with 2 copies of $1234 gives 12 34 12 34; FCB with 3 copies of $41 gives 41 41
            // 41. An item without DUP goes round once.
            for (std::size_t n = 0; n < copies; n++) {
                if (words) push(static_cast<std::uint8_t>(v >> 8));
                push(static_cast<std::uint8_t>(v));
            }
        }
        // A comma demands another item, so the loop goes back to read one even when nothing
        // follows it. Whatever else stops the list is left to endOfOperand.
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
    // Being short of the end means the delimiter was found. In /AB/X it is at 3, so i becomes 4
    // and the X is reported, with its place in the operand for the column.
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
    while (i < s.size() && s[i] != delimiter) push(string_items::character(s, i));
    if (i < s.size()) {
        i++;
        if (i < s.size())
            diagnostics_.report(LineMessage::ExtraCharacterInOperand,
                                describe(detail::EXTRA_TEXT, std::string(s.substr(i)).c_str()), line.operand.c_str() + i);
    }
    if (line.directive() == Directive::Asciz) push(0);
    // The buffer holds this line's bytes alone, since process cleared it. An empty text such as //
    // has no last character to mark; /AB/ gives 41 C2.
    if (line.directive() == Directive::Ascis && !buffer_.empty()) buffer_.back() |= 0x80;
}

}  // namespace orvek
