// An output file that replaces its name only when it is complete, used by
// both programs: takes the final name, gives a stream that writes a new file
// beside it, and on commit moves that file over the name. Until then, and whenever the run
// fails, the file of an earlier run stays as it was; a file discarded, or
// never committed, leaves nothing behind. A name that is a symbolic link is
// written through the link, to its target; a name that is not a regular
// file (a device, a pipe) cannot be replaced and is written directly.
#pragma once

#include <fstream>
#include <string>

namespace hc11 {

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
    std::ofstream stream_;
};

}  // namespace hc11
