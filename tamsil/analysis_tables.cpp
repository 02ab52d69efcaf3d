// The search for address tables in the bytes no path reaches.
#include "analysis.h"

#include <algorithm>

#include "analysis_rules.h"
#include "generation_options.h"
#include "hex_text.h"

namespace tamsil {

using namespace analysis_rules;

bool Analyzer::isPlausible(std::uint16_t target) const {
    if (!image_.contains(target) || !image_.isLoaded(target) || trials_.isData(target)) return false;
    // Known code is the target of a table only where a routine starts:
    // where something jumps, branches or calls, or an entry found.
    if (trials_.isCode(target)) return trace_->flags.has(target, AddressFlag::Label) || entryKnown_[target];
    if (!trials_.isUncovered(target) || trials_.failed(target)) return false;
    const int length = trials_.heldLength(target);
    if (length == 0) return false;
    for (int i = 1; i < length; i++)
        if (!trials_.isFree(target + static_cast<std::uint32_t>(i))) return false;
    return true;
}

void Analyzer::wordRun(std::uint32_t at, unsigned stride, std::vector<std::uint16_t> &words,
                       bool &textBetween) const {
    words.clear();
    textBetween = true;
    // Whether the bytes before this word are printable: the bytes after
    // the last word (the end mark of the table) do not count.
    bool textBefore = true;
    for (std::uint32_t a = at; a + 1 <= 0xFFFF && trials_.isWordFree(a) && trials_.isWordFree(a + 1);) {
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
            while (k < stride - 2 && trials_.isWordFree(next + k)) {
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
            std::uint32_t length = trials_.isWordFree(next) ? image_.byteAt(next) : 0;
            if (length == 0 || length > longestCommandName) break;
            std::uint32_t k = 0;
            while (k < length && trials_.isWordFree(next + 1 + k) && printable(image_.byteAt(next + 1 + k))) k++;
            if (k != length) break;
            next += 1 + length;
        } else if (stride == 0) {
            // A name ended by $00 or by a character with bit 7 set.
            std::uint32_t k = 0;
            bool ended = false;
            while (k < longestCommandName && trials_.isWordFree(next + k)) {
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
    trials_.markData(first, last);
}

void Analyzer::findAddressTables(const TraceResult &trace) {
    if (image_.isPastEnd(image_.lowest())) return;
    // From here to the end of the round only trials and tables take free
    // bytes.
    trials_.beginSearch();
    const FlagSet referenced = AddressFlag::Label | AddressFlag::ImmediateValue | AddressFlag::ByteReference |
                               AddressFlag::WordReference | AddressFlag::Named;
    std::vector<std::uint16_t> words;
    // One trial for every guess (discarded or committed, it is empty again).
    Trial trial;
    for (std::uint32_t a = image_.lowest(); a < image_.highest();) {
        if (!trials_.isWordFree(a) || !trials_.isWordFree(a + 1) ||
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
            for (unsigned k = 0; k < nameLength && first > image_.lowest() && trials_.isWordFree(first - 1) &&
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
            trial.leavesText = false;
            std::size_t held = 0;
            for (; held < words.size(); held++) {
                std::uint16_t w = words[held];
                auto target = static_cast<std::uint16_t>(image_.byteAt(w) << 8 | image_.byteAt(w + 1u));
                // A word that points into its own table points at data.
                if ((target >= claim.first && target <= claim.last) || !trials_.tryCode(target, claim, trial)) break;
            }
            if (held < shortest + (isReferenced ? 0 : 1)) {
                trials_.discard(trial);
                continue;
            }
            words.resize(held);
            const bool leavesText = trial.leavesText;
            trials_.commit(trial);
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

}  // namespace tamsil
