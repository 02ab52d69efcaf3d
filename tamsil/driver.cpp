// The run driver: banner, usage, options and response files, the output
// file, and the stages from loading to the written source.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <new>
#include <optional>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <type_traits>
#include <utility>

#include "analysis.h"
#include "binary_loader.h"
#include "cross_references.h"
#include "decoder.h"
#include "extended_writer.h"
#include "hex_text.h"
#include "image.h"
#include "input_text.h"
#include "messages.h"
#include "rom_file.h"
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

// What follows an option's letter in its argument.
enum class OptionValue {
    None,      // nothing: the letters after it are not read
    Optional,  // an address, or nothing
    Required,  // an address or a name
};

// The options, one row a letter (either case selects it).
struct OptionLetter {
    char letter;
    Option option;
    OptionValue value;
};

constexpr OptionLetter optionLetters[] = {
    {'f', Option::ToFile, OptionValue::None},
    {'g', Option::KeepGaps, OptionValue::None},
    {'v', Option::AllVectors, OptionValue::None},
    {'a', Option::Analyse, OptionValue::None},
    {'x', Option::Extended, OptionValue::None},
    {'b', Option::Binary, OptionValue::Optional},
    {'s', Option::StartAddress, OptionValue::Required},
    {'i', Option::InfoFile, OptionValue::Required},
};

// The row of an option letter; none for a letter that is no option.
const OptionLetter *findOption(char letter) {
    const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
    for (const OptionLetter &row : optionLetters)
        if (row.letter == lower) return &row;
    return nullptr;
}

// Whether the argument is the option: its second character selects it.
bool isOption(const std::string &arg, Option option) {
    const OptionLetter *row = arg.size() > 1 && arg[0] == '-' ? findOption(arg[1]) : nullptr;
    return row && row->option == option;
}

bool isFileName(const std::string &arg) { return !arg.empty() && arg[0] != '-' && arg[0] != '@'; }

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

// Writes the whole source in pieces as the writer (a SourceEmitter or an
// ExtendedWriter) makes it; false when any piece fails.
template <class Writer>
bool writeAll(std::ostream &os, Writer &writer) {
    if constexpr (std::is_same_v<Writer, SourceEmitter>)
        writer.emit(os);
    else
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

// The first argument is the input.  When it begins with '-' and names no
// file, as read or with its extension added, the input is the first
// argument that is no option and no response file (tamsil -f -v rom.s19).
std::vector<std::string> Driver::arrangeArguments(const std::vector<std::string> &args) {
    input_.clear();
    if (args.empty()) return {};
    std::size_t inputAt = 0;
    const std::string &first = args[0];
    std::error_code ec;
    if (!first.empty() && first[0] == '-' && first != "--help" && first != "--version" &&
        !std::filesystem::exists(first, ec) && !std::filesystem::exists(SRecordLoader::fileNameFor(first), ec)) {
        auto named = std::find_if(args.begin() + 1, args.end(), isFileName);
        if (named != args.end()) inputAt = static_cast<std::size_t>(named - args.begin());
    }
    input_ = args[inputAt];
    std::vector<std::string> options;
    for (std::size_t i = 0; i < args.size(); i++)
        if (i != inputAt) options.push_back(args[i]);
    return options;
}

bool Driver::parseOptionAddress(const std::string &token, std::uint16_t &address) {
    return parseHexAddress(std::string_view(token).substr(std::min<std::size_t>(2, token.size())), address);
}

void Driver::addStartAddress(const std::string &token, AddressFlags &startAddresses) {
    std::uint16_t address = 0;
    if (!parseOptionAddress(token, address)) {
        fatal(Message::InvalidStartAddress, token);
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
        fatal(Message::InvalidLoadAddress, token);
        throw Fatal{1};
    }
    binaryOrigin_ = origin;
}

void Driver::readResponseFile(const std::string &name, AddressFlags &startAddresses) {
    std::string text;
    switch (readInputText(name, text)) {
    case InputText::CannotOpen: fatal(Message::CannotOpenResponseFile, name); throw Fatal{1};
    case InputText::TooLarge: fatal(Message::ResponseFileTooLarge, name); throw Fatal{1};
    case InputText::Read: break;
    }
    // A UTF-8 byte-order mark, which some editors put first, is not a token.
    std::istringstream in(text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? text.substr(3) : text);
    std::string token;
    while (in >> token)
        if (isOption(token, Option::StartAddress)) addStartAddress(token, startAddresses);
}

void Driver::readOptions(const std::vector<std::string> &options, AddressFlags &startAddresses) {
    const std::string *previous = nullptr;
    for (const std::string &arg : options) {
        if (!arg.empty() && arg[0] == '-')
            readOption(arg, startAddresses);
        else if (!arg.empty() && arg[0] == '@')
            readResponseFile(arg.substr(1), startAddresses);
        else
            sayIgnored(arg, previous);
        previous = &arg;
    }
}

void Driver::readOption(const std::string &arg, AddressFlags &startAddresses) {
    if (arg == "--cycles") {
        options_.cycles = true;
        return;
    }
    // Only the second character selects the option: "-fast" is -f.
    char letter = arg.size() > 1 ? arg[1] : '\0';
    const OptionLetter *row = findOption(letter);
    if (!row) {
        say(*console_, Message::UnknownOption, std::string_view(&letter, 1));
        return;
    }
    switch (row->option) {
    case Option::ToFile: toFile_ = true; break;
    case Option::KeepGaps: options_.keepGaps = true; break;
    case Option::AllVectors: options_.allVectors = true; break;
    case Option::Analyse: options_.analyse = options_.allVectors = true; break;
    case Option::Extended: options_.extendedSource = true; break;
    case Option::Binary: readBinaryOption(arg); break;
    case Option::StartAddress: addStartAddress(arg, startAddresses); break;
    case Option::InfoFile:
        if (arg.size() == 2) {
            say(*console_, Message::InvalidInfoOption, arg);
            throw Fatal{1};
        }
        infoFiles_.push_back(arg.substr(2));
        break;
    }
    if (row->value == OptionValue::None && arg.size() > 2) sayLettersIgnored(arg);
}

// "-gv": only 'g' counts.  When every other letter is an option that may
// stand alone, the notice shows them apart.
void Driver::sayLettersIgnored(const std::string &arg) {
    const std::string_view letter(&arg[1], 1);
    std::string apart = "-" + std::string(letter);
    for (std::size_t i = 2; i < arg.size(); i++) {
        const OptionLetter *row = findOption(arg[i]);
        if (!row || row->value == OptionValue::Required) {
            say(*errors_, Message::OnlyFirstLetterCounts, arg, letter);
            return;
        }
        apart += " -";
        apart += arg[i];
    }
    say(*errors_, Message::OnlyFirstLetterCountsSplit, arg, letter, apart);
}

// An argument the run does not read.  After a bare -b, an address was most
// likely meant as its load address ("-b E000", "-b $E000", "-b 0xE000").
void Driver::sayIgnored(const std::string &arg, const std::string *previous) {
    std::uint16_t address = 0;
    std::string_view digits = arg;
    if (digits.substr(0, 1) == "$") digits.remove_prefix(1);
    if (digits.substr(0, 2) == "0x" || digits.substr(0, 2) == "0X") digits.remove_prefix(2);
    if (previous && previous->size() == 2 && isOption(*previous, Option::Binary) && parseHexAddress(digits, address)) {
        say(*errors_, Message::AddressIgnored, arg, "-b" + std::string(digits));
        return;
    }
    say(*errors_, Message::ArgumentIgnored, arg);
}

int Driver::run(const std::vector<std::string> &args, std::ostream &out, std::ostream &err) {
    output_ = &out;
    errors_ = &err;
    console_ = &out;
    binary_ = false;
    binaryOrigin_.reset();
    options_ = GenerationOptions{};
    facts_ = RunFacts{};
    infoFiles_.clear();
    annotations_ = Annotations{};
    startAddress_.reset();
    try {
        const std::vector<std::string> options = arrangeArguments(args);
        // With -f the console is the terminal's as ever; when the source
        // itself goes to standard output, the banner and the messages go to
        // standard error, so that the output is the source alone.
        toFile_ = std::any_of(options.begin(), options.end(),
                              [](const std::string &a) { return isOption(a, Option::ToFile); });
        console_ = args.empty() || toFile_ || asksForHelpOrVersion(args) ? &out : &err;
        return generate(args, options);
    } catch (const Fatal &f) {
        return f.status;
    } catch (const std::bad_alloc &) {
        // Every table and text of a run is released on the way here, the
        // new output file removed.
        say(err, Message::OutOfMemory);
        return 1;
    } catch (const std::length_error &) {
        say(err, Message::OutOfMemory);
        return 1;
    }
}

int Driver::generate(const std::vector<std::string> &args, const std::vector<std::string> &options) {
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
    readOptions(options, *startAddresses);
    if (options_.cycles && !options_.extendedSource) say(*errors_, Message::CyclesNeedExtended);
    if (!infoFiles_.empty()) readInfoFiles(*startAddresses);

    // Removed again, unless the whole source is written into it: an input
    // that cannot be loaded leaves nothing.
    hc11::OutputFile file;
    if (toFile_ && !openOutputFile(input_, file)) return 1;
    if (!(binary_ ? loadBinary(input_, *image) : load(input_, *image))) return 1;
    Decoder decoder(*image);
    const Annotations *annotations = infoFiles_.empty() ? nullptr : &annotations_;
    const char *lineEnd = toFile_ ? "\r\n" : "\n";
    if (!options_.analyse) {
        TraceResult trace = Tracer(*image, decoder, options_, annotations).trace(std::move(*startAddresses));
        if (options_.extendedSource) return writeExtended(*image, decoder, trace, annotations, input_, file);
        SourceEmitter emitter(*image, decoder, trace, lineEnd, options_, annotations);
        return writeSource(emitter, file);
    }
    Findings findings;
    TraceResult trace =
        traceWithAnalysis(*image, decoder, options_, annotations, *startAddresses, startAddress_, findings);
    if (options_.extendedSource) {
        takeFindings(findings);
        return writeExtended(*image, decoder, trace, annotations, input_, file);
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
        facts_.entries.push_back(
            EntryPoint{e.address, origin, e.source, origin == EntryOrigin::Analysis ? whatFound(e) : std::string()});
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
        return fatal(Message::OutputIsInput, outputName_);
    }
    // On a file system blind to letter case, PROG.ASM may be the user's own
    // prog.asm: only a file of exactly the output name is replaced.
    const std::string other = otherSpelling(outputName_);
    if (!other.empty()) {
        return fatal(Message::OutputIsOtherFile, outputName_, other);
    }
    if (!file.create(outputName_)) {
        return fatal(Message::CannotOpenOutput, outputName_);
    }
    return true;
}

namespace {


}  // namespace

// The format is told from the first record, whatever the name's extension.
bool Driver::load(const std::string &argument, Image &image) {
    std::string name = SRecordLoader::fileNameFor(argument);
    InputFormat format = InputFormat::SRecords;
    const LoadOutcome outcome = loadRomFile(name, image, format);
    const std::string line = std::to_string(outcome.line);
    const std::string place = name + ":" + line;
    // Every checksum is told, also when a later record stops the load.
    for (const BadChecksum &bad : outcome.badChecksums)
        say(*errors_, Message::BadChecksum, name + ":" + std::to_string(bad.line), hex2(bad.written),
            hex2(bad.computed));
    switch (outcome.result) {
    case LoadResult::CannotOpen: return fatal(Message::CannotOpenInput, name);
    case LoadResult::TooLarge: return fatal(Message::InputTooLarge, name);
    case LoadResult::FormatError:
        say(*console_, format == InputFormat::IntelHex ? Message::HexFormatError : Message::FormatError, name, line);
        say(*errors_, format == InputFormat::IntelHex ? Message::HexRecordFormatError : Message::RecordFormatError,
            place, recordFault(outcome.fault));
        return false;
    case LoadResult::AddressAboveMemory:
        say(*console_, Message::AddressAboveMemory, name, line);
        say(*errors_, Message::RecordAboveMemory, place, recordFault(outcome.fault));
        return false;
    case LoadResult::Loaded: break;
    }
    for (std::size_t wrapped : outcome.wrappedLines)
        say(*errors_, Message::RecordWraps, name + ":" + std::to_string(wrapped));
    // A text, an empty file or records without data bytes are no image.
    if (!image.holdsData()) return fatal(Message::NoDataRecord, name);
    if (outcome.endMissing) say(*errors_, Message::HexEndMissing, name);
    if (outcome.afterEndLine) say(*errors_, Message::RecordsAfterEnd, name + ":" + std::to_string(outcome.afterEndLine));
    startAddress_ = outcome.startAddress;
    return true;
}

// A message that ends the run: on the console, and on standard error after
// the program's name when the console is elsewhere. Always false.
bool Driver::fatal(Message message, std::string_view parameter, std::string_view second) {
    say(*console_, message, parameter, second);
    if (console_ == errors_) return false;   // the source goes to standard output: the console is there already
    say(*errors_, Message::ProgramPrefix);
    say(*errors_, message, parameter, second);
    return false;
}

// What is wrong with a record: "'G' is no hex digit" ...
std::string Driver::recordFault(const RecordFault &fault) {
    using Kind = RecordFault::Kind;
    std::ostringstream text;
    switch (fault.kind) {
    case Kind::NotHexDigit: say(text, Message::NotHexDigit, std::string(1, fault.character)); break;
    case Kind::EndsEarly:
        say(text, Message::RecordEndsEarly, std::to_string(fault.read), std::to_string(fault.counted));
        break;
    case Kind::None:
    case Kind::EndsBeforeCount: say(text, Message::RecordEndsBeforeCount); break;
    case Kind::CountTooSmall: say(text, Message::CountTooSmall, hex2(fault.value)); break;
    case Kind::NoRecordMark: say(text, Message::NoRecordMark, std::string(1, fault.character)); break;
    case Kind::OddDigits: say(text, Message::OddDigits); break;
    case Kind::CountDisagrees:
        say(text, Message::CountDisagrees, hex2(fault.counted - 5), std::to_string(fault.counted),
            std::to_string(fault.read));
        break;
    case Kind::BadChecksum: say(text, Message::ChecksumRefused, hex2(fault.written), hex2(fault.computed)); break;
    case Kind::UnknownType: say(text, Message::UnknownRecordType, hex2(fault.value)); break;
    case Kind::WrongLength: say(text, Message::WrongRecordLength, hex2(fault.value), std::to_string(fault.read)); break;
    case Kind::AboveMemory: {
        std::string address;
        for (int shift = 28; shift >= 0; shift -= 4) address += "0123456789ABCDEF"[(fault.value >> shift) & 15];
        address.erase(0, std::min(address.find_first_not_of('0'), address.size() - 4));
        say(text, Message::BeginsAboveMemory, address);
        break;
    }
    }
    return text.str();
}

bool Driver::loadBinary(const std::string &argument, Image &image) {
    switch (BinaryLoader(image).load(argument, binaryOrigin_)) {
    case BinaryLoadResult::CannotOpen: return fatal(Message::CannotOpenBinary, argument);
    case BinaryLoadResult::Empty: return fatal(Message::EmptyBinary, argument);
    case BinaryLoadResult::DoesNotFit: return fatal(Message::BinaryDoesNotFit, argument);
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
        fatal(static_cast<Message>(error.message), error.place, error.parameter);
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
