// Writing an output file beside its final name and moving it into place.
#include "output_file.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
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

// The new files not yet committed, for the signal handler, which may only
// read fixed memory and call unlink and _exit. Every change to the table
// happens with the signals held, so the handler never sees half a name.
// A name fits when the system can open it (PATH_MAX, 4096 on Linux). The
// programs keep at most two new files at once; a file that finds no free
// place is still written, only not removed by a signal.
struct PendingName {
    volatile std::sig_atomic_t used;
    char name[4096];
};
PendingName pendingNames[16];

constexpr int endingSignals[] = {SIGINT, SIGTERM, SIGHUP};

sigset_t endingSignalSet() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : endingSignals) sigaddset(&set, s);
    return set;
}

// What a program must undo before a signal ends it (a terminal in raw
// mode); async-signal-safe, or null.
void (*volatile signalCleanup)() = nullptr;

extern "C" void removePendingNamesAndExit(int signal) {
    if (signalCleanup) signalCleanup();
    for (const PendingName &p : pendingNames)
        if (p.used) unlink(p.name);
    _exit(128 + signal);
}

// Called with the signals held; -1 when there is no place for the name.
int rememberPending(const std::string &name) {
    if (name.size() >= sizeof pendingNames[0].name) return -1;
    for (int slot = 0; slot < static_cast<int>(std::size(pendingNames)); slot++) {
        PendingName &p = pendingNames[slot];
        if (p.used) continue;
        std::memcpy(p.name, name.c_str(), name.size() + 1);
        std::atomic_signal_fence(std::memory_order_seq_cst);
        p.used = 1;
        return slot;
    }
    return -1;
}

void forgetPending(int &slot) {
    if (slot >= 0) pendingNames[slot].used = 0;
    slot = -1;
}

}  // namespace

void removeNewFilesOnSignals() {
    struct sigaction action = {};
    action.sa_handler = removePendingNamesAndExit;
    action.sa_mask = endingSignalSet();
    for (int s : endingSignals) {
        struct sigaction before = {};
        if (sigaction(s, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
        sigaction(s, &action, nullptr);
    }
}

void setSignalCleanup(void (*cleanup)()) { signalCleanup = cleanup; }

SignalsHeld::SignalsHeld() {
    const sigset_t set = endingSignalSet();
    sigprocmask(SIG_BLOCK, &set, &before_);
}

SignalsHeld::~SignalsHeld() { sigprocmask(SIG_SETMASK, &before_, nullptr); }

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
        {
            // The file and its place in the table come into being together.
            SignalsHeld held;
            std::FILE *f = std::fopen(candidate.c_str(), "wbx");
            if (!f) {
                if (errno == EEXIST) continue;
                return false;
            }
            std::fclose(f);
            temporary_ = candidate.string();
            pendingSlot_ = rememberPending(temporary_);
        }
        stream_.open(candidate, std::ios::binary | std::ios::trunc);
        if (!stream_) {
            discard();
            return false;
        }
        target_ = target.string();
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
    {
        SignalsHeld held;
        fs::rename(temporary_, target_, ec);
        if (!ec) {
            forgetPending(pendingSlot_);
            temporary_.clear();
            return true;
        }
    }
    discard();
    return false;
}

void OutputFile::discard() {
    if (stream_.is_open()) stream_.close();
    if (temporary_.empty()) return;
    std::error_code ec;
    SignalsHeld held;
    fs::remove(temporary_, ec);
    forgetPending(pendingSlot_);
    temporary_.clear();
}

}  // namespace hc11
