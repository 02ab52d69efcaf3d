// The run driver: banner, usage, options and response files, the output
// file, and the stages from loading to the written source.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <new>
#include <optional>
#include <ostream>
#include <utility>

#include "analysis.h"
#include "binary_loader.h"
#include "cross_references.h"
#include "decoder.h"
#include "extended_writer.h"
#include "hex_text.h"
#include "image.h"
#include "input_text.h"
#include "intel_hex_loader.h"
#include "messages.h"
#include "source_emitter.h"
#include "srecord_loader.h"
#include "tamsil.h"
#include "tracer.h"

namespace tamsil {

namespace {

// Whether two names designate one file, also through links or other spellings.
bool sameFile(const std::string &a, const std::string &b) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (fs::exists(a, ec) && fs::exists(b, ec)) {
        bool same = fs::equivalent(a, b, ec);
        if (!ec) return same;
    }
    fs::path pa = fs::weakly_canonical(a, ec);
    if (ec) pa = fs::absolute(a, ec).lexically_normal();
    fs::path pb = fs::weakly_canonical(b, ec);
    if (ec) pb = fs::absolute(b, ec).lexically_normal();
    return pa == pb;
}

bool asksForHelpOrVersion(const std::vector<std::string> &args) {
    return args.size() == 1 && (args[0] == "--help" || args[0] == "--version");
}

// The output name: the folder part, the file name up to its first '.', and
// ".ASM"; a '.' in a folder name ("../img/rom.s19") does not count.
std::string outputNameFor(const std::string &argument) {
    std::size_t slash = argument.rfind('/');
    std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    return argument.substr(0, std::min(argument.size(), argument.find('.', start))) + ".ASM";
}

// The name of an existing file that the file system takes for `name`
// although it is spelt otherwise (PROG.ASM for prog.asm); empty when none.
std::string otherSpelling(const std::string &name) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::exists(name, ec)) return "";
    fs::path path(name);
    fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    const std::string wanted = path.filename().string();
    auto folded = [](std::string t) {
        for (char &c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return t;
    };
    std::string match;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string n = it->path().filename().string();
        if (n == wanted) return "";
        if (match.empty() && folded(n) == folded(wanted)) match = (folder / n).string();
    }
    if (!path.has_parent_path() && match.rfind("./", 0) == 0) match.erase(0, 2);
    return match;
}

// Writes the whole source in pieces as the writer makes it; false when
// any piece fails.
bool writeAll(std::ostream &os, SourceEmitter &emitter) {
    emitter.emit(os);
    os.flush();
    return static_cast<bool>(os);
}

bool writeAll(std::ostream &os, ExtendedWriter &writer) {
    writer.write(os);
    os.flush();
    return static_cast<bool>(os);
}

// The file name without its folders, for the header of the source.
std::string baseName(const std::string &name) {
    std::size_t slash = name.rfind('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

// Builds one of the 64 KiB tables of a run, or says that it cannot.
template <class Table>
bool allocate(std::optional<Table> &table, std::ostream &out, Message failure) {
    try {
        table.emplace();
        return true;
    } catch (const std::bad_alloc &) {
        say(out, failure);
        return false;
    }
}

}  // namespace

bool Driver::parseOptionAddress(const std::string &token, std::uint16_t &address) {
    return parseHexAddress(std::string_view(token).substr(std::min<std::size_t>(2, token.size())), address);
}

void Driver::addStartAddress(const std::string &token, AddressFlags &startAddresses) {
    std::uint16_t address = 0;
    if (!parseOptionAddress(token, address)) {
        say(*console_, Message::InvalidStartAddress, token);
        throw Fatal{1};
    }
    startAddresses.mark(address, AddressFlag::Label);
    facts_.entries.push_back(EntryPoint{address, EntryOrigin::StartOption, 0});
}

void Driver::readBinaryOption(const std::string &token) {
    binary_ = true;
    binaryOrigin_.reset();
    if (token.size() == 2) return;
    std::uint16_t origin = 0;
    if (!parseOptionAddress(token, origin)) {
        say(*console_, Message::InvalidLoadAddress, token);
        throw Fatal{1};
    }
    binaryOrigin_ = origin;
}

void Driver::readResponseFile(const std::string &name, AddressFlags &startAddresses) {
    std::error_code ec;
    std::ifstream in;
    if (!std::filesystem::is_directory(name, ec)) in.open(name, std::ios::binary);
    if (!in.is_open()) {
        say(*console_, Message::CannotOpenResponseFile, name);
        throw Fatal{1};
    }
    // A UTF-8 byte-order mark, which some editors put first, is not a token.
    if (in.peek() == 0xEF) {
        char mark[3] = {};
        in.read(mark, 3);
        if (std::string_view(mark, 3) != "\xEF\xBB\xBF") in.seekg(0);
    }
    std::string token;
    while (in >> token)
        if (token.size() >= 2 && token[0] == '-' && (token[1] == 's' || token[1] == 'S'))
            addStartAddress(token, startAddresses);
}

void Driver::readOptions(const std::vector<std::string> &args, AddressFlags &startAddresses) {
    for (std::size_t i = 1; i < args.size(); i++) {
        const std::string &arg = args[i];
        if (!arg.empty() && arg[0] == '-') {
            // Only the second character selects the option: "-fast" is -f.
            char option = arg.size() > 1 ? arg[1] : '\0';
            switch (std::tolower(static_cast<unsigned char>(option))) {
            case 'f': toFile_ = true; break;
            case 'g': options_.keepGaps = true; break;
            case 'v': options_.allVectors = true; break;
            case 'x': options_.extendedSource = true; break;
            case 'a': options_.analyse = options_.allVectors = true; break;
            case 'b': readBinaryOption(arg); break;
            case 's': addStartAddress(arg, startAddresses); break;
            case 'i':
                if (arg.size() == 2) {
                    say(*console_, Message::InvalidInfoOption, arg);
                    throw Fatal{1};
                }
                infoFiles_.push_back(arg.substr(2));
                break;
            default:
                say(*console_, Message::UnknownOption, std::string_view(&option, 1));
            }
        } else if (!arg.empty() && arg[0] == '@') {
            readResponseFile(arg.substr(1), startAddresses);
        }
    }
}

int Driver::run(const std::vector<std::string> &args, std::ostream &out, std::ostream &err) {
    output_ = &out;
    errors_ = &err;
    // With -f the console is the terminal's as ever; when the source itself
    // goes to standard output, the banner and the messages go to standard
    // error, so that the output is the source alone.
    toFile_ = std::any_of(args.begin() + (args.empty() ? 0 : 1), args.end(), [](const std::string &a) {
        return a.size() > 1 && a[0] == '-' && (a[1] == 'f' || a[1] == 'F');
    });
    console_ = args.empty() || toFile_ || asksForHelpOrVersion(args) ? &out : &err;
    binary_ = false;
    binaryOrigin_.reset();
    options_ = GenerationOptions{};
    facts_ = RunFacts{};
    infoFiles_.clear();
    annotations_ = Annotations{};
    startAddress_.reset();
    try {
        return generate(args);
    } catch (const Fatal &f) {
        return f.status;
    }
}

int Driver::generate(const std::vector<std::string> &args) {
    std::ostream &out = *console_;
    if (args.size() == 1 && args[0] == "--version") {
        say(out, Message::Version);
        return 0;
    }
    say(out, Message::Banner);
    if (args.empty() || (args.size() == 1 && args[0] == "--help")) {
        say(out, Message::Usage);
        return args.empty() ? 1 : 0;
    }
    std::optional<Image> image;
    std::optional<AddressFlags> startAddresses;
    if (!allocate(image, out, Message::CannotAllocateImage)) return 1;
    if (!allocate(startAddresses, out, Message::CannotAllocateFlags)) return 1;
    readOptions(args, *startAddresses);
    if (!infoFiles_.empty()) readInfoFiles(*startAddresses);

    // A binary that cannot be loaded stops the run before any file exists.
    if (binary_ && !loadBinary(args[0], *image)) return 1;
    // Removed again, unless the whole source is written into it.
    hc11::OutputFile file;
    if (toFile_ && !openOutputFile(args[0], file)) return 1;
    if (!binary_ && !load(args[0], *image)) return 1;
    Decoder decoder(*image);
    const Annotations *annotations = infoFiles_.empty() ? nullptr : &annotations_;
    const char *lineEnd = toFile_ ? "\r\n" : "\n";
    if (!options_.analyse) {
        TraceResult trace = Tracer(*image, decoder, options_, annotations).trace(std::move(*startAddresses));
        if (options_.extendedSource) return writeExtended(*image, decoder, trace, annotations, args[0], file);
        SourceEmitter emitter(*image, decoder, trace, lineEnd, options_, annotations);
        return writeSource(emitter, file);
    }
    Findings findings;
    TraceResult trace =
        traceWithAnalysis(*image, decoder, options_, annotations, *startAddresses, startAddress_, findings);
    if (findings.tablesStoppedAt) {
        std::string at;
        appendHex4(at, *findings.tablesStoppedAt);
        say(*errors_, Message::AnalysisStopped, at);
    }
    if (options_.extendedSource) {
        takeFindings(findings);
        return writeExtended(*image, decoder, trace, annotations, args[0], file);
    }
    FindingsIndex index(findings);
    SourceEmitter emitter(*image, decoder, trace, lineEnd, options_, annotations, &index);
    return writeSource(emitter, file);
}

int Driver::writeExtended(const Image &image, const Decoder &decoder, const TraceResult &trace,
                          const Annotations *annotations, const std::string &argument, hc11::OutputFile &file) {
    CrossReferences references =
        CrossReferences::build(image, decoder, trace, options_, annotations, facts_.tableWords);
    const std::string input = binary_ ? argument : SRecordLoader::fileNameFor(argument);
    ExtendedWriter writer(image, decoder, trace, references, facts_, baseName(input), toFile_ ? "\r\n" : "\n",
                          options_, annotations);
    return writeSource(writer, file);
}

// What the analysis found, as the facts the extended writer takes.
void Driver::takeFindings(const Findings &findings) {
    for (const FoundEntry &e : findings.entries) {
        EntryOrigin origin = e.reason == EntryReason::StartRecord     ? EntryOrigin::EndRecord
                             : e.reason == EntryReason::LowestAddress ? EntryOrigin::LowestAddress
                                                                      : EntryOrigin::Analysis;
        facts_.entries.push_back(EntryPoint{e.address, origin, e.source});
    }
    for (const FoundRange &t : findings.tables) facts_.tables.push_back(TableRange{t.first, t.last});
    facts_.tableWords.insert(facts_.tableWords.end(), findings.tableWords.begin(), findings.tableWords.end());
    for (const FoundRange &t : findings.texts) facts_.texts.push_back(TableRange{t.first, t.last});
}

bool Driver::openOutputFile(const std::string &argument, hc11::OutputFile &file) {
    std::ostream &out = *console_;
    outputName_ = outputNameFor(argument);
    // A binary is read by the name as given.
    const std::string input = binary_ ? argument : SRecordLoader::fileNameFor(argument);
    say(out, Message::InputFile, input);
    say(out, Message::OutputFile, outputName_);
    if (sameFile(outputName_, input)) {
        say(out, Message::OutputIsInput, outputName_);
        return false;
    }
    // On a file system blind to letter case, PROG.ASM may be the user's own
    // prog.asm: only a file of exactly the output name is replaced.
    const std::string other = otherSpelling(outputName_);
    if (!other.empty()) {
        say(out, Message::OutputIsOtherFile, outputName_, other);
        return false;
    }
    if (!file.create(outputName_)) {
        say(out, Message::CannotOpenOutput, outputName_);
        return false;
    }
    return true;
}

// The format is told from the first record, whatever the name's extension.
bool Driver::load(const std::string &argument, Image &image) {
    std::string name = SRecordLoader::fileNameFor(argument);
    std::string text;
    if (!readInputText(name, text)) {
        say(*console_, Message::CannotOpenInput, name);
        return false;
    }
    const bool hex = formatOf(text.data(), text.size()) == InputFormat::IntelHex;
    LoadOutcome outcome = hex ? IntelHexLoader(image).loadText(text) : SRecordLoader(image).loadText(text);
    const std::string line = std::to_string(outcome.line);
    switch (outcome.result) {
    case LoadResult::CannotOpen: say(*console_, Message::CannotOpenInput, name); return false;
    case LoadResult::FormatError:
        say(*console_, hex ? Message::HexFormatError : Message::FormatError, name, line);
        return false;
    case LoadResult::AddressAboveMemory: say(*console_, Message::AddressAboveMemory, name, line); return false;
    case LoadResult::Loaded: break;
    }
    if (outcome.endMissing) say(*errors_, Message::HexEndMissing, name);
    startAddress_ = outcome.startAddress;
    return true;
}

bool Driver::loadBinary(const std::string &argument, Image &image) {
    switch (BinaryLoader(image).load(argument, binaryOrigin_)) {
    case BinaryLoadResult::CannotOpen: say(*console_, Message::CannotOpenBinary, argument); return false;
    case BinaryLoadResult::Empty: say(*console_, Message::EmptyBinary, argument); return false;
    case BinaryLoadResult::DoesNotFit: say(*console_, Message::BinaryDoesNotFit, argument); return false;
    case BinaryLoadResult::Loaded: break;
    }
    return true;
}

// The installed share/tamsil/ beside the executable's bin/, and, when the
// executable lies in the build folder, the source tree's share/tamsil/.
std::vector<std::string> Driver::sharedInfoFolders() {
    namespace fs = std::filesystem;
    std::vector<std::string> folders;
    std::error_code ec;
    fs::path program = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return folders;
    fs::path folder = program.parent_path();
    folders.push_back((folder.parent_path() / "share" / "tamsil").string());
#if defined(TAMSIL_SOURCE_DIR) && defined(TAMSIL_BUILD_DIR)
    fs::path build = fs::weakly_canonical(TAMSIL_BUILD_DIR, ec);
    fs::path here = fs::weakly_canonical(folder, ec);
    auto inside = std::mismatch(build.begin(), build.end(), here.begin(), here.end());
    if (!build.empty() && inside.first == build.end())
        folders.push_back((fs::path(TAMSIL_SOURCE_DIR) / "share" / "tamsil").string());
#endif
    return folders;
}

void Driver::readInfoFiles(AddressFlags &startAddresses) {
    InfoFileParser parser(sharedInfoFolders());
    for (const std::string &name : infoFiles_) {
        if (parser.readFile(parser.locate(name))) continue;
        const InfoError &error = parser.error();
        say(*console_, static_cast<Message>(error.message), error.place, error.parameter);
        throw Fatal{1};
    }
    annotations_ = parser.take();
    for (std::uint16_t entry : annotations_.entries()) {
        startAddresses.mark(entry, AddressFlag::Label);
        facts_.entries.push_back(EntryPoint{entry, EntryOrigin::InfoFile, 0});
    }
}

template <class Writer>
int Driver::writeSource(Writer &writer, hc11::OutputFile &file) {
    if (toFile_) {
        bool ok = writeAll(file.stream(), writer);
        if (!file.close() || !ok || !file.commit()) {
            say(*errors_, Message::WriteError, outputName_);
            return 1;
        }
    } else if (!writeAll(*output_, writer)) {
        say(*errors_, Message::WriteError, standardOutputName);
        return 1;
    }
    output_->flush();
    if (!*output_) {
        say(*errors_, Message::WriteError, standardOutputName);
        return 1;
    }
    return 0;
}

}  // namespace tamsil
