// Every text hc11sim writes to standard error, in one table. A text holds
// up to four places `{}` that the parameters fill in their order; every
// line begins with the program's name, which say() puts first.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>

namespace hc11sim {

// Holds the wording of the messages apart from the code that reports them, with helpers that
// format the numbers in them. An enumerator's value is the index of its row in messageTable, so
// both lists must keep the same order, which a compile-time check enforces. text() picks the row
// and fills its places from left to right; say() writes the result to a stream. Neither adds a
// prefix or a line end: whatever a row needs of these stands in its text.
enum class Message {
    Usage,
    Version,
    // The command line.
    UnknownOption,
    OptionNeedsValue,
    OptionTakesNoValue,
    // In this text and those down to BadByte the faulty piece comes first and the option it was
    // found in second; swapped arguments would still compile and give a misleading message.
    BadNumber,
    BadAddress,
    BadRange,
    BadPort,
    BadAdc,
    BadByte,
    NoImage,
    SecondImage,
    OptionTwice,
    // The image.
    CannotOpen,
    TooLarge,
    RecordFault,
    HexRecordFault,
    AboveMemory,
    NoData,
    CannotOpenBinary,
    EmptyBinary,
    BinaryDoesNotFit,
    // Only the wording makes a message a warning: neither the enumerator nor say() carries a
    // severity, so whether the run goes on is up to the caller.
    BadChecksum,
    RecordWraps,
    HexEndMissing,
    RecordsAfterEnd,
    UnderRegisters,
    NoResetVector,
    StartFromEndRecord,
    CannotWrite,
    WriteError,
    // The run's notices.
    UnwrittenRead,
    // The text supplies the $ before each address, so the arguments are bare digits such as hex4()
    // returns; a $ in the argument would be printed twice.
    UnmappedRead,
    UnmappedWrite,
    RomWrite,
    EepromWriteUnlatched,
    EepromReadLatched,
    EepromProtected,
    EepromShortProgramming,
    // The first place has no $ in front of it, unlike the addresses in the neighbouring texts, so
    // the argument is printed just as the caller wrote it.
    ProtectedRegisterWrite,
    CopTimeout,
    TransmitOverwrite,
    AdcPoweredDown,
    // The stops.
    Stopped,
    // From here on the texts are fragments without program name or line end, shaped to fill the
    // last place of Stopped. With "E012", StopBreak gives "breakpoint $E012 (--break)", which then
    // ends the line "hc11sim: stopped at $E012 after 1,234 cycles: ...".
    StopCycles,
    StopBreak,
    StopStop,
    StopWaitForever,
    StopIdle,
    StopUnread,
    StopNoValue,
    // Only the second place has its $ in the text; the opcode in the first is shown exactly as
    // passed.
    StopIllegalNoHandler,
    StopNoHandler,
    // Must stay the last enumerator: messagesInOrder() takes the number of rows from it.
    StopQuit,
};

// The id serves the order check alone, since text() finds a row by its index. The views point at
// string literals, which live as long as the program.
struct MessageText {
    Message id;
    std::string_view text;
};

// clang-format off
constexpr MessageText messageTable[] = {
    {Message::Usage,
     "usage: hc11sim IMAGE [options]\n"
     "  IMAGE            S-records (S1/S2/S3) or Intel HEX; with -b a raw binary\n"
     "  -b[XXXX]         IMAGE is a raw binary loaded at XXXX (default: ending at $FFFF)\n"
     "  -sXXXX           start at XXXX instead of the reset vector\n"
     "  --cycles=N       stop before the first instruction at or after cycle N\n"
     "  --break=XXXX     stop when the program reaches XXXX (several allowed)\n"
     "  --idle=N         after the end of the input, stop once N cycles pass without\n"
     "                   the program sending or reading a byte (default 2,000,000; 0: never)\n"
     "  --trace=FILE     one line per instruction and interrupt (- for standard error)\n"
     "  --dump=FILE      every byte loaded or written, as S1 records, at the stop\n"
     "  --coverage=FILE  an info file for tamsil -i: entries and data the run found\n"
     "  --ram=XXXX-YYYY  external RAM at these addresses (several allowed)\n"
     "  --writable       the image's bytes can be written (otherwise they are ROM)\n"
     "  --port=NAME=XX   the levels of the input pins of port A, B, C, D or E (default $00)\n"
     "  --adc=N=XX       the value the A/D converter reads on channel N, 0-7 (default $00)\n"
     "  --config=XX      the CONFIG byte (default $0F; $0B turns the COP watchdog on)\n"
     "  --raw-input      standard input goes to the SCI as it is (otherwise, unless it\n"
     "                   is a terminal, each line end is sent as one carriage return)\n"
     "  --version        the version\n"
     "On a terminal, Ctrl-] ends the run.\n"},
    {Message::Version,                "hc11sim 1.00\n"},
    {Message::UnknownOption,          "hc11sim: unknown option '{}' (hc11sim --help lists them)\n"},
    {Message::OptionNeedsValue,       "hc11sim: option '{}' needs a value: {}\n"},
    {Message::OptionTakesNoValue,     "hc11sim: option '{}' takes no value\n"},
    {Message::BadNumber,              "hc11sim: '{}' in '{}' is not a decimal number below 2^63\n"},
    {Message::BadAddress,             "hc11sim: '{}' in '{}' is not an address (one to four hex digits)\n"},
    {Message::BadRange,               "hc11sim: '{}' in '{}' is not a range (XXXX-YYYY, the first not above the last)\n"},
    {Message::BadPort,                "hc11sim: '{}' in '{}' is no port (A, B, C, D or E)\n"},
    {Message::BadAdc,                 "hc11sim: '{}' in '{}' is no A/D channel (0 to 7)\n"},
    {Message::BadByte,                "hc11sim: '{}' in '{}' is not a byte (one or two hex digits)\n"},
    {Message::NoImage,                "hc11sim: no image given (hc11sim --help shows how)\n"},
    {Message::SecondImage,            "hc11sim: a second image '{}': only one is run\n"},
    {Message::OptionTwice,            "hc11sim: warning: '{}' given twice: '{}' counts\n"},
    {Message::CannotOpen,             "hc11sim: cannot open '{}'\n"},
    {Message::TooLarge,               "hc11sim: '{}' is too large for an image (more than 16 MiB)\n"},
    {Message::RecordFault,            "hc11sim: {}:{}: not an S-record this program can read ({})\n"},
    {Message::HexRecordFault,         "hc11sim: {}:{}: not an Intel HEX record this program can read ({})\n"},
    {Message::AboveMemory,            "hc11sim: {}:{}: the record's bytes lie above $FFFF\n"},
    {Message::NoData,                 "hc11sim: '{}' holds no data record: nothing to run\n"},
    {Message::CannotOpenBinary,       "hc11sim: cannot open the binary file '{}'\n"},
    {Message::EmptyBinary,            "hc11sim: the binary file '{}' is empty\n"},
    {Message::BinaryDoesNotFit,       "hc11sim: the binary file '{}' does not fit below $10000\n"},
    {Message::BadChecksum,            "hc11sim: {}: warning: bad checksum (the record says ${}, its bytes give ${}); loaded all the same\n"},
    {Message::RecordWraps,            "hc11sim: {}: warning: the record's bytes run past $FFFF and go on at $0000\n"},
    {Message::HexEndMissing,          "hc11sim: {}: warning: no end record: the file may be cut short\n"},
    {Message::RecordsAfterEnd,        "hc11sim: {}: warning: records after the end record are not read\n"},
    {Message::UnderRegisters,         "hc11sim: warning: {} image bytes at ${}-${} lie under the register block: the program cannot read them\n"},
    {Message::NoResetVector,          "hc11sim: the image holds no reset vector ($FFFE-$FFFF): give the start address with -sXXXX\n"},
    {Message::StartFromEndRecord,     "hc11sim: warning: the image holds no reset vector: starting at ${}, the start address of its end record\n"},
    {Message::CannotWrite,            "hc11sim: cannot write '{}'\n"},
    {Message::WriteError,             "hc11sim: write error on '{}'\n"},
    {Message::UnwrittenRead,          "hc11sim: warning: ${} read by ${} before anything wrote it\n"},
    {Message::UnmappedRead,           "hc11sim: warning: ${} read by ${}, where there is no memory: read as $FF\n"},
    {Message::UnmappedWrite,          "hc11sim: warning: ${} written by ${}, where there is no memory: the write is lost\n"},
    {Message::RomWrite,               "hc11sim: warning: ${} written by ${}, which is ROM (an image byte): the write is ignored (--writable allows it)\n"},
    {Message::EepromWriteUnlatched,   "hc11sim: warning: ${} written by ${}, which is EEPROM, without EELAT set in PPROG: the write is ignored\n"},
    {Message::EepromReadLatched,      "hc11sim: warning: ${} read by ${} while EELAT is set in PPROG: the EEPROM cannot be read then ($FF)\n"},
    {Message::EepromProtected,        "hc11sim: warning: ${} programmed by ${}, which BPROT protects: nothing changes\n"},
    {Message::EepromShortProgramming, "hc11sim: warning: ${} programmed by ${} for {} cycles only (10 ms is 20,000 at 2 MHz): the chip may not hold the byte\n"},
    {Message::ProtectedRegisterWrite, "hc11sim: warning: {} written by ${}: its protected bits can be changed only in the first 64 cycles after reset (INIT only once); they keep their value\n"},
    {Message::CopTimeout,             "hc11sim: warning: COP time-out at cycle {}: the program did not write $55 and $AA to COPRST within {} cycles; reset through $FFFA\n"},
    {Message::TransmitOverwrite,      "hc11sim: warning: SCDR written by ${} while the transmit data register was full: ${} is lost (wait for TDRE)\n"},
    {Message::AdcPoweredDown,         "hc11sim: warning: A/D conversion started by ${} with ADPU clear in OPTION: the chip's results would be undefined\n"},
    {Message::Stopped,                "hc11sim: stopped at ${} after {} cycles: {}\n"},
    {Message::StopCycles,             "the cycle limit {} (--cycles)"},
    {Message::StopBreak,              "breakpoint ${} (--break)"},
    {Message::StopStop,               "STOP with the S bit clear"},
    {Message::StopWaitForever,        "WAI with no interrupt that could ever wake it"},
    {Message::StopIdle,               "the end of the input, then {} cycles waiting for the receiver (--idle)"},
    {Message::StopUnread,             "a received byte left unread for {} cycles (--idle)"},
    {Message::StopNoValue,            "${} holds no loaded or written value (reached from ${})"},
    {Message::StopIllegalNoHandler,   "illegal opcode {} at ${}, and the vector at $FFF8 holds no value"},
    {Message::StopNoHandler,          "interrupt through ${}, which holds no value"},
    {Message::StopQuit,               "Ctrl-] typed"},
};
// clang-format on

constexpr bool messagesInOrder() {
    // Counts the rows while comparing each id with its position. If a row is missing in the
    // middle, the next one carries an id one too high and the check fails there.
    int row = 0;
    for (const MessageText &m : messageTable)
        if (static_cast<int>(m.id) != row++) return false;
    // Catches what the loop cannot: a table that ends early has every row in its right position,
    // but the count falls short.
    return row == static_cast<int>(Message::StopQuit) + 1;
}
// Without this, a misplaced row would go unnoticed and text() would give the wording of another
// message.
static_assert(messagesInOrder(), "one row per message, in the order of Message");

// The text of a message with its places filled.
inline std::string text(Message message, std::string_view p1 = {}, std::string_view p2 = {},
                        std::string_view p3 = {}, std::string_view p4 = {}) {
    const std::string_view t = messageTable[static_cast<int>(message)].text;
    // Parameters left out are empty views, so their places vanish from the result. The views are
    // read only during the call, so temporary strings may be passed.
    const std::string_view params[4] = {p1, p2, p3, p4};
    std::string out;
    int next = 0;
    for (std::size_t i = 0; i < t.size(); i++) {
        // The size test comes before the look at the next character, so a lone brace at the end is
        // copied as it is. Once four places are filled, a further {} would also be copied
        // literally.
        if (t[i] == '{' && i + 1 < t.size() && t[i + 1] == '}' && next < 4) {
            // The parameter goes straight to the output and is not scanned again, so a file name
            // that contains {} is printed unchanged and uses up no parameter.
            out += params[next++];
            // Steps over the closing brace; the loop's own increment passes the opening one.
            i++;
        } else {
            out += t[i];
        }
    }
    return out;
}

// Does not flush the stream or look at its state.
inline void say(std::ostream &out, Message message, std::string_view p1 = {}, std::string_view p2 = {},
                std::string_view p3 = {}, std::string_view p4 = {}) {
    out << text(message, p1, p2, p3, p4);
}

// 1234567 as "1,234,567".
inline std::string grouped(unsigned long long value) {
    std::string digits = std::to_string(value), out;
    for (std::size_t i = 0; i < digits.size(); i++) {
        // A comma goes where the digits still to come are a multiple of three: for 1234567 at i =
        // 1 (six left) and i = 4 (three left). The test for i keeps 123456 from starting with a
        // comma.
        if (i && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

// Four upper-case hex digits.
inline std::string hex4(unsigned value) {
    static constexpr char d[] = "0123456789ABCDEF";
    // Leading zeros are kept, so 0xE0 gives "00E0"; bits above the lowest sixteen are dropped, so
    // 0x12345 gives "2345". The braces build the string from four single characters.
    return {d[(value >> 12) & 15], d[(value >> 8) & 15], d[(value >> 4) & 15], d[value & 15]};
}
// Two upper-case hex digits of the low byte: 0x0F gives "0F", and 0x1A5 gives "A5".
inline std::string hex2(unsigned value) {
    static constexpr char d[] = "0123456789ABCDEF";
    return {d[(value >> 4) & 15], d[value & 15]};
}

}  // namespace hc11sim
