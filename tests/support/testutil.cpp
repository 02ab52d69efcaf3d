// Scratch folders, whole-file reading and writing, and running a program
// with its input, output and file-size limit under the test's control.
#include "testutil.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <csignal>
#include <sstream>
#include <stdexcept>

namespace testutil {

TempDir::TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "hc11test_XXXXXX").string();
    // mkdtemp writes the final name over the X characters, so it needs a writable copy that ends
    // in a zero byte.
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
    path_ = buf.data();
}

TempDir::~TempDir() {
    std::error_code ec;
    // With an error code a failed removal is ignored; an exception leaving a destructor would end
    // the test program.
    std::filesystem::remove_all(path_, ec);
}

std::string readfile(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    // A file that cannot be opened reads as an empty string; fileexists tells the two cases apart.
    // Binary mode keeps CR LF as stored, hence lf for comparisons.
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

bool fileexists(const std::string &path) { return std::filesystem::exists(path); }

void writefile(const std::string &path, const std::string &content) {
    // An existing file is cut to nothing first. The stream closes on return, so a program started
    // next sees the whole content.
    std::ofstream f(path, std::ios::binary);
    f << content;
}

RunResult run(const std::string &program, const std::vector<std::string> &args,
              const std::string &cwd, const std::string &input, long fileSizeLimit) {
    std::signal(SIGPIPE, SIG_IGN);  // a child that exits early must not kill the test
    int inpipe[2], outpipe[2], errpipe[2];
    if (pipe(inpipe) || pipe(outpipe) || pipe(errpipe)) throw std::runtime_error("pipe failed");
    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        dup2(inpipe[0], 0);
        dup2(outpipe[1], 1);
        dup2(errpipe[1], 2);
        // If the child kept its copy of the write end of inpipe, it would never see the end of its
        // own input.
        for (int fd : {inpipe[0], inpipe[1], outpipe[0], outpipe[1], errpipe[0], errpipe[1]}) close(fd);
        if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
        if (fileSizeLimit > 0) {
            // An ignored signal stays ignored across execv, so in the new program a write over the
            // limit returns an error instead of killing it.
            std::signal(SIGXFSZ, SIG_IGN);
            struct rlimit limit = {static_cast<rlim_t>(fileSizeLimit), static_cast<rlim_t>(fileSizeLimit)};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(125);
        }
        std::vector<char *> argv;
        argv.push_back(const_cast<char *>(program.c_str()));
        for (const auto &a : args) argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        // Reached only when execv fails. Statuses 125, 126 and 127 stand for a failed limit,
        // folder change and start. _exit leaves the buffers and exit handlers copied from the test
        // process alone.
        _exit(127);
    }
    // The parent must drop its copies of the child's ends: an open write end here would keep the
    // reads below from ever reporting the end of output.
    close(inpipe[0]);
    close(outpipe[1]);
    close(errpipe[1]);
    // Feed the input and drain both outputs together, so no pipe fills up.
    RunResult r;
    size_t written = 0;
    if (input.empty()) {
        close(inpipe[1]);
        inpipe[1] = -1;
    }
    fcntl(outpipe[0], F_SETFL, O_NONBLOCK);
    fcntl(errpipe[0], F_SETFL, O_NONBLOCK);
    bool outopen = true, erropen = true;
    // The loop ends when both outputs are closed, whether or not all input was taken.
    while (outopen || erropen) {
        struct pollfd fds[3];
        int n = 0;
        if (outopen) fds[n++] = {outpipe[0], POLLIN, 0};
        if (erropen) fds[n++] = {errpipe[0], POLLIN, 0};
        if (inpipe[1] >= 0) fds[n++] = {inpipe[1], POLLOUT, 0};
        if (poll(fds, n, -1) < 0 && errno != EINTR) break;
        for (int i = 0; i < n; i++) {
            // A hang-up counts as an event too, so the read below gets its 0 and the output is
            // marked closed.
            if (!fds[i].revents) continue;
            if (fds[i].fd == inpipe[1]) {
                ssize_t w = write(inpipe[1], input.data() + written, input.size() - written);
                if (w > 0) written += size_t(w);
                // A failed write, such as to a child that has closed its input, ends the feeding
                // but not the reading.
                if (w < 0 || written == input.size()) {
                    close(inpipe[1]);
                    inpipe[1] = -1;
                }
                continue;
            }
            char buf[65536];
            ssize_t got = read(fds[i].fd, buf, sizeof buf);
            std::string &dst = fds[i].fd == outpipe[0] ? r.out : r.err;
            if (got > 0) {
                dst.append(buf, size_t(got));
            } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
                if (fds[i].fd == outpipe[0]) outopen = false; else erropen = false;
            }
        }
    }
    if (inpipe[1] >= 0) close(inpipe[1]);
    close(outpipe[0]);
    close(errpipe[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by SIGTERM, signal 15, gives 143.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return r;
}

std::string findonpath(const std::string &program) {
    const char *path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        // An empty PATH entry stands for the current folder.
        std::filesystem::path p = std::filesystem::path(dir.empty() ? "." : dir) / program;
        std::error_code ec;
        if (std::filesystem::is_regular_file(p, ec)) return p.string();
    }
    return "";
}

std::string lf(const std::string &s) {
    std::string o;
    o.reserve(s.size());
    for (size_t i = 0; i < s.size(); i++) {
        // Only a CR directly before an LF is dropped: a lone CR stays, and CR CR LF becomes CR LF.
        if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') continue;
        o += s[i];
    }
    return o;
}

}  // namespace testutil
