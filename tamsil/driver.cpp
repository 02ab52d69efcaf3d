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

#include "decoder.h"
#include "hex_text.h"
#include "image.h"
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

// Writes the whole text in large pieces; false when any piece fails.
bool writeAll(std::ostream &os, const std::string &text) {
    const std::size_t chunk = 1 << 20;
    for (std::size_t at = 0; at < text.size() && os; at += chunk)
        os.write(text.data() + at, static_cast<std::streamsize>(std::min(chunk, text.size() - at)));
    os.flush();
    return static_cast<bool>(os);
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

bool Driver::parseStartAddress(const std::string &token, std::uint16_t &address) {
    std::string digits = token.substr(2);
    if (digits.empty() || digits.size() > 4) return false;
    unsigned value = 0;
    for (char c : digits) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
        value = value * 16 + static_cast<unsigned>(hexDigitValue(c));
    }
    address = static_cast<std::uint16_t>(value);
    return true;
}

void Driver::addStartAddress(const std::string &token, AddressFlags &startAddresses) {
    std::uint16_t address = 0;
    if (!parseStartAddress(token, address)) {
        say(*console_, Message::InvalidStartAddress, token);
        throw Fatal{1};
    }
    startAddresses.mark(address, AddressFlag::Label);
}

void Driver::readResponseFile(const std::string &name, AddressFlags &startAddresses) {
    std::error_code ec;
    std::ifstream in;
    if (!std::filesystem::is_directory(name, ec)) in.open(name, std::ios::binary);
    if (!in.is_open()) {
        say(*console_, Message::CannotOpenResponseFile, name);
        throw Fatal{1};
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
            if (option == 'f' || option == 'F')
                toFile_ = true;
            else if (option == 's' || option == 'S')
                addStartAddress(arg, startAddresses);
            else
                say(*console_, Message::UnknownOption, std::string_view(&option, 1));
        } else if (!arg.empty() && arg[0] == '@') {
            readResponseFile(arg.substr(1), startAddresses);
        }
    }
}

int Driver::run(const std::vector<std::string> &args, std::ostream &out, std::ostream &err) {
    console_ = &out;
    errors_ = &err;
    toFile_ = false;
    try {
        return generate(args);
    } catch (const Fatal &f) {
        return f.status;
    }
}

int Driver::generate(const std::vector<std::string> &args) {
    std::ostream &out = *console_;
    say(out, Message::Banner);
    if (args.empty()) {
        say(out, Message::Usage);
        return 1;
    }
    std::optional<Image> image;
    std::optional<AddressFlags> startAddresses;
    if (!allocate(image, out, Message::CannotAllocateImage)) return 1;
    if (!allocate(startAddresses, out, Message::CannotAllocateFlags)) return 1;
    readOptions(args, *startAddresses);

    std::ofstream file;
    std::string outputName;
    std::string lineEnd = "\n";
    if (toFile_) {
        // The first '.' of the whole argument counts, also in a folder name.
        std::string stem = args[0].substr(0, args[0].find('.'));
        outputName = stem + ".ASM";
        say(out, Message::InputFile, stem + ".S19");
        say(out, Message::OutputFile, outputName);
        if (sameFile(outputName, SRecordLoader::fileNameFor(args[0]))) {
            say(out, Message::OutputIsInput, outputName);
            return 1;
        }
        file.open(outputName, std::ios::binary | std::ios::trunc);
        if (!file.is_open()) {
            say(out, Message::CannotOpenOutput, outputName);
            return 1;
        }
        lineEnd = "\r\n";
    }

    std::string inputName = SRecordLoader::fileNameFor(args[0]);
    switch (SRecordLoader(*image).load(inputName)) {
    case LoadResult::CannotOpen: say(out, Message::CannotOpenInput, inputName); return 1;
    case LoadResult::FormatError: say(out, Message::FormatError, inputName); return 1;
    case LoadResult::Loaded: break;
    }
    Decoder decoder(*image);
    TraceResult trace = Tracer(*image, decoder).trace(std::move(*startAddresses));
    std::string text = SourceEmitter(*image, decoder, trace, lineEnd).emit();

    if (toFile_) {
        bool ok = writeAll(file, text);
        file.close();
        if (!ok || file.fail()) {
            say(*errors_, Message::WriteError, outputName);
            return 1;
        }
    } else if (!writeAll(out, text)) {
        say(*errors_, Message::WriteError, standardOutputName);
        return 1;
    }
    out.flush();
    if (!out) {
        say(*errors_, Message::WriteError, standardOutputName);
        return 1;
    }
    return 0;
}

}  // namespace tamsil
