// The command line of orvek: banner, help, source name and options, the
// files, the assembly and the closing total.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <istream>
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

std::string printed(const char *format, const char *a, const char *b = "") {
    char line[4096];
    std::snprintf(line, sizeof line, format, a, b);
    return line;
}

// One option letter, in either case.
bool setOption(char c, AssemblerOptions &o) {
    switch (c) {
    case 'c': case 'C': o.consoleListing = true; o.listingFile = false; return true;
    case 'o': case 'O': o.listingFile = false; return true;
    case 'l': case 'L': o.objectFile = false; return true;
    case 's': case 'S': o.symbolList = true; return true;
    case 't': case 'T': o.truncate = true; return true;
    case 'x': case 'X': o.language = SourceLanguage::Extended; return true;
    case 'e': case 'E': o.editorMessages = true; return true;
    case 'z': case 'Z': o.directForward = true; return true;
    default: return false;
    }
}

// -DNAME[=VALUE] and -IDIR take the rest of their argument as a value, in
// either case of the letter; an empty value is an unknown option.
bool takeValueOption(const std::string &arg, AssemblerOptions &o, std::vector<std::string> &includeFolders) {
    if (arg.size() < 3) return false;
    const char c = arg[1];
    if (c == 'd' || c == 'D')
        o.defines.push_back(arg.substr(2));
    else if (c == 'i' || c == 'I')
        includeFolders.push_back(arg.substr(2));
    else
        return false;
    return true;
}

bool asksForHelp(const std::vector<std::string> &args) {
    if (args.size() == 1 && args[0] == "--help") return true;
    if (args.size() != 1 || args[0].size() < 2 || args[0][0] != '-') return false;
    char c = args[0][1];
    return c == 'h' || c == 'H' || c == '?';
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
        errors_ << e.message;
        code = ExitCode::FileError;
    }
    // A run that ended early leaves the files of the last good run as they were.
    const bool complete = code == ExitCode::Ok || code == ExitCode::Errors;
    if (!closeFiles(complete)) {
        errors_ << printed(console::WRITE_ERROR, writeFailure_.name().c_str());
        errors_.flush();
        return ExitCode::FileError;
    }
    return code;
}

bool Orvek::readAnswer(std::string &answer) {
    console_.flush();
    if (!std::getline(in_, answer)) return false;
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

// Options follow the source name on the command line, where only the letter
// after a '-' counts; at the prompt they are letters, each optionally
// followed by a comma, asked again until they are all known.
ExitCode Orvek::readOptions(const std::vector<std::string> &args, AssemblerOptions &options) {
    if (!args.empty()) {
        for (std::size_t i = 1; i < args.size(); i++) {
            if (args[i].empty() || args[i][0] != '-') continue;
            if (takeValueOption(args[i], options, includeFolders_)) continue;
            if (!setOption(args[i].size() > 1 ? args[i][1] : '\0', options)) {
                showOptionSummary();
                return ExitCode::BadOption;
            }
        }
        return ExitCode::Ok;
    }
    for (;;) {
        options = AssemblerOptions();
        say(console::PROMPT_OPTION);
        std::string answer;
        if (!readAnswer(answer)) return ExitCode::FileError;
        std::size_t k = 0;
        bool known = true;
        while (k < answer.size() && (known = setOption(answer[k], options))) {
            k++;
            if (k < answer.size() && answer[k] == ',') k++;
        }
        if (known) return ExitCode::Ok;
        showOptionSummary();
    }
}

namespace {

// A file read whole; false when it is a folder, missing or unreadable.
bool readWholeFile(const std::string &name, std::string &text) {
    std::error_code ec;
    std::ifstream f;
    if (!fs::is_directory(name, ec)) f.open(name, std::ios::binary);
    if (!f.is_open() || f.peek() == std::char_traits<char>::eof()) {
        if (!f.is_open() || f.bad()) return false;
        text.clear();
        return true;
    }
    // Read in pieces straight into the text, sized for the whole file when
    // its size is known.
    const std::uintmax_t size = fs::file_size(name, ec);
    text.clear();
    if (!ec) text.reserve(static_cast<std::size_t>(size));
    char piece[1u << 16];
    while (f.read(piece, sizeof piece) || f.gcount() > 0) text.append(piece, static_cast<std::size_t>(f.gcount()));
    return !f.bad();
}

}  // namespace

bool Orvek::readSource(std::string &text) {
    if (readWholeFile(sourceName_, text)) return true;
    say(printed(console::SOURCE_OPEN_ERROR, sourceName_.c_str()));
    return false;
}

// Creates an output file, after showing its name; never over the source.
bool Orvek::createOutput(hc11::OutputFile &file, std::string &name, const char *extension, const char *shown,
                         const char *kind) {
    name = outputName(sourceName_, extension);
    say(shown + name + "\n");
    if (sameFile(name, sourceName_)) {
        say(printed(console::IS_THE_SOURCE, kind, name.c_str()));
        return false;
    }
    if (!file.create(name)) {
        say(printed(console::OPEN_ERROR, kind, name.c_str()));
        return false;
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
    if (!args.empty())
        sourceName_ = args[0];
    else if (!askSourceName())
        return ExitCode::FileError;

    AssemblerOptions options;
    ExitCode optionsRead = readOptions(args, options);
    if (optionsRead != ExitCode::Ok) return optionsRead;

    sourceName_ = sourceFileName(sourceName_);
    say(console::SHOW_SOURCE + sourceName_ + "\n");
    std::string text;
    if (!readSource(text)) return ExitCode::FileError;
    SourceReader source(std::move(text), sourceName_, options.language, readWholeFile);
    for (const std::string &folder : includeFolders_) source.addSearchFolder(folder);

    if (options.objectFile &&
        !createOutput(objectFile_, objectName_, ".s19", console::SHOW_OBJECT, console::OBJECT_KIND))
        return ExitCode::FileError;
    if (options.listingFile &&
        !createOutput(listingFile_, listingName_, ".lst", console::SHOW_LISTING, console::LISTING_KIND))
        return ExitCode::FileError;
    object_.setName(objectName_);
    listing_.setName(listingName_);

    Assembler assembler(options, {console_, listing_, object_, &editor_});
    assembler.assemble(source);
    assembler.writeTotal();
    char line[64];
    std::snprintf(line, sizeof line, console::BYTES_FREE, freeMemory());
    say(line);
    return assembler.errorCount() ? ExitCode::Errors : ExitCode::Ok;
}

}  // namespace orvek
