// The least a run can cost on this machine, for the start-up rows of the
// benchmark: a static C++ program that only starts and ends; given file
// names, it also replaces each of them the safe way (a new hidden file
// beside it, then renamed over it), as orvek replaces its listing and
// object file. Built and run by bench/measure.py; not part of the programs.
#include <cstdio>
#include <string>

int main(int argc, char **argv) {
    for (int i = 1; i < argc; i++) {
        const std::string name = argv[i];
        const std::string fresh = "." + name + ".new";
        std::FILE *f = std::fopen(fresh.c_str(), "wb");
        if (!f) return 1;
        std::fputs("S9030000FC\r\n", f);
        if (std::fclose(f) != 0 || std::rename(fresh.c_str(), name.c_str()) != 0) return 1;
    }
    return 0;
}
