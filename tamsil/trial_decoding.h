// The trial decoding that checks every guess of the analysis (analysis.h).
// Takes the image, the decoder and, each round, the trace and the findings
// so far; gives whether the code of a guess holds and, when it does, takes
// its instructions into the map of the round, so that later guesses meet
// them.  It keeps what the round knows of each byte: an instruction start
// or inside of one (the trace's, or a trial's that held), data (the
// findings, the info file's ranges, the vector table, bytes the traced code
// reads or writes), free; and the entries whose trial failed, so that no
// guess is decoded twice in a round.
//
// A trial follows the branches and calls of the guess and fails when any
// path meets an undefined opcode, TEST, two seldom opcodes in a row, a long
// run without a write or change of flow, the middle of an instruction
// already known, data, an unloaded byte or the end of the image.  A path
// stops at a call of a routine that the analysis knows not to come back
// to the byte after the call (the predicate given at construction).  A
// path that fails within the longest text after a call of known code that
// pulls or reads the stack (a routine that may read a text or parameters
// after its calls, not known as one yet) stops at that call instead, and
// the next round finds where the code goes on.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "findings.h"
#include "decoder.h"
#include "image.h"
#include "info_file.h"
#include "tracer.h"

namespace tamsil {

class TrialDecoding {
public:
    // Instructions decoded in a trial not yet taken into the map.
    struct Trial {
        std::vector<std::pair<std::uint32_t, std::uint32_t>> instructions;  // address, length
        std::vector<std::uint32_t> work;
        // A path stopped at a call with text after it: the bytes there are
        // not known until the next round finds the text.
        bool leavesText = false;
    };
    // Whether a call of the routine does not come back to the byte after it.
    using CallEnds = std::function<bool(std::uint16_t routine)>;

    TrialDecoding(const Image &image, const Decoder &decoder, const Annotations *annotations, CallEnds callEnds)
        : image_(image), decoder_(decoder), annotations_(annotations), callEnds_(std::move(callEnds)) {}

    // Begins a round: maps the trace and what the findings so far hold as data.
    void newRound(const TraceResult &trace, const Findings &before);
    // The instruction starts of the trace, in address order.
    const std::vector<std::uint16_t> &starts() const { return starts_; }

    bool isCode(std::uint32_t address) const { return address <= 0xFFFF && cover_[address] == Cover::Start; }
    // Neither the start nor the inside of an instruction of the map.
    bool isUncovered(std::uint32_t address) const { return cover_[address] == Cover::None; }
    bool isData(std::uint32_t address) const { return address > 0xFFFF || dataFlags_[address] != 0; }
    // Data the findings or the info file name (not merely read by the code).
    bool isKnownData(std::uint32_t address) const { return dataFlags_[address] == knownData; }
    bool isFree(std::uint32_t address) const { return isWordFree(address) && dataFlags_[address] == 0; }
    // Free for a word of a table: the traced code may read it as data.
    bool isWordFree(std::uint32_t address) const {
        if (!wordFree_.empty()) return address <= 0xFFFF && wordFree_[address] != 0;
        return address <= 0xFFFF && cover_[address] == Cover::None && image_.contains(address) &&
               image_.isLoaded(address) && dataFlags_[address] != knownData;
    }
    // Takes the bytes as data for the rest of the round.
    void markData(std::uint32_t first, std::uint32_t last);
    // From here to the end of the round only trials (commit) and markData
    // take free bytes: isWordFree is kept in a map the searches ask at
    // every byte.
    void beginSearch();

    // Decoded once, since the image never changes: the length of the
    // instruction at an address (a long prefix run counts 255), and
    // heldLength that length again when the instruction is one a program
    // holds (defined, not TEST, all of it loaded), else 0.
    std::uint32_t lengthAt(std::uint32_t address) const;
    int heldLength(std::uint32_t address) const {
        lengthAt(address);
        return firstLength_[address];
    }
    // Whether a trial from the address failed this round.
    bool failed(std::uint32_t address) const { return failed_[address] != 0; }

    // Decodes the code of a guess in a trial; when it holds, takes its
    // instructions into the map and gives true.  extraData: bytes the
    // guess itself claims as data (its table).
    bool accept(std::uint16_t entry, FoundRange extraData = {1, 0});
    // Adds the code of one more entry to the trial; on failure the trial
    // is left as it was.
    bool tryCode(std::uint16_t entry, FoundRange extraData, Trial &trial);
    void commit(Trial &trial);
    void discard(Trial &trial);

private:
    enum class Cover : std::uint8_t { None, Start, Inside };
    // Bytes that no guess may decode: tables, texts, the info file's data
    // (knownData), and bytes the traced code reads or writes (readAsData).
    static constexpr std::uint8_t knownData = 1, readAsData = 2;

    // What a trial reads of an instruction (bad: one a program does not hold).
    struct Step {
        static constexpr std::uint8_t decoded = 0x01, bad = 0x02, seldom = 0x04, turns = 0x08, writes = 0x10,
                                      endsPath = 0x20, call = 0x40, branch = 0x80;
        std::uint8_t bits = 0;
        std::uint8_t length = 0;
        std::uint8_t labelCount = 0;
        std::uint16_t labels[2] = {0, 0};  // the addresses the operand names as labels, in order
    };
    const Step &stepAt(std::uint32_t address) const;

    const Image &image_;
    const Decoder &decoder_;
    const Annotations *annotations_;
    CallEnds callEnds_;
    std::vector<Cover> cover_;
    std::vector<std::uint8_t> dataFlags_;
    std::vector<std::uint8_t> failed_;     // 1: a trial from here failed this round
    // Whether the routine at an address pulls or reads the stack within
    // its first instructions (-1: not asked yet); the image never changes.
    bool takesReturnAddress(std::uint16_t routine) const;
    mutable std::vector<std::int8_t> takesReturn_;
    std::vector<std::uint8_t> trialMark_;  // 1: an instruction start of the trial, 2: inside one
    // isWordFree of every address while the searches run (empty before).
    std::vector<std::uint8_t> wordFree_;
    std::vector<std::uint16_t> starts_;
    // By the first byte of a text after a call (or an SWI) the findings
    // hold: the byte after it, where the code goes on; 0 elsewhere.
    std::vector<std::uint32_t> pastText_;
    mutable std::vector<std::uint8_t> lengths_;      // 0: not decoded yet
    mutable std::vector<std::int8_t> firstLength_;
    mutable std::vector<Step> steps_;  // by address, the image never changing
    Trial scratch_;
};

}  // namespace tamsil
