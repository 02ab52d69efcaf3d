// hc11sim on a terminal (a pseudo-terminal here): raw mode while it runs,
// each key to the SCI as typed, Ctrl-] ends the run, and the terminal's
// settings are restored when it ends, also when a signal ends it.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "sim_helpers.h"

namespace {

// The monitor example in a folder, ready to run.
void monitorIn(const testutil::TempDir &dir) {
    testutil::writefile(dir.file("monitor.asm"), testutil::readfile(std::string(SOURCE_DIR) + "/examples/monitor.asm"));
    ASSERT_EQ(testutil::run(ORVEK_BIN, {"monitor.asm"}, dir.path()).status, 0);
}

class OnTerminal {
public:
    explicit OnTerminal(const testutil::TempDir &dir) {
        pid_ = forkpty(&master_, nullptr, nullptr, nullptr);
        if (pid_ == 0) {
            if (chdir(dir.path().c_str()) != 0) _exit(126);
            execl(HC11SIM_BIN, HC11SIM_BIN, "monitor.s19", static_cast<char *>(nullptr));
            _exit(127);
        }
        tcgetattr(master_, &before_);
    }
    ~OnTerminal() {
        if (pid_ > 0 && !waited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0) close(master_);
    }
    // Reads until `text` has come (or 30 seconds passed, for a loaded
    // machine); all read so far.
    std::string readUntil(const std::string &text) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (seen_.find(text) == std::string::npos && std::chrono::steady_clock::now() < end) {
            struct pollfd p = {master_, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) continue;
            char buffer[512];
            const ssize_t n = read(master_, buffer, sizeof buffer);
            if (n <= 0) break;
            seen_.append(buffer, static_cast<std::size_t>(n));
        }
        return seen_;
    }
    void type(const std::string &keys) { ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size())); }
    int status() {
        int s = 0;
        waitpid(pid_, &s, 0);
        waited_ = true;
        readUntil("\x01never");  // what is left
        return WIFEXITED(s) ? WEXITSTATUS(s) : 128 + WTERMSIG(s);
    }
    bool rawNow() {
        struct termios t;
        tcgetattr(master_, &t);
        return !(t.c_lflag & (ICANON | ECHO));
    }
    bool restored() {
        struct termios t;
        tcgetattr(master_, &t);
        return t.c_lflag == before_.c_lflag && t.c_iflag == before_.c_iflag;
    }
    pid_t pid() const { return pid_; }

private:
    int master_ = -1;
    pid_t pid_ = -1;
    bool waited_ = false;
    struct termios before_ {};
    std::string seen_;
};

TEST(Terminal, KeysGoAsTypedAndCtrlBracketEndsTheRun) {
    testutil::TempDir dir;
    monitorIn(dir);
    OnTerminal t(dir);
    t.readUntil("> ");
    EXPECT_TRUE(t.rawNow());
    t.type("?\r");  // the Return key sends CR, as the monitor expects
    const std::string help = t.readUntil("this list");
    EXPECT_NE(help.find("G aaaa  go to a program"), std::string::npos) << help;
    t.type("\x1D");
    EXPECT_EQ(t.status(), 0);
    const std::string all = t.readUntil("Ctrl-] typed");
    EXPECT_NE(all.find("cycles: Ctrl-] typed"), std::string::npos) << all;
    EXPECT_TRUE(t.restored());
}

TEST(Terminal, RestoredWhenASignalEndsTheRun) {
    testutil::TempDir dir;
    monitorIn(dir);
    OnTerminal t(dir);
    t.readUntil("> ");
    EXPECT_TRUE(t.rawNow());
    kill(t.pid(), SIGTERM);
    EXPECT_EQ(t.status(), 128 + SIGTERM);
    EXPECT_TRUE(t.restored());
}

}  // namespace
