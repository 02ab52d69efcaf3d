// Fuzz target for the CPU core on plain memory: any bytes as memory from
// $0000 on (the rest unknown), a start address, the registers known or not,
// either way of treating unknowns, a bounded number of steps; an unknown
// branch is followed both ways (the CPU copied), any other report is run
// on as the chip would. No crash, no hang, no sanitizer finding, and every
// step keeps what the CPU promises: the bus advanced by the step's cycles,
// an executed instruction as long as its row, nothing done by a report.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "engine/cpu.h"
#include "engine/flat_memory.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

bool same(const engine::Registers &a, const engine::Registers &b) {
    return a.a.value == b.a.value && a.a.known == b.a.known && a.b.value == b.b.value && a.b.known == b.b.known &&
           a.x.value == b.x.value && a.x.known == b.x.known && a.y.value == b.y.value && a.y.known == b.y.known &&
           a.sp.value == b.sp.value && a.sp.known == b.sp.known && a.pc.value == b.pc.value &&
           a.pc.known == b.pc.known && a.ccr == b.ccr && a.ccrKnown == b.ccrKnown;
}

// forks: how many more copies the whole run may make.
void run(engine::FlatMemory &memory, engine::Cpu cpu, int steps, int &forks) {
    for (int i = 0; i < steps; i++) {
        const engine::Registers before = cpu.registers();
        const unsigned long long cycles = memory.cycles();
        engine::Step step = cpu.step(memory);
        check(memory.cycles() - cycles == step.cycles);
        switch (step.status) {
        case engine::Status::Executed:
            check(step.row != nullptr && step.length == step.row->length && step.pc == before.pc.value);
            break;
        case engine::Status::Stopped:
        case engine::Status::WaitingForever: return;
        case engine::Status::UnknownBranch:
            check(same(before, cpu.registers()) && cpu.branchPending() && step.cycles == 0);
            if (forks > 0) {
                forks--;
                std::unique_ptr<engine::FlatMemory> copy = std::make_unique<engine::FlatMemory>(memory);
                engine::Cpu other = cpu;
                other.completeBranch(*copy, false);
                run(*copy, other, steps - i, forks);
            }
            {
                const std::uint16_t target = step.target;
                step = cpu.completeBranch(memory, true);
                check(step.status == engine::Status::Executed && cpu.registers().pc.value == target);
            }
            break;
        default:
            if (engine::reportsUnknown(step.status)) {
                check(same(before, cpu.registers()) && step.cycles == 0);
                cpu.proceed(memory);
            }
            break;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < 4) return 0;
    static std::unique_ptr<engine::FlatMemory> memory;
    memory = std::make_unique<engine::FlatMemory>();
    const std::uint8_t how = data[0];
    const std::uint16_t start = static_cast<std::uint16_t>(data[1] << 8 | data[2]);
    for (std::size_t i = 3; i < size && i - 3 < 0x10000; i++) memory->load(static_cast<std::uint16_t>(i - 3), data[i]);
    memory->setCanWake(how & 0x10);
    if (how & 0x20) memory->raise(engine::Vector::Irq);
    if (how & 0x40) memory->raise(engine::Vector::Xirq);
    engine::Cpu cpu;
    cpu.setUnknowns(how & 1 ? engine::Unknowns::Report : engine::Unknowns::RunOn);
    engine::Registers r = cpu.registers();
    r.pc = {start, true};
    r.ccr = static_cast<std::uint8_t>(how & 0x80 ? 0xFF : 0x00);
    if (how & 2) r.a.known = r.b.known = false;
    if (how & 4) r.x.known = r.y.known = false;
    if (how & 8) {
        r.sp.known = false;
        r.ccrKnown = 0x0F;
    }
    cpu.setRegisters(r);
    int forks = 8;
    run(*memory, cpu, 2000, forks);
    return 0;
}
