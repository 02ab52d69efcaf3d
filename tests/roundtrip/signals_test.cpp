// SIGINT, SIGTERM and SIGHUP in the middle of a run of the real programs:
// the new hidden output files are removed, the outputs of the last good run
// stay as they were, and the status is 128 + the signal number. A signal
// that was ignored when the program started stays ignored.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <cstring>
#include <map>
#include <stdexcept>

#include "testutil.h"

namespace fs = std::filesystem;

namespace {

// Every name of the folder with its content.
std::map<std::string, std::string> snapshot(const testutil::TempDir &t) {
    std::map<std::string, std::string> files;
    for (auto &e : fs::directory_iterator(t.path()))
        files[e.path().filename().string()] = e.is_regular_file() ? testutil::readfile(e.path().string()) : "";
    return files;
}

bool holdsHiddenFile(const testutil::TempDir &t) {
    for (auto &e : fs::directory_iterator(t.path()))
        if (e.path().filename().string()[0] == '.') return true;
    return false;
}

// A run of program in folder t, with standard output a pipe nobody reads
// (a program that writes much to it stops there) and the three signals at
// their defaults, or ignored when asked.
class Watched {
public:
    Watched(const std::string &program, const std::vector<std::string> &args, const testutil::TempDir &t,
        int ignored = 0) {
        if (pipe(unread_) != 0) throw std::runtime_error("pipe failed");
        pid_ = fork();
        if (pid_ == 0) {
            dup2(unread_[1], 1);
            int null = open("/dev/null", O_WRONLY);
            dup2(null, 2);
            close(unread_[0]);
            for (int s : {SIGINT, SIGTERM, SIGHUP}) std::signal(s, s == ignored ? SIG_IGN : SIG_DFL);
            if (chdir(t.path().c_str()) != 0) _exit(126);
            std::vector<char *> argv{const_cast<char *>(program.c_str())};
            for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
            argv.push_back(nullptr);
            execv(program.c_str(), argv.data());
            _exit(127);
        }
        close(unread_[1]);
    }
    ~Watched() {
        if (pid_ > 0 && !waited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        close(unread_[0]);
    }
    // Waits until the run has begun a hidden new file; false when it ends
    // first, or after ten seconds.
    bool waitForNewFile(const testutil::TempDir &t) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < until) {
            if (holdsHiddenFile(t)) return true;
            if (reap(WNOHANG)) return false;
        }
        return false;
    }
    void send(int signal) {
        if (!waited_) kill(pid_, signal);
    }
    // Sends the signal and gives the status the run ends with.
    int stop(int signal) {
        send(signal);
        reap(0);
        return status_;
    }
    // Reads what the run writes to standard output, so that it can go on,
    // and gives its status.
    int drainAndWait() {
        char buf[65536];
        while (read(unread_[0], buf, sizeof buf) > 0) {
        }
        reap(0);
        return status_;
    }

private:
    pid_t pid_ = -1;
    int unread_[2] = {-1, -1};
    bool waited_ = false;
    int status_ = -1;

    // Whether the run has ended (waiting for it unless WNOHANG); its status
    // is then kept, 128 + the signal for a death by a signal.
    bool reap(int options) {
        int status = 0;
        if (!waited_ && waitpid(pid_, &status, options) == pid_) {
            waited_ = true;
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        return waited_;
    }
};

// 200,000 lines: a run of a good fraction of a second.
std::string bigSource() {
    std::string s = " ORG $1000\n";
    for (int i = 0; i < 200000; i++)
        s += i % 3 ? "L" + std::to_string(i) + " LDAA #" + std::to_string(i % 256) + "\n"
                   : " STAA $" + std::to_string(1000 + i % 8000) + "\n";
    return s;
}

const int endingSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Each signal stops a run that is surely in the middle, and the folder is
// as it was before.
void expectEachSignalLeavesTheFolder(const std::string &program, const std::vector<std::string> &args,
                                     const testutil::TempDir &t) {
    const auto before = snapshot(t);
    for (int signal : endingSignals) {
        SCOPED_TRACE(strsignal(signal));
        Watched run(program, args, t);
        ASSERT_TRUE(run.waitForNewFile(t));
        EXPECT_EQ(run.stop(signal), 128 + signal);
        EXPECT_EQ(snapshot(t), before);
    }
}

TEST(Signals, OrvekStoppedMidRunLeavesTheFolderAsItWas) {
    testutil::TempDir t;
    testutil::writefile(t.file("big.asm"), bigSource());
    testutil::writefile(t.file("big.s19"), "the object of the last good run\n");
    testutil::writefile(t.file("big.lst"), "its listing\n");
    const auto before = snapshot(t);
    for (int signal : endingSignals) {
        SCOPED_TRACE(strsignal(signal));
        // A plain run, caught while its new files exist; should it end
        // first on a fast machine, the next try catches it.
        int status = 0;
        for (int attempt = 0; attempt < 5; attempt++) {
            Watched run(ORVEK_BIN, {"big"}, t);
            bool caught = run.waitForNewFile(t);
            status = run.stop(signal);
            if (caught && status != 0) break;
            // Finished before the signal: put the old files back.
            for (const auto &[name, content] : before) testutil::writefile(t.file(name), content);
        }
        EXPECT_EQ(status, 128 + signal);
        EXPECT_EQ(snapshot(t), before);
    }
    // With the console listing going to a pipe that nobody reads, the run
    // is surely in the middle, its object file begun.
    expectEachSignalLeavesTheFolder(ORVEK_BIN, {"big", "-c"}, t);
}

TEST(Signals, TamsilStoppedMidRunLeavesTheFolderAsItWas) {
    // The input is a named pipe: the run has begun its new .ASM file and
    // waits for the image that no one writes.
    testutil::TempDir t;
    ASSERT_EQ(mkfifo(t.file("rom.s19").c_str(), 0600), 0);
    testutil::writefile(t.file("rom.ASM"), "the source of the last good run\n");
    expectEachSignalLeavesTheFolder(TAMSIL_BIN, {"rom.s19", "-f"}, t);
}

// nohup starts a program with SIGHUP ignored: the run goes on to the end.
TEST(Signals, AnIgnoredSignalStaysIgnored) {
    testutil::TempDir t;
    testutil::writefile(t.file("big.asm"), bigSource());
    Watched run(ORVEK_BIN, {"big", "-c"}, t, SIGHUP);
    ASSERT_TRUE(run.waitForNewFile(t));
    run.send(SIGHUP);
    EXPECT_EQ(run.drainAndWait(), 0);
    EXPECT_FALSE(holdsHiddenFile(t));
    EXPECT_TRUE(fs::exists(t.file("big.s19")));
}

}  // namespace
