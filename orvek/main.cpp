// orvek: MC68HC11 cross assembler. main only hands the command line to the
// run object and returns its exit code.
#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "orvek.h"

int main(int argc, char **argv) {
    // A closed pipe must show up as a write error, not kill the process.
    std::signal(SIGPIPE, SIG_IGN);
    std::vector<std::string> args(argv + 1, argv + argc);
    orvek::Orvek run(std::cin, std::cout, std::cerr);
    return static_cast<int>(run.run(args));
}
