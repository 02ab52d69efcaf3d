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
};

// Warnings: told on standard error as FILE:LINE: warning: TEXT, never
// counted, never in the listing; the detail replaces a %s.
enum class LineWarning {
    TextReadAsComment,     // takes the text
    EvaluatedLeftToRight,
    EndOperandIgnored,     // takes the text
};

constexpr std::string_view LINE_WARNING_TEXT[] = {
    "text after the operand read as a comment: '%s'",
    "evaluated left to right",
    "text after END read as a comment: '%s'",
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
};
// clang-format on
static_assert(sizeof LINE_MESSAGE_TEXT / sizeof LINE_MESSAGE_TEXT[0] ==
                  static_cast<std::size_t>(LineMessage::IfWithoutEndif) + 1,
              "one text per line message");

static_assert(sizeof LINE_WARNING_TEXT / sizeof LINE_WARNING_TEXT[0] ==
                  static_cast<std::size_t>(LineWarning::EndOperandIgnored) + 1,
              "one text per warning");

constexpr std::string_view text(LineMessage m) { return LINE_MESSAGE_TEXT[static_cast<std::size_t>(m)]; }
constexpr std::string_view text(LineWarning w) { return LINE_WARNING_TEXT[static_cast<std::size_t>(w)]; }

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
    "\t-e -E    : messages also to standard error as FILE:LINE: error: MESSAGE\n",
    "\t-z -Z    : direct forms for forward references below $100\n",
    "\t-DNAME[=VALUE] : define NAME (1 or VALUE) before the first line\n",
    "\t-IDIR    : search DIR for included files\n",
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
constexpr const char *EDITOR_WARNING = ": warning: ";   // FILE:LINE: warning: TEXT
}  // namespace console

}  // namespace orvek
