// Every text tamsil writes to the console, in one table.  A message with
// a parameter is written as its text, the parameter, then its closing text.
#pragma once

#include <ostream>
#include <string_view>

namespace tamsil {

// The value of each enumerator is the index of its row in messageTable, so none is given a number
// of its own and a new message goes at the same position in both lists. Moving an entry in only
// one of them stops the build at the static_assert below the table.
enum class Message {
    Version,
    Banner,
    Usage,
    CannotAllocateImage,
    CannotAllocateFlags,
    UnknownOption,
    InvalidStartAddress,
    CannotOpenResponseFile,
    InputFile,
    OutputFile,
    OutputIsInput,
    OutputIsOtherFile,
    CannotOpenOutput,
    CannotOpenInput,
    FormatError,
    HexFormatError,
    AddressAboveMemory,
    InvalidLoadAddress,
    CannotOpenBinary,
    EmptyBinary,
    BinaryDoesNotFit,
    WriteError,
    HexEndMissing,
    InvalidInfoOption,
    CannotOpenInfoFile,
    InfoCannotOpenInclude,
    InfoIncludeCycle,
    InfoUnknownCommand,
    InfoBadAddress,
    InfoBadRange,
    InfoBadName,
    InfoRegisterName,
    InfoAddressFormName,
    InfoNameTwice,
    InfoAddressNamedTwice,
    InfoMissingFile,
    InfoExtraText,
    NoDataRecord,
    InputTooLarge,
    ResponseFileTooLarge,
    InfoFileTooLarge,
    InfoIncludeTooLarge,
    OutOfMemory,
    // From here to RecordsAfterEnd the row's own text is empty, so the first parameter, the place,
    // opens the line.
    RecordWraps,
    RecordsAfterEnd,
    ArgumentIgnored,
    AddressIgnored,
    OnlyFirstLetterCounts,
    // Takes one parameter more than OnlyFirstLetterCounts: what to write instead, put between
    // "write " and the line end.
    OnlyFirstLetterCountsSplit,
    ProgramPrefix,
    // Its row has no closing text, so say writes the prefix alone, without a line end, and the
    // next message goes on in the same line.
    RecordFormatError,
    // The text of this one ends without a newline: it is a reason, not a whole line.
    // RecordFormatError leaves room for such a reason as its second parameter, between its last
    // colon and its newline.
    NotHexDigit,
    RecordEndsEarly,
    RecordEndsBeforeCount,
    CountTooSmall,
    BadChecksum,
    HexRecordFormatError,
    RecordAboveMemory,
    NoRecordMark,
    OddDigits,
    CountDisagrees,
    // The reason form of a bad checksum, with no place and no newline. BadChecksum is a complete
    // warning line instead and takes the place as its first parameter.
    ChecksumRefused,
    UnknownRecordType,
    WrongRecordLength,
    BeginsAboveMemory,
    // messagesInOrder names this enumerator as the last one. When another is added after it, the
    // check must name that one instead, or it cannot tell that the new message has a row.
    CyclesNeedExtended,
};

// The fixed pieces of a message, with the parameters between them: text, first parameter, closing,
// second parameter, second, third parameter, third. An empty piece after the text also tells say
// which parameters to leave out, so no count of parameters is kept.
struct MessageText {
    // Read only by messagesInOrder; say finds a row by its position and does not look at this
    // field.
    Message id;
    const char *text;
    // Must not be empty in a row that takes a parameter: say drops the first parameter when it is.
    const char *closing;         // after the parameter
    // The default lets rows with fewer parameters stop after the closing text; these pieces are
    // then empty strings, never null, so say may read their first character.
    const char *second = "";     // after a second parameter, for the messages that take one
    const char *third = "";      // after a third
};

// clang-format off
constexpr MessageText messageTable[] = {
    {Message::Version, "tamsil 1.00\n", ""},
    {Message::Banner, "Source generater for MC68HC11 microprocessor ver1.00\n\n", ""},
    {Message::Usage,
     "usage: tamsil file[.S19] [-f] [-a] [-g] [-v] [-x] [-b[XXXX]] [-iFILE]... [@resfile] [-sXXXX]...\n\n"
     "\t-f : generate source to file.asm\n"
     "\t-a : find the code reached through tables, pointers and pseudo-vectors\n"
     "\t-g : keep the gaps: the source loads only the loaded addresses\n"
     "\t-v : trace from all 21 interrupt vectors, vector table as FDB\n"
     "\t-x : extended source to keep: names, users, text, FILL (orvek -x)\n"
     "\t-b[XXXX] : raw binary file loaded at XXXX (default: ending at $FFFF)\n"
     "\t-iFILE : info file of entries, names, tables and comments\n"
     "\t-sXXXX : start address of code segment\n"
     "\t@resfile : response file containing start address\n", ""},
    {Message::CannotAllocateImage,    "Can't allocate momory buffer\n", ""},
    {Message::CannotAllocateFlags,    "Can't allocate flag table\n", ""},
    {Message::UnknownOption,          "Unknown option '", "'\n"},
    {Message::InvalidStartAddress,    "Invalid start address '", "'\n"},
    {Message::CannotOpenResponseFile, "response file open error'", "'\n"},
    {Message::InputFile,              "Input  file:[", "]\n"},
    {Message::OutputFile,             "Output file:[", "]\n"},
    {Message::OutputIsInput,          "Output file [", "] is the input file\n"},
    {Message::OutputIsOtherFile,      "Output file [", "] would replace [", "], which differs only in letter case\n"},
    {Message::CannotOpenOutput,       "Can't open File [", "]\n"},
    {Message::CannotOpenInput,        "s1-s9 record cannot open '", "'\n"},
    {Message::FormatError,            "s1-s9 record format error in '", "', line ", "\n"},
    {Message::HexFormatError,         "Intel HEX record format error in '", "', line ", "\n"},
    {Message::AddressAboveMemory,     "address above $FFFF in '", "', line ", "\n"},
    {Message::InvalidLoadAddress,     "Invalid load address '", "'\n"},
    {Message::CannotOpenBinary,       "binary file cannot open '", "'\n"},
    {Message::EmptyBinary,            "binary file '", "' is empty\n"},
    {Message::BinaryDoesNotFit,       "binary file '", "' does not fit below $10000\n"},
    {Message::WriteError,             "Write error on '", "'\n"},
    {Message::HexEndMissing,          "tamsil: warning: '", "' ends before its end record (type 01): loaded what it holds\n"},
    // Info file errors: the place (FILE:LINE) is the first parameter.
    {Message::InvalidInfoOption,      "Info file name missing in '", "'\n"},
    {Message::CannotOpenInfoFile,     "Info file cannot open '", "'\n"},
    {Message::InfoCannotOpenInclude,  "", ": info file cannot open '", "'\n"},
    {Message::InfoIncludeCycle,       "", ": info file includes itself: '", "'\n"},
    {Message::InfoUnknownCommand,     "", ": unknown command '", "'\n"},
    {Message::InfoBadAddress,         "", ": bad address '", "' (one to four hex digits)\n"},
    {Message::InfoBadRange,           "", ": bad range '", "' (ADDR-ADDR or ADDR)\n"},
    {Message::InfoBadName,            "", ": bad name '", "' (1 to 16 letters, digits or _, not a digit first)\n"},
    {Message::InfoRegisterName,       "", ": name '", "' is a register\n"},
    {Message::InfoAddressFormName,    "", ": name '", "' is the form of another address\n"},
    {Message::InfoNameTwice,          "", ": name '", "' already names another address\n"},
    {Message::InfoAddressNamedTwice,  "", ": address already has another name than '", "'\n"},
    {Message::InfoMissingFile,        "", ": include needs a file name\n"},
    {Message::InfoExtraText,          "", ": unexpected text '", "'\n"},
    {Message::NoDataRecord,           "no data record in '", "'\n"},
    {Message::InputTooLarge,          "input file '", "' is larger than 16 MiB\n"},
    {Message::ResponseFileTooLarge,   "response file '", "' is larger than 16 MiB\n"},
    {Message::InfoFileTooLarge,       "Info file '", "' is larger than 16 MiB\n"},
    {Message::InfoIncludeTooLarge,    "", ": info file '", "' is larger than 16 MiB\n"},
    {Message::OutOfMemory,            "tamsil: out of memory\n", ""},
    // Warnings and notices, always on standard error.
    {Message::RecordWraps,            "", ": warning: record runs past $FFFF and wraps to $0000\n"},
    {Message::RecordsAfterEnd,        "", ": warning: a record after the end record is not read\n"},
    {Message::ArgumentIgnored,        "tamsil: '", "' ignored (options begin with '-')\n"},
    {Message::AddressIgnored,         "tamsil: '", "' ignored: write ", "\n"},
    {Message::OnlyFirstLetterCounts,  "tamsil: in '", "' only '", "' counts\n"},
    {Message::OnlyFirstLetterCountsSplit, "tamsil: in '", "' only '", "' counts: write ", "\n"},
    // The loader's messages also on standard error: those of the file after
    // the program's name, those of a record as FILE:LINE with what is wrong.
    {Message::ProgramPrefix,          "tamsil: ", ""},
    {Message::RecordFormatError,      "", ": error: s1-s9 record format error: ", "\n"},
    {Message::NotHexDigit,            "'", "' is no hex digit"},
    {Message::RecordEndsEarly,        "the record ends after ", " of the ", " bytes its count gives"},
    {Message::RecordEndsBeforeCount,  "the record ends before its count", ""},
    {Message::CountTooSmall,          "its count $", " leaves no room for the address and the checksum"},
    {Message::BadChecksum,            "", ": warning: bad checksum (the record says $", ", its bytes give $", ")\n"},
    {Message::HexRecordFormatError,   "", ": error: Intel HEX record format error: ", "\n"},
    {Message::RecordAboveMemory,      "", ": error: address above $FFFF: ", "\n"},
    {Message::NoRecordMark,           "'", "' where a record begins with ':'"},
    {Message::OddDigits,              "an odd number of hex digits", ""},
    {Message::CountDisagrees,         "its count $", " gives ", " bytes, the line holds ", " bytes"},
    {Message::ChecksumRefused,        "bad checksum (the record says $", ", its bytes give $", ")"},
    {Message::UnknownRecordType,      "record type $", " is none of 00 to 05"},
    {Message::WrongRecordLength,      "a record of type $", " holds ", " data bytes"},
    {Message::BeginsAboveMemory,      "the record begins at $", " (memory ends at $FFFF)"},
    {Message::CyclesNeedExtended,     "tamsil: --cycles writes the cycles into the comments of -x: ignored without -x\n", ""},
};
// clang-format on

constexpr bool messagesInOrder() {
    // Each row's id is compared with its position before the counter steps on. With the rows of
    // Banner and Usage exchanged, position 1 would hold id 2 and the result would be false.
    int row = 0;
    for (const MessageText &m : messageTable)
        if (static_cast<int>(m.id) != row++) return false;
    // The loop alone would accept a table whose last rows are missing, since those left are still
    // in order; the count catches that.
    return row == static_cast<int>(Message::CyclesNeedExtended) + 1;
}
// Checked while compiling, because say indexes the table without a test of its own: a row out of
// place would print the wrong message, a missing one would be read past the end.
static_assert(messagesInOrder(), "one row per message, in the order of Message");

// The name a write error gives to the console.
constexpr std::string_view standardOutputName = "standard output";

// Parameters are text, so a caller turns numbers into digits first. One that the message needs but
// the call leaves out is written as nothing, and one that the message has no place for is ignored.
// CountDisagrees with "10", "21" and "20" gives "its count $10 gives 21 bytes, the line holds 20
// bytes".
inline void say(std::ostream &out, Message message, std::string_view parameter = {}, std::string_view second = {},
                std::string_view third = {}) {
    const MessageText &row = messageTable[static_cast<int>(message)];
    out << row.text;
    // The test is on the first character of the closing text, not on the parameter, so an empty
    // parameter still gets its closing quote or bracket.
    if (*row.closing) out << parameter << row.closing;
    // A row with a third piece has a second parameter even if nothing fixed follows it, hence the
    // test of both pieces.
    if (*row.second || *row.third) out << second << row.second;
    if (*row.third) out << third << row.third;
}

}  // namespace tamsil
