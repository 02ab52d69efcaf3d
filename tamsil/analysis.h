// The analysis (-a).  Takes the image, the decoder, the trace result, the
// info file's annotations, the findings of the rounds before and the start
// address of the input's end record; gives back Findings, a plain value:
// new entry points each with the reason it was found, the address tables
// (their words written as FDB), and the text that follows calls of a
// routine that reads its own return address.  The tracer follows the
// entries and steps over the tables and texts; the emitter comments every
// entry and writes the table words; other writers may take the value as it
// is.  traceWithAnalysis repeats trace and analysis until a round finds
// nothing.
//
// A guess is never taken on trust (the start address aside; the lowest
// address of an image without vectors, which the trace takes without -a,
// is a guess here): its code is first decoded in a trial (trial_decoding.h,
// the one stage every pass calls), following its branches and calls, and
// the guess is dropped with everything the trial would have added when any
// path meets an undefined opcode, TEST, two seldom opcodes in a row, a
// long run without a write or change of flow, the middle of an
// instruction already known, bytes known as data (the info file's ranges,
// the findings, bytes the traced code reads or writes as data), an
// unloaded byte, or the end of the image.  No count cuts the
// search short: what a trial learns of a byte is kept for the round, so the
// work grows with the image, not with the guesses it holds.  It never
// changes the trace result and writes no text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "decoder.h"
#include "findings.h"
#include "generation_options.h"
#include "image.h"
#include "code_runner.h"
#include "info_file.h"
#include "tracer.h"
#include "trial_decoding.h"

namespace tamsil {

// The pseudo-vector slots: three bytes each from $00C4 (SCI) to $00FD
// (clock monitor), in the order of the vectors at $FFD6.
constexpr std::uint16_t firstPseudoVector = 0x00C4;
constexpr int pseudoVectorCount = 20;
// The name of the interrupt of a slot address, or null when it starts none.
const char *pseudoVectorName(std::uint32_t slot);

// What found an entry point: "address table at $E812", ...
std::string whatFound(const FoundEntry &entry);
// The comment that shows why an entry was taken, without the leading "* ".
std::string describe(const FoundEntry &entry);

// The findings by address, for the tracer and the emitter.
class FindingsIndex {
public:
    explicit FindingsIndex(const Findings &findings);

    const Findings &findings() const { return findings_; }
    // Bytes of a table or text: never decoded as code.
    bool isData(std::uint32_t address) const { return address <= 0xFFFF && (layout_[address] & dataBits) != 0; }
    bool wordStartsAt(std::uint32_t address) const {
        return address <= 0xFFFF && (layout_[address] & wordStart) != 0;
    }
    // The last byte of a text that starts here, if one does.
    std::optional<std::uint16_t> textFrom(std::uint32_t address) const;
    // Whether a call of the routine at the address never comes back.
    bool neverReturns(std::uint32_t address) const {
        return address <= 0xFFFF && (layout_[address] & noReturnStart) != 0;
    }
    // Whether comment lines stand before the line at the address.
    bool hasComments(std::uint32_t address) const {
        return address <= 0xFFFF && (layout_[address] & commented) != 0;
    }
    // The comment lines of an address, without the leading "* ".
    std::vector<std::string> commentsAt(std::uint16_t address) const;

private:
    static constexpr std::uint8_t tableByte = 0x01, wordStart = 0x02, textByte = 0x04, textStart = 0x08,
                                  commented = 0x10, noReturnStart = 0x20, dataBits = tableByte | textByte;
    const Findings &findings_;
    std::vector<std::uint8_t> layout_;
    std::unordered_map<std::uint16_t, std::uint16_t> textEnds_;
};

class Analyzer {
public:
    Analyzer(const Image &image, const Decoder &decoder, const Annotations *annotations,
             std::optional<std::uint32_t> startAddress)
        : image_(image), decoder_(decoder), annotations_(annotations), startAddress_(startAddress),
          trials_(image, decoder, annotations, [this](std::uint16_t routine) { return callEnds(routine); }) {}

    // The findings so far and those of this round: a result of the same
    // size as `before` means that the round found nothing new.
    Findings analyse(const TraceResult &trace, const Findings &before);
    // Whether the last round ran the searches through unreached bytes.
    bool searched() const { return searched_; }

private:
    using Trial = TrialDecoding::Trial;
    // Whether a call of the routine does not come back to the byte after
    // it: it reads the text after its calls, never returns, or a run saw it
    // return past its call.
    bool callEnds(std::uint16_t routine) const {
        return printRoutine_[routine] >= 0 || noReturn_[routine] || (!passesCall_.empty() && passesCall_[routine]);
    }
    void addEntry(std::uint16_t address, EntryReason reason, std::uint16_t source, int slot = -1,
                  std::int32_t by = -1);
    // Takes the entries a pass gives back into the findings, in order.
    void take(const std::vector<FoundEntry> &entries) {
        for (const FoundEntry &e : entries) addEntry(e.address, e.reason, e.source, e.slot, e.by);
    }
    // Takes the tables, their words and the entries a pass gives back.
    void take(const Findings &found) {
        found_.tables.insert(found_.tables.end(), found.tables.begin(), found.tables.end());
        found_.tableWords.insert(found_.tableWords.end(), found.tableWords.begin(), found.tableWords.end());
        take(found.entries);
    }

    // The passes that run code on the engine.
    CodeRunner &runner();
    // Each call runs its routine from the call site; gives whether text
    // or a routine that never returns was found.
    bool runCallsFromTheirSites();
    // Whether the traced code of a routine pulls, moves the stack pointer
    // up or reads through it (TSX, TSY) before it returns.
    bool touchesItsFrame(std::uint16_t routine);
    void runEntriesForward();
    bool holdsCode(std::uint16_t address);

    // The passes, each adding to found_.
    bool findTextAfterCalls(const TraceResult &trace);
    bool findCallsThatDoNotReturn();
    // Whether the traced code from a routine on reaches RTS, RTI, an
    // indexed jump or code the trace does not know.
    bool mayReturn(std::uint16_t routine);

    const Image &image_;
    const Decoder &decoder_;
    const Annotations *annotations_;
    std::optional<std::uint32_t> startAddress_;
    // The trial decoding every guess goes through, and the map of the round.
    TrialDecoding trials_;
    Findings found_;
    const TraceResult *trace_ = nullptr;  // of the round
    bool searched_ = false;
    // Per routine address: unknown, none, or the byte that ends the text
    // after its calls (highBit: the last character has bit 7 set).
    std::vector<std::int16_t> printRoutine_;
    static constexpr std::int16_t unknownRoutine = -2, noPrintRoutine = -1, highBit = 256;
    std::int16_t printRoutineAt(std::uint16_t routine);
    // The end byte of a text read through the register from `from` on, in
    // the routine or, `calls` deep, in one it calls or jumps to.
    std::int16_t terminatorRead(std::uint32_t from, int pointerRegister, int calls) const;
    std::optional<std::uint16_t> textEnd(std::uint32_t from, std::int16_t terminator) const;
    std::vector<std::uint8_t> entryKnown_;  // 1: already an entry of the findings
    std::vector<std::uint8_t> noReturn_;    // 1: a routine of the findings that never returns
    std::vector<std::int8_t> returns_;      // mayReturn of a routine; -1: not asked yet
    std::size_t textsSeen_ = 0;             // texts of the findings when returns_ was made
    std::vector<std::uint8_t> seen_;        // the instructions mayReturn has been through
    std::vector<std::uint32_t> returnWork_, returnVisited_;  // its work list and what it marked
    std::optional<CodeRunner> runner_;
    // What running a routine from a call showed, by routine: not asked,
    // the same from every site (returns, or never does), or to be run from
    // each site, or not run at all (it leaves its frame alone).
    enum class Called : std::uint8_t { NotAsked, Returns, NeverReturns, EachSite, NotRun };
    std::vector<Called> called_;
    // By call site: run, and the run decided (its outcome stands over the rules).
    std::vector<std::uint8_t> siteRun_;
    std::vector<std::uint8_t> unknownRuns_;  // by routine: runs in a row that told nothing
    static constexpr std::uint8_t siteDecided = 2;
    // Routines a run saw return past their call.
    std::vector<std::uint8_t> passesCall_;
    std::vector<std::uint16_t> entriesRun_;  // the entries run forward
};

// -a as the driver runs it: trace, analyse what the trace left, trace again
// with what was found, until a round finds nothing new.  Gives the last
// trace and, in `findings`, all that was found.
TraceResult traceWithAnalysis(const Image &image, const Decoder &decoder, GenerationOptions options,
                              const Annotations *annotations, const AddressFlags &startAddresses,
                              std::optional<std::uint32_t> startAddress, Findings &findings);

}  // namespace tamsil
