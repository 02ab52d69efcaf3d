// orvek: MC68HC11 cross assembler. main only hands the command line to the
// run object and returns its exit code.
#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "orvek.h"
#include "output_file.h"

int main(int argc, char **argv) {
    // Ctrl-C, a kill or a closed terminal leaves no new file behind.
    hc11::removeNewFilesOnSignals();
    // A closed pipe must show up as a write error, not kill the process.
    std::signal(SIGPIPE, SIG_IGN);
    std::vector<std::string> args(argv + 1, argv + argc);
    orvek::Orvek run(std::cin, std::cout, std::cerr);
    return static_cast<int>(run.run(args));
}
