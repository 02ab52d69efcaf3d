// Writing an output file beside its final name and moving it into place.
#include "output_file.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <random>

namespace hc11 {

namespace fs = std::filesystem;

namespace {

// The file a name leads to: itself, or the target of its chain of links.
fs::path resolveLinks(fs::path p) {
    std::error_code ec;
    for (int hops = 0; hops < 40 && fs::is_symlink(fs::symlink_status(p, ec)); hops++) {
        fs::path to = fs::read_symlink(p, ec);
        if (ec) break;
        p = to.is_absolute() ? to : p.parent_path() / to;
    }
    return p;
}

// Whether an existing file may be written, without changing it.
bool writable(const fs::path &p) {
    std::FILE *f = std::fopen(p.c_str(), "ab");
    if (!f) return false;
    std::fclose(f);
    return true;
}

}  // namespace

bool OutputFile::create(const std::string &name) {
    discard();
    fs::path target = resolveLinks(name);
    std::error_code ec;
    fs::file_status status = fs::status(target, ec);
    if (fs::is_directory(status)) return false;
    if (fs::exists(status) && !writable(target)) return false;
    if (fs::exists(status) && !fs::is_regular_file(status)) {
        stream_.open(target, std::ios::binary | std::ios::trunc);
        return static_cast<bool>(stream_);
    }

    // A hidden name in the same folder, made once with exclusive creation,
    // so that the move is a rename on one file system. A plain create gives
    // the permissions of any new file: 0666 less the umask.
    std::random_device seed;
    std::mt19937 random(seed());
    const fs::path folder = target.parent_path();
    const std::string stem = "." + target.filename().string() + ".";
    for (int attempt = 0; attempt < 100; attempt++) {
        char suffix[8];
        std::snprintf(suffix, sizeof suffix, "%06x", static_cast<unsigned>(random() & 0xFFFFFF));
        fs::path candidate = folder / (stem + suffix);
        std::FILE *f = std::fopen(candidate.c_str(), "wbx");
        if (!f) {
            if (errno == EEXIST) continue;
            return false;
        }
        std::fclose(f);
        stream_.open(candidate, std::ios::binary | std::ios::trunc);
        if (!stream_) {
            fs::remove(candidate, ec);
            return false;
        }
        target_ = target.string();
        temporary_ = candidate.string();
        return true;
    }
    return false;
}

bool OutputFile::close() {
    if (!stream_.is_open()) return true;
    stream_.close();
    return !stream_.fail();
}

bool OutputFile::commit() {
    if (temporary_.empty()) return true;
    std::error_code ec;
    fs::rename(temporary_, target_, ec);
    if (ec) {
        discard();
        return false;
    }
    temporary_.clear();
    return true;
}

void OutputFile::discard() {
    if (stream_.is_open()) stream_.close();
    if (temporary_.empty()) return;
    std::error_code ec;
    fs::remove(temporary_, ec);
    temporary_.clear();
}

}  // namespace hc11
