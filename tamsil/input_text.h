// Reading a whole input file (an S-record or Intel HEX file, an info file,
// a response file) into memory, up to a bound.  Takes a name; gives its
// text, or why there is none.  A file that never ends (/dev/zero, a pipe
// that keeps writing) stops at the bound instead of taking all memory.  It
// never prints.
#pragma once

#include <cstddef>
#include <string>

namespace tamsil {

// 16 MiB: about a hundred times an S-record file of the whole 64 KiB memory.
constexpr std::size_t largestInput = std::size_t{16} << 20;

enum class InputText { Read, CannotOpen, TooLarge };

// A folder, a file that cannot be opened and a read that fails are
// CannotOpen; more than largestInput bytes are TooLarge.
InputText readInputText(const std::string &name, std::string &text);

}  // namespace tamsil
