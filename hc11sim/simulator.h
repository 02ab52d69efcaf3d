// One run of hc11sim: reads the command line, loads the image as tamsil
// reads it, builds the machine and the CPU, runs until one of the stops,
// says the stop on standard error and writes the trace, the dump and the
// coverage file. Takes the arguments, standard error and the two file
// descriptors of the SCI's line; gives the exit status (0 after a stop, 1
// for an image, option or output file it cannot use).
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace hc11sim {

class Simulator {
public:
    int run(const std::vector<std::string> &args, std::ostream &out, std::ostream &err, int inputFd, int outputFd);
};

}  // namespace hc11sim
