// Standard input and output as the SCI's line; the terminal's raw mode.
#include "console.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "output_file.h"

namespace hc11sim {

namespace {

// The terminal's settings before raw mode, for every way out.
struct termios savedTerminal;
volatile bool terminalSaved = false;
int terminalFd = -1;

extern "C" void restoreTerminal() {
    if (terminalSaved) {
        tcsetattr(terminalFd, TCSANOW, &savedTerminal);
        terminalSaved = false;
    }
}

constexpr std::uint8_t quitKey = 0x1D;  // Ctrl-]

}  // namespace

Console::Console(int inputFd, int outputFd, bool rawInput) : in_(inputFd), out_(outputFd), rawInput_(rawInput) {
    outputTerminal_ = isatty(out_) != 0;
    if (isatty(in_) && tcgetattr(in_, &savedTerminal) == 0) {
        terminal_ = true;
        terminalFd = in_;
        struct termios raw = savedTerminal;
        // Keys as they come: no line editing, echo, signal keys or flow
        // control; output still turns LF into CR LF for the messages.
        raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ISIG | IEXTEN));
        raw.c_iflag &= static_cast<tcflag_t>(~(IXON | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT));
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        terminalSaved = true;
        hc11::setSignalCleanup(restoreTerminal);
        std::atexit(restoreTerminal);
        tcsetattr(in_, TCSANOW, &raw);
    }
}

Console::~Console() {
    flush();
    restoreTerminal();
    hc11::setSignalCleanup(nullptr);
}

void Console::transmit(std::uint8_t byte, std::uint64_t) {
    output_ += static_cast<char>(byte);
    if (outputTerminal_ || output_.size() >= 4096) flush();
}

bool Console::flush() {
    std::size_t done = 0;
    while (done < output_.size() && !failed_) {
        const ssize_t n = ::write(out_, output_.data() + done, output_.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            failed_ = true;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    output_.clear();
    return !failed_;
}

// Reads what is there now; false when nothing is (or the input ended).
bool Console::fill() {
    if (ended_) return false;
    struct pollfd p = {in_, POLLIN, 0};
    // On a terminal the wait for a key is a millisecond at a time, about a
    // frame at 9600 baud, so that a program polling for input does not keep
    // a processor busy; a file or pipe is not waited for.
    const int ready = poll(&p, 1, terminal_ ? 1 : 0);
    if (ready == 0) return false;
    char buffer[4096];
    ssize_t n;
    do n = ::read(in_, buffer, sizeof buffer);
    while (n < 0 && errno == EINTR);
    if (n <= 0) {
        ended_ = true;
        return false;
    }
    input_.erase(0, inputAt_);
    inputAt_ = 0;
    input_.append(buffer, static_cast<std::size_t>(n));
    return true;
}

engine::LineInput Console::receive(std::uint8_t &byte) {
    // Whatever was sent so far is out before the program waits.
    flush();
    for (;;) {
        if (inputAt_ >= input_.size() && !fill()) return ended_ ? engine::LineInput::Ended : engine::LineInput::NotYet;
        const auto c = static_cast<std::uint8_t>(input_[inputAt_++]);
        if (terminal_) {
            if (c == quitKey) {
                quit_ = true;
                ended_ = true;
                return engine::LineInput::Ended;
            }
            byte = c;
            return engine::LineInput::Byte;
        }
        if (!rawInput_) {
            // A line end of a file or pipe is the Return key: CR.
            const bool lf = c == 0x0A;
            if (lf && lastWasCr_) {
                lastWasCr_ = false;
                continue;  // the LF of CR LF
            }
            lastWasCr_ = c == 0x0D;
            byte = lf ? 0x0D : c;
            return engine::LineInput::Byte;
        }
        byte = c;
        return engine::LineInput::Byte;
    }
}

}  // namespace hc11sim
