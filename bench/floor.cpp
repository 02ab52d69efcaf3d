// The least a run can cost on this machine, for the floor rows of the
// benchmark. Built static like the programs and run by bench/measure.py;
// not part of the programs.
//
//   floor                       starts and ends
//   floor NAME...               replaces each file NAME with one short line
//   floor --io SOURCE LISTING LISTING_BYTES OBJECT OBJECT_BYTES
//                               the system work of an assembly: reads SOURCE
//                               whole into memory, then writes LISTING_BYTES
//                               into LISTING in pieces of 64 KiB and
//                               OBJECT_BYTES into OBJECT in pieces of 32 KiB
//
// Every file is replaced the safe way, as orvek replaces its listing and
// object file: a new hidden file beside it, renamed over it when complete.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

bool replace(const std::string &name, std::size_t bytes, std::size_t piece) {
    const std::string fresh = "." + name + ".new";
    std::FILE *f = std::fopen(fresh.c_str(), "wb");
    if (!f) return false;
    if (bytes == 0) {
        std::fputs("S9030000FC\r\n", f);
    } else {
        std::vector<char> text(piece, 'x');
        for (std::size_t done = 0; done < bytes; done += piece) {
            const std::size_t n = bytes - done < piece ? bytes - done : piece;
            if (std::fwrite(text.data(), 1, n, f) != n) {
                std::fclose(f);
                return false;
            }
        }
    }
    return std::fclose(f) == 0 && std::rename(fresh.c_str(), name.c_str()) == 0;
}

bool readWhole(const char *name, std::string &text) {
    std::FILE *f = std::fopen(name, "rb");
    if (!f) return false;
    char piece[1 << 16];
    for (std::size_t n; (n = std::fread(piece, 1, sizeof piece, f)) > 0;) text.append(piece, n);
    return std::fclose(f) == 0;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc == 7 && std::strcmp(argv[1], "--io") == 0) {
        std::string source;
        if (!readWhole(argv[2], source)) return 1;
        const bool ok = replace(argv[3], std::strtoul(argv[4], nullptr, 10), std::size_t{1} << 16) &&
                        replace(argv[5], std::strtoul(argv[6], nullptr, 10), std::size_t{1} << 15);
        return ok && !source.empty() ? 0 : 1;
    }
    for (int i = 1; i < argc; i++)
        if (!replace(argv[i], 0, 0)) return 1;
    return 0;
}
