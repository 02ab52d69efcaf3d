// An output file that replaces its name only when it is complete, used by
// both programs: takes the final name, gives a stream that writes a new file
// beside it, and on commit moves that file over the name. Until then, and whenever the run
// fails, the file of an earlier run stays as it was; a file discarded, or
// never committed, leaves nothing behind. A name that is a symbolic link is
// written through the link, to its target; a name that is not a regular
// file (a device, a pipe) cannot be replaced and is written directly.
// A new file is also removed when SIGINT, SIGTERM or SIGHUP ends the
// process, once removeNewFilesOnSignals has been called.
#pragma once

#include <csignal>
#include <fstream>
#include <string>

namespace hc11 {

// Makes SIGINT, SIGTERM and SIGHUP remove every new file that is not yet
// committed and end the process with status 128 + the signal number. A
// signal that was ignored when the program started (nohup, a background
// job) stays ignored. Each program's main calls it once, first.
void removeNewFilesOnSignals();

// A routine those signals run first, before the files are removed (hc11sim
// restores the terminal it put in raw mode). It must be async-signal-safe;
// null removes it.
void setSignalCleanup(void (*cleanup)());

// Holds those three signals back while it lives; one that arrives meanwhile
// is taken when it ends. Makes a group of steps on the output files (the
// commits of one run) happen all or not at all.
class SignalsHeld {
public:
    SignalsHeld();
    ~SignalsHeld();
    SignalsHeld(const SignalsHeld &) = delete;
    SignalsHeld &operator=(const SignalsHeld &) = delete;

private:
    sigset_t before_;
};

class OutputFile {
public:
    OutputFile() = default;
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;
    // Discards the new file unless it was committed.
    ~OutputFile() { discard(); }

    // Creates the new file for `name`; false when `name` could not be
    // written (a folder, a file without write permission, a folder that
    // does not exist or takes no new file).
    bool create(const std::string &name);

    std::ofstream &stream() { return stream_; }
    bool isOpen() const { return stream_.is_open() || !temporary_.empty(); }

    // Closes the new file; false when closing fails.
    bool close();
    // Moves the closed new file over the name; false when that fails, and
    // the new file is then removed.
    bool commit();
    // Removes the new file, if any.
    void discard();

private:
    std::string target_;     // the name, or the file its link leads to
    std::string temporary_;  // the new file, empty when none
    int pendingSlot_ = -1;   // its place in the table the signal handler removes
    std::ofstream stream_;
};

}  // namespace hc11
