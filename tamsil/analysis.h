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
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "analysis_pass.h"
#include "decoder.h"
#include "findings.h"
#include "generation_options.h"
#include "image.h"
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

// The analysis: the list of its passes (analysis_pass.h), run in rounds.
// A round runs the passes in the order of the list, each on the trace of
// the round and the findings so far, and takes what each found into the
// findings; a pass is left out of the round as its entry in the list says:
// every pass reads the trace's code, so none runs once a pass of the round
// has found text or a call that never returns (the trace then reads some
// bytes wrongly until it is made again), and the searches through the
// bytes no path reaches run only while the passes before them have found
// nothing, so that they never take bytes that a later path would decode.
class Analysis {
public:
    Analysis(const Image &image, const Decoder &decoder, const Annotations *annotations,
             std::optional<std::uint32_t> startAddress);
    ~Analysis();

    // The findings so far and those of this round: a result of the same
    // size as `before` means that the round found nothing new.
    Findings round(const TraceResult &trace, const Findings &before);
    // Whether the last round ran the searches through unreached bytes.
    bool searched() const { return searched_; }

private:
    // Which rounds a pass runs in.
    enum class RunsOn : std::uint8_t {
        DecodedTrace,    // while no pass of the round has found text or a call that never returns
        UnchangedTrace,  // and while the passes before it that are no searches have found nothing
    };
    struct Pass {
        const char *job;
        RunsOn runsOn;
        std::unique_ptr<AnalysisPass> pass;
    };

    const Image &image_;
    const Decoder &decoder_;
    std::optional<std::uint32_t> startAddress_;
    AnalysisRound round_;  // the round that runs, or the last
    // The trial decoding every guess goes through, and the map of the round.
    TrialDecoding trials_;
    std::vector<Pass> passes_;
    bool searched_ = false;
};

// -a as the driver runs it: trace, analyse what the trace left, trace again
// with what was found, until a round finds nothing new.  Gives the last
// trace and, in `findings`, all that was found.
TraceResult traceWithAnalysis(const Image &image, const Decoder &decoder, GenerationOptions options,
                              const Annotations *annotations, const AddressFlags &startAddresses,
                              std::optional<std::uint32_t> startAddress, Findings &findings);

}  // namespace tamsil
