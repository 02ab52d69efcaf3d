// Helpers shared by the test programs: scratch folders, whole-file I/O and
// running the real binaries with their output captured.
#pragma once

#include <string>
#include <vector>

namespace testutil {

// A fresh folder under the system temp folder, removed when the object dies.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    const std::string &path() const { return path_; }
    std::string file(const std::string &name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

std::string readfile(const std::string &path);
bool fileexists(const std::string &path);
void writefile(const std::string &path, const std::string &content);

struct RunResult {
    int status = -1;      // exit status, or 128 + signal number
    std::string out;      // standard output
    std::string err;      // standard error
};

// Runs program with args in folder cwd (empty: the current one), feeding
// input on standard input. No shell is involved.
// A fileSizeLimit above 0 caps every file the program writes at that many
// bytes (RLIMIT_FSIZE, with SIGXFSZ ignored, so a write simply fails).
RunResult run(const std::string &program, const std::vector<std::string> &args,
              const std::string &cwd = "", const std::string &input = "", long fileSizeLimit = 0);

// The full path of program found on PATH, or an empty string.
std::string findonpath(const std::string &program);

// Replaces CR LF by LF, for comparing file text with console text.
std::string lf(const std::string &s);

}  // namespace testutil
