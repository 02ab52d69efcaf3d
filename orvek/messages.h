// Every text orvek shows a user, in one place: the messages recorded against
// a source line, and the fixed texts of the console (banner, help, prompts,
// file and fatal messages). Nothing else in the assembler spells a message.
#pragma once

#include <cstddef>
#include <string_view>

namespace orvek {

// Messages recorded against a source line; each is listed under the line.
enum class LineMessage {
    InvalidLabel,
    ExtraCharacterAfterString,
    OpcodeError,
    PhaseErrorSymbolLost,      // takes the address and the label
    MultiDefinedLabel,
    PhaseErrorBetweenPasses,   // takes the address, the label and its pass-1 value
    UndefinedLabel,
    SyntaxErrorInTerm,
    IllegalCharInOperand,
    SyntaxErrorInIndex,
    ImmediateOrIndex,
    ExtraCharacterInOperand,
    ForwardReferenceInOrg,
    ForwardReferenceInRmb,
    SetChangedAnotherLabel,
    EquNeedsLabel,
    BranchOutOfRange,
    NeedRegisterOperand,
    ValueOutOfRange,
    ImmediateNotAllowed,
    InvalidAddressingMode,
    BitImmediateNotAllowed,
    OperandMustBeInZeroPage,
    RequiredSecondOperand,
    RequiredThirdOperand,
    DivisionByZero,
    // the extended language only
    ForwardReferenceInCount,
    IncludeOpenError,          // takes the file name
    IncludeCycle,              // takes the file name
    IncludeTooDeep,            // takes the file name
    UnsupportedProcessor,
    ForwardReferenceInCondition,
    ElseWithoutIf,
    EndifWithoutIf,
    IfWithoutEndif,
    EndpWithoutProc,
    // the classic language: a piece of a line longer than 127 characters
    LineTooLong,
};

// Warnings: told on standard error as FILE:LINE: warning: TEXT, never
// counted, never in the listing; the details replace the %s in order.
enum class LineWarning {
    TextReadAsComment,     // takes the text
    EvaluatedLeftToRight,
    EndOperandIgnored,     // takes the text
    AlreadyWritten,        // takes the address (4 hex digits) and the line
    AlreadyWrittenInFile,  // takes the address, the line and its file
    WrapsPastTop,
    LabelCut,              // takes the label as written
    QuotesReadAsCharacters,   // takes the operand read as strings
};

constexpr std::string_view LINE_WARNING_TEXT[] = {
    "text after the operand read as a comment: '%s'",
    "evaluated left to right",
    "text after END read as a comment: '%s'",
    "$%s already written by line %s",
    "$%s already written by line %s of %s",
    "code runs past $FFFF and wraps to $0000",
    "label '%s' is cut to its first 32 characters",
    "quotes read as character constants, as classically: '%s' (a string in double quotes is always one)",
};

// Texts of the line messages, in the order of LineMessage. Five carry printf
// conversions; all end with their line feed.
// clang-format off
constexpr std::string_view LINE_MESSAGE_TEXT[] = {
    "invalid label\n",
    "Extra character\n",
    "opcode error\n",
    "Phase error (symbol lost in table) at %04X (%s)\n",
    "Multi defined label\n",
    "Phase error between phases at %04X (%s:%04X)\n",
    "Undefined label\n",
    "Syntax error\n",
    "Illegal char in operand\n",
    "syntax error\n",
    "immediet or index\n",
    "extra character in operand\n",
    "Forward reference in org\n",
    "Forward reference in rmb\n",
    "SET changed another label\n",
    "equ need label\n",
    "branch out of range\n",
    "need register operand\n",
    "value out of range\n",
    "immediet not allowed\n",
    "Invalid addressing mode\n",
    "Immediate not allowed\n",
    "operand must be in zeropage\n",
    "required 2nd operand\n",
    "required 3rd operand\n",
    "Division by zero\n",
    "Forward reference in count\n",
    "include file '%s' open error\n",
    "include file '%s' is already being read\n",
    "include file '%s' nested too deep\n",
    "unsupported processor\n",
    "Forward reference in condition\n",
    "ELSE without IF\n",
    "ENDIF without IF\n",
    "IF without ENDIF\n",
    "ENDP without PROC\n",
    "line too long\n",
};
// clang-format on
static_assert(sizeof LINE_MESSAGE_TEXT / sizeof LINE_MESSAGE_TEXT[0] ==
                  static_cast<std::size_t>(LineMessage::LineTooLong) + 1,
              "one text per line message");

static_assert(sizeof LINE_WARNING_TEXT / sizeof LINE_WARNING_TEXT[0] ==
                  static_cast<std::size_t>(LineWarning::QuotesReadAsCharacters) + 1,
              "one text per warning");

constexpr std::string_view text(LineMessage m) { return LINE_MESSAGE_TEXT[static_cast<std::size_t>(m)]; }
constexpr std::string_view text(LineWarning w) { return LINE_WARNING_TEXT[static_cast<std::size_t>(w)]; }

// The field an editor line points at when the message names no place in
// the operand: the column where that field begins.
enum class FaultField { Line, Label, Mnemonic, Operand };

constexpr FaultField faultField(LineMessage m) {
    switch (m) {
    case LineMessage::InvalidLabel:
    case LineMessage::PhaseErrorSymbolLost:
    case LineMessage::MultiDefinedLabel:
    case LineMessage::PhaseErrorBetweenPasses:
    case LineMessage::SetChangedAnotherLabel: return FaultField::Label;
    case LineMessage::OpcodeError:
    case LineMessage::EquNeedsLabel:
    case LineMessage::NeedRegisterOperand:
    case LineMessage::ElseWithoutIf:
    case LineMessage::EndifWithoutIf:
    case LineMessage::IfWithoutEndif:
    case LineMessage::EndpWithoutProc: return FaultField::Mnemonic;
    case LineMessage::LineTooLong: return FaultField::Line;
    default: return FaultField::Operand;
    }
}

// The details of the editor lines (-e), "FILE:LINE:COLUMN: error: MESSAGE:
// DETAIL": what a person needs beyond the classic text. printf formats.
namespace detail {
constexpr const char *INVALID_LABEL = "'%s' does not begin with a letter or '_'";
constexpr const char *AFTER_STRING = "'%s' follows the closing %c of the string";
constexpr const char *NO_MNEMONIC = "'%s' is no HC11 mnemonic or directive";
constexpr const char *EXTENDED_READS_IT = "; -x reads it";
constexpr const char *SYMBOL_LOST = "the first pass did not define '%s' on this line";
constexpr const char *DEFINED_AT = "'%s', defined at lines ";   // then the lines
constexpr const char *LINE_OF_FILE = "%u of %s";
constexpr const char *AND = " and ";
constexpr const char *ON_COMMAND_LINE = "-D";
constexpr const char *PHASE = "'%s' was $%04X in the first pass, the line is at $%04X now";
constexpr const char *UNDEFINED = "'%s'";
constexpr const char *DID_YOU_MEAN = "; did you mean '%s'?";
constexpr const char *CUT_AT_16 = "; names count 16 characters without -x";
constexpr const char *NO_TERM_AT_END = "a value is missing at the end of the operand";
constexpr const char *NO_TERM = "'%c' begins no number, character or name";
constexpr const char *TOO_DEEP = "more than 64 parentheses or byte selections nested";
constexpr const char *AFTER_VALUE = "'%c' cannot follow a value";
constexpr const char *NO_CLOSING_PARENTHESIS = "')' is missing";
constexpr const char *NO_INDEX_REGISTER = "'%s' is not an index register (X or Y)";
constexpr const char *NO_REGISTER_AFTER_COMMA = "an index register (X or Y) is missing after ','";
constexpr const char *IMMEDIATE_AND_INDEX = "an operand is either immediate ('#') or indexed (',X'), not both";
constexpr const char *EXTRA_TEXT = "'%s' after the operand";
constexpr const char *FORWARD_IN = "%s needs a value known here, not one of a label defined further down";
constexpr const char *SET_ON_LABEL = "'%s' is a label or an EQU name (line %u); SET changes only names it made";
constexpr const char *EQU_WITHOUT_LABEL = "%s gives its value to a label in the first column; this line has none";
constexpr const char *BRANCH_TOO_FAR = "target $%04X is %ld bytes away (-128 to +127)";
constexpr const char *WHICH_REGISTER = "'%s' needs a register letter: %s";
constexpr const char *NOT_ONE_BYTE = "$%04X does not fit in one byte";
constexpr const char *OFFSET_NOT_ONE_BYTE = "offset $%04X does not fit in one byte (0 to 255)";
constexpr const char *NO_IMMEDIATE = "'%s' takes an address, not an immediate value";
constexpr const char *NO_ADDRESS = "'%s' needs an address";
constexpr const char *NO_DIRECT_FORM = "'%s' has no direct form to force with '<'";
constexpr const char *JUMP_FORMS = "'%s' takes an address or an indexed operand";
constexpr const char *BIT_ADDRESS = "the first operand of '%s' is an address, not an immediate value";
constexpr const char *NOT_ZERO_PAGE = "$%04X is above $00FF; '%s' reaches $0000-$00FF directly, or any address by index";
constexpr const char *BIT_FIELDS = "'%s' takes %s";
constexpr const char *BIT_SET_FIELDS = "an address and a mask";
constexpr const char *FILL_FIELDS = "a value and a count";
constexpr const char *BIT_BRANCH_FIELDS = "an address, a mask and a branch target";
constexpr const char *DIVISOR_ZERO = "the divisor is 0";
constexpr const char *INCLUDE_UNREADABLE = "no file of that name can be read";
constexpr const char *INCLUDE_CYCLE = "the file is already open further up the chain of INCLUDE lines";
constexpr const char *INCLUDE_DEPTH = "more than 32 files nested";
constexpr const char *PIECE = "characters from column %u on are read as a line of their own (at most 127; -x reads lines whole)";
constexpr const char *NOT_THE_HC11 = "'%s' is no processor of the HC11 family (68HC11, 68HC711, 68HC811 ...)";
constexpr const char *DUP_COUNT = "the count of DUP";
constexpr const char *NO_IF_OPEN = "no IF is open in this file";
constexpr const char *IF_LEFT_OPEN = "no ENDIF closes this IF before the end of its file";
constexpr const char *NO_PROC_OPEN = "no PROC is open";
constexpr const char *INCLUDED_FROM = "note: included from ";   // FILE:LINE
}  // namespace detail

// Fixed console texts. Those with printf conversions are marked.
namespace console {
constexpr const char *BANNER = "ORVEK motorola's MC68HC11 Cross assembler Ver1.00 (%s)\n\n";  // build date
constexpr const char *HELP[] = {
    "\noptions:\n\n",
    "\t-c -C    : console list(list file not generate)\n",
    "\t-o -O    : object only (list file not generate)\n",
    "\t-l -L    : list only   (object file not generate)\n",
    "\t-s -S    : Symbol list \n",
    "\t-t -T    : Trancate list at 79 column\n",
    "\t-x -X    : extended source language (';' comments, INCLUDE, ASxxxx directives ...)\n",
    "\t-e -E    : messages also to standard error as FILE:LINE:COLUMN: error: MESSAGE: DETAIL\n",
    "\t-z -Z    : direct forms for forward references below $100\n",
    "\t-DNAME[=VALUE] : define NAME (1 or VALUE) before the first line\n",
    "\t-IDIR    : search DIR for included files\n",
    "\t--object=FILE, --listing=FILE : name the object and listing files\n",
    "\t-h -H -? : help        (command usage)\n",
};
constexpr const char *OPTION_SUMMARY[] = {
    "options:\n",
    "\tc or C : console list(list file not generate)\n",
    "\to or O : object only (list file not generate)\n",
    "\tl or L : list only   (object file not generate)\n",
    "\tt or T : Trancate list at 79 column\n",
    "\ts or S : Symbol list \n",
    "\tx or X : extended source language\n",
    "\te or E : messages also to standard error as FILE:LINE\n",
    "\tz or Z : direct forms for forward references below $100\n",
    "\t-DNAME[=VALUE], -IDIR : define a name, search a folder (command line only)\n",
};
constexpr const char *VERSION = "orvek 1.00\n";
constexpr const char *PROMPT_SOURCE = "Enter source file :";
constexpr const char *PROMPT_OPTION = "Enter option :";
constexpr const char *SHOW_SOURCE = "Source file:";
constexpr const char *SHOW_OBJECT = "Object file:";
constexpr const char *SHOW_LISTING = "List   file:";
constexpr const char *SOURCE_OPEN_ERROR = "source file '%s' open error\n";
constexpr const char *OBJECT_KIND = "object file";
constexpr const char *LISTING_KIND = "listing file";
constexpr const char *IS_THE_SOURCE = "%s '%s' is the source file\n";  // kind, name
constexpr const char *OPEN_ERROR = "%s '%s' open error\n";            // kind, name
constexpr const char *BAD_DEFINITION_BEFORE = "orvek: -D";   // the definition, then:
constexpr const char *BAD_DEFINITION_AFTER = ": not a name and a value\n";
constexpr const char *SYMBOL_TABLE_OVERFLOW = "symbol table overflow\n";
constexpr const char *TOTAL_ERRORS = "\nTotal error(s) = %5ld";
constexpr const char *BYTES_FREE = "\t\t\t%lu bytes free\n";
constexpr const char *NO_MEMORY_FOR_NODE = "*** Memory overflow for string node\n";
constexpr const char *NO_MEMORY_FOR_STRING = "*** Memory overflow for string storage\n";
constexpr const char *WRITE_ERROR = "Write error on '%s'\n";
constexpr const char *STANDARD_OUTPUT = "standard output";
constexpr const char *STANDARD_ERROR = "standard error";
constexpr const char *EDITOR_ERROR = ": error: ";   // FILE:LINE: error: MESSAGE
constexpr const char *PROGRAM_PREFIX = "orvek: ";   // the fatal messages on standard error (-e)
constexpr const char *EDITOR_WARNING = ": warning: ";   // FILE:LINE: warning: TEXT

// Refusals and warnings beyond the classic texts. The refusals of a file go
// to the console like the open errors; the rest go to standard error. The
// warnings of a line are LineWarning texts above.
constexpr const char *SOURCE_TOO_LARGE = "source file '%s' is larger than 16 MiB\n";
constexpr const char *INCLUDE_TOO_LARGE = "include file '%s' is larger than 16 MiB\n";   // after FILE:LINE:
constexpr const char *IS_THE_OBJECT = "%s '%s' is the object file\n";              // kind, name
constexpr const char *IS_AN_INCLUDED_FILE = "%s '%s' is an included source file\n";   // kind, name
constexpr const char *NO_MEMORY = "orvek: memory ran out\n";
constexpr const char *ANSWER_TOO_LONG = "orvek: an answer longer than 64 KiB\n";
constexpr const char *ARGUMENT_IGNORED = "orvek: '%s' ignored (options begin with '-')\n";
constexpr const char *ONLY_FIRST_LETTER_COUNTS = "orvek: in '%s' only '%s' counts: write %s\n";
constexpr const char *UNKNOWN_LONG_OPTION = "orvek: unknown option '%s'\n";
constexpr const char *NO_FILE_NAMED = "orvek: '%s' names no file\n";
constexpr const char *OUTPUT_OPTION_IGNORED = "orvek: '%s%s' ignored: %s\n";   // option, name, why
constexpr const char *CYCLES_WITHOUT_LISTING =
    "orvek: -y (--cycles) shows its column only on the lines with messages: -o writes no listing file\n";
constexpr const char *SEMICOLON_HINT =
    "orvek: %s lines begin with ';': the option -x reads ';' comments and the other common dialects\n";
constexpr const char *SEMICOLON_HINT_ONE =
    "orvek: %s line begins with ';': the option -x reads ';' comments and the other common dialects\n";
}  // namespace console

}  // namespace orvek
