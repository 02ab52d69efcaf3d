// tamsil: MC68HC11 source generator.
#include <csignal>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "messages.h"
#include "output_file.h"
#include "tamsil.h"

int main(int argc, char **argv) {
    // Ctrl-C, a kill or a closed terminal leaves no new file behind.
    hc11::removeNewFilesOnSignals();
#ifdef SIGPIPE
    // A closed pipe is reported as a write error instead of ending the process.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    std::vector<std::string> args;
    try {
        args.assign(argv + (argc > 0 ? 1 : 0), argv + argc);
    } catch (const std::bad_alloc &) {
        tamsil::say(std::cerr, tamsil::Message::OutOfMemory);
        return 1;
    }
    int status = tamsil::Driver().run(args, std::cout, std::cerr);
    // A failed write that the run has not reported yet.
    std::cout.flush();
    if (status == 0 && !std::cout) {
        tamsil::say(std::cerr, tamsil::Message::WriteError, tamsil::standardOutputName);
        return 1;
    }
    return status;
}
