// hc11sim: runs an MC68HC11 image as the chip would, the SCI on standard
// input and output.
#include <unistd.h>

#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "output_file.h"
#include "simulator.h"

int main(int argc, char **argv) {
    // Ctrl-C, a kill or a closed terminal leaves no new file behind (and
    // the terminal as it was).
    hc11::removeNewFilesOnSignals();
#ifdef SIGPIPE
    // A closed pipe is reported as a write error instead of ending the process.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    return hc11sim::Simulator().run(args, std::cout, std::cerr, STDIN_FILENO, STDOUT_FILENO);
}
