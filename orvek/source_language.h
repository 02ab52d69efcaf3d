// The two source languages orvek reads: the classic Motorola one, and the
// extended one of option -x, which also takes the forms of later Motorola
// assemblers and of ASxxxx (comments after ';', closing quotes, '0x' and
// '0FFh' numbers, parentheses, dot directives, INCLUDE ...). A line that
// assembles without error in the classic language means the same in both.
#pragma once

#include <cstdint>

namespace orvek {

enum class SourceLanguage : std::uint8_t { Classic, Extended };

}  // namespace orvek
