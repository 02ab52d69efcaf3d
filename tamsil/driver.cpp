// The run driver: banner, usage, options and response files, the output
// file, and the two passes over the loaded image.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <new>
#include <ostream>

#include "tamsil.h"

namespace tamsil {

namespace {

const char BANNER[] = "Source generater for MC68HC11 microprocessor ver1.00\n\n";

const char *const USAGE[] = {
    "usage: tamsil file[.S19] [-f] [@resfile] [-sXXXX]...\n\n",
    "\t-f : generate source to file.asm\n",
    "\t-sXXXX : start address of code segment\n",
    "\t@resfile : response file containing start address\n",
};

// Whether two names designate one file, also through links or other spellings.
bool samefile(const std::string &a, const std::string &b) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (fs::exists(a, ec) && fs::exists(b, ec)) {
        bool same = fs::equivalent(a, b, ec);
        if (!ec) return same;
    }
    fs::path pa = fs::weakly_canonical(a, ec);
    if (ec) pa = fs::absolute(a, ec).lexically_normal();
    fs::path pb = fs::weakly_canonical(b, ec);
    if (ec) pb = fs::absolute(b, ec).lexically_normal();
    return pa == pb;
}

// Writes the whole text in large pieces; false when any piece fails.
bool writeall(std::ostream &os, const std::string &text) {
    const std::size_t chunk = 1 << 20;
    for (std::size_t at = 0; at < text.size() && os; at += chunk)
        os.write(text.data() + at, static_cast<std::streamsize>(std::min(chunk, text.size() - at)));
    os.flush();
    return static_cast<bool>(os);
}

}  // namespace

Tamsil::Tamsil() : con(&sink_) {}

bool Tamsil::startaddress(const std::string &token, std::uint16_t &addr) {
    std::string digits = token.substr(2);
    if (digits.empty() || digits.size() > 4) return false;
    unsigned v = 0;
    for (char c : digits) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
        v = v * 16 + static_cast<unsigned>(hexdigit(c));
    }
    addr = static_cast<std::uint16_t>(v);
    return true;
}

void Tamsil::setstart(const std::string &token) {
    std::uint16_t addr = 0;
    if (!startaddress(token, addr)) {
        *con << "Invalid start address '" << token << "'\n";
        throw Fatal{1};
    }
    flagtable[addr] |= FLAG_LABEL;
}

void Tamsil::readresponse(const std::string &name) {
    std::error_code ec;
    std::ifstream in;
    if (!std::filesystem::is_directory(name, ec)) in.open(name, std::ios::binary);
    if (!in.is_open()) {
        *con << "response file open error'" << name << "'\n";
        throw Fatal{1};
    }
    std::string token;
    while (in >> token)
        if (token.size() >= 2 && token[0] == '-' && (token[1] == 's' || token[1] == 'S')) setstart(token);
}

int Tamsil::run(const std::vector<std::string> &args, std::ostream &out, std::ostream &err) {
    con = &out;
    try {
        out << BANNER;
        if (args.empty()) {
            for (const char *line : USAGE) out << line;
            return 1;
        }
        try {
            image.assign(0x10000, 0);
        } catch (const std::bad_alloc &) {
            out << "Can't allocate momory buffer\n";
            return 1;
        }
        try {
            flagtable.assign(0x10000, 0);
        } catch (const std::bad_alloc &) {
            out << "Can't allocate flag table\n";
            return 1;
        }
        fflg = false;
        for (std::size_t i = 1; i < args.size(); i++) {
            const std::string &arg = args[i];
            if (!arg.empty() && arg[0] == '-') {
                // Only the second character selects the option: "-fast" is -f.
                char opt = arg.size() > 1 ? arg[1] : '\0';
                if (opt == 'f' || opt == 'F')
                    fflg = true;
                else if (opt == 's' || opt == 'S')
                    setstart(arg);
                else
                    out << "Unknown option '" << opt << "'\n";
            } else if (!arg.empty() && arg[0] == '@') {
                readresponse(arg.substr(1));
            }
        }

        std::ofstream file;
        if (fflg) {
            // The first '.' of the whole argument counts, also in a folder name.
            std::string stem = args[0].substr(0, args[0].find('.'));
            infile = stem + ".S19";
            outfile = stem + ".ASM";
            out << "Input  file:[" << infile << "]\n";
            out << "Output file:[" << outfile << "]\n";
            if (samefile(outfile, srecname(args[0]))) {
                out << "Output file [" << outfile << "] is the input file\n";
                return 1;
            }
            file.open(outfile, std::ios::binary | std::ios::trunc);
            if (!file.is_open()) {
                out << "Can't open File [" << outfile << "]\n";
                return 1;
            }
            eol = "\r\n";
        } else {
            eol = "\n";
        }

        loadsrec(args[0]);
        strflg = false;
        indata = false;
        passno = 1;
        trace();
        passno = 2;
        text.clear();
        emit();

        if (fflg) {
            bool ok = writeall(file, text);
            file.close();
            if (!ok || file.fail()) {
                err << "Write error on '" << outfile << "'\n";
                return 1;
            }
        } else if (!writeall(out, text)) {
            err << "Write error on 'standard output'\n";
            return 1;
        }
        out.flush();
        if (!out) {
            err << "Write error on 'standard output'\n";
            return 1;
        }
        return 0;
    } catch (const Fatal &f) {
        return f.status;
    }
}

}  // namespace tamsil
