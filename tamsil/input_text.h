// Reading an input file whole.  Takes a file name; gives its bytes as one
// text, or false when it cannot be opened or read (a folder cannot).  Used
// by the loaders of the text formats.
#pragma once

#include <string>

namespace tamsil {

bool readInputText(const std::string &fileName, std::string &text);

}  // namespace tamsil
