// The command line of hc11sim. Takes the arguments after the program's
// name; gives the Options of one run, or the message that refuses them
// (the run then ends with status 1 before anything is loaded). Warnings
// (an option given twice) are collected for the run to write.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/machine.h"
#include "messages.h"

namespace hc11sim {

struct Options {
    std::string image;
    bool binary = false;
    std::optional<std::uint16_t> binaryOrigin;  // none: the file ends at $FFFF
    std::optional<std::uint16_t> start;
    std::optional<std::uint64_t> cycleLimit;
    std::vector<std::uint16_t> breaks;
    std::uint64_t idle = 2000000;
    std::string trace, dump, coverage;  // empty: not written
    bool rawInput = false;
    bool help = false, version = false;
    engine::MachineOptions machine;
};

struct OptionError {
    Message message;
    std::string p1, p2;
};

class OptionParser {
public:
    // False with the error when the command line cannot be used.
    bool parse(const std::vector<std::string> &args);
    const Options &options() const { return options_; }
    const OptionError &error() const { return error_; }
    const std::vector<OptionError> &warnings() const { return warnings_; }

private:
    bool option(const std::string &arg);
    bool fail(Message message, std::string p1 = {}, std::string p2 = {});
    void once(const std::string &name, const std::string &arg);

    Options options_;
    OptionError error_{Message::Usage, {}, {}};
    std::vector<OptionError> warnings_;
    std::vector<std::pair<std::string, std::string>> seen_;
};

// One to four hex digits, with an optional '$' or '0x' before them.
bool parseAddress(const std::string &text, std::uint16_t &address);

}  // namespace hc11sim
