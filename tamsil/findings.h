// What the analysis finds (analysis.h), as a plain value that its passes
// and the trial decoding (trial_decoding.h) pass on and the tracer and the
// emitter read: entry points each with the reason it was found, address
// tables with their words, text after calls and routines that never return;
// and what the passes learnt of calls, which only they ask.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tamsil {

enum class EntryReason : std::uint8_t {
    StartRecord,    // the start address of the end record
    LowestAddress,  // the first loaded byte of an image without vectors
    AddressTable,   // a word of an address table; source: the table's first byte
    CodePointer,    // a 16-bit immediate stored to memory; source: the load
    PseudoVector,   // a JMP slot at $00C4-$00FF; source: the slot
    JumpTable,      // a JMP in a table of JMPs; source: the table's first JMP
    ComputedJump,   // a word of the table a LDX n,X / JMP 0,X reads; source: the JMP
    AfterPathEnd,   // a run of instructions right after code; source: the path's last instruction
    // Found by running the code (by: the entry the run started from):
    AfterCallData,  // where a run of the routine returns past its call; source: the routine;
                    // slot: 1 when the bytes between are text, 0 for parameters
    StoredByRun,    // a word a run stores into memory; source: where
    JumpedByRun,    // a jump through a register or a pushed address; source: the jump
    CopiedByRun,    // code a run copies into RAM and enters there; source: the RAM address
    AfterSwiData,   // where the run of the SWI handler returns past an SWI; source: the SWI;
                    // slot as AfterCallData
    CopiedAndCalled,  // code a run copies into RAM that traced code calls or jumps to there by
                      // its address; source: the RAM address; slot: the call
};

struct FoundEntry {
    std::uint16_t address;
    EntryReason reason;
    std::uint16_t source;
    // CodePointer: the pseudo-vector slot the pointer is stored into, or -1.
    int slot = -1;
    // Found by a run: the vector it started from (0 the SCI, 20 reset), or
    // runFrom plus the address where it started without a vector; else -1.
    std::int32_t by = -1;
};

constexpr std::int32_t runFrom = 0x10000;

// Whether running the code found the entry: its finding stands over a rule's.
inline bool foundByRun(EntryReason reason) {
    return reason == EntryReason::AfterCallData || reason == EntryReason::StoredByRun ||
           reason == EntryReason::JumpedByRun || reason == EntryReason::CopiedByRun ||
           reason == EntryReason::AfterSwiData || reason == EntryReason::CopiedAndCalled;
}

// What a pass learnt of a routine or a call that the other passes ask.
enum class CallFact : std::uint8_t {
    ReadsItsText,        // the routine reads the text after its calls (a rule); address: the routine
    ReturnsPastItsCall,  // a run saw the routine return past its call; address: the routine
    ReturnsToItsCall,    // a run saw it return to the byte after its call without reading its
                         // return address, so from every site; address: the routine
    DecidedByItsRun,     // the run of the call decided where it comes back to; address: the call
};

struct FoundCall {
    std::uint16_t address;
    CallFact fact;
};

// Both ends included.
struct FoundRange {
    std::uint16_t first;
    std::uint16_t last;
};

struct Findings {
    std::vector<FoundEntry> entries;
    // The high bytes of the words of the address tables, in address order
    // within each table.
    std::vector<std::uint16_t> tableWords;
    // Each table from its first to its last byte; the bytes between its
    // words (the names of a command table) are text.
    std::vector<FoundRange> tables;
    // Text after a call; the code goes on after its last byte.
    std::vector<FoundRange> texts;
    // Routines that never return (every path ends in a loop on itself or
    // in a jump to one): the bytes after a call of one are not followed.
    std::vector<std::uint16_t> noReturn;
    // Not counted in size(): they change no reading of the bytes by themselves.
    std::vector<FoundCall> calls;
    // A pass stopped at code that leaves a text for the next round (the
    // bytes after a call of a routine no round has run yet).
    bool leavesText = false;

    std::size_t size() const { return entries.size() + tableWords.size() + texts.size() + noReturn.size(); }
};

}  // namespace tamsil
