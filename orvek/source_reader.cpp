// Reading the source text line by line, and the files it includes.
#include "source_reader.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace orvek {

namespace fs = std::filesystem;

namespace {

// The longest line the classic assembler reads at once, its line feed included.
constexpr std::size_t MAX_LINE = 127;

constexpr char DOS_END_OF_FILE = '\x1A';

// A UTF-8 byte-order mark, which some editors put first, is not text; a
// carriage return before a line feed is dropped. Both edit the text in
// place and give its new length.
std::size_t dropByteOrderMark(char *text, std::size_t n) {
    if (n < 3 || std::memcmp(text, "\xEF\xBB\xBF", 3) != 0) return n;
    std::memmove(text, text + 3, n - 3);
    return n - 3;
}

std::size_t dropCarriageReturns(char *text, std::size_t n) {
    const void *found = std::memchr(text, '\r', n);
    if (!found) return n;
    std::size_t w = static_cast<std::size_t>(static_cast<const char *>(found) - text);
    for (std::size_t r = w; r < n; r++) {
        if (text[r] == '\r' && r + 1 < n && text[r + 1] == '\n') continue;
        text[w++] = text[r];
    }
    return w;
}

void dropByteOrderMark(std::string &text) { text.resize(dropByteOrderMark(text.data(), text.size())); }
void dropCarriageReturns(std::string &text) { text.resize(dropCarriageReturns(text.data(), text.size())); }

// The names a file is looked for by: as written, then as sources from DOS
// hosts mean them: '\' for '/', and the file name in lower or upper case.
std::vector<std::string> spellings(const std::string &path) {
    std::vector<std::string> names{path};
    std::string slashed = path;
    std::replace(slashed.begin(), slashed.end(), '\\', '/');
    if (slashed != path) names.push_back(slashed);
    const std::size_t file = slashed.find_last_of('/') + 1;   // 0 when there is no folder
    for (int (*fold)(int) : {::tolower, ::toupper}) {
        std::string folded = slashed;
        for (std::size_t i = file; i < folded.size(); i++)
            folded[i] = static_cast<char>(fold(static_cast<unsigned char>(folded[i])));
        if (std::find(names.begin(), names.end(), folded) == names.end()) names.push_back(folded);
    }
    return names;
}

// The place of the lowest bit set in v, which is not 0.
inline unsigned lowestBit(std::uint64_t v) {
#if defined(__GNUC__)
    return static_cast<unsigned>(__builtin_ctzll(v));
#else
    unsigned n = 0;
    while (!(v & 1)) {
        v >>= 1;
        n++;
    }
    return n;
#endif
}

std::string identityOf(const std::string &path) {
    std::error_code ec;
    fs::path p = fs::weakly_canonical(fs::path(path), ec);
    return (ec ? fs::path(path).lexically_normal() : p).string();
}

}  // namespace

FileText::FileText(std::string_view text) : bytes_(new char[text.size() + 1]), size_(text.size()) {
    if (size_ > 0) std::memcpy(bytes_.get(), text.data(), size_);
    bytes_[size_] = '\0';
}

FileText::FileText(std::unique_ptr<char[]> bytes, std::size_t size) : bytes_(std::move(bytes)), size_(size) {
    bytes_[size_] = '\0';
}

void FileText::cut(std::size_t n) {
    if (n >= size_) return;
    size_ = n;
    bytes_[size_] = '\0';
}

SourceReader::SourceReader(FileText text, std::string name, SourceLanguage language, FileLoader loader)
    : text_(std::move(text)), language_(language), loader_(std::move(loader)), name_(std::move(name)) {
    if (text_.size() > 0) {
        text_.cut(dropByteOrderMark(text_.bytes(), text_.size()));
        text_.cut(dropCarriageReturns(text_.bytes(), text_.size()));
    }
    holdsNul_ = std::memchr(text_.data(), '\0', text_.size()) != nullptr;
    measureLines();
    if (language_ == SourceLanguage::Extended) files_.push_back({name_, identityOf(name_), text_.view()});
}

namespace {

// The longest line the extended language reads in place from its length.
constexpr std::size_t MAX_MEASURED = 255;

// The lengths of the lines of a text without NUL bytes, found from its line
// feeds: 64 bytes at a time where the machine compares 16 bytes at once, the
// rest one line at a time. Each is the length with the line feed, 0 for a
// line longer than `longest` and, in the extended language, for a line that
// begins with a ^Z; gives where the lengths end. No text has more lines
// than bytes.
template <bool Extended>
std::uint8_t *measure(const char *text, std::size_t n, std::size_t longest, std::uint8_t *out) {
    std::size_t before = ~std::size_t{0};   // the line feed before the line, as if at -1
    const auto lineEnds = [&](std::size_t at) {
        const std::size_t length = at - before;
        const bool measured = length <= longest && (!Extended || text[before + 1] != DOS_END_OF_FILE);
        *out++ = measured ? static_cast<std::uint8_t>(length) : 0;
        before = at;
    };
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i lineFeed = _mm_set1_epi8('\n');
    const auto feeds = [&](std::size_t at) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(text + at));
        return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lineFeed))));
    };
    for (; i + 64 <= n; i += 64) {
        // Bit k stands for byte i + k.
        for (std::uint64_t bits = feeds(i) | feeds(i + 16) << 16 | feeds(i + 32) << 32 | feeds(i + 48) << 48; bits;
             bits &= bits - 1)
            lineEnds(i + lowestBit(bits));
    }
#endif
    for (const void *p = std::memchr(text + i, '\n', n - i); p;) {
        const auto at = static_cast<std::size_t>(static_cast<const char *>(p) - text);
        lineEnds(at);
        p = at + 1 < n ? std::memchr(text + at + 1, '\n', n - at - 1) : nullptr;
    }
    return out;
}

// Where length_ stays while an included file is read, so that every line
// comes from nextWhole.
constexpr std::uint8_t HELD_LENGTH = 0;

}  // namespace

void SourceReader::measureLines() {
    const std::size_t n = text_.size();
    lengths_.reset(new std::uint8_t[holdsNul_ ? 1 : n + 1]);
    std::uint8_t *out = lengths_.get();
    if (!holdsNul_)
        out = language_ == SourceLanguage::Classic ? measure<false>(text_.data(), n, MAX_LINE, out)
                                                   : measure<true>(text_.data(), n, MAX_MEASURED, out);
    *out = 0;
    afterLast_ = out;
    length_ = lengths_.get();
    cursor_ = text_.data();
}

// The main file's lines read from their lengths leave its place in cursor_,
// length_ and the count of its lines.
void SourceReader::holdMainFile() {
    files_[0].position = static_cast<std::size_t>(cursor_ - text_.data());
    files_[0].line = number_ - notOfFile_;
}

void SourceReader::resumeMainFile() {
    cursor_ = text_.data() + files_[0].position;
    if (files_[0].position >= text_.size()) length_ = afterLast_;
}

bool SourceReader::nextPiece(SourceLine &line) {
    const char *from = cursor_;
    const std::size_t left = text_.size() - static_cast<std::size_t>(from - text_.data());
    if (left == 0) return false;
    const std::size_t avail = std::min(MAX_LINE, left);
    const void *nl = std::memchr(from, '\n', avail);
    const std::size_t n = nl ? static_cast<std::size_t>(static_cast<const char *>(nl) - from) + 1 : avail;
    cursor_ = from + n;
    // Any but the end of a line in a text without NUL bytes is copied, so
    // that a NUL follows it.
    const bool inPlace = nl && !holdsNul_;
    if (!inPlace) {
        std::memcpy(line_, from, n);
        line_[n] = '\0';
    }
    line.number = ++number_;
    line.fileLine = number_;
    line.continued = lineGoesOn_;
    if (lineGoesOn_)
        pieces_++;
    else
        pieceColumn_ = 1;
    line.pieceColumn = pieceColumn_;
    pieceColumn_ += static_cast<std::uint32_t>(n);
    line.physicalLine = number_ - pieces_;
    lineGoesOn_ = from[n - 1] != '\n';
    // At the end of a long line the next line's length is read.
    if (!lineGoesOn_ && length_ != afterLast_) length_++;
    line.fileName = name_;
    // Everything after a NUL byte is invisible to the fields and the listing.
    line.text = inPlace ? std::string_view(from, n) : std::string_view(line_, holdsNul_ ? std::strlen(line_) : n);
    line.lasting = inPlace;
    return true;
}

// The extended language: whole lines, from the innermost file being read,
// and the lines of the main file that its lengths do not give.
bool SourceReader::nextWhole(SourceLine &line) {
    if (files_.size() == 1) holdMainFile();
    for (;;) {
        File &f = files_.back();
        if (f.position >= f.text.size()) {
            if (files_.size() == 1) {
                resumeMainFile();
                return false;
            }
            files_.pop_back();
            if (files_.size() == 1) length_ = heldLength_;
            continue;
        }
        // A DOS end-of-file mark (^Z) at the start of a line ends the file.
        if (f.text[f.position] != DOS_END_OF_FILE) break;
        f.position = f.text.size();
    }
    File &f = files_.back();
    const std::string_view text = f.text;
    std::size_t end = text.find('\n', f.position);
    // A line with its line feed and no NUL byte is read in place; any other
    // is copied, so that a NUL follows it and cuts it where a NUL stood.
    if (end != text.npos && !std::memchr(text.data() + f.position, '\0', end - f.position)) {
        line.text = std::string_view(text.data() + f.position, end + 1 - f.position);
        line.lasting = true;
    } else {
        wholeLine_.assign(text.substr(f.position, (end == text.npos ? text.size() : end + 1) - f.position));
        // The last line of an included file ends as if it had its line feed,
        // since the lines of the including file follow it.
        if (files_.size() > 1 && wholeLine_.back() != '\n') wholeLine_ += '\n';
        line.text = std::string_view(wholeLine_.c_str(), std::strlen(wholeLine_.c_str()));
        line.lasting = false;
    }
    f.position = end == text.npos ? text.size() : end + 1;
    line.number = ++number_;
    line.fileLine = ++f.line;
    line.physicalLine = f.line;
    line.depth = static_cast<std::uint32_t>(files_.size() - 1);
    line.fileName = f.name;
    line.continued = false;
    line.pieceColumn = 1;
    if (files_.size() > 1) {
        pieces_++;
        notOfFile_++;
    } else {
        // Past a line that has its length, long or begun by a ^Z.
        if (end != text.npos && length_ != afterLast_) length_++;
        resumeMainFile();
    }
    return true;
}

IncludeResult SourceReader::load(const std::string &path, const std::string &identity) {
    auto known = readable_.find(identity);
    if (known != readable_.end()) return known->second ? IncludeResult::Opened : IncludeResult::Unreadable;
    Loaded file;
    bool ok = false;
    for (const std::string &tried : spellings(path)) {
        if (loader_ && (ok = loader_(tried, file.text))) {
            file.name = tried;
            break;
        }
    }
    if (ok && file.text.size() > MAX_SOURCE_SIZE) return IncludeResult::TooLarge;
    if (ok) {
        dropByteOrderMark(file.text);
        dropCarriageReturns(file.text);
        loaded_[identity] = std::move(file);
    }
    readable_.emplace(identity, ok);
    return ok ? IncludeResult::Opened : IncludeResult::Unreadable;
}

IncludeResult SourceReader::include(std::string_view name, std::string &path) {
    fs::path named(name);
    path = named.is_absolute() || files_.empty() ? named.string()
                                                 : (fs::path(files_.back().name).parent_path() / named).string();
    if (files_.size() > MAX_INCLUDE_DEPTH) return IncludeResult::TooDeep;
    std::string identity = identityOf(path);
    IncludeResult found = load(path, identity);
    // Then the folders of -I, in order; a failure names the first path. A
    // file too large to read is reported where it was found.
    for (std::size_t f = 0; found == IncludeResult::Unreadable && !named.is_absolute() && f < searchFolders_.size();
         f++) {
        const std::string there = (fs::path(searchFolders_[f]) / named).string();
        const std::string thereIdentity = identityOf(there);
        found = load(there, thereIdentity);
        if (found != IncludeResult::Unreadable) {
            identity = thereIdentity;
            if (found == IncludeResult::TooLarge) path = there;
        }
    }
    for (const File &f : files_)
        if (f.identity == identity) return IncludeResult::Cycle;
    if (found != IncludeResult::Opened) return found;
    const Loaded &file = loaded_[identity];
    if (files_.size() == 1) {
        holdMainFile();
        heldLength_ = length_;
        length_ = &HELD_LENGTH;
    }
    files_.push_back({file.name, identity, file.text});
    return IncludeResult::Opened;
}

std::vector<std::string> SourceReader::includedFiles() const {
    std::vector<std::string> names;
    for (const auto &[identity, file] : loaded_) names.push_back(file.name);
    return names;
}

std::vector<SourceReader::IncludedAt> SourceReader::includeChain() const {
    std::vector<IncludedAt> chain;
    for (std::size_t k = files_.size(); k-- > 1;) chain.push_back({files_[k - 1].name, files_[k - 1].line});
    return chain;
}

void SourceReader::rewind() {
    length_ = lengths_.get();
    cursor_ = text_.data();
    number_ = 0;
    pieces_ = 0;
    notOfFile_ = 0;
    lineGoesOn_ = false;
    pieceColumn_ = 1;
    if (files_.empty()) return;
    files_.resize(1);
    files_[0].position = 0;
    files_[0].line = 0;
}

}  // namespace orvek
