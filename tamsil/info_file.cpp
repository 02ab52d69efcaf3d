// Reading info files: lines, commands, addresses, ranges and names, and the
// files they include.
#include "info_file.h"

#include <cctype>
#include <filesystem>

#include "hex_text.h"
#include "input_text.h"
#include "messages.h"

namespace tamsil {

namespace {

// The cast to unsigned char matters: std::toupper is undefined for a negative value, which a byte
// above $7F is where char is signed.
char upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

bool blank(char c) { return c == ' ' || c == '\t'; }

// The next word of a line, and the rest after the blanks that follow it.
std::string_view nextWord(std::string_view &rest) {
    // The caller must have removed leading blanks, or the word comes back empty. From "entry
    // $E000 main" the word is "entry" and rest becomes "$E000 main"; after the last word rest is
    // empty, which callers test to find missing or extra text.
    std::size_t end = 0;
    while (end < rest.size() && !blank(rest[end])) end++;
    std::string_view word = rest.substr(0, end);
    while (end < rest.size() && blank(rest[end])) end++;
    rest.remove_prefix(end);
    return word;
}

// Dropping '\r' as well as blanks lets files with CR LF line ends read the same, and keeps the
// '\r' out of names and comment texts.
std::string_view trimmedEnd(std::string_view s) {
    while (!s.empty() && (blank(s.back()) || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// One to four hex digits, with an optional '$' before them.
bool readAddress(std::string_view text, std::uint16_t &address) {
    // A lone '$' leaves an empty text, which parseHexAddress refuses.
    if (!text.empty() && text[0] == '$') text.remove_prefix(1);
    return parseHexAddress(text, address);
}

// ADDR-ADDR, both ends included, the first not above the last; or ADDR.
bool readRange(std::string_view text, std::uint16_t &first, std::uint16_t &last) {
    // Splitting at the first dash is enough: a second dash ends up in the last half, where it is
    // no hex digit and fails. On false, first may already have been overwritten, so callers use
    // the results only on true.
    std::size_t dash = text.find('-');
    if (dash == std::string_view::npos) {
        if (!readAddress(text, first)) return false;
        last = first;
        return true;
    }
    return readAddress(text.substr(0, dash), first) && readAddress(text.substr(dash + 1), last) && first <= last;
}

// Expects text already in upper case and looks at five characters only, so longer names count too:
// LE000_EXT does, and so does LADDER, as A, D, D and E are hex digits.
bool startsWithAddressForm(std::string_view folded) {
    if (folded.size() < 5 || folded[0] != 'L') return false;
    for (int i = 1; i < 5; i++)
        if (!std::isxdigit(static_cast<unsigned char>(folded[i]))) return false;
    return true;
}

// The register letters of the operand field.
constexpr std::string_view registerNames[] = {"A", "B", "D", "X", "Y"};

// The name as the assembler compares it: in upper case.
std::string folded(std::string_view name) {
    std::string f(name);
    for (char &c : f) c = upper(c);
    return f;
}

}  // namespace

NameFault checkName(std::string_view name, std::uint16_t address) {
    // The empty test has to come first, since name[0] is read below.
    if (name.empty() || name.size() > longestName) return NameFault::BadForm;
    auto letter = [](char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; };
    if (!letter(name[0])) return NameFault::BadForm;
    for (char c : name)
        if (!letter(c) && !std::isdigit(static_cast<unsigned char>(c))) return NameFault::BadForm;
    std::string f = folded(name);
    for (std::string_view r : registerNames)
        if (f == r) return NameFault::Register;
    // The generated names: Lxxxx and the second names Lxxxx_EXT.
    if (startsWithAddressForm(f)) {
        // Such a name passes only if it is exactly the address's own: at $E000 "LE000" and "le000"
        // are accepted, while "LE001" and "LE000_EXT" give OtherAddress.
        std::string own = "L";
        appendHex4(own, address);
        if (f != own) return NameFault::OtherAddress;
    }
    return NameFault::None;
}

// The maps are ordered, so lower_bound gives the lowest candidate of each, and the smaller of the
// two wins. The test of from against $FFFF discards the lookup when the cast has wrapped, as
// $10000 would search from 0.
std::optional<std::uint16_t> Annotations::firstCommentIn(std::uint32_t from, std::uint32_t to) const {
    std::optional<std::uint16_t> first;
    for (const CommentMap *map : {&comments_, &lineComments_}) {
        auto it = map->lower_bound(static_cast<std::uint16_t>(from));
        if (from <= 0xFFFF && it != map->end() && it->first <= to && (!first || it->first < *first))
            first = it->first;
    }
    return first;
}

std::string Annotations::lineCommentsIn(std::uint32_t from, std::uint32_t to) const {
    std::string field;
    // Spares the walk over addresses when neither map has an entry. Both maps are asked, so a
    // stretch with comment lines alone is still walked and gives an empty field.
    if (!firstCommentIn(from, to)) return field;
    for (std::uint32_t a = from; a <= to && a <= 0xFFFF; a++) {
        const std::vector<std::string> *texts = lineCommentsAt(static_cast<std::uint16_t>(a));
        if (!texts) continue;
        for (const std::string &t : *texts) {
            if (!field.empty()) field += "; ";
            field += t;
        }
    }
    return field;
}

// Returns false in every case, so that callers can record the fault and leave in one statement.
// The parameter is copied because it often views a file's text, which is gone once readFile
// returns.
bool InfoFileParser::fail(const std::string &place, int message, std::string_view parameter) {
    error_ = InfoError{place, message, std::string(parameter)};
    return false;
}

std::string InfoFileParser::locate(const std::string &name) const {
    namespace fs = std::filesystem;
    std::error_code ec;
    // The error_code form of exists keeps a file system failure from throwing. A name with a
    // folder is never searched for, and one found nowhere comes back unchanged, so the later open
    // error shows what the user wrote.
    if (fs::exists(name, ec) || fs::path(name).has_parent_path()) return name;
    for (const std::string &folder : sharedFolders_) {
        fs::path shared = fs::path(folder) / name;
        if (fs::exists(shared, ec)) return shared.string();
    }
    return name;
}

bool InfoFileParser::readFile(const std::string &name) {
    std::string text;
    // Errors here carry the bare file name as their place, without a line number; the include
    // branch of readLine relies on that to recognise them.
    switch (readInputText(name, text)) {
    case InputText::CannotOpen: return fail(name, static_cast<int>(Message::CannotOpenInfoFile), name);
    case InputText::TooLarge: return fail(name, static_cast<int>(Message::InfoFileTooLarge), name);
    case InputText::Read: break;
    }
    return readText(name, text);
}

bool InfoFileParser::readText(const std::string &name, std::string_view text) {
    // A file already being read would include itself again without end.
    std::error_code ec;
    // The canonical form makes "a.info" and "./a.info" one file, and it also works for a name that
    // does not exist on disk.
    std::string identity = std::filesystem::weakly_canonical(name, ec).string();
    if (ec) identity = name;
    // The list holds only the files still open, so including a file twice in succession is
    // allowed. The entry is removed after a failed read too, which keeps the list balanced.
    for (const std::string &open : including_)
        if (open == identity) return fail(name, static_cast<int>(Message::InfoIncludeCycle), name);
    including_.push_back(identity);
    bool ok = readLines(name, text);
    including_.pop_back();
    return ok;
}

bool InfoFileParser::readLines(const std::string &name, std::string_view text) {
    // A UTF-8 byte-order mark, which some editors put first, is no text.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    std::string folder = std::filesystem::path(name).parent_path().string();
    int lineNumber = 0;
    while (!text.empty()) {
        // A last line without '\n' gives npos: substr then takes all that is left and the text
        // becomes empty, which ends the loop.
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        lineNumber++;
        std::string place = name + ":" + std::to_string(lineNumber);
        if (!readLine(place, folder, trimmedEnd(line))) return false;
    }
    return true;
}

bool InfoFileParser::readLine(const std::string &place, const std::string &folder, std::string_view line) {
    while (!line.empty() && blank(line[0])) line.remove_prefix(1);
    if (line.empty() || line[0] == '*' || line[0] == ';') return true;
    std::string_view rest = line;
    std::string keyword = folded(nextWord(rest));
    const InfoCommandName *found = nullptr;
    for (const InfoCommandName &c : infoCommandNames)
        if (folded(c.keyword) == keyword) found = &c;
    // Folding keeps the length, so the keyword's size cuts the same word out of the line in the
    // user's own letter case.
    if (!found) return fail(place, static_cast<int>(Message::InfoUnknownCommand), line.substr(0, keyword.size()));
    const InfoCommand command = found->command;

    // Handled before any address is read, because the operand is a file name. The whole rest of
    // the line is taken, so the name may contain blanks.
    if (command == InfoCommand::Include) {
        if (rest.empty()) return fail(place, static_cast<int>(Message::InfoMissingFile));
        std::filesystem::path file(std::string{rest});
        // Relative names count from the including file's folder: "regs.info" named in
        // "proj/main.info" becomes "proj/regs.info".
        std::string name = file.is_absolute() || folder.empty() ? file.string() : (folder / file).string();
        // A bare name that is not beside this file may be a shipped one.
        std::error_code ec;
        if (!file.has_parent_path() && !std::filesystem::exists(name, ec)) {
            std::string shared = locate(file.string());
            if (shared != file.string()) name = shared;
        }
        if (readFile(name)) return true;
        // A file that cannot be read, or that is already being read, is
        // named at the line that includes it.
        if (error_.place == name) {
            error_.place = place;
            if (error_.message == static_cast<int>(Message::CannotOpenInfoFile))
                error_.message = static_cast<int>(Message::InfoCannotOpenInclude);
            if (error_.message == static_cast<int>(Message::InfoFileTooLarge))
                error_.message = static_cast<int>(Message::InfoIncludeTooLarge);
        }
        return false;
    }

    std::string_view where = nextWord(rest);
    std::uint16_t first = 0, last = 0;
    bool isRange = command == InfoCommand::Data || command == InfoCommand::Word || command == InfoCommand::Pointer ||
                   command == InfoCommand::Vector || command == InfoCommand::Const;
    if (isRange) {
        if (!readRange(where, first, last)) return fail(place, static_cast<int>(Message::InfoBadRange), where);
        // A range must be one word: "E000 - E0FF" is read as the single address $E000 and then
        // stops here with "- E0FF" left over.
        if (!rest.empty()) return fail(place, static_cast<int>(Message::InfoExtraText), rest);
    } else if (!readAddress(where, first)) {
        return fail(place, static_cast<int>(Message::InfoBadAddress), where);
    }

    switch (command) {
    case InfoCommand::Entry:
        annotations_.entries_.push_back(first);
        if (rest.empty()) return true;
        // The && fixes the order: nextWord shortens rest before rest is tested for further text.
        return addName(place, first, nextWord(rest)) &&
               (rest.empty() || fail(place, static_cast<int>(Message::InfoExtraText), rest));
    case InfoCommand::Label:
        if (rest.empty()) return fail(place, static_cast<int>(Message::InfoBadName), rest);
        return addName(place, first, nextWord(rest)) &&
               (rest.empty() || fail(place, static_cast<int>(Message::InfoExtraText), rest));
    // The rest of the line is kept whole, inner blanks included. Repeated commands for one address
    // add up in the order read.
    case InfoCommand::Comment: annotations_.comments_[first].emplace_back(rest); return true;
    case InfoCommand::LineComment: annotations_.lineComments_[first].emplace_back(rest); return true;
    case InfoCommand::Data: addRange(RangeKind::Data, first, last); return true;
    case InfoCommand::Word: addRange(RangeKind::Word, first, last); return true;
    case InfoCommand::Pointer: addRange(RangeKind::Pointer, first, last); return true;
    case InfoCommand::Vector: addRange(RangeKind::Vector, first, last); return true;
    case InfoCommand::Const: addRange(RangeKind::Const, first, last); return true;
    case InfoCommand::Registers:
        // A later registers command replaces the base set by an earlier one.
        annotations_.registerBase_ = first;
        return rest.empty() || fail(place, static_cast<int>(Message::InfoExtraText), rest);
    case InfoCommand::Include: break;
    }
    return true;
}

bool InfoFileParser::addName(const std::string &place, std::uint16_t address, std::string_view name) {
    switch (checkName(name, address)) {
    case NameFault::None: break;
    case NameFault::BadForm: return fail(place, static_cast<int>(Message::InfoBadName), name);
    case NameFault::Register: return fail(place, static_cast<int>(Message::InfoRegisterName), name);
    case NameFault::OtherAddress: return fail(place, static_cast<int>(Message::InfoAddressFormName), name);
    }
    // The assembler reads names in any letter case as one.
    std::string key = folded(name);
    // With "Main" at $E000, "MAIN" at $E010 has the same key and is refused.
    auto named = addressOfName_.find(key);
    if (named != addressOfName_.end() && named->second != address)
        return fail(place, static_cast<int>(Message::InfoNameTwice), name);
    auto existing = annotations_.names_.find(address);
    if (existing != annotations_.names_.end()) {
        // Repeating a name for its address is harmless, but only in the same spelling: "main"
        // followed by "MAIN" at one address passes the key test above and fails here.
        if (existing->second == name) return true;
        return fail(place, static_cast<int>(Message::InfoAddressNamedTwice), name);
    }
    // Both maps change only after every test has passed, so they keep one address per name and one
    // name per address.
    addressOfName_.emplace(key, address);
    annotations_.names_.emplace(address, std::string(name));
    return true;
}

// A later range takes over the bytes it shares with an earlier one; its
// items count from its own first byte.
void InfoFileParser::addRange(RangeKind kind, std::uint16_t first, std::uint16_t last) {
    std::vector<std::uint8_t> &layout = annotations_.layout_;
    // The table is made at the first range, since an empty layout is how Annotations knows that
    // there are none.
    if (layout.empty()) layout.assign(0x10000, 0);
    // The counter is wider than an address: 16 bits would wrap from $FFFF to 0, and a range ending
    // there would never finish.
    for (std::uint32_t a = first; a <= last; a++) {
        // For $E000-$E004 the marks fall on $E000 and $E002; $E004 has no second byte and gets
        // none. If a word range $E001-$E004 then overlays words from $E000, the mark now on $E001
        // makes itemStartsAt refuse the cut item at $E000.
        bool start = (a - first) % 2 == 0 && a < last;
        layout[a] = static_cast<std::uint8_t>(static_cast<std::uint8_t>(kind) | (start ? Annotations::itemStart : 0));
    }
}

}  // namespace tamsil
