// The passes that find tables of addresses (analysis_tables.h).
#include "analysis_tables.h"

#include "analysis.h"

#include <algorithm>

#include "analysis_rules.h"
#include "generation_options.h"
#include "hex_text.h"

namespace tamsil {

using namespace analysis_rules;

bool TableSearch::isPlausible(std::uint16_t target) const {
    if (!image_.contains(target) || !image_.isLoaded(target) || trials_.isData(target)) return false;
    // A word of a table that points at four characters or more and a $00
    // that ends them points at a text (a title of a menu's record).
    std::uint32_t characters = 0;
    while (characters < 4 && target + characters <= 0xFFFF && image_.isLoaded(target + characters) &&
           printable(image_.byteAt(target + characters)))
        characters++;
    if (characters == 4 && textAt(target)) {
        std::uint32_t a = target + characters;
        while (a <= 0xFFFF && image_.isLoaded(a) && printable(image_.byteAt(a))) a++;
        if (a <= 0xFFFF && image_.isLoaded(a) && image_.byteAt(a) == 0x00) return false;
    }
    // Known code is the target of a table only where a routine starts:
    // where something jumps, branches or calls, or an entry found.
    if (trials_.isCode(target)) return trace_.flags.has(target, AddressFlag::Label) || entryKnown_[target] || mine_[target];
    if (!trials_.isUncovered(target) || trials_.failed(target)) return false;
    const int length = trials_.heldLength(target);
    if (length == 0) return false;
    for (int i = 1; i < length; i++)
        if (!trials_.isFree(target + static_cast<std::uint32_t>(i))) return false;
    return true;
}

bool TableSearch::textAt(std::uint16_t address) const {
    for (std::uint32_t a = address; a <= 0xFFFF && a < address + longestCommandName * 2u; a++) {
        if (!image_.isLoaded(a)) return false;
        const std::uint8_t b = image_.byteAt(a);
        const std::uint32_t length = a - address;
        if (b == 0x00) return length >= 2;
        if ((b & 0x80) && printable(b & 0x7F)) return length >= 1;
        if (!printable(b) && !textControl(b)) return false;
    }
    return false;
}

void TableSearch::wordRun(std::uint32_t at, unsigned stride, std::vector<std::uint16_t> &words,
                       bool &textBetween, std::size_t &named) const {
    words.clear();
    textBetween = true;
    named = 0;
    // Only records too long for other bytes alone are told by their names.
    bool naming = stride > longestRecord && stride <= longestRecord + 2;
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
            // The address of a name among them (after the last word it
            // does not count: the table ends there).
            bool name = false;
            for (std::uint32_t n = 0; naming && n + 1 < k && !name; n++)
                name = textAt(static_cast<std::uint16_t>(image_.byteAt(next + n) << 8 | image_.byteAt(next + n + 1)));
            naming = name;
            if (name) named++;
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

void TableSearch::takeTable(Findings &found, const std::vector<std::uint16_t> &words, std::uint16_t first,
                            std::uint16_t last) {
    found.tables.push_back(FoundRange{first, last});
    for (std::uint16_t w : words) found.tableWords.push_back(w);
    trials_.markData(first, last);
}

void TableSearch::addEntry(Findings &found, FoundEntry entry) {
    mine_[entry.address] = 1;
    found.entries.push_back(entry);
}

// LDX #table ... LDX n,X ... JMP 0,X (or through Y, or LDY #table ...
// LDX n,Y ... JMP 0,X): the words from table + n.
Findings TableSearch::computedJumps() {
    Findings found;
    for (std::size_t i = 0; i < trials_.starts().size(); i++) {
        std::uint16_t a = trials_.starts()[i];
        Register reg = jumpThrough(image_, a, opcodeAt(image_, a));
        if (reg == Register::None) continue;
        int offset = -1;
        Register index = Register::None;
        std::optional<std::uint16_t> base;
        std::uint32_t expected = a;
        for (std::size_t back = 1; back <= computedJumpWindow && back <= i; back++) {
            std::uint16_t b = trials_.starts()[i - back];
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
        TrialDecoding::Trial trial;
        for (std::uint32_t w = first; w + 1 <= 0xFFFF && trials_.isWordFree(w) && trials_.isWordFree(w + 1); w += 2) {
            auto target = static_cast<std::uint16_t>(image_.byteAt(w) << 8 | image_.byteAt(w + 1));
            FoundRange claim{static_cast<std::uint16_t>(first), static_cast<std::uint16_t>(w + 1)};
            if (!image_.contains(target) || !plausibleTarget(target) || !trials_.tryCode(target, claim, trial)) break;
            words.push_back(static_cast<std::uint16_t>(w));
        }
        if (words.size() < 2) {
            trials_.discard(trial);
            continue;
        }
        trials_.commit(trial);
        takeTable(found, words, words.front(), static_cast<std::uint16_t>(words.back() + 1));
        for (std::uint16_t w : words)
            addEntry(found, FoundEntry{static_cast<std::uint16_t>(image_.byteAt(w) << 8 | image_.byteAt(w + 1u)),
                                       EntryReason::ComputedJump, a});
    }
    return found;
}

Findings TableSearch::addressTables() {
    Findings found;
    if (image_.isPastEnd(image_.lowest())) return found;
    // From here to the end of the round only trials and tables take free
    // bytes.
    trials_.beginSearch();
    const FlagSet referenced = AddressFlag::Label | AddressFlag::ImmediateValue | AddressFlag::ByteReference |
                               AddressFlag::WordReference | AddressFlag::Named;
    std::vector<std::uint16_t> words;
    // One trial for every guess (discarded or committed, it is empty again).
    TrialDecoding::Trial trial;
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
            std::size_t named = 0;
            wordRun(a, stride, words, textBetween, named);
            // Records of other bytes than names (a key code, a period) are
            // short, and need one word more; so are records that hold the
            // address of a name and a byte or two besides, as far as each
            // holds one (the last word's may be the end mark).
            if (!textBetween && stride > longestRecord) {
                if (stride > longestRecord + 2) continue;
                words.resize(std::min(words.size(), named + 1));
            }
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
                if (trace_.flags.hasAny(static_cast<std::uint16_t>(r), referenced)) isReferenced = true;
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
            takeTable(found, words, static_cast<std::uint16_t>(first), last);
            for (std::uint16_t w : words)
                addEntry(found, FoundEntry{static_cast<std::uint16_t>(image_.byteAt(w) << 8 | image_.byteAt(w + 1u)),
                                           EntryReason::AddressTable, static_cast<std::uint16_t>(first)});
            // Bytes after the text may be code the next round decodes.
            if (leavesText) {
                found.leavesText = true;
                return found;
            }
            a = last + 1u;
            taken = true;
            break;
        }
        if (!taken) a++;
    }
    return found;
}

}  // namespace tamsil
