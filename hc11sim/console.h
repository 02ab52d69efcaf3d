// The far end of the simulated SCI: standard output receives every byte
// the program sends, as it is sent; standard input is what the program
// receives. When standard input is a terminal it is put in raw mode (each
// key as it is typed, no echo, no signal keys) and restored on every exit,
// also when a signal ends the run; Ctrl-] ($1D) then ends the run. When it
// is not a terminal, each line end (LF, CR LF or CR) is sent as one
// carriage return, as the Return key sends it, unless the input is raw.
// Takes the two file descriptors; gives the machine its line (MachineLink)
// and forwards the machine's notices to a handler.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/notices.h"

namespace hc11sim {

class Console : public engine::MachineLink {
public:
    Console(int inputFd, int outputFd, bool rawInput);
    ~Console() override;
    Console(const Console &) = delete;
    Console &operator=(const Console &) = delete;

    void setNoticeHandler(std::function<void(const engine::Notice &)> handler) { handler_ = std::move(handler); }

    void notice(const engine::Notice &n) override {
        if (handler_) handler_(n);
    }
    void transmit(std::uint8_t byte, std::uint64_t cycle) override;
    engine::LineInput receive(std::uint8_t &byte) override;

    bool onTerminal() const { return terminal_; }
    // Ctrl-] was typed on the terminal.
    bool quitTyped() const { return quit_; }
    // Writes what is buffered; false when standard output cannot take it.
    bool flush();
    bool failed() const { return failed_; }
    // Either of the two: the run cannot go on.
    bool interrupted() const { return quit_ || failed_; }

private:
    bool fill();

    int in_, out_;
    bool rawInput_;
    bool terminal_ = false;
    bool outputTerminal_ = false;
    bool ended_ = false;
    bool quit_ = false;
    bool failed_ = false;
    bool lastWasCr_ = false;
    std::string input_;
    std::size_t inputAt_ = 0;
    std::string output_;
    std::function<void(const engine::Notice &)> handler_;
};

}  // namespace hc11sim
