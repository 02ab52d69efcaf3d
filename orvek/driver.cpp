// The run driver: banner, help, source name and options, files, the two
// passes, the symbol list and the closing total.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <istream>
#include <ostream>
#include <sstream>

#include "orvek.h"

namespace orvek {

namespace fs = std::filesystem;

Orvek::Orvek(std::istream &in, std::ostream &out, std::ostream &errs) : in_(in), out_(out), errs_(errs) {}

Orvek::~Orvek() {
    clearerrors();
    delete objfp_;
    delete lstfp_;
}

void Orvek::fatal(int code) { throw RunEnd{code}; }

void Orvek::conput(const char *s) {
    con_ += s;
    if (con_.size() > (1u << 16)) flushcon();
}

// Listing text is kept as it goes to the file: CR LF line ends.
void Orvek::lstput(const char *s) {
    for (const char *nl; (nl = std::strchr(s, '\n')); s = nl + 1) {
        lst_.append(s, (size_t)(nl - s));
        lst_ += "\r\n";
    }
    lst_ += s;
    if (lst_.size() > (1u << 20)) flushfile(lstfp_, lst_, lfile);
}

void Orvek::flushcon() {
    if (con_.empty()) return;
    out_.write(con_.data(), (std::streamsize)con_.size());
    out_.flush();
    if (!out_ && !writefail_) {
        writefail_ = true;
        writefailname_ = "standard output";
    }
    con_.clear();
}

void Orvek::flushfile(std::ofstream *f, std::string &text, const std::string &name) {
    if (f) {
        f->write(text.data(), (std::streamsize)text.size());
        if (!*f && !writefail_) {
            writefail_ = true;
            writefailname_ = name;
        }
    }
    text.clear();
}

bool Orvek::closefiles() {
    flushfile(objfp_, objtxt_, ofile);
    flushfile(lstfp_, lst_, lfile);
    for (auto [f, name] : {std::pair{objfp_, &ofile}, std::pair{lstfp_, &lfile}}) {
        if (!f) continue;
        f->close();
        if (f->fail() && !writefail_) {
            writefail_ = true;
            writefailname_ = *name;
        }
    }
    flushcon();
    return !writefail_;
}

bool Orvek::readline(std::string &line) {
    flushcon();
    if (!std::getline(in_, line)) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

// What the empty answer to the source prompt shows: the assembly sources of
// the current folder, read directly, never through a shell.
void Orvek::listasm() {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(".", ec), end; !ec && it != end; it.increment(ec)) {
        std::string n = it->path().filename().string();
        if (n.size() < 4) continue;
        std::string ext = n.substr(n.size() - 4);
        for (char &c : ext) c = (char)std::tolower((unsigned char)c);
        if (ext == ".asm") names.push_back(n);
    }
    std::sort(names.begin(), names.end());
    for (const auto &n : names) {
        conput(n.c_str());
        conput("\n");
    }
}

void Orvek::showoptions() {
    conput("options:\n");
    conput("\tc or C : console list(list file not generate)\n");
    conput("\to or O : object only (list file not generate)\n");
    conput("\tl or L : list only   (object file not generate)\n");
    conput("\tt or T : Trancate list at 79 column\n");
    conput("\ts or S : Symbol list \n");
}

// Free memory as the host reports it, in bytes; 0 when it cannot be read.
static unsigned long freememory() {
    std::ifstream f("/proc/meminfo");
    std::string key;
    unsigned long kb;
    std::string unit;
    while (f >> key >> kb) {
        std::getline(f, unit);
        if (key == "MemAvailable:") return kb * 1024ul;
    }
    return 0;
}

static std::string cutext(const std::string &name, const char *ext) {
    return name.substr(0, name.find('.')) + ext;
}

static bool samefile(const std::string &a, const std::string &b) {
    std::error_code ec;
    return fs::exists(a, ec) && fs::exists(b, ec) && fs::equivalent(a, b, ec);
}

void Orvek::passes() {
    assemble(1);
    err = 0;
    srcpos = 0;
    assemble(2);
    puthex(1, 0, 0);
    if (sflg) {
        // Without a listing file the symbol list goes to the console.
        if (oflg && !cflg) cflg = 1;
        listlabel();
    }
}

int Orvek::run(const std::vector<std::string> &args) {
    int code;
    try {
        code = drive(args);
    } catch (const RunEnd &e) {
        code = e.code;
    }
    clearerrors();
    if (!closefiles()) {
        errs_ << "Write error on '" << writefailname_ << "'\n";
        errs_.flush();
        return EXIT_FILE;
    }
    return code;
}

int Orvek::drive(const std::vector<std::string> &args) {
    char line[256];
    std::snprintf(line, sizeof line, "ORVEK motorola's MC68HC11 Cross assembler Ver1.00 (%s)\n\n", __DATE__);
    conput(line);

    if (args.size() == 1 && args[0].size() >= 2 && args[0][0] == '-' &&
        (args[0][1] == 'h' || args[0][1] == 'H' || args[0][1] == '?')) {
        conput("\noptions:\n\n");
        conput("\t-c -C    : console list(list file not generate)\n");
        conput("\t-o -O    : object only (list file not generate)\n");
        conput("\t-l -L    : list only   (object file not generate)\n");
        conput("\t-s -S    : Symbol list \n");
        conput("\t-t -T    : Trancate list at 79 column\n");
        conput("\t-h -H -? : help        (command usage)\n");
        return EXIT_OK;
    }

    if (!args.empty()) {
        sfile = args[0];
    } else {
        // End of input at a prompt ends the run; the prompt never spins.
        do {
            conput("Enter source file :");
            if (!readline(sfile)) return EXIT_FILE;
            if (sfile.empty()) {
                listasm();
                conput("\n");
            }
        } while (sfile.empty());
    }

    auto setflag = [this](char c) {
        switch (c) {
        case 'c': case 'C': cflg = oflg = 1; return true;
        case 'o': case 'O': oflg = 1; return true;
        case 'l': case 'L': lflg = 1; return true;
        case 's': case 'S': sflg = 1; return true;
        case 't': case 'T': tflg = 1; return true;
        default: return false;
        }
    };
    cflg = oflg = lflg = sflg = tflg = 0;
    if (!args.empty()) {
        for (size_t i = 1; i < args.size(); i++) {
            if (args[i].empty() || args[i][0] != '-') continue;
            if (!setflag(args[i].size() > 1 ? args[i][1] : 0)) {
                showoptions();
                return EXIT_OPTION;
            }
        }
    } else {
        for (;;) {
            cflg = oflg = lflg = sflg = tflg = 0;
            conput("Enter option :");
            std::string answer;
            if (!readline(answer)) return EXIT_FILE;
            size_t k = 0;
            bool ok = true;
            while (k < answer.size()) {
                if (!setflag(answer[k])) {
                    ok = false;
                    break;
                }
                k++;
                if (k < answer.size() && answer[k] == ',') k++;
            }
            if (ok) break;
            showoptions();
        }
    }

    if (sfile.find('.') == std::string::npos) sfile += ".asm";
    conput(("Source file:" + sfile + "\n").c_str());
    {
        std::error_code ec;
        std::ifstream f;
        if (!fs::is_directory(sfile, ec)) f.open(sfile, std::ios::binary);
        std::ostringstream text;
        if (f.is_open() && f.peek() != std::char_traits<char>::eof()) text << f.rdbuf();
        if (!f.is_open() || f.bad()) {
            conput(("source file '" + sfile + "' open error\n").c_str());
            return EXIT_FILE;
        }
        src = text.str();
        // A carriage return before a line feed is not part of the line.
        size_t w = src.find('\r');
        if (w != std::string::npos) {
            for (size_t r = w; r < src.size(); r++) {
                if (src[r] == '\r' && r + 1 < src.size() && src[r + 1] == '\n') continue;
                src[w++] = src[r];
            }
            src.resize(w);
        }
    }

    // Creates an output file; the shown line, the guard against writing
    // over the source and the open error differ only in their words.
    auto create = [this](std::ofstream *&fp, std::string &name, const char *ext, const char *shown,
                         const char *kind) {
        name = cutext(sfile, ext);
        conput((shown + name + "\n").c_str());
        if (samefile(name, sfile)) {
            conput((kind + std::string(" '") + name + "' is the source file\n").c_str());
            return false;
        }
        fp = new std::ofstream(name, std::ios::binary | std::ios::trunc);
        if (!*fp) {
            delete fp;
            fp = nullptr;
            conput((kind + std::string(" '") + name + "' open error\n").c_str());
            return false;
        }
        return true;
    };
    if (!lflg && !create(objfp_, ofile, ".s19", "Object file:", "object file")) return EXIT_FILE;
    inithex();
    if (!oflg && !create(lstfp_, lfile, ".lst", "List   file:", "listing file")) return EXIT_FILE;

    passes();
    lformat("\nTotal error(s) = %5ld", err);
    if (!oflg) lstput(lbuf);
    conput(lbuf);
    std::snprintf(line, sizeof line, "\t\t\t%lu bytes free\n", freememory());
    conput(line);
    return err ? EXIT_ERRORS : EXIT_OK;
}

}  // namespace orvek
