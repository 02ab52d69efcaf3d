// What the tests of the machine and of hc11sim share: assembling a source
// with orvek into an image, a machine with the CPU on it that records what
// the machine says and sends, and running the real hc11sim.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/cpu.h"
#include "engine/machine.h"
#include "image.h"
#include "srecord_loader.h"
#include "testutil.h"

namespace simtest {

// The bytes orvek makes of a source (written as prog.asm in `dir`), or
// fails the test.
inline tamsil::Image assemble(const testutil::TempDir &dir, const std::string &source,
                              const std::string &name = "prog") {
    testutil::writefile(dir.file(name + ".asm"), source);
    auto result = testutil::run(ORVEK_BIN, {name + ".asm"}, dir.path());
    EXPECT_EQ(result.status, 0) << result.out;
    tamsil::Image image;
    tamsil::SRecordLoader loader(image);
    loader.loadText(testutil::readfile(dir.file(name + ".s19")));
    return image;
}

// The machine's owner in a test: every notice, every byte sent with its
// cycle, and a line input given beforehand.
class RecordingLink : public engine::MachineLink {
public:
    struct Sent {
        std::uint8_t byte;
        std::uint64_t cycle;
    };
    std::vector<engine::Notice> notices;
    std::vector<Sent> sent;
    std::string input;
    std::size_t inputAt = 0;

    void notice(const engine::Notice &n) override { notices.push_back(n); }
    void transmit(std::uint8_t byte, std::uint64_t cycle) override { sent.push_back({byte, cycle}); }
    engine::LineInput receive(std::uint8_t &byte) override {
        if (inputAt >= input.size()) return engine::LineInput::Ended;
        byte = static_cast<std::uint8_t>(input[inputAt++]);
        return engine::LineInput::Byte;
    }
    int count(engine::NoticeKind kind) const {
        int n = 0;
        for (const engine::Notice &x : notices) n += x.kind == kind;
        return n;
    }
    std::string text() const {
        std::string s;
        for (const Sent &x : sent) s += static_cast<char>(x.byte);
        return s;
    }
};

// A machine with an image on it and the CPU, run step by step.
struct Rig {
    explicit Rig(const tamsil::Image &image, engine::MachineOptions options = {})
        : machine(options, &link) {
        for (std::uint32_t a = 0; a <= 0xFFFF; a++)
            if (image.isLoaded(a)) machine.load(static_cast<std::uint16_t>(a), image.byteAt(a));
        cpu.reset(machine);
    }
    // Runs until the cycle count reaches `cycles` or the CPU stops for
    // good; records the interrupts taken (cycle and vector).
    void runTo(std::uint64_t cycles) {
        while (machine.cycles() < cycles) {
            machine.setInstructionAddress(cpu.registers().pc.value);
            const std::uint64_t before = machine.cycles();
            const engine::Step s = cpu.step(machine);
            if (s.status == engine::Status::Interrupt || s.status == engine::Status::Reset)
                interrupts.push_back({before, s.vector});
            if (s.status == engine::Status::Stopped || s.status == engine::Status::WaitingForever ||
                engine::reportsUnknown(s.status))
                break;
        }
    }
    struct Taken {
        std::uint64_t cycle;
        std::uint16_t vector;
    };
    RecordingLink link;
    engine::Machine machine;
    engine::Cpu cpu;
    std::vector<Taken> interrupts;
};

// The vector table of a test program, $FFD6-$FFFF: RESET at $FFFE, the
// handlers named for their vectors' addresses, BADINT for the rest.
inline std::string vectorTable(const std::vector<std::pair<std::uint16_t, std::string>> &handlers = {}) {
    std::string s = "         ORG     $FFD6\n";
    for (unsigned v = 0xFFD6; v <= 0xFFFE; v += 2) {
        std::string name = v == 0xFFFE ? "RESET" : "BADINT";
        for (const auto &h : handlers)
            if (h.first == v) name = h.second;
        s += "         FDB     " + name + "\n";
    }
    return s + "         END\n";
}

}  // namespace simtest
