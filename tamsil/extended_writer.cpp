// The extended source: a plan of the body's lines first (instructions,
// table items, text, FILL and FCB lines), then the header, the
// definitions, the body and END written from it.
#include "extended_writer.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "hc11_names.h"
#include "hex_text.h"
#include "written_form.h"

namespace tamsil {

namespace {

// Characters of a string item; the apostrophe and the backslash are
// written with a backslash before them.
bool textCharacter(std::uint8_t b) { return b >= 0x20 && b <= 0x7E; }
// Characters of a character constant: no quote to close it early, and
// no backslash, which a reader might take for an escape.
bool constantCharacter(std::uint8_t b) { return textCharacter(b) && b != '\'' && b != '\\'; }

// Bytes that stand before and after a text: bell, tab, line feed, form
// feed, carriage return; a terminator ends it.
bool textControl(std::uint8_t b) { return b == 0x07 || b == 0x09 || b == 0x0A || b == 0x0C || b == 0x0D; }
bool textTerminator(std::uint8_t b) { return b == 0x00 || b == 0x04; }
constexpr int mostControlsAround = 3;

// 8-bit immediates compared with A or B are written as characters when
// printable; loaded into A or B, when a call follows that takes them.
constexpr hc11::Mnemonic comparingMnemonics[] = {hc11::Mnemonic::CMPA, hc11::Mnemonic::CMPB};
constexpr hc11::Mnemonic loadingMnemonics[] = {hc11::Mnemonic::LDAA, hc11::Mnemonic::LDAB};

template <std::size_t n>
bool among(const Instruction &insn, const hc11::Mnemonic (&mnemonics)[n]) {
    return insn.reading && insn.reading->named &&
           std::find(std::begin(mnemonics), std::end(mnemonics), insn.reading->mnemonic) != std::end(mnemonics);
}

std::string upper(std::string_view s) {
    std::string u(s);
    for (char &c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return u;
}

std::string dollar2(unsigned value) {
    std::string s = "$";
    appendHex2(s, value);
    return s;
}

// The second name of a zero-page address that an extended operand uses;
// the L form, which no info file may give, keeps it apart from every name.
std::string extendedName(unsigned address) { return "L" + hex4(address) + "_EXT"; }

constexpr std::uint16_t resetVector = 0xFFFE;

const char *separator = "; ------------------------------------------------------------";

const char *originText(EntryOrigin reason) {
    switch (reason) {
    case EntryOrigin::Vector: return "vector";
    case EntryOrigin::StartOption: return "-s";
    case EntryOrigin::EndRecord: return "end record";
    case EntryOrigin::InfoFile: return "info file";
    case EntryOrigin::Analysis: return "-a";
    case EntryOrigin::LowestAddress: return "first loaded byte";
    }
    return "";
}

// Where an entry point came from, with what found it when the analysis did.
std::string reasonText(const EntryPoint &entry) {
    std::string text = originText(entry.reason);
    if (!entry.detail.empty()) text += ": " + entry.detail;
    return text;
}

}  // namespace

ExtendedWriter::ExtendedWriter(const Image &image, const Decoder &decoder, const TraceResult &trace,
                               const CrossReferences &references, const RunFacts &facts, std::string inputName,
                               std::string lineEnd, GenerationOptions options, const Annotations *annotations)
    : image_(image),
      decoder_(decoder),
      trace_(trace),
      references_(references),
      facts_(facts),
      inputName_(std::move(inputName)),
      options_(options),
      annotations_(annotations),
      text_(std::move(lineEnd)),
      labels_(0x10000, false),
      textStarts_(0x10000, false),
      tableStarts_(0x10000, false),
      registerBase_(annotations && annotations->registerBase() ? *annotations->registerBase()
                                                               : defaultRegisterBase) {
    facts_.entries.insert(facts_.entries.end(), trace.entries.begin(), trace.entries.end());
    std::sort(facts_.tableWords.begin(), facts_.tableWords.end());
    if (annotations_)
        for (const auto &named : annotations_->names()) infoNames_.insert(upper(named.second));
    // The slots of the vector table that an info file's vector range reads
    // are vectors as the trace's are.
    if (annotations_ && annotations_->hasRanges()) {
        for (const VectorName &v : vectorSlots) {
            if (annotations_->kindAt(v.slot) != RangeKind::Vector || !annotations_->itemStartsAt(v.slot) ||
                !image_.isLoaded(v.slot) || !image_.isLoaded(v.slot + 1u))
                continue;
            auto target = static_cast<std::uint16_t>(image_.byteAt(v.slot) << 8 | image_.byteAt(v.slot + 1u));
            bool known = std::any_of(facts_.entries.begin(), facts_.entries.end(), [&](const EntryPoint &e) {
                return e.reason == EntryOrigin::Vector && e.from == v.slot;
            });
            if (!known && trace_.flags.has(target, AddressFlag::Code))
                facts_.entries.push_back(EntryPoint{target, EntryOrigin::Vector, v.slot});
        }
    }
    // The routine of a vector is named after it, reset's after reset; a
    // routine that other vectors share is an isr_ of its address.
    std::unordered_map<std::uint16_t, int> vectorsOf;
    for (const EntryPoint &e : facts_.entries)
        if (e.reason == EntryOrigin::Vector && vectorSlotAt(e.from)) vectorsOf[e.address]++;
    for (auto e = facts_.entries.rbegin(); e != facts_.entries.rend(); ++e) {
        if (e->reason != EntryOrigin::Vector || vectorRoutines_.count(e->address)) continue;
        const VectorName *slot = vectorSlotAt(e->from);
        if (!slot) continue;
        if (vectorsOf[e->address] > 1 && slot->slot != resetVector) vectorRoutines_.emplace(e->address, "");
        else if (!infoNames_.count(upper(slot->routine))) vectorRoutines_.emplace(e->address, slot->routine);
    }
    decideLabels();
    planBody();
}

// ---------------------------------------------------------------- labels

// Every address the trace marked gets a label, but a 16-bit immediate only
// when it is an address: loaded into X, Y or S, or compared with them, and
// pointing at a loaded byte or at an address with a name.
void ExtendedWriter::decideLabels() {
    const AddressFlags &flags = trace_.flags;
    const FlagSet marked = AddressFlag::Label | AddressFlag::ByteReference | AddressFlag::WordReference |
                           AddressFlag::Named;
    for (std::uint32_t a = 0; a <= 0xFFFF; a++) {
        auto address = static_cast<std::uint16_t>(a);
        if (flags.hasAny(address, marked)) labels_[a] = true;
    }
    for (std::uint32_t a = 0; a <= 0xFFFF; a++) {
        auto address = static_cast<std::uint16_t>(a);
        if (labels_[a] || !flags.has(address, AddressFlag::ImmediateValue)) continue;
        if (references_.has(address, UseKind::Address) &&
            (image_.isLoaded(a) || !registerName(address).empty()))
            labels_[a] = true;
    }
    // Address tables are named where they begin.
    if (annotations_ && annotations_->hasRanges()) {
        for (std::uint32_t a = image_.lowest(); a <= image_.highest(); a++) {
            RangeKind kind = annotations_->kindAt(a);
            if (!annotations_->itemStartsAt(a) || (a > 0 && annotations_->kindAt(a - 1) == kind)) continue;
            labels_[a] = tableStarts_[a] = true;
        }
    }
    for (const TableRange &t : facts_.tables)
        if (image_.contains(t.first)) labels_[t.first] = tableStarts_[t.first] = true;
}

bool ExtendedWriter::labelledInPlace(std::uint32_t address) const {
    auto a = static_cast<std::uint16_t>(address);
    return labels_[a] && !(a < 0x100 && trace_.earlyZeroPage[a]);
}

const std::string *ExtendedWriter::infoName(std::uint16_t address) const {
    return annotations_ ? annotations_->nameOf(address) : nullptr;
}

// The register block is named only where the image loads nothing, and a
// name an info file gives another address stays that address's.
std::string_view ExtendedWriter::registerName(std::uint16_t address) const {
    unsigned offset = static_cast<std::uint16_t>(address - registerBase_);
    if (offset >= registerBlockSize || image_.isLoaded(address)) return {};
    const RegisterName *r = registerAt(offset);
    if (!r || infoNames_.count(std::string(r->name))) return {};
    return r->name;
}

std::string_view ExtendedWriter::registerMeaning(std::uint16_t address) const {
    if (registerName(address).empty() || infoName(address)) return {};
    return registerAt(static_cast<std::uint16_t>(address - registerBase_))->meaning;
}

bool ExtendedWriter::isRoutineStart(std::uint16_t address) const {
    if (references_.has(address, UseKind::Call)) return true;
    return std::any_of(facts_.entries.begin(), facts_.entries.end(),
                       [address](const EntryPoint &e) { return e.address == address; });
}

std::string ExtendedWriter::nameOf(std::uint16_t address) const {
    if (const std::string *name = infoName(address)) return *name;
    std::string_view reg = registerName(address);
    if (!reg.empty()) return std::string(reg);
    auto routine = vectorRoutines_.find(address);
    if (routine != vectorRoutines_.end() && !routine->second.empty()) return std::string(routine->second);
    const char *prefix = "dat_";
    if (routine != vectorRoutines_.end())
        prefix = "isr_";
    else if (tableStarts_[address])
        prefix = "tbl_";
    else if (references_.has(address, UseKind::Call))
        prefix = "sub_";
    else if (trace_.flags.has(address, AddressFlag::Label))
        prefix = "loc_";
    else if (textStarts_[address])
        prefix = "str_";
    std::string name = prefix + hex4(address);
    // A name the info file gives elsewhere is that address's.
    if (infoNames_.count(upper(name))) name = "L" + hex4(address);
    return name;
}

std::string ExtendedWriter::userName(std::uint16_t from) const {
    auto after = std::upper_bound(bodyLabels_.begin(), bodyLabels_.end(), from);
    if (after == bodyLabels_.begin()) return dollar4(from);
    return nameOf(*(after - 1));
}

std::string ExtendedWriter::vectorsOf(std::uint16_t address) const {
    std::string list;
    unsigned shown = 0;
    for (const EntryPoint &e : facts_.entries) {
        const VectorName *slot = e.reason == EntryOrigin::Vector ? vectorSlotAt(e.from) : nullptr;
        if (e.address != address || !slot || list.find(slot->meaning) != std::string::npos) continue;
        if (shown++ < ExtendedLayout::usersPerComment) list += (list.empty() ? "" : ", ") + std::string(slot->meaning);
    }
    if (shown > ExtendedLayout::usersPerComment)
        list += " (+" + std::to_string(shown - ExtendedLayout::usersPerComment) + ")";
    return list;
}

std::vector<std::string> ExtendedWriter::usersOf(std::uint16_t address) const {
    static const char *const leads[useKindCount] = {
        "called from ", "jumped to from ", "read by ", "written by ", "address loaded by ", "listed in ",
    };
    std::vector<std::string> lines;
    // The vectors first, which say what a routine is, then the other
    // reasons it is an entry point.
    std::string vectors = vectorsOf(address);
    if (!vectors.empty()) lines.push_back("vector: " + vectors);
    for (const EntryPoint &e : facts_.entries)
        if (e.address == address && e.reason != EntryOrigin::Vector) {
            std::string line = "entry point (" + reasonText(e) + ")";
            if (std::find(lines.begin(), lines.end(), line) == lines.end()) lines.push_back(line);
        }
    auto uses = references_.usesOf(address);
    for (int kind = 0; kind < useKindCount; kind++) {
        std::vector<std::string> names;
        for (const Use *u = uses.first; u != uses.second; ++u) {
            if (static_cast<int>(u->kind) != kind) continue;
            std::string name = userName(u->from);
            if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
        }
        if (names.empty()) continue;
        std::string line = leads[kind];
        for (std::size_t i = 0; i < names.size() && i < ExtendedLayout::usersPerComment; i++) {
            if (i) line += ", ";
            line += names[i];
        }
        if (names.size() > ExtendedLayout::usersPerComment)
            line += " (+" + std::to_string(names.size() - ExtendedLayout::usersPerComment) + ")";
        lines.push_back(line);
    }
    if (lines.empty()) lines.emplace_back(tableStarts_[address] ? "address table, no user found" : "no user found");
    return lines;
}

// ---------------------------------------------------------------- plan

void ExtendedWriter::planBody() {
    std::uint32_t address = image_.lowest();
    std::uint32_t rawFrom = address;
    bool inRaw = false;
    auto endRaw = [&](std::uint32_t at) {
        if (inRaw) planData(rawFrom, at);
        inRaw = false;
    };
    auto raw = [&](std::uint32_t at, std::uint32_t length) {
        if (!inRaw) rawFrom = at;
        inRaw = true;
        address = at + length;
    };
    auto item = [&](ItemKind kind, std::uint32_t at, std::uint32_t length) {
        endRaw(at);
        plan_.push_back(Item{kind, at, length});
        address = at + length;
    };
    auto bothLoaded = [&](std::uint32_t at) {
        return !image_.isPastEnd(at + 1) && (!options_.keepGaps || (image_.isLoaded(at) && image_.isLoaded(at + 1)));
    };
    while (!image_.isPastEnd(address)) {
        const auto a16 = static_cast<std::uint16_t>(address);
        if (options_.keepGaps && !image_.isLoaded(address)) {
            std::uint32_t end = address;
            while (!image_.isPastEnd(end) && !image_.isLoaded(end)) end++;
            item(ItemKind::Gap, address, end - address);
            continue;
        }
        if (annotations_ && annotations_->itemStartsAt(address) && bothLoaded(address)) {
            item(ItemKind::TableItem, address, 2);
            continue;
        }
        const bool code = trace_.flags.has(a16, AddressFlag::Code);
        if (!code && std::binary_search(facts_.tableWords.begin(), facts_.tableWords.end(), a16) &&
            bothLoaded(address) && !trace_.flags.has(static_cast<std::uint16_t>(address + 1), AddressFlag::Code) &&
            !labelledInPlace(address + 1)) {
            item(ItemKind::TableItem, address, 2);
            continue;
        }
        if (!code && isVectorAddress(address) && image_.isLoaded(address) && image_.isLoaded(address + 1) &&
            !trace_.flags.has(static_cast<std::uint16_t>(address + 1), AddressFlag::Code) &&
            !labelledInPlace(address + 1)) {
            item(ItemKind::VectorItem, address, 2);
            continue;
        }
        if (!code) {
            raw(address, 1);
            continue;
        }
        // Written as the classic emitter writes it, so that both sources
        // hold the same bytes.
        const Instruction insn = decoder_.decodeWithoutText(address);
        const WrittenForm written = writtenForm(insn, image_, options_);
        switch (written.form) {
        case LineForm::Data: raw(address, written.length); break;
        case LineForm::InstructionBytes: item(ItemKind::InstructionBytes, address, written.length); break;
        case LineForm::Instruction: item(ItemKind::Instruction, address, written.length); break;
        }
    }
    endRaw(address);
    // The labels at the start of body lines, for naming the users.
    for (const Item &i : plan_)
        if (i.kind != ItemKind::Gap && labelledInPlace(i.address)) bodyLabels_.push_back(static_cast<std::uint16_t>(i.address));
}

// A label or an info comment line starts a new line of data.
bool ExtendedWriter::dataBreakAt(std::uint32_t address) const {
    return labelledInPlace(address) || (annotations_ && annotations_->commentsAt(static_cast<std::uint16_t>(address)));
}

// The length of a text line at `at`: a few control bytes, at least four
// printable characters, the control bytes after them and a terminator;
// 0 when none starts there.
std::uint32_t ExtendedWriter::textLength(std::uint32_t at, std::uint32_t limit, std::uint32_t shortest) const {
    std::uint32_t i = at;
    for (int n = 0; i < limit && n < mostControlsAround && textControl(image_.byteAt(i)); n++) i++;
    std::uint32_t run = 0;
    while (i + run < limit && textCharacter(image_.byteAt(i + run))) run++;
    if (run < shortest || run == 0) return 0;
    if (run > ExtendedLayout::longestText) {
        // The rest goes on the next line, never shorter than a text.
        std::uint32_t rest = run - ExtendedLayout::longestText;
        return i - at + (rest < ExtendedLayout::shortestText ? run - ExtendedLayout::shortestText
                                                             : ExtendedLayout::longestText);
    }
    std::uint32_t j = i + run;
    for (int n = 0; j < limit && n < mostControlsAround; n++) {
        std::uint8_t b = image_.byteAt(j);
        if (textTerminator(b)) {
            j++;
            break;
        }
        if (!textControl(b)) break;
        j++;
    }
    // A short text counts only where it ends in its terminator.
    if (run < ExtendedLayout::shortestText && !textTerminator(image_.byteAt(j - 1))) return 0;
    return j - at;
}

bool ExtendedWriter::codeWordAt(std::uint32_t at, std::uint32_t limit) const {
    if (!wordAt(at, limit)) return false;
    auto target = static_cast<std::uint16_t>(image_.byteAt(at) << 8 | image_.byteAt(at + 1));
    return labels_[target] && trace_.flags.has(target, AddressFlag::Code);
}

bool ExtendedWriter::wordAt(std::uint32_t at, std::uint32_t limit) const {
    if (at + 1 >= limit || textCharacter(image_.byteAt(at))) return false;
    std::uint32_t target = image_.byteAt(at) << 8 | image_.byteAt(at + 1);
    return image_.contains(target) && image_.isLoaded(target);
}

std::uint32_t ExtendedWriter::fillLength(std::uint32_t at, std::uint32_t limit) const {
    std::uint32_t n = 1;
    while (at + n < limit && image_.byteAt(at + n) == image_.byteAt(at)) n++;
    return n;
}

// A table of names and addresses (a name, its 0, an address) is read as
// such once a text ending in 0 is followed by an address: from there on a
// name of any length and an address alternate.  Anywhere in data, two or
// more words in a row that are addresses of traced code with a label are
// a table of them.
void ExtendedWriter::planData(std::uint32_t from, std::uint32_t to) {
    std::uint32_t at = from;
    bool table = false;
    auto plan = [&](ItemKind kind, std::uint32_t length) {
        plan_.push_back(Item{kind, at, length});
        at += length;
    };
    // The range of a list of ranges that holds an address, if any.
    auto rangeAt = [](const std::vector<TableRange> &ranges, std::uint32_t a) -> const TableRange * {
        for (const TableRange &r : ranges)
            if (a >= r.first && a <= r.last) return &r;
        return nullptr;
    };
    while (at < to) {
        std::uint32_t limit = at + 1;
        while (limit < to && !dataBreakAt(limit)) limit++;
        while (at < limit) {
            if (const TableRange *given = rangeAt(facts_.texts, at)) {
                textStarts_[at] = true;
                plan(ItemKind::Text, std::min<std::uint32_t>(given->last + 1u, limit) - at);
                continue;
            }
            // Between the words of a table that the analysis found stand
            // its names, whatever their length.
            if (const TableRange *found = rangeAt(facts_.tables, at)) {
                std::uint32_t end = at + 1;
                while (end <= found->last && end < limit &&
                       !std::binary_search(facts_.tableWords.begin(), facts_.tableWords.end(),
                                           static_cast<std::uint16_t>(end)))
                    end++;
                textStarts_[at] = true;
                plan(ItemKind::Text, end - at);
                table = true;
                continue;
            }
            const bool afterName = !plan_.empty() && plan_.back().kind == ItemKind::Text &&
                                   plan_.back().address + plan_.back().length == at &&
                                   image_.byteAt(at - 1) == 0;
            const bool afterWord = !plan_.empty() && plan_.back().kind == ItemKind::Word &&
                                   plan_.back().address + plan_.back().length == at;
            if (((afterName || table) && wordAt(at, limit)) ||
                (codeWordAt(at, limit) && (afterWord || codeWordAt(at + 2, limit)))) {
                table = true;
                plan(ItemKind::Word, 2);
                continue;
            }
            std::uint32_t fill = fillLength(at, limit);
            std::uint32_t text = textLength(at, limit, table ? 1 : ExtendedLayout::shortestText);
            table = table && text;
            // Equal characters inside a longer text stay text.
            if (fill >= ExtendedLayout::shortestFill && text <= fill) {
                plan(ItemKind::Fill, fill);
            } else if (text) {
                textStarts_[at] = true;
                plan(ItemKind::Text, text);
            } else {
                std::uint32_t end = at + 1;
                while (end < limit && end % ExtendedLayout::bytesPerLine != 0 &&
                       fillLength(end, limit) < ExtendedLayout::shortestFill &&
                       !textLength(end, limit, ExtendedLayout::shortestText))
                    end++;
                plan(ItemKind::Bytes, end - at);
            }
        }
    }
}

// ---------------------------------------------------------------- text

std::string ExtendedWriter::write() {
    writeSource();
    return text_.take();
}

void ExtendedWriter::write(std::ostream &out) {
    text_.sendTo(out);
    writeSource();
    text_.finish();
}

// A comment that ends in blanks (an empty line comment joined to others)
// loses them: no line ends in a blank.
void ExtendedWriter::endLine(const std::string &comment) {
    std::string_view field = comment;
    while (!field.empty() && (field.back() == ' ' || field.back() == '\t')) field.remove_suffix(1);
    if (!field.empty()) {
        text_ += "\t; ";
        text_ += field;
    }
    text_.endLine();
    lastBlank_ = false;
}

void ExtendedWriter::blankLine() {
    if (lastBlank_) return;
    text_.endLine();
    lastBlank_ = true;
}

void ExtendedWriter::writeSource() {
    writeHeader();
    writePrologue();
    writeBody();
}

void ExtendedWriter::writeHeader() {
    auto line = [&](const std::string &s) {
        text_ += s;
        endLine();
    };
    line("; " + inputName_ + ", as regenerated by tamsil -x");
    // The loaded stretches, as the input loaded them.
    std::string loaded;
    unsigned total = 0, pieces = 0;
    for (std::uint32_t a = image_.lowest(); a <= image_.highest();) {
        if (!image_.isLoaded(a)) {
            a++;
            continue;
        }
        std::uint32_t end = a;
        while (end < image_.highest() && image_.isLoaded(end + 1)) end++;
        if (pieces++ == 0) line(";");
        line(";   loaded " + dollar4(a) + "-" + dollar4(end) + ", " + std::to_string(end - a + 1) + " bytes");
        total += end - a + 1;
        a = end + 1;
    }
    line(pieces ? ";   " + std::to_string(total) + " bytes in " + std::to_string(pieces) +
                      (pieces == 1 ? " piece" : " pieces")
                : "; nothing loaded");
    std::vector<EntryPoint> entries = facts_.entries;
    std::stable_sort(entries.begin(), entries.end(),
                     [](const EntryPoint &x, const EntryPoint &y) { return x.address < y.address; });
    if (!entries.empty()) {
        line(";");
        line("; entry points:");
    }
    // One line an address, with every reason it has.
    for (std::size_t i = 0; i < entries.size();) {
        const std::uint16_t address = entries[i].address;
        std::string vectors = vectorsOf(address), others;
        for (; i < entries.size() && entries[i].address == address; i++) {
            const EntryPoint &e = entries[i];
            std::string reason = reasonText(e);
            if (e.reason == EntryOrigin::Vector || others.find(reason) != std::string::npos) continue;
            others += (others.empty() ? "" : ", ") + reason;
        }
        std::string reasons = vectors.empty() ? others : "vector: " + vectors + (others.empty() ? "" : "; " + others);
        line(";   " + dollar4(address) + "  " + (labels_[address] ? nameOf(address) : dollar4(address)) + "  (" +
             reasons + ")");
    }
    // The memory map: one line a stretch of one kind.
    auto category = [](ItemKind kind) -> const char * {
        switch (kind) {
        case ItemKind::Instruction:
        case ItemKind::InstructionBytes: return "code";
        case ItemKind::TableItem:
        case ItemKind::VectorItem: return "table";
        case ItemKind::Gap: return "gap, not loaded";
        case ItemKind::Text: return "text";
        case ItemKind::Fill: return "fill";
        case ItemKind::Word:
        case ItemKind::Bytes:
        case ItemKind::Raw: break;
        }
        return "data";
    };
    if (!plan_.empty()) {
        line(";");
        line("; memory map:");
    }
    // A text beside an address is a name of a table of names and addresses.
    std::vector<const char *> kinds;
    for (std::size_t i = 0; i < plan_.size(); i++) {
        auto word = [&](std::size_t j) {
            return j < plan_.size() && (plan_[j].kind == ItemKind::Word || plan_[j].kind == ItemKind::TableItem);
        };
        bool tableName = plan_[i].kind == ItemKind::Text && ((i > 0 && word(i - 1)) || word(i + 1));
        kinds.push_back(plan_[i].kind == ItemKind::Word || tableName ? "table" : category(plan_[i].kind));
    }
    for (std::size_t i = 0; i < plan_.size();) {
        std::size_t j = i + 1;
        while (j < plan_.size() && std::string_view(kinds[j]) == kinds[i]) j++;
        std::uint32_t last = plan_[j - 1].address + plan_[j - 1].length - 1;
        line(";   " + dollar4(plan_[i].address) + "-" + dollar4(std::min<std::uint32_t>(last, 0xFFFF)) + "  " +
             kinds[i]);
        i = j;
    }
    blankLine();
}

void ExtendedWriter::writeOrg(std::uint16_t address) {
    text_ += "\tORG\t";
    text_ += dollar4(address);
    endLine();
}

// A definition line's comment: what the register is, and its users.
void ExtendedWriter::writeEqu(std::uint16_t address) {
    writeCommentLines(address, address);
    text_ += nameOf(address);
    text_ += "\tEQU\t";
    text_ += dollar4(address);
    std::string comment(registerMeaning(address));
    std::string field = lineComments(address, address);
    if (!field.empty()) comment += (comment.empty() ? "" : "; ") + field;
    for (const std::string &u : usersOf(address)) comment += (comment.empty() ? "" : "; ") + u;
    endLine(comment);
}

// Outside the body, as the classic emitter: EQU for targets, names and
// addresses loaded into X, Y or S, RMB for data, with ORG where the
// counter must move.
void ExtendedWriter::defineOutside(std::uint16_t address) {
    if (address < 0x100 && trace_.earlyZeroPage[address]) return;
    const AddressFlags &flags = trace_.flags;
    if (!labels_[address]) {
        writeCommentLines(address, address);
        std::string field = lineComments(address, address);
        if (!field.empty()) {
            text_ += "; " + field;
            endLine();
        }
        return;
    }
    // A 16-bit immediate that is a number reserves nothing.
    const bool data = flags.hasAny(address, AddressFlag::ByteReference | AddressFlag::WordReference);
    if (flags.hasAny(address, AddressFlag::Label | AddressFlag::Named) || !registerName(address).empty() || !data) {
        writeEqu(address);
        return;
    }
    writeCommentLines(address, address);
    if (address != nextAddress_) writeOrg(address);
    bool byte = flags.has(address, AddressFlag::ByteReference);
    text_ += nameOf(address);
    text_ += byte ? "\tRMB\t1" : "\tRMB\t2";
    std::string comment = lineComments(address, address);
    for (const std::string &u : usersOf(address)) comment += (comment.empty() ? "" : "; ") + u;
    endLine(comment);
    nextAddress_ = static_cast<std::uint16_t>(address + (byte ? 1 : 2));
    reserved_ = true;
}

void ExtendedWriter::writePrologue() {
    const std::uint16_t lowest = image_.lowest();
    for (unsigned a = 0; a < lowest; a++)
        if (labels_[a] || annotations_) defineOutside(static_cast<std::uint16_t>(a));
    for (unsigned a = lowest; a < 0x100; a++)
        if (trace_.earlyZeroPage[a]) writeEqu(static_cast<std::uint16_t>(a));
    blankLine();
    if (nextAddress_ != lowest || (!reserved_ && lowest <= image_.highest())) writeOrg(lowest);
}

void ExtendedWriter::writeCommentLines(std::uint32_t from, std::uint32_t to) {
    if (!annotations_) return;
    annotations_->forEachCommentLine(from, to, [&](const std::string &line) {
        text_ += line.empty() ? ";" : "; " + line;
        endLine();
    });
}

std::string ExtendedWriter::lineComments(std::uint32_t from, std::uint32_t to) const {
    return annotations_ ? annotations_->lineCommentsIn(from, to) : std::string();
}

// A routine begins after a blank line and a separator; every label has
// its users above it.
void ExtendedWriter::startLine(std::uint32_t address, std::uint32_t last) {
    const bool labelled = labelledInPlace(address);
    if (labelled) {
        auto a = static_cast<std::uint16_t>(address);
        if (isRoutineStart(a)) {
            blankLine();
            text_ += separator;
            endLine();
        }
        for (const std::string &u : usersOf(a)) {
            text_ += "; " + u;
            endLine();
        }
    }
    writeCommentLines(address, last);
    if (labelled) text_ += nameOf(static_cast<std::uint16_t>(address));
}

void ExtendedWriter::writeBody() {
    std::uint32_t end = image_.lowest();
    for (const Item &item : plan_) {
        end = item.address + item.length;
        switch (item.kind) {
        case ItemKind::Gap:
            blankLine();
            for (std::uint32_t a = item.address; a < item.address + item.length; a++) {
                if (labelledInPlace(a)) writeEqu(static_cast<std::uint16_t>(a));
                else if (annotations_) {
                    writeCommentLines(a, a);
                    std::string field = lineComments(a, a);
                    if (!field.empty()) {
                        text_ += "; " + field;
                        endLine();
                    }
                }
            }
            if (!image_.isPastEnd(end)) writeOrg(static_cast<std::uint16_t>(end));
            break;
        case ItemKind::Instruction:
        case ItemKind::InstructionBytes:
            writeInstruction(decoder_.decode(item.address), item.kind == ItemKind::InstructionBytes);
            break;
        case ItemKind::TableItem: {
            bool numbers = annotations_ && annotations_->kindAt(item.address) == RangeKind::Word;
            std::string comment = lineComments(item.address, item.address + 1);
            if (const VectorName *slot = isVectorAddress(item.address) ? vectorSlotAt(item.address) : nullptr)
                comment = std::string(slot->meaning) + (comment.empty() ? "" : "; " + comment);
            writeWordItem(item.address, !numbers, comment);
            break;
        }
        case ItemKind::VectorItem: {
            std::string comment(vectorSlotAt(item.address)->meaning);
            std::string field = lineComments(item.address, item.address + 1);
            if (!field.empty()) comment += "; " + field;
            writeWordItem(item.address, true, comment);
            break;
        }
        case ItemKind::Word: writeWordItem(item.address, true, lineComments(item.address, item.address + 1)); break;
        case ItemKind::Text:
        case ItemKind::Fill:
        case ItemKind::Bytes:
        case ItemKind::Raw: writeDataLine(item); break;
        }
    }
    writeEpilogue(end);
}

void ExtendedWriter::writeEpilogue(std::uint32_t end) {
    blankLine();
    nextAddress_ = static_cast<std::uint16_t>(end);
    for (std::uint32_t a = end; a <= 0xFFFF; a++)
        if (labels_[a] || annotations_) defineOutside(static_cast<std::uint16_t>(a));
    for (unsigned a = 0; a < 0x100; a++) {
        if (!extendedNames_[a]) continue;
        text_ += extendedName(a);
        text_ += "\tEQU\t";
        text_ += dollar4(a);
        endLine("the same address, used in the extended form");
    }
    text_ += "\tEND";
    endLine();
}

// ---------------------------------------------------------------- lines

// The assembler writes the direct form for an address below $100 that is
// known at the line; a label defined further down keeps the extended form,
// and otherwise a second name defined at the end does.
std::string ExtendedWriter::extendedOperand(const Instruction &insn, const OperandReference &ref) {
    if (ref.address > insn.address && labelledInPlace(ref.address)) return nameOf(ref.address);
    extendedNames_[ref.address] = true;
    return extendedName(ref.address);
}

// The decoder's operand field, its fields joined by commas as the extended
// language writes bit instructions, with names, numbers and characters.
bool ExtendedWriter::callFollows(const Instruction &insn) const {
    const Instruction next = decoder_.decodeWithoutText(insn.address + insn.length);
    return next.reading && calls(*next.reading);
}

std::string ExtendedWriter::operandText(const Instruction &insn) {
    const OperandReference &first = insn.references[0];
    if (insn.referenceCount == 1 && first.extendedWithDirectForm && first.address < 0x100)
        return extendedOperand(insn, first);
    std::string_view rest = insn.operand();
    const bool constant = annotations_ && annotations_->kindAt(insn.address) == RangeKind::Const;
    std::string out;
    for (int field = 0; !rest.empty(); field++) {
        std::size_t blank = rest.find(' ');
        std::string_view token = rest.substr(0, blank);
        rest = blank == std::string_view::npos ? std::string_view() : rest.substr(blank + 1);
        if (field) out += ',';
        bool immediate = !token.empty() && token[0] == '#';
        std::string_view value = immediate ? token.substr(1) : token;
        if (value.size() == 5 && value[0] == 'L') {
            unsigned address = 0;
            for (char c : value.substr(1)) address = address * 16 + static_cast<unsigned>(hexDigitValue(c));
            auto a = static_cast<std::uint16_t>(address);
            if (immediate) {
                out += '#';
                out += !constant && insn.reading && takesAddress(*insn.reading) && labels_[a] ? nameOf(a) : dollar4(a);
            } else {
                out += labels_[a] ? nameOf(a) : dollar4(a);
            }
        } else if (immediate && value.size() == 3 && value[0] == '$') {
            unsigned byte = static_cast<unsigned>(hexDigitValue(value[1]) * 16 + hexDigitValue(value[2]));
            if (constantCharacter(static_cast<std::uint8_t>(byte)) &&
                (among(insn, comparingMnemonics) ||
                 (among(insn, loadingMnemonics) && callFollows(insn)))) {
                out += "#'";
                out += static_cast<char>(byte);
                out += '\'';
            } else {
                out += token;
            }
        } else if (field == 1 && token[0] == '$') {
            // The mask of a bit instruction.
            out += '#';
            out += token;
        } else {
            out += token;
        }
    }
    return out;
}

void ExtendedWriter::writeInstruction(const Instruction &insn, bool asBytes) {
    const std::uint32_t last = insn.address + insn.length - 1;
    startLine(insn.address, last);
    const std::string operand = operandText(insn);
    std::string comment;
    if (asBytes) {
        text_ += "\tFCB\t";
        for (std::uint32_t i = 0; i < insn.length; i++) {
            if (i) text_ += ',';
            text_ += dollar2(image_.byteAt(insn.address + i));
        }
        comment = std::string(insn.mnemonic());
        if (!operand.empty()) comment += " " + operand;
    } else {
        text_ += '\t';
        text_ += insn.mnemonic();
        if (!operand.empty()) {
            text_ += '\t';
            text_ += operand;
        }
        // The chip's count; TEST, which runs until reset, has none.
        const hc11::OpcodeRow *row = insn.reading ? insn.reading->row : nullptr;
        if (options_.cycles && row && row->cycles > 0) comment = "[" + std::to_string(row->cycles) + "]";
    }
    std::string field = lineComments(insn.address, last);
    if (!field.empty()) comment += (comment.empty() ? "" : asBytes ? "; " : " ") + field;
    endLine(comment);
    defineLabelsInside(insn.address, insn.length);
    if (insn.endsPath) blankLine();
}

// A label on a byte inside a line is defined by value after it; bytes
// past $FFFF are defined where their wrapped address lies.
void ExtendedWriter::defineLabelsInside(std::uint32_t address, std::uint32_t length) {
    for (std::uint32_t i = 1; i < length; i++) {
        std::uint32_t a = address + i;
        if (a <= 0xFFFF && labelledInPlace(a)) writeEqu(static_cast<std::uint16_t>(a));
    }
}

void ExtendedWriter::writeWordItem(std::uint32_t address, bool nameTarget, std::string comment) {
    startLine(address, address + 1);
    auto target = static_cast<std::uint16_t>(image_.byteAt(address) << 8 | image_.byteAt(address + 1));
    text_ += "\tFDB\t";
    text_ += nameTarget && labels_[target] ? nameOf(target) : dollar4(target);
    endLine(comment);
    defineLabelsInside(address, 2);
}

void ExtendedWriter::writeDataLine(const Item &item) {
    const std::uint32_t last = item.address + item.length - 1;
    startLine(item.address, item.address);
    // Comment lines of the later bytes; the plan breaks lines only where
    // a comment line stands, so these have none.
    std::string comment = lineComments(item.address, last);
    if (item.kind == ItemKind::Fill) {
        text_ += "\tFILL\t";
        std::uint8_t b = image_.byteAt(item.address);
        text_ += b == 0 ? std::string("0") : dollar2(b);
        text_ += ',';
        text_ += std::to_string(item.length);
        endLine(comment);
        return;
    }
    text_ += "\tFCB\t";
    char quote = 0;   // the quote of the string item being written, or 0
    for (std::uint32_t a = item.address; a <= last; a++) {
        std::uint8_t b = image_.byteAt(a);
        bool character = item.kind == ItemKind::Text && textCharacter(b);
        if (quote && !character) {
            text_ += quote;
            quote = 0;
        }
        if (a != item.address && !quote) text_ += ',';
        if (character) {
            if (!quote) {
                quote = itemQuote(item, a);
                text_ += quote;
            }
            if (b == quote || b == '\\') text_ += '\\';
            text_ += static_cast<char>(b);
        } else if (item.kind == ItemKind::Text && b == 0) {
            text_ += '0';
        } else {
            text_ += dollar2(b);
        }
    }
    if (quote) text_ += quote;
    endLine(comment);
}

// orvek -x reads the quotes of a list as the classic character constants
// wherever they read so ('M aaaa' is the character M and a comment), and
// as string items only where they do not. A string item in apostrophes
// is sure to be one when its second character cannot follow the constant
// of its first: neither a blank, a list comma nor a character that goes on
// with an expression ('Ready', '?? unknown'); others are written in double
// quotes, which never begin a constant ("M aaaa", "%/HHHH").
char ExtendedWriter::itemQuote(const Item &item, std::uint32_t start) const {
    const std::uint32_t last = item.address + item.length - 1;
    const std::uint8_t first = image_.byteAt(start), second = start < last ? image_.byteAt(start + 1) : 0;
    // A character alone reads the same either way.
    if (!textCharacter(second)) return '\'';
    constexpr std::string_view goesOn = " \t,;+-*/&|^%<>=!'\"";
    const bool endsConstant = goesOn.find(static_cast<char>(second)) == std::string_view::npos;
    return first != '\'' && first != '\\' && endsConstant ? '\'' : '"';
}

}  // namespace tamsil
