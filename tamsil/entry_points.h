// Where the entry points of a run came from, and the address tables known
// before the source is written.  Filled by the driver (-s, the info file),
// the tracer (the vectors, or the lowest loaded address) and, when it is
// there, the analysis (-a) and a loader that reads an end record; read by
// the extended writer for its header and its names.  It holds facts only
// and never traces or writes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tamsil {

enum class EntryOrigin : std::uint8_t {
    Vector,         // an interrupt or reset vector of the image; `from` is its slot
    StartOption,    // -s on the command line or in a response file
    EndRecord,      // the start address of the input's end record
    InfoFile,       // an entry command of an info file
    Analysis,       // found by the analysis (-a)
    LowestAddress,  // no vectors: the first loaded address
};

struct EntryPoint {
    std::uint16_t address = 0;
    EntryOrigin reason = EntryOrigin::StartOption;
    std::uint16_t from = 0;  // the vector slot of a Vector entry
    // What found it, for an Analysis entry ("address table at $E812").
    std::string detail{};
};

// A range of 16-bit addresses, high byte first, from its first to its last
// byte: a jump table, a command table, a list of pointers.
struct TableRange {
    std::uint16_t first = 0;
    std::uint16_t last = 0;
};

struct RunFacts {
    std::vector<EntryPoint> entries;
    // Address tables, named tbl_ at their first byte; the bytes between
    // their words (the names of a command table) are text.
    std::vector<TableRange> tables;
    // The first bytes of the words of the tables, in address order.
    std::vector<std::uint16_t> tableWords;
    // Text where the data of the image does not show it (a message after
    // a call to a routine that prints what follows it).
    std::vector<TableRange> texts;
};

}  // namespace tamsil
