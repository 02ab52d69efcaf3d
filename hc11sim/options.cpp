// Reading hc11sim's command line.
#include "options.h"

#include <cctype>

namespace hc11sim {

namespace {

// Turns the argument list into one Options value, or into one stored error with a false result.
// parse takes the arguments in order, hands those that start with '-' to option and keeps the
// first other one as the image name. option relies on the small text helpers, which return false
// on malformed numbers, and reports through fail with the offending text. Options collected
// through once warn when repeated and the later value wins, while --break and --ram add to lists.
// The parser's state is not cleared between calls, so one OptionParser serves one command line.
bool hexDigits(const std::string &text, unsigned maxDigits, unsigned &value) {
    if (text.empty() || text.size() > maxDigits) return false;
    value = 0;
    for (char c : text) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
        value = value * 16 + static_cast<unsigned>(std::isdigit(static_cast<unsigned char>(c))
                                                       ? c - '0'
                                                       : std::toupper(static_cast<unsigned char>(c)) - 'A' + 10);
    }
    return true;
}

// Takes off one prefix at most. A bare "$" or "0x" is returned whole, and hexDigits then refuses
// it at the '$' or the 'x'.
std::string withoutPrefix(const std::string &text) {
    if (text.size() > 1 && text[0] == '$') return text.substr(1);
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) return text.substr(2);
    return text;
}

// byte is written only on success, so a caller may pass a field that already holds a default. Two
// digits give at most $FF, so the cast loses nothing.
bool parseByte(const std::string &text, std::uint8_t &byte) {
    unsigned value = 0;
    if (!hexDigits(withoutPrefix(text), 2, value)) return false;
    byte = static_cast<std::uint8_t>(value);
    return true;
}

// Decimal digits; commas and underscores between them are allowed
// ("2,000,000"), as the stop messages write counts.
bool parseCount(const std::string &text, std::uint64_t &count) {
    // A digit is required at both ends, so separators can stand only inside. Their spacing is not
    // checked: "1,00" reads as 100.
    if (text.empty() || !std::isdigit(static_cast<unsigned char>(text.front())) ||
        !std::isdigit(static_cast<unsigned char>(text.back())))
        return false;
    count = 0;
    for (char c : text) {
        if (c == ',' || c == '_') continue;
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
        // Tested before the multiplication, so that it cannot overflow. The largest count let
        // through is 922337203685477579, which with a last digit of 9 becomes 9223372036854775799,
        // still below 2^63.
        if (count > (~std::uint64_t{0} >> 1) / 10 - 1) return false;
        count = count * 10 + static_cast<unsigned>(c - '0');
    }
    return true;
}

}  // namespace

// The digit limit applies after the prefix is removed: "$FFFE" gives 65534 and "10000" is refused.
// address keeps its old value on failure.
bool parseAddress(const std::string &text, std::uint16_t &address) {
    unsigned value = 0;
    if (!hexDigits(withoutPrefix(text), 4, value)) return false;
    address = static_cast<std::uint16_t>(value);
    return true;
}

// Returns false in all cases, so that a caller can store the error and refuse in one return
// statement.
bool OptionParser::fail(Message message, std::string p1, std::string p2) {
    error_ = OptionError{message, std::move(p1), std::move(p2)};
    return false;
}

// Repeats are matched by name, not by the whole argument: --cycles=5 followed by --cycles=9 gives
// one warning that carries the second argument. Storing the value itself is left to the caller.
void OptionParser::once(const std::string &name, const std::string &arg) {
    for (auto &s : seen_)
        if (s.first == name) {
            warnings_.push_back(OptionError{Message::OptionTwice, name, arg});
            s.second = arg;
            return;
        }
    seen_.emplace_back(name, arg);
}

bool OptionParser::parse(const std::vector<std::string> &args) {
    for (const std::string &arg : args) {
        // The length test sends a lone "-" to the image name and guarantees that option can read
        // arg[1].
        if (arg.size() > 1 && arg[0] == '-') {
            if (!option(arg)) return false;
        } else if (options_.image.empty()) {
            options_.image = arg;
        } else {
            return fail(Message::SecondImage, arg);
        }
    }
    // Tested before the image name, so that --help works alone. A bad argument anywhere on the
    // line still refuses it, because the loop has returned by then.
    if (options_.help || options_.version) return true;
    if (options_.image.empty()) return fail(Message::NoImage);
    return true;
}

// For -b and -s the second character alone decides, and the rest of the argument must be an
// address: -bE000 gives the origin $E000.
bool OptionParser::option(const std::string &arg) {
    // The short options of tamsil's image loading.
    if (arg[1] == 'b') {
        options_.binary = true;
        // A plain -b after -bE000 drops the earlier origin, so the last -b decides.
        options_.binaryOrigin.reset();
        if (arg.size() == 2) return true;
        std::uint16_t origin = 0;
        if (!parseAddress(arg.substr(2), origin)) return fail(Message::BadAddress, arg.substr(2), arg);
        options_.binaryOrigin = origin;
        return true;
    }
    if (arg[1] == 's') {
        std::uint16_t start = 0;
        if (!parseAddress(arg.substr(2), start)) return fail(Message::BadAddress, arg.substr(2), arg);
        once("-s", arg);
        options_.start = start;
        return true;
    }
    if (arg[1] == 'h' && arg.size() == 2) {
        options_.help = true;
        return true;
    }
    if (arg.compare(0, 2, "--") != 0) return fail(Message::UnknownOption, arg);
    // Only the first '=' splits, which leaves --port=A=7F with the value "A=7F" for the port
    // branch to split again.
    const std::size_t equals = arg.find('=');
    const std::string name = arg.substr(0, equals);
    const bool hasValue = equals != std::string::npos;
    const std::string value = hasValue ? arg.substr(equals + 1) : std::string();

    struct Flag {
        const char *name;
        bool *target;
    };
    const Flag flags[] = {{"--writable", &options_.machine.writableImage},
                          {"--raw-input", &options_.rawInput},
                          {"--help", &options_.help},
                          {"--version", &options_.version}};
    for (const Flag &f : flags)
        if (name == f.name) {
            if (hasValue) return fail(Message::OptionTakesNoValue, name);
            *f.target = true;
            return true;
        }

    // Every other option takes a value.
    const char *needs = name == "--cycles" || name == "--idle"                  ? "a decimal count"
                        : name == "--break"                                     ? "an address"
                        : name == "--trace" || name == "--dump" || name == "--coverage" ? "a file name"
                        : name == "--ram"                                       ? "a range XXXX-YYYY"
                        : name == "--port"                                      ? "NAME=XX"
                        : name == "--adc"                                       ? "N=XX"
                        : name == "--config"                                    ? "a byte"
                                                                                : nullptr;
    // needs does two jobs: null marks an unknown name, otherwise it is the wording for a missing
    // value. A new option with a value must therefore be added here as well as in the chain below.
    if (!needs) return fail(Message::UnknownOption, arg);
    // --cycles and --cycles= are treated alike.
    if (value.empty()) return fail(Message::OptionNeedsValue, name, needs);

    if (name == "--cycles" || name == "--idle") {
        std::uint64_t count = 0;
        if (!parseCount(value, count)) return fail(Message::BadNumber, value, arg);
        once(name, arg);
        if (name == "--cycles") options_.cycleLimit = count;
        else options_.idle = count;
    } else if (name == "--break") {
        std::uint16_t address = 0;
        if (!parseAddress(value, address)) return fail(Message::BadAddress, value, arg);
        options_.breaks.push_back(address);
    } else if (name == "--trace" || name == "--dump" || name == "--coverage") {
        once(name, arg);
        (name == "--trace" ? options_.trace : name == "--dump" ? options_.dump : options_.coverage) = value;
    } else if (name == "--ram") {
        const std::size_t dash = value.find('-');
        std::uint16_t first = 0, last = 0;
        if (dash == std::string::npos) {
            if (!parseAddress(value, first)) return fail(Message::BadRange, value, arg);
            // A single address becomes a range whose two ends are equal.
            last = first;
        } else if (!parseAddress(value.substr(0, dash), first) || !parseAddress(value.substr(dash + 1), last) ||
                   first > last) {
            return fail(Message::BadRange, value, arg);
        }
        options_.machine.ram.emplace_back(first, last);
    } else if (name == "--port") {
        const std::size_t eq = value.find('=');
        std::string port = value.substr(0, eq);
        // Upper case first, so that "portc", "PORTC" and "c" all end as "C".
        for (char &c : port) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (port.size() == 5 && port.compare(0, 4, "PORT") == 0) port = port.substr(4);
        // This test keeps the index below within 0 to 4; 'C' gives 2.
        if (port.size() != 1 || port[0] < 'A' || port[0] > 'E') return fail(Message::BadPort, value.substr(0, eq), arg);
        std::uint8_t level = 0;
        if (eq == std::string::npos || !parseByte(value.substr(eq + 1), level))
            return fail(Message::BadByte, eq == std::string::npos ? value : value.substr(eq + 1), arg);
        options_.machine.portLevels[static_cast<std::size_t>(port[0] - 'A')] = level;
    } else if (name == "--adc") {
        const std::size_t eq = value.find('=');
        const std::string channel = value.substr(0, eq);
        // One digit from 0 to 7, which is also the index into adcValues.
        if (channel.size() != 1 || channel[0] < '0' || channel[0] > '7') return fail(Message::BadAdc, channel, arg);
        std::uint8_t level = 0;
        if (eq == std::string::npos || !parseByte(value.substr(eq + 1), level))
            return fail(Message::BadByte, eq == std::string::npos ? value : value.substr(eq + 1), arg);
        options_.machine.adcValues[static_cast<std::size_t>(channel[0] - '0')] = level;
    } else if (name == "--config") {
        if (!parseByte(value, options_.machine.config)) return fail(Message::BadByte, value, arg);
        once(name, arg);
    }
    return true;
}

}  // namespace hc11sim
