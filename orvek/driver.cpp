// The command line of orvek: banner, help, source name and options, the
// files, the assembly and the closing total.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <istream>
#include <new>
#include <ostream>

#include "messages.h"
#include "orvek.h"

namespace orvek {

namespace fs = std::filesystem;

namespace {

// The outputs are written in pieces of 64 KiB: one buffer that stays in the
// cache, where a larger one would only take fresh pages from the system.
// The object text comes from the assembler in pieces of its own.
constexpr std::size_t PIECE = 1u << 16;

// Free memory as the host reports it, in bytes; 0 when it cannot be read.
unsigned long freeMemory() {
    std::ifstream f("/proc/meminfo");
    std::string key, unit;
    unsigned long kb;
    while (f >> key >> kb) {
        std::getline(f, unit);
        if (key == "MemAvailable:") return kb * 1024ul;
    }
    return 0;
}

// Where the file name begins: after the last '/' of the folder part.
std::size_t fileNameStart(const std::string &path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? 0 : slash + 1;
}

// The output name: the folder part, the file name up to its first '.', and
// the extension; a '.' in a folder name ("../src/prog.asm") does not count.
std::string outputName(const std::string &source, const char *extension) {
    const std::size_t start = fileNameStart(source);
    return source.substr(0, std::min(source.size(), source.find('.', start))) + extension;
}

// The source name: as given when its file name has an extension; otherwise
// NAME.asm, or NAME.ASM (the name tamsil writes) when only that exists.
std::string sourceFileName(const std::string &given) {
    if (given.find('.', fileNameStart(given)) != std::string::npos) return given;
    std::error_code ec;
    if (!fs::exists(given + ".asm", ec) && fs::exists(given + ".ASM", ec)) return given + ".ASM";
    return given + ".asm";
}

bool sameFile(const std::string &a, const std::string &b) {
    std::error_code ec;
    return fs::exists(a, ec) && fs::exists(b, ec) && fs::equivalent(a, b, ec);
}

// A message with up to three texts put in; any length of text is kept whole.
std::string printed(const char *format, const char *a, const char *b = "", const char *c = "") {
    const int n = std::snprintf(nullptr, 0, format, a, b, c);
    std::string line(n > 0 ? static_cast<std::size_t>(n) : 0, '\0');
    std::snprintf(line.data(), line.size() + 1, format, a, b, c);
    return line;
}

// How an option letter reads its argument: the letter alone (the classic
// options, where further letters of the argument are ignored), or with the
// rest of the argument as its value.
enum class OptionForm { Unknown, Letter, WithValue };

// One option letter, in either case. An option of the form WithValue takes
// `value`, the rest of its argument; a Letter option never looks at it.
// The folders of -I go to `includeFolders`, in order. At the prompt, which
// reads letters only, `atPrompt` is set.
OptionForm setOption(char c, std::string_view value, AssemblerOptions &o, std::vector<std::string> &includeFolders,
                     bool atPrompt = false) {
    switch (c) {
    case 'c': case 'C': o.consoleListing = true; o.listingFile = false; return OptionForm::Letter;
    case 'o': case 'O': o.listingFile = false; return OptionForm::Letter;
    case 'l': case 'L': o.objectFile = false; return OptionForm::Letter;
    case 's': case 'S': o.symbolList = true; return OptionForm::Letter;
    case 't': case 'T': o.truncate = true; return OptionForm::Letter;
    case 'x': case 'X': o.language = SourceLanguage::Extended; return OptionForm::Letter;
    case 'e': case 'E': o.editorMessages = true; return OptionForm::Letter;
    case 'z': case 'Z': o.directForward = true; return OptionForm::Letter;
    case 'y': case 'Y': o.cycles = true; return OptionForm::Letter;
    // -DNAME[=VALUE] and -IDIR. A -D with nothing after it on the command
    // line is a definition with an empty name, which the run reports as it
    // does '-D=5'; at the prompt, which reads letters only, D is unknown, as
    // is an -I without its folder.
    case 'd': case 'D':
        if (atPrompt) return OptionForm::Unknown;
        o.defines.emplace_back(value);
        return OptionForm::WithValue;
    case 'i': case 'I':
        if (value.empty()) return OptionForm::Unknown;
        includeFolders.emplace_back(value);
        return OptionForm::WithValue;
    default: return OptionForm::Unknown;
    }
}

// The long options: those whose name ends in '=' are followed by their
// value, the others stand alone.
enum class LongOption { Unknown, Object, Listing, Cycles };

LongOption longOption(std::string_view argument, std::string_view &value) {
    constexpr struct {
        std::string_view name;
        LongOption option;
    } LONG_OPTIONS[] = {
        {"--object=", LongOption::Object}, {"--listing=", LongOption::Listing}, {"--cycles", LongOption::Cycles}};
    for (const auto &row : LONG_OPTIONS) {
        if (row.name.back() != '=') {
            if (argument == row.name) return row.option;
            continue;
        }
        if (argument.substr(0, row.name.size()) != row.name) continue;
        value = argument.substr(row.name.size());
        return row.option;
    }
    return LongOption::Unknown;
}

// An argument that asks for the help text when it stands alone.
bool helpForm(const std::string &arg) {
    if (arg == "--help") return true;
    if (arg.size() < 2 || arg[0] != '-') return false;
    char c = arg[1];
    return c == 'h' || c == 'H' || c == '?';
}

bool asksForHelp(const std::vector<std::string> &args) { return args.size() == 1 && helpForm(args[0]); }

// Which argument names the source: the first; but when it begins with '-'
// and names no file, the first that begins with neither '-' nor '@' (so
// that options may come first, as on any Unix command), if there is one.
std::size_t sourceArgument(const std::vector<std::string> &args) {
    const std::string &first = args[0];
    std::error_code ec;
    if (first.empty() || first[0] != '-' || helpForm(first) || first == "--version" ||
        fs::exists(sourceFileName(first), ec))
        return 0;
    for (std::size_t i = 1; i < args.size(); i++)
        if (!args[i].empty() && args[i][0] != '-' && args[i][0] != '@') return i;
    return 0;
}

}  // namespace

Orvek::Orvek(std::istream &in, std::ostream &out, std::ostream &errors)
    : in_(in),
      errors_(errors),
      console_(console::STANDARD_OUTPUT, &out, TextOutput::LineEnds::AsGiven, PIECE, writeFailure_),
      listing_("", &listingFile_.stream(), TextOutput::LineEnds::CrLf, PIECE, writeFailure_),
      object_("", &objectFile_.stream(), TextOutput::LineEnds::AsGiven, PIECE, writeFailure_),
      editor_(console::STANDARD_ERROR, &errors, TextOutput::LineEnds::AsGiven, PIECE, writeFailure_) {}

ExitCode Orvek::run(const std::vector<std::string> &args) {
    ExitCode code;
    try {
        code = drive(args);
    } catch (const RunAborted &e) {
        code = e.code;
    } catch (const OutOfMemory &e) {
        console_.flush();
        errors_ << (editorMessages_ ? console::PROGRAM_PREFIX : "") << e.message;
        code = ExitCode::FileError;
    } catch (const std::bad_alloc &) {
        // Whatever else runs out of memory ends the run the same way.
        console_.flush();
        errors_ << console::NO_MEMORY;
        code = ExitCode::FileError;
    }
    // A run that ended early leaves the files of the last good run as they were.
    const bool complete = code == ExitCode::Ok || code == ExitCode::Errors;
    if (!closeFiles(complete)) {
        errors_ << (editorMessages_ ? console::PROGRAM_PREFIX : "")
                << printed(console::WRITE_ERROR, writeFailure_.name().c_str());
        errors_.flush();
        return ExitCode::FileError;
    }
    return code;
}

// One line of the console; an input that never ends its line (a stream of
// NUL bytes) is refused once the line is longer than any name.
bool Orvek::readAnswer(std::string &answer) {
    constexpr std::size_t LONGEST_ANSWER = std::size_t{1} << 16;
    console_.flush();
    answer.clear();
    int c;
    while ((c = in_.get()) != std::char_traits<char>::eof() && c != '\n') {
        if (answer.size() == LONGEST_ANSWER) {
            warn(console::ANSWER_TOO_LONG);
            throw RunAborted{ExitCode::FileError};
        }
        answer += static_cast<char>(c);
    }
    if (c != '\n' && answer.empty()) return false;
    if (!answer.empty() && answer.back() == '\r') answer.pop_back();
    return true;
}

// What the empty answer to the source prompt shows: the assembly sources of
// the current folder, read directly, never through a shell.
void Orvek::listSources() {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(".", ec), end; !ec && it != end; it.increment(ec)) {
        std::string n = it->path().filename().string();
        if (n.size() < 4) continue;
        std::string ext = n.substr(n.size() - 4);
        for (char &c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (ext == ".asm") names.push_back(n);
    }
    std::sort(names.begin(), names.end());
    for (const auto &n : names) say(n + "\n");
}

void Orvek::showOptionSummary() {
    for (const char *line : console::OPTION_SUMMARY) say(line);
}

// End of input at a prompt ends the run; the prompt never spins.
bool Orvek::askSourceName() {
    do {
        say(console::PROMPT_SOURCE);
        if (!readAnswer(sourceName_)) return false;
        if (sourceName_.empty()) {
            listSources();
            say("\n");
        }
    } while (sourceName_.empty());
    return true;
}

// Options follow the source name on the command line (or come before it,
// see sourceArgument), where only the letter after a '-' counts; at the
// prompt they are letters, each optionally followed by a comma, asked again
// until they are all known.
ExitCode Orvek::readOptions(const std::vector<std::string> &args, std::size_t source, AssemblerOptions &options) {
    if (!args.empty()) {
        for (std::size_t i = 0; i < args.size(); i++) {
            if (i == source) continue;
            const std::string &arg = args[i];
            if (arg.empty() || arg[0] != '-') {
                warn(printed(console::ARGUMENT_IGNORED, arg.c_str()));
                continue;
            }
            if (arg.size() > 1 && arg[1] == '-') {
                if (!readLongOption(arg, options)) return ExitCode::BadOption;
                continue;
            }
            const std::string_view rest = std::string_view(arg).substr(std::min<std::size_t>(2, arg.size()));
            const OptionForm form = setOption(arg.size() > 1 ? arg[1] : '\0', rest, options, includeFolders_);
            if (form == OptionForm::Unknown) {
                showOptionSummary();
                return ExitCode::BadOption;
            }
            if (form == OptionForm::Letter && !rest.empty()) warnOnlyFirstLetter(arg);
        }
        if (!options.objectFile && !objectChosen_.empty())
            warn(printed(console::OUTPUT_OPTION_IGNORED, "--object=", objectChosen_.c_str(),
                         "-l writes no object file"));
        if (!options.listingFile && !listingChosen_.empty())
            warn(printed(console::OUTPUT_OPTION_IGNORED, "--listing=", listingChosen_.c_str(),
                         "-c and -o write no listing file"));
        if (options.cycles && !options.listingFile && !options.consoleListing) warn(console::CYCLES_WITHOUT_LISTING);
        return ExitCode::Ok;
    }
    for (;;) {
        options = AssemblerOptions();
        say(console::PROMPT_OPTION);
        std::string answer;
        if (!readAnswer(answer)) return ExitCode::FileError;
        std::size_t k = 0;
        bool known = true;
        while (k < answer.size() &&
               (known = setOption(answer[k], {}, options, includeFolders_, true) == OptionForm::Letter)) {
            k++;
            if (k < answer.size() && answer[k] == ',') k++;
        }
        if (known) return ExitCode::Ok;
        showOptionSummary();
    }
}

// "-cs": the classic reading takes the 'c' alone; each letter after it is
// named, as the user most likely meant it.
void Orvek::warnOnlyFirstLetter(const std::string &arg) {
    std::string separate;
    for (std::size_t k = 1; k < arg.size(); k++) {
        if (k > 1) separate += ' ';
        separate += '-';
        separate += arg[k];
    }
    warn(printed(console::ONLY_FIRST_LETTER_COUNTS, arg.c_str(), arg.substr(1, 1).c_str(), separate.c_str()));
}

// --object=FILE, --listing=FILE: the names of the output files; the last of
// each counts. --cycles: as -y. False (after its message) for an unknown
// long option or an empty name.
bool Orvek::readLongOption(const std::string &arg, AssemblerOptions &options) {
    std::string_view value;
    const LongOption option = longOption(arg, value);
    if (option == LongOption::Unknown) {
        warn(printed(console::UNKNOWN_LONG_OPTION, arg.c_str()));
        showOptionSummary();
        return false;
    }
    if (option == LongOption::Cycles) {
        options.cycles = true;
        return true;
    }
    if (value.empty()) {
        warn(printed(console::NO_FILE_NAMED, arg.c_str()));
        return false;
    }
    const char *prefix = option == LongOption::Object ? "--object=" : "--listing=";
    std::string &chosen = option == LongOption::Object ? objectChosen_ : listingChosen_;
    if (!chosen.empty())
        warn(printed(console::OUTPUT_OPTION_IGNORED, prefix, chosen.c_str(), "the last one counts"));
    chosen.assign(value);
    return true;
}

namespace {

// A file read whole; false when it is a folder, missing or unreadable. A
// file larger than MAX_SOURCE_SIZE is read only one byte beyond it, so that
// an endless one (/dev/zero, a pipe) ends, and the caller can tell. The
// bytes are read straight into the text's own memory, sized for the whole
// file (and the try to read past its end) when its size is known.
bool readWholeFile(const std::string &name, FileText &text) {
    std::error_code ec;
    std::ifstream f;
    if (!fs::is_directory(name, ec)) f.open(name, std::ios::binary);
    if (!f.is_open() || f.peek() == std::char_traits<char>::eof()) {
        if (!f.is_open() || f.bad()) return false;
        text = FileText();
        return true;
    }
    constexpr std::size_t MOST = MAX_SOURCE_SIZE + 1;
    const std::uintmax_t size = fs::file_size(name, ec);
    std::size_t capacity = std::size_t{1} << 16;
    if (!ec && size > 0) capacity = static_cast<std::size_t>(std::min<std::uintmax_t>(size + 1, MOST));
    // One byte more than the capacity, for the NUL after the text.
    std::unique_ptr<char[]> bytes(new char[capacity + 1]);
    std::size_t used = 0;
    while (used < MOST) {
        if (used == capacity) {   // the file is longer than it said
            const std::size_t larger = std::min(2 * capacity, MOST);
            std::unique_ptr<char[]> more(new char[larger + 1]);
            std::memcpy(more.get(), bytes.get(), used);
            bytes = std::move(more);
            capacity = larger;
        }
        if (!f.read(bytes.get() + used, static_cast<std::streamsize>(capacity - used)) && f.gcount() == 0) break;
        used += static_cast<std::size_t>(f.gcount());
    }
    const bool ok = !f.bad();
    text = FileText(std::move(bytes), used);
    return ok;
}

// The same for the files a source includes, into a string.
bool readWholeFile(const std::string &name, std::string &text) {
    FileText read;
    if (!readWholeFile(name, read)) return false;
    text.assign(read.data(), read.size());
    return true;
}

bool sameOutput(const std::string &a, const std::string &b) {
    std::error_code ec;
    // Absolute first: a relative name none of whose parts exists yet is
    // otherwise left as written ("a.s19" and "./a.s19" would differ).
    const fs::path x = fs::weakly_canonical(fs::absolute(a, ec), ec);
    const fs::path y = fs::weakly_canonical(fs::absolute(b, ec), ec);
    return x == y || sameFile(a, b);
}

}  // namespace

bool Orvek::readSource(FileText &text) {
    if (!readWholeFile(sourceName_, text)) {
        fatal(printed(console::SOURCE_OPEN_ERROR, sourceName_.c_str()));
        return false;
    }
    if (text.size() > MAX_SOURCE_SIZE) {
        fatal(printed(console::SOURCE_TOO_LARGE, sourceName_.c_str()));
        return false;
    }
    return true;
}

// Creates an output file under the name chosen on the command line or the
// one made from the source name, after showing it; never over the source,
// and the listing never over the object file.
bool Orvek::createOutput(hc11::OutputFile &file, std::string &name, const std::string &chosen, const char *extension,
                         const char *shown, const char *kind) {
    name = chosen.empty() ? outputName(sourceName_, extension) : chosen;
    say(shown + name + "\n");
    if (sameFile(name, sourceName_)) {
        fatal(printed(console::IS_THE_SOURCE, kind, name.c_str()));
        return false;
    }
    if (&file == &listingFile_ && objectFile_.isOpen() && sameOutput(name, objectName_)) {
        fatal(printed(console::IS_THE_OBJECT, kind, name.c_str()));
        return false;
    }
    if (!file.create(name)) {
        fatal(printed(console::OPEN_ERROR, kind, name.c_str()));
        return false;
    }
    return true;
}

bool Orvek::refuseIncludedOutputs(const SourceReader &source) {
    const std::pair<const hc11::OutputFile *, const std::string *> outputs[] = {
        {&objectFile_, &objectName_}, {&listingFile_, &listingName_}};
    const char *kinds[] = {console::OBJECT_KIND, console::LISTING_KIND};
    for (std::size_t k = 0; k < 2; k++) {
        if (!outputs[k].first->isOpen()) continue;
        for (const std::string &included : source.includedFiles()) {
            if (!sameFile(*outputs[k].second, included)) continue;
            fatal(printed(console::IS_AN_INCLUDED_FILE, kinds[k], outputs[k].second->c_str()));
            return false;
        }
    }
    return true;
}

bool Orvek::closeFiles(bool complete) {
    object_.flush();
    listing_.flush();
    editor_.flush();
    const std::pair<hc11::OutputFile *, const std::string *> files[] = {{&objectFile_, &objectName_},
                                                                  {&listingFile_, &listingName_}};
    for (auto [file, name] : files)
        if (!file->close()) writeFailure_.note(*name);
    console_.flush();
    // A signal now comes after both files are replaced, never between.
    hc11::SignalsHeld held;
    for (auto [file, name] : files) {
        if (!complete || writeFailure_.failed())
            file->discard();
        else if (!file->commit())
            writeFailure_.note(*name);
    }
    return !writeFailure_.failed();
}

ExitCode Orvek::drive(const std::vector<std::string> &args) {
    if (args.size() == 1 && args[0] == "--version") {
        say(console::VERSION);
        return ExitCode::Ok;
    }
    say(printed(console::BANNER, __DATE__));
    if (asksForHelp(args)) {
        for (const char *line : console::HELP) say(line);
        return ExitCode::Ok;
    }
    const std::size_t sourceAt = args.empty() ? 0 : sourceArgument(args);
    if (!args.empty())
        sourceName_ = args[sourceAt];
    else if (!askSourceName())
        return ExitCode::FileError;

    AssemblerOptions options;
    ExitCode optionsRead = readOptions(args, sourceAt, options);
    if (optionsRead != ExitCode::Ok) return optionsRead;
    editorMessages_ = options.editorMessages;

    sourceName_ = sourceFileName(sourceName_);
    say(console::SHOW_SOURCE + sourceName_ + "\n");
    FileText text;
    if (!readSource(text)) return ExitCode::FileError;
    SourceReader source(std::move(text), sourceName_, options.language,
                        static_cast<bool (*)(const std::string &, std::string &)>(readWholeFile));
    for (const std::string &folder : includeFolders_) source.addSearchFolder(folder);

    if (options.objectFile &&
        !createOutput(objectFile_, objectName_, objectChosen_, ".s19", console::SHOW_OBJECT, console::OBJECT_KIND))
        return ExitCode::FileError;
    if (options.listingFile &&
        !createOutput(listingFile_, listingName_, listingChosen_, ".lst", console::SHOW_LISTING, console::LISTING_KIND))
        return ExitCode::FileError;
    object_.setName(objectName_);
    listing_.setName(listingName_);

    Assembler assembler(options, {console_, listing_, object_, &editor_});
    assembler.assemble(source);
    assembler.writeTotal();
    char line[64];
    std::snprintf(line, sizeof line, console::BYTES_FREE, freeMemory());
    say(line);
    if (!refuseIncludedOutputs(source)) return ExitCode::FileError;
    if (assembler.errorCount() && options.language == SourceLanguage::Classic && assembler.semicolonLines())
        warn(printed(assembler.semicolonLines() == 1 ? console::SEMICOLON_HINT_ONE : console::SEMICOLON_HINT,
                     std::to_string(assembler.semicolonLines()).c_str()));
    return assembler.errorCount() ? ExitCode::Errors : ExitCode::Ok;
}

}  // namespace orvek
