// The analysis passes: text after calls, the end record's start address,
// pseudo-vectors, code pointers, computed jumps, JMP tables and address
// tables, each guess checked by a trial decoding before it is taken.
#include "analysis.h"

#include <algorithm>

#include "generation_options.h"
#include "hex_text.h"

namespace tamsil {

namespace {

// A trial that decodes this many instructions without a fault holds.
constexpr std::size_t longestTrial = 4096;
// The fewest words of an address table; one that no traced code refers to
// needs one more.
constexpr std::size_t shortestTable = 3;
// Records of a table with other bytes than names between the words: at
// most two such bytes.
constexpr unsigned longestRecord = 4;
// A path of code stores, pushes or changes its way within this many
// instructions; data of direct-mode bytes ($90-$DF) decodes as long runs
// of loads and arithmetic.
constexpr int longestStraightRun = 24;
// Names of a command table: at most this many characters between words.
constexpr unsigned longestCommandName = 16;
// Each round of the analysis adds code; real programs need a handful.
constexpr int longestAnalysis = 64;
// How far a load of a pointer may stand before the instruction that uses it.
constexpr int pointerWindow = 3;
// How far the instructions that set up a computed jump may stand before it.
constexpr int computedJumpWindow = 8;
// A run of instructions found after the end of a path holds at least this
// many, the last of them ending its path.
constexpr int shortestRun = 8;
constexpr int longestRun = 256;
// The longest text after a call.
constexpr unsigned longestText = 255;

enum class Register : std::uint8_t { None, D, X, Y };

using hc11::Mnemonic;
using hc11::Mode;

// The bytes that start an instruction: the prefix (0 for none) and the
// opcode, with the chip's row of them (null where the chip defines none)
// and tamsil's reading (null where the opcode is a prefix again).
struct Opcode {
    std::uint8_t prefix = 0;
    std::uint8_t code = 0;
    const hc11::OpcodeRow *row = nullptr;
    const OpcodeReading *reading = nullptr;
    // The chip's instruction as the decoded text names it.
    const hc11::MnemonicFacts *named() const {
        return reading && reading->named ? &hc11::facts(reading->mnemonic) : nullptr;
    }
};

bool isPrefix(std::uint8_t byte) { return hc11::pageOpenedBy(byte) != hc11::Page::Plain; }

Opcode opcodeAt(const Image &image, std::uint32_t address) {
    std::uint8_t first = image.byteAt(address);
    const hc11::Page page = hc11::pageOpenedBy(first);
    Opcode op;
    if (page == hc11::Page::Plain) {
        op.code = first;
    } else {
        op.prefix = first;
        op.code = image.byteAt(address + 1);
    }
    if (!isPrefix(op.code)) {
        op.row = hc11::find(page, op.code);
        op.reading = &readingOf(page, op.code);
    }
    return op;
}

// The one 16-bit register D, X or Y among a set of registers, or None.
Register wordRegister(std::uint8_t registers) {
    if ((registers & hc11::reg::D) == hc11::reg::D) return Register::D;
    if (registers & hc11::reg::X) return Register::X;
    if (registers & hc11::reg::Y) return Register::Y;
    return Register::None;
}

// LDD, LDS, LDX, LDY: a 16-bit register read from memory or the operand.
bool loadsWord(const hc11::MnemonicFacts &f) {
    return f.access == hc11::Access::Read && f.width == 2 && f.reads == 0 && f.flow == hc11::Flow::Next;
}
// PULX, PULY.
bool pullsWord(const hc11::MnemonicFacts &f) { return f.flow == hc11::Flow::Next && f.stack == -2; }

// The register a 16-bit immediate load sets: LDD, LDX, LDY #.
Register immediateLoad(Opcode op) {
    if (!op.row || op.row->mode != Mode::Immediate16 || !loadsWord(hc11::facts(*op.row))) return Register::None;
    return wordRegister(hc11::facts(*op.row).writes);
}

// The register a store writes to memory: STD, STX, STY in any mode.
Register storeOf(Opcode op) {
    if (!op.row) return Register::None;
    const hc11::MnemonicFacts &f = hc11::facts(*op.row);
    return f.access == hc11::Access::Write && f.width == 2 ? wordRegister(f.reads) : Register::None;
}

// The register any load of a 16-bit register sets, or None: LDD, LDX, LDY
// in any mode and PULX, PULY, as the text reads them.
Register loadOf(Opcode op) {
    const hc11::MnemonicFacts *f = op.named();
    return f && (loadsWord(*f) || pullsWord(*f)) ? wordRegister(f->writes) : Register::None;
}

// The register PSHX or PSHY pushes.
Register pushOf(Opcode op) {
    if (!op.row) return Register::None;
    const hc11::MnemonicFacts &f = hc11::facts(*op.row);
    return f.flow == hc11::Flow::Next && f.stack > 0 ? wordRegister(f.reads) : Register::None;
}

// JMP 0,X / JSR 0,X and their Y forms: the register they jump through.
Register jumpThrough(const Image &image, std::uint32_t address, Opcode op) {
    if (!op.row || !hc11::jumpsThroughRegister(*op.row)) return Register::None;
    if (image.byteAt(address + op.row->length - 1u) != 0) return Register::None;
    return hc11::indexedByY(op.row->mode) ? Register::Y : Register::X;
}

// LDX n,X, LDX n,Y, LDY n,Y or LDY n,X: the register that reads a word of
// a table, and the index register it reads through.
struct IndexedLoad {
    Register loaded = Register::None;
    Register index = Register::None;
};

IndexedLoad indexedLoad(Opcode op) {
    if (!op.row || (op.row->mode != Mode::IndexedX && op.row->mode != Mode::IndexedY)) return {};
    const hc11::MnemonicFacts &f = hc11::facts(*op.row);
    const Register loaded = loadsWord(f) ? wordRegister(f.writes) : Register::None;
    if (loaded != Register::X && loaded != Register::Y) return {};
    return {loaded, hc11::indexedByY(op.row->mode) ? Register::Y : Register::X};
}

// An instruction that writes memory or the stack: stores, CLR, BSET, BCLR,
// pushes of a register.
bool writesMemory(Opcode op) {
    if (!op.row) return false;
    const hc11::MnemonicFacts &f = hc11::facts(*op.row);
    const Mode mode = op.row->mode;
    const bool mask = mode == Mode::DirectMask || mode == Mode::IndexedXMask || mode == Mode::IndexedYMask;
    const bool push = f.flow == hc11::Flow::Next && f.stack > 0 &&
                      (f.reads & (hc11::reg::D | hc11::reg::X | hc11::reg::Y)) != 0;
    return f.access == hc11::Access::Write || (f.access == hc11::Access::Modify && mask) || push;
}

// A JSR or BSR that names its routine, whose path goes on after the call.
bool isCall(Opcode op) { return op.row && hc11::isCall(*op.row) && !hc11::indexed(op.row->mode); }

// A call, JMP or BRA to the address the operand names.
bool goesTo(Opcode op) {
    if (!op.row || hc11::indexed(op.row->mode)) return false;
    const hc11::Flow flow = hc11::facts(*op.row).flow;
    return flow == hc11::Flow::Call || flow == hc11::Flow::Jump || flow == hc11::Flow::BranchAlways;
}

// A JMP extended: what a pseudo-vector slot or a jump table holds.
bool jumpsExtended(std::uint8_t opcode) {
    const hc11::OpcodeRow *row = hc11::find(hc11::Page::Plain, opcode);
    return row && hc11::isJump(*row) && row->mode == Mode::Extended;
}

// TEST runs only in the chip's test mode: in a program it is a zero byte
// of data.
bool isTest(std::uint8_t opcode) {
    const hc11::OpcodeRow *row = hc11::find(hc11::Page::Plain, opcode);
    return row && hc11::facts(*row).flow == hc11::Flow::Test;
}

bool printable(std::uint8_t b) { return b >= 0x20 && b <= 0x7E; }

// Instructions a program seldom holds and small numbers of a data table
// often are.  Two of them in a row are data.
constexpr Mnemonic seldomInCodeMnemonics[] = {
    Mnemonic::IDIV, Mnemonic::FDIV, Mnemonic::TAP, Mnemonic::TPA, Mnemonic::CLV, Mnemonic::SEV, Mnemonic::SBA,
    Mnemonic::CBA,  Mnemonic::DAA,  Mnemonic::BRN, Mnemonic::WAI, Mnemonic::SWI, Mnemonic::STOP,
};

bool seldomInCode(Opcode op) {
    if (!op.row) return false;
    return std::find(std::begin(seldomInCodeMnemonics), std::end(seldomInCodeMnemonics), op.row->mnemonic) !=
           std::end(seldomInCodeMnemonics);
}

// Characters of a message besides the printable ones: BEL, BS, TAB, LF, CR, ESC.
bool textControl(std::uint8_t b) { return b == 0x07 || b == 0x08 || b == 0x09 || b == 0x0A || b == 0x0D || b == 0x1B; }

}  // namespace

const char *pseudoVectorName(std::uint32_t slot) {
    if (slot < firstPseudoVector || (slot - firstPseudoVector) % 3 != 0) return nullptr;
    std::uint32_t index = (slot - firstPseudoVector) / 3;
    return index < static_cast<std::uint32_t>(pseudoVectorCount) ? vectorNames[index] : nullptr;
}

namespace {

// The entry a run started from: "reset", "the IRQ handler", "the code at $E000".
std::string runName(std::int32_t by) {
    if (by == vectorCount - 1) return "reset";
    if (by >= 0 && by < vectorCount) return "the " + std::string(vectorNames[by]) + " handler";
    return "the code at " + dollar4(static_cast<std::uint16_t>(by - runFrom));
}

}  // namespace

std::string whatFound(const FoundEntry &entry) {
    switch (entry.reason) {
    case EntryReason::StartRecord: return "start address of the end record";
    case EntryReason::LowestAddress: return "lowest address";
    case EntryReason::AddressTable: return "address table at " + dollar4(entry.source);
    case EntryReason::CodePointer:
        if (entry.slot >= 0)
            return "address stored into the " + std::string(vectorNames[entry.slot]) + " pseudo-vector at " +
                   dollar4(entry.source);
        return "address loaded at " + dollar4(entry.source);
    case EntryReason::PseudoVector:
        if (entry.address == entry.source)
            return std::string(vectorNames[entry.slot]) + " pseudo-vector";
        return std::string(vectorNames[entry.slot]) + " interrupt, pseudo-vector at " + dollar4(entry.source);
    case EntryReason::JumpTable: return "JMP table at " + dollar4(entry.source);
    case EntryReason::ComputedJump: return "table of the computed jump at " + dollar4(entry.source);
    case EntryReason::AfterPathEnd: return "instructions after the end of the path at " + dollar4(entry.source);
    case EntryReason::AfterCallData:
        return "return address of L" + hex4(entry.source) + (entry.slot ? " after its text" : " after its parameters");
    case EntryReason::StoredByRun: return "stored into " + dollar4(entry.source) + " by " + runName(entry.by);
    case EntryReason::JumpedByRun:
        return "jumped to from " + dollar4(entry.source) + " in the run of " + runName(entry.by);
    case EntryReason::CopiedByRun:
        return "copied to " + dollar4(entry.source) + " and entered there by " + runName(entry.by);
    }
    return "";
}

std::string describe(const FoundEntry &entry) { return "entry: " + whatFound(entry); }

FindingsIndex::FindingsIndex(const Findings &findings) : findings_(findings), layout_(0x10000, 0) {
    for (const FoundRange &t : findings.tables)
        for (std::uint32_t a = t.first; a <= t.last; a++) layout_[a] |= tableByte;
    for (std::uint16_t w : findings.tableWords) {
        layout_[w] |= wordStart | tableByte;
        if (w < 0xFFFF) layout_[w + 1u] |= tableByte;
    }
    for (const FoundRange &t : findings.texts) {
        for (std::uint32_t a = t.first; a <= t.last; a++) layout_[a] |= textByte;
        layout_[t.first] |= textStart;
        textEnds_[t.first] = t.last;
    }
    for (const FoundEntry &e : findings.entries) layout_[e.address] |= commented;
    for (const FoundRange &t : findings.tables) layout_[t.first] |= commented;
    for (std::uint16_t r : findings.noReturn) layout_[r] |= noReturnStart | commented;
}

std::optional<std::uint16_t> FindingsIndex::textFrom(std::uint32_t address) const {
    if (address > 0xFFFF || !(layout_[address] & textStart)) return std::nullopt;
    return textEnds_.at(static_cast<std::uint16_t>(address));
}

std::vector<std::string> FindingsIndex::commentsAt(std::uint16_t address) const {
    std::vector<std::string> lines;
    if (!hasComments(address)) return lines;
    if (neverReturns(address)) lines.push_back("never returns: the bytes after its calls are not followed");
    for (const FoundRange &t : findings_.tables) {
        if (t.first != address) continue;
        auto words = std::count_if(findings_.tableWords.begin(), findings_.tableWords.end(),
                                   [&](std::uint16_t w) { return w >= t.first && w <= t.last; });
        lines.push_back("address table of " + std::to_string(words) + " words, " + dollar4(t.first) + "-" +
                        dollar4(t.last));
    }
    for (const FoundEntry &e : findings_.entries)
        if (e.address == address) lines.push_back(describe(e));
    return lines;
}

struct Analyzer::Trial {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> instructions;  // address, length
    std::vector<std::uint32_t> work;
    // A path stopped at a call with text after it: the bytes there are
    // not known until the next round finds the text.
    bool leavesText = false;
};

Findings Analyzer::analyse(const TraceResult &trace, const Findings &before) {
    found_ = before;
    trace_ = &trace;
    if (firstLength_.empty()) {
        firstLength_.assign(0x10000, 0);
        lengths_.assign(0x10000, 0);
    }
    mapTrace(trace, before);
    failed_.assign(0x10000, 0);
    plausible_.assign(0x10000, -1);
    noWord_.assign(0x10000, 0);
    trialMark_.assign(0x10000, 0);
    if (printRoutine_.empty()) printRoutine_.assign(0x10000, unknownRoutine);
    entryKnown_.assign(0x10000, 0);
    for (const FoundEntry &e : found_.entries) entryKnown_[e.address] = 1;
    noReturn_.assign(0x10000, 0);
    for (std::uint16_t r : found_.noReturn) noReturn_[r] = 1;
    // What the traced code of a routine reaches stays as it is from round
    // to round, the trace having followed every path of it, unless text
    // found since took some of that code away.
    if (returns_.empty() || before.texts.size() != textsSeen_) returns_.assign(0x10000, -1);
    textsSeen_ = before.texts.size();
    // Text that the paths ran into is decoded as code until the trace is
    // made again: the other passes wait for that round. Running a routine
    // from its call decides first; the rules guess where it could not.
    if (runCallsFromTheirSites()) return std::move(found_);
    if (findTextAfterCalls(trace)) return std::move(found_);
    // So does a call that never returns.
    if (findCallsThatDoNotReturn()) return std::move(found_);
    // The passes that follow the code come first; the searches through
    // the bytes no path reaches only run on a trace that those left as it
    // was, so that they never take bytes that a later path would decode.
    searched_ = false;
    findStartRecord();
    findLowestAddress();
    findPseudoVectors();
    findCodePointers(trace);
    findComputedJumps(trace);
    findJumpTables();
    // What the rules found keeps their comment; the runs add the rest.
    runEntriesForward();
    searched_ = found_.size() == before.size();
    if (!searched_) return std::move(found_);
    findAddressTables(trace);
    findCodeAfterPathEnds();
    return std::move(found_);
}

void Analyzer::mapTrace(const TraceResult &trace, const Findings &before) {
    cover_.assign(0x10000, Cover::None);
    dataFlags_.assign(0x10000, 0);
    starts_.clear();
    if (image_.isPastEnd(image_.lowest())) return;
    const std::uint8_t code = static_cast<std::uint8_t>(AddressFlag::Code);
    const std::uint8_t dataUse = (AddressFlag::ByteReference | AddressFlag::WordReference).bits();
    for (std::uint32_t a = image_.lowest(); a <= image_.highest(); a++) {
        const std::uint8_t bits = trace.flags.bits(static_cast<std::uint16_t>(a));
        if (!(bits & code)) {
            if (bits & dataUse) dataFlags_[a] = readAsData;
            continue;
        }
        starts_.push_back(static_cast<std::uint16_t>(a));
        cover_[a] = Cover::Start;
        const std::uint32_t length = lengthAt(a);
        for (std::uint32_t i = 1; i < length && a + i <= 0xFFFF; i++)
            if (cover_[a + i] == Cover::None) cover_[a + i] = Cover::Inside;
    }
    // What is known as data outside the trace: the findings so far, the
    // info file's ranges, and the vector table, which has its own rule.
    auto known = [&](std::uint32_t first, std::uint32_t last) {
        for (std::uint32_t a = first; a <= last && a <= 0xFFFF; a++) dataFlags_[a] = knownData;
    };
    for (const FoundRange &t : before.tables) known(t.first, t.last);
    for (std::uint16_t w : before.tableWords) known(w, w + 1u);
    for (const FoundRange &t : before.texts) known(t.first, t.last);
    if (annotations_ && annotations_->hasRanges())
        for (std::uint32_t a = image_.lowest(); a <= image_.highest(); a++)
            if (annotations_->isTable(a)) dataFlags_[a] = knownData;
    if (image_.reachesTop()) known(firstVector, 0xFFFF);
}

namespace {

// What the prefix and the opcode alone tell of an instruction: its length,
// and whether a program holds it (defined, encoded as the assembler does).
struct OpcodeFacts {
    std::uint8_t length = 0;
    bool held = false;
};

// For each prefix kind (none, 18, 1A, CD) and opcode, decoded once from a
// small image; an opcode that is itself a prefix stays 0 (a run of
// prefixes, decoded in full where it occurs).
struct OpcodeFactsTable {
    OpcodeFacts of[4][256];
};

const OpcodeFactsTable &opcodeFacts() {
    static const OpcodeFactsTable table = [] {
        OpcodeFactsTable t;
        Image image;
        for (std::uint16_t a = 0x1000; a < 0x1008; a++) image.store(a, 0x01);
        image.setLoadedRange(0x1000, 0x1007);
        Decoder decoder(image);
        for (int p = 0; p < 4; p++) {
            for (int op = 0; op < 256; op++) {
                if (isPrefix(static_cast<std::uint8_t>(op))) continue;
                std::uint16_t at = 0x1000;
                if (p) image.store(at++, hc11::prefixByte(static_cast<hc11::Page>(p)));
                image.store(at, static_cast<std::uint8_t>(op));
                const Instruction insn = decoder.decodeWithoutText(0x1000);
                t.of[p][op] = OpcodeFacts{static_cast<std::uint8_t>(insn.length),
                                          !insn.undefined && !insn.textAssemblesDifferently};
                image.store(0x1000, 0x01);
                image.store(0x1001, 0x01);
            }
        }
        return t;
    }();
    return table;
}

int prefixColumn(std::uint8_t byte) { return static_cast<int>(hc11::pageOpenedBy(byte)); }

}  // namespace

// The length comes from the prefix and the opcode; only near the end of the
// range and for runs of prefixes is the instruction decoded in full.
std::uint32_t Analyzer::lengthAt(std::uint32_t address) const {
    if (lengths_[address] != 0) return lengths_[address];
    const std::uint8_t first = image_.byteAt(address);
    const int column = prefixColumn(first);
    const std::uint8_t opcode = column ? image_.byteAt(address + 1) : first;
    if (address + 6 <= image_.highest() && !isPrefix(opcode)) {
        const OpcodeFacts &facts = opcodeFacts().of[column][opcode];
        bool loaded = true;
        for (std::uint32_t i = 0; i < facts.length; i++) loaded = loaded && image_.isLoaded(address + i);
        firstLength_[address] = static_cast<std::int8_t>(facts.held && loaded && !isTest(first) ? facts.length : 0);
        lengths_[address] = facts.length;
        return facts.length;
    }
    {
        const Instruction insn = decoder_.decodeWithoutText(address);
        bool defined = !insn.undefined && !insn.runsPastEnd && !insn.readsUnloaded &&
                       !insn.textAssemblesDifferently && insn.length <= 5 && !isTest(image_.byteAt(address));
        firstLength_[address] = static_cast<std::int8_t>(defined ? insn.length : 0);
        lengths_[address] = insn.length > 255 ? 255 : static_cast<std::uint8_t>(insn.length);
    }
    return lengths_[address];
}

bool Analyzer::isData(std::uint32_t address) const { return address > 0xFFFF || dataFlags_[address] != 0; }

bool Analyzer::tryCode(std::uint16_t entry, FoundRange extra, Trial &trial) {
    const std::size_t before = trial.instructions.size();
    bool claimHit = false;
    auto claimed = [&](std::uint32_t a) {
        bool hit = a >= extra.first && a <= extra.last;
        claimHit = claimHit || hit;
        return hit;
    };
    auto fail = [&]() {
        // A failure that the guess's own table did not cause stays one for the round.
        if (!claimHit) failed_[entry] = 1;
        for (std::size_t i = before; i < trial.instructions.size(); i++)
            for (std::uint32_t k = 0; k < trial.instructions[i].second; k++)
                trialMark_[trial.instructions[i].first + k] = 0;
        trial.instructions.resize(before);
        return false;
    };
    if (failed_[entry]) return false;
    trial.work.assign(1, entry);
    while (!trial.work.empty()) {
        std::uint32_t a = trial.work.back();
        trial.work.pop_back();
        bool lastSeldom = false;
        int straight = 0;  // instructions since the last write or change of flow
        for (;;) {
            if (a > 0xFFFF) return fail();
            if (cover_[a] == Cover::Start || trialMark_[a] == 1) break;
            if (cover_[a] == Cover::Inside || trialMark_[a] == 2 || !isFree(a) || claimed(a)) return fail();
            const Instruction insn = decoder_.decodeWithoutText(a);
            if (insn.runsPastEnd || insn.undefined || insn.readsUnloaded || insn.textAssemblesDifferently ||
                insn.length > 5 || isTest(image_.byteAt(a)))
                return fail();
            for (std::uint32_t i = 1; i < insn.length; i++) {
                std::uint32_t b = a + i;
                if (b > 0xFFFF || cover_[b] != Cover::None || trialMark_[b] != 0 || !isFree(b) || claimed(b))
                    return fail();
            }
            const Opcode op = opcodeAt(image_, a);
            const bool seldom = seldomInCode(op);
            if (seldom && lastSeldom) return fail();
            lastSeldom = seldom;
            const bool turns = insn.endsPath || (insn.referenceCount > 0 && insn.references[insn.referenceCount - 1].kind ==
                                                                                 ReferenceKind::Label);
            straight = turns || writesMemory(op) ? 0 : straight + 1;
            if (straight > longestStraightRun) return fail();
            trialMark_[a] = 1;
            for (std::uint32_t i = 1; i < insn.length; i++) trialMark_[a + i] = 2;
            trial.instructions.emplace_back(a, insn.length);
            if (trial.instructions.size() - before > longestTrial) {
                trial.work.clear();
                return true;
            }
            bool callsPrinter = false;
            for (int r = 0; r < insn.referenceCount; r++) {
                const OperandReference &ref = insn.references[r];
                if (ref.kind != ReferenceKind::Label) continue;
                // A branch stays near; only a jump or call leaves the image.
                bool branch = !op.row || hc11::branches(op.row->mode);
                if (!image_.contains(ref.address)) {
                    if (branch) return fail();
                    continue;
                }
                if (isCall(op) && printRoutine_[ref.address] >= 0) callsPrinter = true;
                if (isCall(op) && noReturn_[ref.address]) callsPrinter = true;
                if (isCall(op) && !passesCall_.empty() && passesCall_[ref.address]) callsPrinter = true;
                if (cover_[ref.address] != Cover::Start && trialMark_[ref.address] != 1)
                    trial.work.push_back(ref.address);
            }
            // After a call of a routine that reads the text after it, the
            // next round finds where the code goes on.
            if (callsPrinter) trial.leavesText = true;
            if (insn.endsPath || callsPrinter) break;
            a += insn.length;
        }
    }
    return true;
}

void Analyzer::commit(Trial &trial) {
    for (const auto &[a, length] : trial.instructions) {
        cover_[a] = Cover::Start;
        trialMark_[a] = 0;
        for (std::uint32_t i = 1; i < length; i++) {
            cover_[a + i] = Cover::Inside;
            trialMark_[a + i] = 0;
        }
    }
    trial.instructions.clear();
}

void Analyzer::discard(Trial &trial) {
    for (const auto &[a, length] : trial.instructions)
        for (std::uint32_t i = 0; i < length; i++) trialMark_[a + i] = 0;
    trial.instructions.clear();
}

bool Analyzer::accept(std::uint16_t entry, FoundRange extra) {
    if (isCode(entry)) return true;
    const bool plain = extra.first > extra.last;
    if (plain && failed_[entry]) return false;
    Trial trial;
    if (!tryCode(entry, extra, trial)) {
        if (plain) failed_[entry] = 1;
        return false;
    }
    commit(trial);
    return true;
}

void Analyzer::addEntry(std::uint16_t address, EntryReason reason, std::uint16_t source, int slot, std::int32_t by) {
    if (entryKnown_[address]) return;
    entryKnown_[address] = 1;
    found_.entries.push_back(FoundEntry{address, reason, source, slot, by});
}

// A routine that takes its return address first (PULX or PULY) and reads
// through it, itself or in a routine it calls before it loads the
// register again: the byte that ends its text is the one it compares
// with, 0 for a bare BEQ or BNE after the load, bit 7 for BMI or BPL.
std::int16_t Analyzer::printRoutineAt(std::uint16_t routine) {
    std::int16_t &known = printRoutine_[routine];
    if (known != unknownRoutine) return known;
    known = noPrintRoutine;
    if (!isCode(routine)) return known;
    Opcode first = opcodeAt(image_, routine);
    Register pointer = first.row && pullsWord(hc11::facts(*first.row)) ? wordRegister(hc11::facts(*first.row).writes)
                                                                        : Register::None;
    if (pointer == Register::None) return known;
    known = terminatorRead(routine + first.row->length, static_cast<int>(pointer), 1);
    return known;
}

std::int16_t Analyzer::terminatorRead(std::uint32_t from, int pointerRegister, int calls) const {
    const auto pointer = static_cast<Register>(pointerRegister);
    const Mode throughPointer = pointer == Register::Y ? Mode::IndexedY : Mode::IndexedX;
    std::uint32_t a = from;
    bool loaded = false;
    int compared = -1;
    for (int step = 0; step < 12 && isCode(a); step++) {
        const Instruction insn = decoder_.decodeWithoutText(a);
        Opcode op = opcodeAt(image_, a);
        const Mnemonic m = op.row ? op.row->mnemonic : Mnemonic::NOP;
        const hc11::Condition condition = op.row ? hc11::facts(*op.row).condition : hc11::Condition::None;
        // LDAA n,X, LDAB n,X or TST n,X through the return address.
        if (op.row && op.row->mode == throughPointer && (m == Mnemonic::LDAA || m == Mnemonic::LDAB || m == Mnemonic::TST))
            loaded = true;
        // CMPA #, CMPB #: the terminator.
        if (loaded && op.row && op.row->mode == Mode::Immediate8 && (m == Mnemonic::CMPA || m == Mnemonic::CMPB))
            compared = image_.byteAt(a + 1);
        if (loaded && (condition == hc11::Condition::NE || condition == hc11::Condition::EQ))
            return static_cast<std::int16_t>(compared >= 0 ? compared : 0);
        if (loaded && (condition == hc11::Condition::PL || condition == hc11::Condition::MI) && compared < 0)
            return highBit;
        if (loadOf(op) == pointer) break;
        // PULX then JSR OUTSTR: the loop may be in the routine called.
        if (!loaded && calls > 0 && goesTo(op) && insn.referenceCount == 1 &&
            isCode(insn.references[0].address)) {
            std::int16_t inCalled = terminatorRead(insn.references[0].address, pointerRegister, calls - 1);
            if (inCalled != noPrintRoutine || !isCall(op)) return inCalled;
        }
        if (insn.endsPath) break;
        a += insn.length;
    }
    return noPrintRoutine;
}

std::optional<std::uint16_t> Analyzer::textEnd(std::uint32_t from, std::int16_t terminator) const {
    for (std::uint32_t i = 0; i <= longestText; i++) {
        std::uint32_t a = from + i;
        if (!image_.contains(a) || !image_.isLoaded(a) || (annotations_ && annotations_->isTable(a))) break;
        std::uint8_t b = image_.byteAt(a);
        if (terminator == highBit) {
            if (b & 0x80) {
                const auto last = static_cast<std::uint8_t>(b & 0x7F);
                if (printable(last) || textControl(last)) return static_cast<std::uint16_t>(a);
                break;
            }
        } else if (b == terminator) {
            return static_cast<std::uint16_t>(a);
        }
        if (!printable(b) && !textControl(b)) break;
    }
    return std::nullopt;
}

bool Analyzer::findTextAfterCalls(const TraceResult &) {
    const std::size_t before = found_.texts.size();
    for (std::uint16_t a : starts_) {
        Opcode op = opcodeAt(image_, a);
        if (!isCall(op)) continue;
        // A call whose run decided where it returns to.
        if (!siteRun_.empty() && siteRun_[a] == siteDecided) continue;
        const Instruction insn = decoder_.decodeWithoutText(a);
        std::uint16_t routine = insn.references[0].address;
        if (!image_.contains(routine)) continue;
        std::int16_t terminator = printRoutineAt(routine);
        if (terminator < 0) continue;
        std::uint32_t after = a + insn.length;
        if (after > 0xFFFF || dataFlags_[after] == knownData) continue;
        std::optional<std::uint16_t> end = textEnd(after, terminator);
        if (!end) continue;
        // The code must go on after the text.
        std::uint32_t next = *end + 1u;
        if (!image_.contains(next)) continue;
        const Instruction following = decoder_.decodeWithoutText(next);
        if (following.undefined || following.runsPastEnd || isTest(image_.byteAt(next))) continue;
        found_.texts.push_back(FoundRange{static_cast<std::uint16_t>(after), *end});
        for (std::uint32_t t = after; t <= *end; t++) dataFlags_[t] = knownData;
    }
    return found_.texts.size() != before;
}

bool Analyzer::mayReturn(std::uint16_t routine) {
    std::int8_t &known = returns_[routine];
    if (known >= 0) return known != 0;
    known = 1;
    if (seen_.empty()) seen_.assign(0x10000, 0);
    std::vector<std::uint32_t> &work = returnWork_, &visited = returnVisited_;
    work.assign(1, routine);
    visited.clear();
    // The marks are taken away again on every way out.
    struct Unmark {
        std::vector<std::uint8_t> &seen;
        std::vector<std::uint32_t> &visited;
        ~Unmark() {
            for (std::uint32_t v : visited) seen[v] = 0;
        }
    } unmark{seen_, visited};
    while (!work.empty()) {
        if (visited.size() > 64) return true;
        std::uint32_t a = work.back();
        work.pop_back();
        if (a > 0xFFFF || seen_[a]) continue;
        seen_[a] = 1;
        visited.push_back(a);
        if (!isCode(a)) return true;
        Opcode op = opcodeAt(image_, a);
        // As the text reads it, after any prefix.
        const hc11::MnemonicFacts *f = op.named();
        const hc11::Flow flow = f ? f->flow : hc11::Flow::Next;
        const bool throughRegister = f && hc11::indexed(op.reading->mode);
        // RTS, RTI, JMP n,X.
        if (flow == hc11::Flow::Return || flow == hc11::Flow::ReturnFromInterrupt ||
            (flow == hc11::Flow::Jump && throughRegister))
            return true;
        // Only branches, jumps and the bit branches go elsewhere.
        const bool turns = flow == hc11::Flow::Branch || flow == hc11::Flow::BranchAlways ||
                           flow == hc11::Flow::BranchNever || (flow == hc11::Flow::Jump && !throughRegister);
        if (!turns) {
            work.push_back(a + lengthAt(a));
            continue;
        }
        const Instruction insn = decoder_.decodeWithoutText(a);
        for (int r = 0; r < insn.referenceCount; r++) {
            const OperandReference &ref = insn.references[r];
            if (ref.kind != ReferenceKind::Label || isCall(op)) continue;
            if (!image_.contains(ref.address)) return true;
            work.push_back(ref.address);
        }
        if (!insn.endsPath) work.push_back(a + insn.length);
    }
    known = 0;
    return false;
}

bool Analyzer::findCallsThatDoNotReturn() {
    const std::size_t before = found_.noReturn.size();
    for (std::uint16_t a : starts_) {
        if (!isCall(opcodeAt(image_, a))) continue;
        const Instruction insn = decoder_.decodeWithoutText(a);
        const std::uint16_t routine = insn.references[0].address;
        if (!image_.contains(routine) || !isCode(routine) || noReturn_[routine]) continue;
        // A routine that a run saw return: the run wins.
        if (!called_.empty() && (called_[routine] == Called::Returns || passesCall_[routine])) continue;
        if (!siteRun_.empty() && siteRun_[a] == siteDecided) continue;
        if (mayReturn(routine)) continue;
        noReturn_[routine] = 1;
        found_.noReturn.push_back(routine);
    }
    return found_.noReturn.size() != before;
}

void Analyzer::findStartRecord() {
    if (!startAddress_ || *startAddress_ == 0 || *startAddress_ > 0xFFFF) return;
    auto start = static_cast<std::uint16_t>(*startAddress_);
    if (!image_.contains(start) || !image_.isLoaded(start)) return;
    accept(start);
    addEntry(start, EntryReason::StartRecord, start);
}

void Analyzer::findLowestAddress() {
    if (image_.reachesTop() || image_.isPastEnd(image_.lowest())) return;
    std::uint32_t entry = image_.lowest();
    while (entry < image_.highest() && !image_.isLoaded(entry)) entry++;
    if (accept(static_cast<std::uint16_t>(entry)))
        addEntry(static_cast<std::uint16_t>(entry), EntryReason::LowestAddress, static_cast<std::uint16_t>(entry));
}

// A JMP in a slot of a program loaded there: the slot and its target.
void Analyzer::findPseudoVectors() {
    for (int k = 0; k < pseudoVectorCount; k++) {
        std::uint16_t slot = static_cast<std::uint16_t>(firstPseudoVector + 3 * k);
        if (!image_.isLoaded(slot) || !image_.isLoaded(slot + 1u) || !image_.isLoaded(slot + 2u)) continue;
        if (!jumpsExtended(image_.byteAt(slot)) || !image_.contains(slot)) continue;
        if (!accept(slot)) continue;
        addEntry(slot, EntryReason::PseudoVector, slot, k);
        auto target = static_cast<std::uint16_t>(image_.byteAt(slot + 1u) << 8 | image_.byteAt(slot + 2u));
        if (image_.contains(target) && isCode(target)) addEntry(target, EntryReason::PseudoVector, slot, k);
    }
}

// LDX #handler then, within a few instructions on the same path, PSHX, a
// jump through the register, or a store into memory: into a pseudo-vector
// slot, into a word that the traced code loads and jumps through (LDX
// vector / JMP 0,X), or elsewhere.  A store elsewhere may be any number
// (LDD #0 / STD count): its value counts only outside the zero page and
// when it is no round number.
void Analyzer::findCodePointers(const TraceResult &) {
    // The words the code jumps through.
    std::vector<std::uint16_t> vectors;
    for (std::uint16_t a : starts_) {
        Opcode op = opcodeAt(image_, a);
        Register reg = loadOf(op);
        if (reg == Register::None || reg == Register::D) continue;
        const Instruction load = decoder_.decodeWithoutText(a);
        if (load.referenceCount != 1 || load.references[0].kind != ReferenceKind::Word) continue;
        std::uint32_t next = a + load.length;
        for (int step = 0; step < pointerWindow && isCode(next); step++) {
            Opcode use = opcodeAt(image_, next);
            if (jumpThrough(image_, next, use) == reg) {
                vectors.push_back(load.references[0].address);
                break;
            }
            const Instruction insn = decoder_.decodeWithoutText(next);
            if (loadOf(use) == reg || insn.endsPath) break;
            next += insn.length;
        }
    }
    std::sort(vectors.begin(), vectors.end());
    for (std::uint16_t a : starts_) {
        Register reg = immediateLoad(opcodeAt(image_, a));
        if (reg == Register::None) continue;
        const Instruction load = decoder_.decodeWithoutText(a);
        std::uint32_t valueAt = a + load.length - 2;
        auto value = static_cast<std::uint16_t>(image_.byteAt(valueAt) << 8 | image_.byteAt(valueAt + 1));
        if (value == 0 || !image_.contains(value) || !image_.isLoaded(value) || isData(value) || entryKnown_[value])
            continue;
        int slot = -1;
        bool used = false;
        std::uint32_t next = a + load.length;
        for (int step = 0; step < pointerWindow && !used && isCode(next); step++) {
            const Instruction insn = decoder_.decodeWithoutText(next);
            Opcode op = opcodeAt(image_, next);
            if (storeOf(op) == reg) {
                bool named = insn.referenceCount == 1 && insn.references[0].kind == ReferenceKind::Word;
                std::uint16_t into = named ? insn.references[0].address : 0;
                if (named && pseudoVectorName(into - 1u)) slot = static_cast<int>((into - 1u - firstPseudoVector) / 3);
                used = slot >= 0 || (named && std::binary_search(vectors.begin(), vectors.end(), into)) ||
                       (value >= 0x100 && (value & 0xFF) != 0);
                break;
            }
            if (pushOf(op) == reg || jumpThrough(image_, next, op) == reg)
                used = true;
            if (loadOf(op) == reg || insn.endsPath) break;
            next += insn.length;
        }
        if (used && accept(value)) addEntry(value, EntryReason::CodePointer, a, slot);
    }
}

// LDX #table ... LDX n,X ... JMP 0,X (or through Y, or LDY #table ...
// LDX n,Y ... JMP 0,X): the words from table + n.
void Analyzer::findComputedJumps(const TraceResult &) {
    for (std::size_t i = 0; i < starts_.size(); i++) {
        std::uint16_t a = starts_[i];
        Register reg = jumpThrough(image_, a, opcodeAt(image_, a));
        if (reg == Register::None) continue;
        int offset = -1;
        Register index = Register::None;
        std::optional<std::uint16_t> base;
        std::uint32_t expected = a;
        for (std::size_t back = 1; back <= computedJumpWindow && back <= i; back++) {
            std::uint16_t b = starts_[i - back];
            const Instruction insn = decoder_.decodeWithoutText(b);
            if (b + insn.length != expected || insn.endsPath) break;  // not on the same path
            expected = b;
            Opcode op = opcodeAt(image_, b);
            const IndexedLoad through = indexedLoad(op);
            if (offset < 0 && through.loaded == reg) {
                offset = image_.byteAt(b + insn.length - 1);
                index = through.index;
            } else if (offset >= 0 && immediateLoad(op) == index) {
                std::uint32_t v = b + insn.length - 2;
                base = static_cast<std::uint16_t>(image_.byteAt(v) << 8 | image_.byteAt(v + 1));
                break;
            } else if (loadOf(op) == (offset < 0 ? reg : index)) {
                break;
            }
        }
        if (offset < 0 || !base) continue;
        std::uint32_t first = *base + static_cast<std::uint32_t>(offset);
        std::vector<std::uint16_t> words;
        Trial trial;
        for (std::uint32_t w = first; w + 1 <= 0xFFFF && isWordFree(w) && isWordFree(w + 1); w += 2) {
            auto target = static_cast<std::uint16_t>(image_.byteAt(w) << 8 | image_.byteAt(w + 1));
            FoundRange claim{static_cast<std::uint16_t>(first), static_cast<std::uint16_t>(w + 1)};
            if (!image_.contains(target) || !plausibleTarget(target) || !tryCode(target, claim, trial)) break;
            words.push_back(static_cast<std::uint16_t>(w));
        }
        if (words.size() < 2) {
            discard(trial);
            continue;
        }
        commit(trial);
        takeTable(words, words.front(), static_cast<std::uint16_t>(words.back() + 1));
        for (std::uint16_t w : words)
            addEntry(static_cast<std::uint16_t>(image_.byteAt(w) << 8 | image_.byteAt(w + 1u)),
                     EntryReason::ComputedJump, a);
    }
}

// Three or more JMPs in a row, of which the paths follow at most some.
void Analyzer::findJumpTables() {
    if (image_.isPastEnd(image_.lowest())) return;
    for (std::uint32_t a = image_.lowest(); a + 2 <= image_.highest();) {
        auto isJump = [&](std::uint32_t s) {
            return s + 2 <= image_.highest() && jumpsExtended(image_.byteAt(s)) &&
                   (isCode(s) || (isFree(s) && isFree(s + 1) && isFree(s + 2)));
        };
        if (!isJump(a)) {
            a++;
            continue;
        }
        std::uint32_t end = a;
        int untraced = 0;
        while (isJump(end)) {
            untraced += !isCode(end);
            end += 3;
        }
        if ((end - a) / 3 >= shortestTable && untraced > 0) {
            Trial trial;
            bool all = true;
            for (std::uint32_t s = a; s < end && all; s += 3)
                if (!isCode(s)) all = tryCode(static_cast<std::uint16_t>(s), FoundRange{1, 0}, trial);
            if (all) {
                commit(trial);
                for (std::uint32_t s = a; s < end; s += 3)
                    addEntry(static_cast<std::uint16_t>(s), EntryReason::JumpTable, static_cast<std::uint16_t>(a));
            } else {
                discard(trial);
            }
        }
        a = end;
    }
}

// Whether a word may point at code: at an instruction start of the trace,
// or at free bytes whose first instruction is one the chip defines.
bool Analyzer::plausibleTarget(std::uint16_t target) const {
    // Known for the round: what the round adds only makes a target less
    // plausible, and the trial of a target looks again.
    if (failed_[target]) return false;
    std::int8_t &known = plausible_[target];
    if (known < 0) known = isPlausible(target);
    return known != 0;
}

bool Analyzer::isPlausible(std::uint16_t target) const {
    if (!image_.contains(target) || !image_.isLoaded(target) || isData(target)) return false;
    // Known code is the target of a table only where a routine starts:
    // where something jumps, branches or calls, or an entry found.
    if (isCode(target)) return trace_->flags.has(target, AddressFlag::Label) || entryKnown_[target];
    if (cover_[target] != Cover::None || failed_[target]) return false;
    lengthAt(target);
    const int length = firstLength_[target];
    if (length == 0) return false;
    for (int i = 1; i < length; i++)
        if (!isFree(target + static_cast<std::uint32_t>(i))) return false;
    return true;
}

bool Analyzer::wordAt(std::uint32_t a) const {
    // Within a round a byte only stops being free and a target only stops
    // being plausible: a word that fails once fails for the round.
    if (a + 1 > 0xFFFF || noWord_[a]) return false;
    const bool word = isWordFree(a) && isWordFree(a + 1) &&
                      plausibleTarget(static_cast<std::uint16_t>(image_.byteAt(a) << 8 | image_.byteAt(a + 1)));
    if (!word) noWord_[a] = 1;
    return word;
}

void Analyzer::wordRun(std::uint32_t at, unsigned stride, std::vector<std::uint16_t> &words,
                       bool &textBetween) const {
    words.clear();
    textBetween = true;
    // Whether the bytes before this word are printable: the bytes after
    // the last word (the end mark of the table) do not count.
    bool textBefore = true;
    for (std::uint32_t a = at; a + 1 <= 0xFFFF && isWordFree(a) && isWordFree(a + 1);) {
        auto target = static_cast<std::uint16_t>(image_.byteAt(a) << 8 | image_.byteAt(a + 1));
        if (!plausibleTarget(target)) break;
        words.push_back(static_cast<std::uint16_t>(a));
        textBetween = textBetween && textBefore;
        textBefore = true;
        std::uint32_t next = a + 2;
        if (stride > 2) {
            // A name of fixed length, padded with blanks, or other bytes
            // of one record each (a key code, a period).
            std::uint32_t k = 0;
            bool letter = false;
            while (k < stride - 2 && isWordFree(next + k)) {
                std::uint8_t b = image_.byteAt(next + k);
                if (!printable(b)) textBefore = false;
                letter = letter || ((b | 0x20) >= 'a' && (b | 0x20) <= 'z');
                k++;
            }
            if (k != stride - 2) break;
            // A name has a letter in it.
            if (textBefore && !letter && stride - 2 > 1) textBefore = false;
            next += k;
        } else if (stride == 1) {
            // A name after its length byte, 1 to 16 characters.
            std::uint32_t length = isWordFree(next) ? image_.byteAt(next) : 0;
            if (length == 0 || length > longestCommandName) break;
            std::uint32_t k = 0;
            while (k < length && isWordFree(next + 1 + k) && printable(image_.byteAt(next + 1 + k))) k++;
            if (k != length) break;
            next += 1 + length;
        } else if (stride == 0) {
            // A name ended by $00 or by a character with bit 7 set.
            std::uint32_t k = 0;
            bool ended = false;
            while (k < longestCommandName && isWordFree(next + k)) {
                std::uint8_t b = image_.byteAt(next + k++);
                if (b == 0x00 || ((b & 0x80) && printable(b & 0x7F))) {
                    ended = k > 1;
                    break;
                }
                if (!printable(b)) break;
            }
            if (!ended) break;
            next += k;
        }
        a = next;
    }
}

void Analyzer::takeTable(const std::vector<std::uint16_t> &words, std::uint16_t first, std::uint16_t last) {
    found_.tables.push_back(FoundRange{first, last});
    for (std::uint16_t w : words) found_.tableWords.push_back(w);
    for (std::uint32_t a = first; a <= last; a++) dataFlags_[a] = knownData;
}

void Analyzer::findAddressTables(const TraceResult &trace) {
    if (image_.isPastEnd(image_.lowest())) return;
    const FlagSet referenced = AddressFlag::Label | AddressFlag::ImmediateValue | AddressFlag::ByteReference |
                               AddressFlag::WordReference | AddressFlag::Named;
    std::vector<std::uint16_t> words;
    for (std::uint32_t a = image_.lowest(); a < image_.highest();) {
        if (!isWordFree(a) || !isWordFree(a + 1) ||
            !plausibleTarget(static_cast<std::uint16_t>(image_.byteAt(a) << 8 | image_.byteAt(a + 1)))) {
            a++;
            continue;
        }
        bool taken = false;
        // Bare words first, then words between names of one length, then
        // names of any length ended by a mark, then names after their length.
        static const unsigned strides[] = {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0, 1};
        for (unsigned stride : strides) {
            // Most strides fail at the second or the third word (a table
            // has three at least): looked at first.
            if (stride >= 2 && (!wordAt(a + stride) || !wordAt(a + 2 * stride))) continue;
            bool textBetween = true;
            wordRun(a, stride, words, textBetween);
            // Records of other bytes than names (a key code, a period) are
            // short, and need one word more.
            if (!textBetween && stride > longestRecord) continue;
            const std::size_t shortest = shortestTable + (textBetween ? 0 : 1);
            if (words.size() < shortest) continue;
            // The name or other bytes before the first word belong to the table.
            const unsigned nameLength = stride > 2 ? stride - 2 : 0;
            std::uint32_t first = a;
            for (unsigned k = 0; k < nameLength && first > image_.lowest() && isWordFree(first - 1) &&
                                 (!textBetween || printable(image_.byteAt(first - 1)));
                 k++)
                first--;
            // Names of any length: the table may begin that far before its first word.
            const std::uint32_t reach = stride <= 1 ? longestCommandName + 1 : 2;
            std::uint32_t from = first > reach ? first - reach : 0;
            bool isReferenced = false;
            for (std::uint32_t r = from; r <= a; r++)
                if (trace.flags.hasAny(static_cast<std::uint16_t>(r), referenced)) isReferenced = true;
            // Every target must hold in one trial, or the run is cut at the
            // first that does not.
            const std::uint16_t lastByte = static_cast<std::uint16_t>(words.back() + 1 + (stride > 2 ? stride - 2 : 0));
            FoundRange claim{static_cast<std::uint16_t>(first), lastByte};
            Trial trial;
            std::size_t held = 0;
            for (; held < words.size(); held++) {
                std::uint16_t w = words[held];
                auto target = static_cast<std::uint16_t>(image_.byteAt(w) << 8 | image_.byteAt(w + 1u));
                // A word that points into its own table points at data.
                if ((target >= claim.first && target <= claim.last) || !tryCode(target, claim, trial)) break;
            }
            if (held < shortest + (isReferenced ? 0 : 1)) {
                discard(trial);
                continue;
            }
            words.resize(held);
            const bool leavesText = trial.leavesText;
            commit(trial);
            std::uint16_t last = static_cast<std::uint16_t>(words.back() + 1);
            takeTable(words, static_cast<std::uint16_t>(first), last);
            for (std::uint16_t w : words)
                addEntry(static_cast<std::uint16_t>(image_.byteAt(w) << 8 | image_.byteAt(w + 1u)),
                         EntryReason::AddressTable, static_cast<std::uint16_t>(first));
            // Bytes after the text may be code the next round decodes.
            if (leavesText) return;
            a = last + 1u;
            taken = true;
            break;
        }
        if (!taken) a++;
    }
}

// Right after a path ends (RTS, RTI, JMP, BRA), bytes that decode as a run
// of instructions ending a path of their own, with nothing undefined, are
// a routine no path reaches.
void Analyzer::findCodeAfterPathEnds() {
    for (std::uint16_t end : starts_) {
        Opcode op = opcodeAt(image_, end);
        // Defined by the chip: RTS, RTI, JMP, BRA.
        if (!op.row || !op.reading->endsPath) continue;
        const std::uint32_t start = end + lengthAt(end);
        if (!isFree(start) || failed_[start]) continue;
        std::uint32_t a = start;
        int count = 0, withOperand = 0;
        std::uint32_t bytes = 0, printableBytes = 0;
        bool closed = false;
        bool lastSeldom = false;
        while (count < longestRun && isFree(a)) {
            const std::uint32_t length = lengthAt(a);
            if (firstLength_[a] == 0) break;
            bool free = true;
            for (std::uint32_t i = 1; i < length; i++) free = free && isFree(a + i);
            if (!free) break;
            Opcode here = opcodeAt(image_, a);
            bool seldom = seldomInCode(here);
            if (seldom && lastSeldom) break;
            lastSeldom = seldom;
            count++;
            withOperand += length > (here.prefix ? 2u : 1u);
            // A routine reads and writes what the rest of the program does:
            // the zero page, the image, or addresses the traced code names.
            const Instruction operands = decoder_.decodeWithoutText(a);
            bool known = true;
            for (int r = 0; r < operands.referenceCount; r++) {
                const OperandReference &ref = operands.references[r];
                if (ref.kind != ReferenceKind::Byte && ref.kind != ReferenceKind::Word) continue;
                known = known && (ref.address < 0x100 || image_.contains(ref.address) ||
                                  trace_->flags.hasAny(ref.address, namingFlags));
            }
            if (!known) break;
            for (std::uint32_t i = 0; i < length; i++) printableBytes += printable(image_.byteAt(a + i));
            bytes += length;
            if (operands.endsPath) {
                closed = true;
                break;
            }
            a += length;
        }
        // Text decodes well: "0123456789" is TSX INS PULA PULB DES TXS PSHA
        // PSHB PULX RTS.  A routine has operands and few printable bytes.
        if (!closed || count < shortestRun || withOperand * 4 < count || printableBytes * 2 > bytes) continue;
        if (accept(static_cast<std::uint16_t>(start)))
            addEntry(static_cast<std::uint16_t>(start), EntryReason::AfterPathEnd, end);
    }
}

namespace {

std::size_t instructionStarts(const Image &image, const TraceResult &trace) {
    std::size_t n = 0;
    for (std::uint32_t a = image.lowest(); a <= image.highest() && !image.isPastEnd(a); a++)
        n += trace.flags.has(static_cast<std::uint16_t>(a), AddressFlag::Code);
    return n;
}

}  // namespace

TraceResult traceWithAnalysis(const Image &image, const Decoder &decoder, GenerationOptions options,
                              const Annotations *annotations, const AddressFlags &startAddresses,
                              std::optional<std::uint32_t> startAddress, Findings &findings) {
    TraceResult trace = Tracer(image, decoder, options, annotations).trace(startAddresses);
    Analyzer analyzer(image, decoder, annotations, startAddress);
    for (int round = 0; round < longestAnalysis; round++) {
        Findings next = analyzer.analyse(trace, findings);
        if (next.size() == findings.size()) break;
        const bool newText =
            next.texts.size() != findings.texts.size() || next.noReturn.size() != findings.noReturn.size();
        findings = std::move(next);
        FindingsIndex index(findings);
        Tracer tracer(image, decoder, options, annotations, &index);
        const std::size_t before = instructionStarts(image, trace);
        trace = newText || trace.ranPastEnd ? tracer.trace(startAddresses) : tracer.resume(std::move(trace));
        // A round that searched and whose entries were all known code (the
        // targets of table words, mostly) leaves nothing for another.
        if (analyzer.searched() && !newText && instructionStarts(image, trace) == before) break;
    }
    return trace;
}

}  // namespace tamsil
