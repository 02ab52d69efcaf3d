// orvek: two-pass cross assembler for the Motorola MC68HC11.
//
// One Orvek object holds everything one assembly run needs: the options, the
// pass and line state, the symbol table, the error list and the output text.
// The routines keep the classic names and mostly take no arguments; they talk
// through the members below, so several runs can live in one process.
#pragma once

#include <cstdint>
#include <deque>
#include <iosfwd>
#include <string>
#include <unordered_map>
#include <vector>

namespace orvek {

// Exit codes of a run.
constexpr int EXIT_OK = 0;        // no error; also after the help text
constexpr int EXIT_FILE = 1;      // a file cannot be opened or written, memory ran out, input ended at a prompt
constexpr int EXIT_SYMFULL = 2;   // symbol table overflow in pass 1
constexpr int EXIT_ERRORS = 3;    // assembled, and at least one error was reported
constexpr int EXIT_OPTION = 4;    // an unknown option letter on the command line

// One row of the instruction table. `cls` is the instruction class (the word
// `class` is taken by C++); the closing row holds -1.
struct TABLE {
    int16_t len;         // opcode bytes of the base form; 0 for directives
    int16_t opcode[4];   // opcode bytes, or the directive number in opcode[0]
    char mnem[8];        // upper-case mnemonic, empty in the closing row
    int8_t cls;
};

constexpr int TABLE_SIZE = 110;
extern const TABLE table[TABLE_SIZE];

// Directive numbers, kept in opcode[0] of the class 0 rows.
enum Directive { D_ORG, D_EQU, D_SET, D_END, D_OPT, D_NAM, D_FCB, D_FDB, D_FCC, D_RMB };

// Symbol flag bits. The C library may define L_SET (an old name of SEEK_SET).
#ifdef L_SET
#undef L_SET
#endif
constexpr uint16_t L_DEF = 0x80;    // the value is valid
constexpr uint16_t L_MULTI = 0x40;  // the name was defined more than once
constexpr uint16_t L_SET = 0x04;    // the record was created by SET
constexpr uint16_t L_EQU = 0x02;    // the value was assigned by EQU or SET
constexpr uint16_t L_ORG = 0x01;    // the label stands on an ORG line

// Line marker of a value that rests on a forward reference; printed as -1.
// Line numbers are 32 bits wide, so sources of any length number on.
constexpr uint32_t FORWARD_LINE = 0xFFFFFFFFu;

struct LABEL {
    LABEL *p = nullptr;   // next record in creation order
    char name[33] = {};   // as written, at most 32 characters
    uint16_t value = 0;
    uint16_t flag = 0;
    uint32_t line = 0;    // line that created the record, or FORWARD_LINE
};

// One recorded message of the current line.
struct NODE {
    NODE *node = nullptr;
    std::string string;
};

// Messages recorded against a source line.
namespace msg {
constexpr const char *INVALID_LABEL = "invalid label\n";
constexpr const char *EXTRA_CHARACTER = "Extra character\n";
constexpr const char *OPCODE_ERROR = "opcode error\n";
constexpr const char *PHASE_LOST = "Phase error (symbol lost in table) at %04X (%s)\n";
constexpr const char *MULTI_DEFINED = "Multi defined label\n";
constexpr const char *PHASE_BETWEEN = "Phase error between phases at %04X (%s:%04X)\n";
constexpr const char *UNDEFINED_LABEL = "Undefined label\n";
constexpr const char *SYNTAX_TERM = "Syntax error\n";
constexpr const char *ILLEGAL_CHAR = "Illegal char in operand\n";
constexpr const char *SYNTAX_INDEX = "syntax error\n";
constexpr const char *IMMEDIATE_INDEX = "immediet or index\n";
constexpr const char *EXTRA_IN_OPERAND = "extra character in operand\n";
constexpr const char *FORWARD_ORG = "Forward reference in org\n";
constexpr const char *FORWARD_RMB = "Forward reference in rmb\n";
constexpr const char *SET_CHANGED = "SET changed another label\n";
constexpr const char *EQU_NEED_LABEL = "equ need label\n";
constexpr const char *BRANCH_RANGE = "branch out of range\n";
constexpr const char *NEED_REGISTER = "need register operand\n";
constexpr const char *VALUE_RANGE = "value out of range\n";
constexpr const char *IMMEDIATE_NOT_ALLOWED = "immediet not allowed\n";
constexpr const char *INVALID_MODE = "Invalid addressing mode\n";
constexpr const char *BIT_IMMEDIATE = "Immediate not allowed\n";
constexpr const char *ZEROPAGE = "operand must be in zeropage\n";
constexpr const char *REQUIRED_2ND = "required 2nd operand\n";
constexpr const char *REQUIRED_3RD = "required 3rd operand\n";
constexpr const char *DIVISION_BY_ZERO = "Division by zero\n";
}  // namespace msg

// Addressing modes returned by oprand.
constexpr int MODE_NONE = -1;
constexpr int MODE_IMM = 0;
constexpr int MODE_DIR = 1;
constexpr int MODE_IDX = 2;
constexpr int MODE_EXT = 3;

class Orvek {
public:
    // Console streams: prompts read from `in`; messages go to `out`, the
    // out-of-memory and write-failure messages to `errs`.
    Orvek(std::istream &in, std::ostream &out, std::ostream &errs);
    ~Orvek();
    Orvek(const Orvek &) = delete;
    Orvek &operator=(const Orvek &) = delete;

    // Runs the assembler on the arguments that follow the program name and
    // returns the exit code.
    int run(const std::vector<std::string> &args);

    // ---- run options, files, error count (driver) ----
    int cflg = 0, oflg = 0, lflg = 0, sflg = 0, tflg = 0;
    std::string sfile, ofile, lfile;
    long err = 0;   // wide, so that the total never wraps to 0

    // ---- pass and line state (pass loop) ----
    int pass = 0;
    uint32_t lineno = 0;
    uint16_t addr = 0;
    LABEL *labp = nullptr;
    int errline = 0;
    unsigned char op[5] = {};
    int len = 0;

    // ---- line fields ----
    // buf holds at most 127 characters of a line, its line end included.
    char buf[128] = {};
    int b = 0;
    char label[64] = {};
    // The mnemonic buffer takes any field of a 127-character line, so a long
    // field is never cut; it simply names no instruction.
    char mnemonic[136] = {};
    char operand[264] = {};
    // The register letter as written: the fourth character of a joined
    // mnemonic (LDAA) or the letter written apart (LDA A); 0 when none.
    char regch = 0;

    // ---- instruction match ----
    int opcode = 0;
    int cls = -1;

    // ---- expressions ----
    int pp = 0;
    uint16_t opr = 0;
    uint32_t maxln = 0;
    int flag = 0;
    char symbol[64] = {};
    int iyflag = 0;

    // ---- data bytes of FCB, FDB, FCC ----
    // A line of 127 characters cannot produce more than 254 bytes.
    unsigned char obj[512] = {};
    int o = 0;

    // ---- listing ----
    char lbuf[1024] = {};
    char objhex[10] = {};
    int objhp = 0;
    uint16_t tadr = 0;
    int ot = 0;

    // ---- symbol table ----
    LABEL *labeltop = nullptr, *labelast = nullptr;

    // ---- error list ----
    NODE *errorroot = nullptr;

    // ---- pending S-record ----
    uint8_t count = 0;
    uint8_t cksum = 0;
    uint16_t taddr = 0;
    uint16_t oaddr = 0;
    char objbuf[65] = {};
    int pbuf = 0;
    bool firstbyte = true;

    // ---- the routines ----
    // Both passes over src, the end of the object file and the symbol list;
    // inithex must have run.
    void passes();
    void assemble(int pas);

    bool getln();
    void getlabel();
    void getmnem();
    void getoperand();
    void matchmnem();

    uint16_t expr();
    uint16_t term();
    int oprand();

    void directive();
    void inherent();
    void branch();
    void stack();
    void memory();
    void bitop();

    LABEL *registlabel(const char *name);
    LABEL *searchlabel(const char *name);
    void listlabel();

    void error(const char *str);
    void errorout();

    void inithex();
    void puthex(int sel, uint16_t iaddr, unsigned data);
    void putrec();

    // Listing helpers.
    void lformat(const char *fmt, ...);
    void listop();
    void listline(const char *code);
    void listcomment();
    void listdata_first();
    void listdata_rest();
    void listout();
    void lstput(const char *s);
    void conput(const char *s);

    // Output text not yet written: console (LF line ends), listing and
    // object (CR LF line ends, as in the files).
    const std::string &context() const { return con_; }
    const std::string &lsttext() const { return lst_; }
    const std::string &objtext() const { return objtxt_; }

    // Source text, read whole; a rewind sets srcpos back to 0.
    std::string src;
    size_t srcpos = 0;

private:
    std::istream &in_;
    std::ostream &out_;
    std::ostream &errs_;
    std::string con_, lst_, objtxt_;
    std::ofstream *objfp_ = nullptr, *lstfp_ = nullptr;
    std::deque<LABEL> labels_;
    std::unordered_map<std::string, LABEL *> index_;
    std::string key_;
    const std::string &foldname(const char *name);
    bool writefail_ = false;
    std::string writefailname_;

    int drive(const std::vector<std::string> &args);
    bool readline(std::string &line);
    void listasm();
    void showoptions();
    void deflabel();
    void frame();
    void flushcon();
    void flushfile(std::ofstream *f, std::string &text, const std::string &name);
    bool closefiles();
    [[noreturn]] void fatal(int code);
    void clearerrors();
};

// Thrown inside a run to end it with an exit code; caught by run().
struct RunEnd {
    int code;
};

}  // namespace orvek
