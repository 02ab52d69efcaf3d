// tamsil: a tracing disassembler for the MC68HC11 that turns an S-record
// file into orvek source text.  All state of one run lives in one Tamsil
// object, so that several runs can share a process.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <sstream>
#include <string>
#include <vector>

namespace tamsil {

// Flag bits of flagtable, one byte per target address; bits are only added.
constexpr std::uint8_t FLAG_LABEL = 0x80;    // entry point, or jump, call or branch target
constexpr std::uint8_t FLAG_CODE = 0x40;     // first byte of a traced instruction
constexpr std::uint8_t FLAG_BYTEREF = 0x20;  // address used as byte data
constexpr std::uint8_t FLAG_WORDREF = 0x10;  // address used as word data
constexpr std::uint8_t FLAG_IMMREF = 0x08;   // value of a 16-bit immediate operand
// Any of these bits gives an address a label in the generated source.
constexpr std::uint8_t FLAG_NAMED = FLAG_LABEL | FLAG_BYTEREF | FLAG_WORDREF | FLAG_IMMREF;

// Operand forms written by putoperand; OPD_ROW8 and OPD_ROW16 select one of
// the first four by bits 4 and 5 of the opcode.
enum Opd : std::uint8_t {
    OPD_NONE,
    OPD_IMM8,
    OPD_DIR,
    OPD_IDX,
    OPD_EXT,
    OPD_IMM16,
    OPD_REL,
    OPD_DIRMASK,
    OPD_IDXMASK,
    OPD_BITREL,
    OPD_ROW8,
    OPD_ROW16,
};

// What an operand address means, and so which flag it receives.
enum Ref : std::uint8_t {
    REF_NONE,
    REF_LABEL,
    REF_BYTE,
    REF_WORD,
};

// Modes of putdata, putfcc and putfcb.
enum Put : int {
    PUT_BYTE = 0,
    PUT_FLUSH = 1,
};

// One row of the opcode map for an opcode read with no prefix byte.
struct OPCODE {
    std::uint8_t name;  // index into mnemtab
    char acc;           // accumulator letter written at position 3, or 0
    Opd opd1;
    Ref ref1;
    Opd opd2;  // second operand: the branch target of BRSET and BRCLR
    Ref ref2;
    bool pathend;  // the opcode ends a straight-line path
};

// Name changes caused by a prefix byte; index 0 is prefix 18, 1 is 1A, 2 is CD.
constexpr std::uint8_t SAME_NAME = 0xFF;   // keep the name of the plain opcode
constexpr std::uint8_t KEEP_STATE = 0xFF;  // keep the prefix state
struct PREFIXROW {
    std::uint8_t opcode;
    std::uint8_t name[3];
    std::uint8_t state[3];
};

constexpr int MNEMTAB_SIZE = 0x80 + 20;
constexpr int PREFIXTAB_SIZE = 23;
extern const char *const mnemtab[MNEMTAB_SIZE];
extern const OPCODE opcodetab[256];
extern const PREFIXROW prefixtab[PREFIXTAB_SIZE];

// The fatal end of a run: the message is printed, the status is returned.
struct Fatal {
    int status;
};

class Tamsil {
public:
    Tamsil();

    // Runs the program with the arguments after the program name; out is
    // the console, err receives write-error reports.  Returns the exit status.
    int run(const std::vector<std::string> &args, std::ostream &out, std::ostream &err);

    // Memory image and flags, one byte per target address.
    std::vector<std::uint8_t> image;
    std::vector<std::uint8_t> flagtable;
    std::uint16_t lowaddr = 0xFFFF;  // lowest loaded record address
    std::uint16_t highaddr = 0;      // highest loaded byte address

    // Decoder state.
    std::uint32_t pc = 0;  // never wrapped, so isend sees a run past $FFFF
    std::uint32_t nbyte = 0;  // wide enough for a run of prefixes over the whole image
    std::uint8_t prefix = 0;
    int passno = 0;
    bool finished = false;
    bool pathon = false;
    char codetext[26] = {};
    int opdend = 6;  // where the last operand text ended

    // Emission state.
    std::string labelfield;
    bool indata = false;
    std::uint8_t databuf[40] = {};
    int datacnt = 0;
    bool strflg = false;
    std::uint16_t nextaddr = 0xFFFF;
    bool placed = false;  // a reservation has set the counter of the generated source
    // Zero-page addresses used by a direct operand before the place where
    // they would be defined; they are defined by EQU ahead of the body.
    bool early[256] = {};
    bool named(std::uint32_t a) const;

    // Run options.
    bool fflg = false;
    std::string outfile;
    std::string infile;

    // The generated source; eol is the line end written for each "\n".
    std::string text;
    std::string eol = "\n";

    // Console for messages; a private sink until run sets it.
    std::ostream *con;

    // Loader.
    void loadsrec(const std::string &name);
    static int hexdigit(char c);
    // The name loadsrec opens: the argument, with ".S19" when it has no extension.
    static std::string srecname(const std::string &arg);

    // Decoder.
    void disasm();
    void putoperand(std::uint16_t address, std::uint8_t opcode, Opd form, Ref kind);
    std::uint8_t getbyte() const;
    bool isend() const;
    void hexput(int pos, unsigned value);
    void strput(int pos, const char *s);

    // Trace: seed marks the vectors or lowaddr; trace then follows the
    // pending entries through a work list, lowest address first.
    void trace();
    void seed();

    // Emission.
    void emit();
    void putline();
    void putdata(int mode, std::uint8_t byte);
    void putfcc(int mode, std::uint8_t byte);
    void putfcb(int mode, std::uint8_t byte);

    // Reads a start address: one to four hex digits after "-s"; false otherwise.
    static bool startaddress(const std::string &token, std::uint16_t &addr);

private:
    void mark(std::uint16_t addr, std::uint8_t bit);
    void define(std::uint16_t a);
    void say(const std::string &s);
    void readresponse(const std::string &name);
    void setstart(const std::string &token);

    std::ostringstream sink_;
    std::vector<std::uint32_t> *worklist_ = nullptr;
};

}  // namespace tamsil
