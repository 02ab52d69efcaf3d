// Passes of the analysis (analysis.h) that find tables of addresses: the
// table a computed jump reads (LDX #table ... LDX n,X ... JMP 0,X) and the
// address tables in the bytes no path reaches.  Made once a round; takes
// the image, the decoder, the trace of the round, the trial decoding with
// its map of the round and the entries of the findings so far (by address,
// 1 for an entry; read as it grows); each pass gives back what it found:
// entries with their reasons, tables and their words.  Every table holds
// in one trial first; its bytes are then data in the map.
#pragma once

#include <cstdint>
#include <vector>

#include "decoder.h"
#include "findings.h"
#include "image.h"
#include "tracer.h"
#include "trial_decoding.h"

namespace tamsil {

class TableSearch {
public:
    TableSearch(const Image &image, const Decoder &decoder, const TraceResult &trace, TrialDecoding &trials,
                const std::vector<std::uint8_t> &entryKnown)
        : image_(image), decoder_(decoder), trace_(trace), trials_(trials), entryKnown_(entryKnown),
          plausible_(0x10000, -1), noWord_(0x10000, 0), mine_(0x10000, 0) {}

    // The words from table + n of each computed jump of the trace.
    Findings computedJumps();
    // Tables of address words in the bytes no path reaches (searched: the
    // map of free bytes is kept from here to the end of the round).
    Findings addressTables();

private:
    // A run of address words from `at` with the given stride: 2 for bare
    // words, more for names of one length between them; 0 for names ended
    // by $00 or a character with bit 7 set, 1 for names after a length
    // byte.  Gives the addresses of its words in `words`, whether all
    // bytes between them are printable, and for how many words from the
    // first the bytes after each hold the address of a text (the name of a
    // record, as a compiled structure of name, routine and flags keeps it).
    void wordRun(std::uint32_t at, unsigned stride, std::vector<std::uint16_t> &words, bool &textBetween,
                 std::size_t &named) const;
    // Whether the image holds a text at the address: two characters at
    // least, ended by $00 or by a character with bit 7 set.
    bool textAt(std::uint16_t address) const;
    // Whether a word may point at code: at an instruction start of the
    // trace, or at free bytes whose first instruction is one the chip
    // defines. Known for the round: what the round adds only makes a
    // target less plausible, and the trial of a target looks again.
    bool plausibleTarget(std::uint16_t target) const {
        if (trials_.failed(target)) return false;
        std::int8_t known = plausible_[target];
        if (known < 0) known = plausible_[target] = isPlausible(target);
        return known != 0;
    }
    // A word at a that a table may hold: free bytes, a plausible target.
    // Within a round a byte only stops being free and a target only stops
    // being plausible: a word that fails once fails for the round.
    bool wordAt(std::uint32_t a) const {
        if (a + 1 > 0xFFFF || noWord_[a]) return false;
        const bool word = trials_.isWordFree(a) && trials_.isWordFree(a + 1) &&
                          plausibleTarget(static_cast<std::uint16_t>(image_.byteAt(a) << 8 | image_.byteAt(a + 1)));
        if (!word) noWord_[a] = 1;
        return word;
    }
    bool isPlausible(std::uint16_t target) const;
    void takeTable(Findings &found, const std::vector<std::uint16_t> &words, std::uint16_t first, std::uint16_t last);
    void addEntry(Findings &found, FoundEntry entry);

    const Image &image_;
    const Decoder &decoder_;
    const TraceResult &trace_;
    TrialDecoding &trials_;
    const std::vector<std::uint8_t> &entryKnown_;
    mutable std::vector<std::int8_t> plausible_;  // plausibleTarget of the round; -1: not asked yet
    mutable std::vector<std::uint8_t> noWord_;    // 1: wordAt was false this round
    std::vector<std::uint8_t> mine_;              // 1: an entry these passes found, not yet taken
};

}  // namespace tamsil
