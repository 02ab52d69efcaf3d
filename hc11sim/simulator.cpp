// The run: loading, the loop of steps and its stops, the output files.
#include "simulator.h"

#include <memory>
#include <optional>
#include <sstream>

#include "binary_loader.h"
#include "console.h"
#include "coverage.h"
#include "engine/cpu.h"
#include "engine/machine.h"
#include "image.h"
#include "load_result.h"
#include "messages.h"
#include "options.h"
#include "output_file.h"
#include "rom_file.h"
#include "srecord_loader.h"
#include "srecord_writer.h"
#include "trace_writer.h"

namespace hc11sim {

namespace {

// Carries one simulation from the argument list to the exit status. run parses the options, reads
// the image, copies its bytes into the machine, picks the start address and opens the output files
// before it steps the CPU. The machine's cycle counter is the clock for the limit and the trace.
// When the loop ends, stop, stopAt, from and detail hold what the final message needs, and the
// dump, coverage and trace are then finished in that order. A refusal before the loop or a failed
// output gives status 1.
std::string dollar(unsigned value) { return hex4(value); }

// Why a run stopped, and the words of its message.
enum class Stop { Cycles, Break, StopInstruction, WaitForever, Idle, NoValue, IllegalNoHandler, NoHandler, Quit,
                  OutputFailed };

const char *registerName(unsigned offset) {
    switch (offset) {
    case 0x24: return "TMSK2";
    case 0x35: return "BPROT";
    case 0x39: return "OPTION";
    case 0x3D: return "INIT";
    default: return "a register";
    }
}

// run installs this as the console's notice handler. What n.value holds depends on the kind: it is
// written as a grouped count for short programming and COP timeouts, but as a hex byte for a
// transmit overwrite.
void sayNotice(std::ostream &err, const engine::Notice &n) {
    using K = engine::NoticeKind;
    const std::string address = dollar(n.address), pc = dollar(n.pc);
    switch (n.kind) {
    case K::UnwrittenRead: say(err, Message::UnwrittenRead, address, pc); break;
    case K::UnmappedRead: say(err, Message::UnmappedRead, address, pc); break;
    case K::UnmappedWrite: say(err, Message::UnmappedWrite, address, pc); break;
    case K::RomWrite: say(err, Message::RomWrite, address, pc); break;
    case K::EepromWriteUnlatched: say(err, Message::EepromWriteUnlatched, address, pc); break;
    case K::EepromReadLatched: say(err, Message::EepromReadLatched, address, pc); break;
    case K::EepromProtected: say(err, Message::EepromProtected, address, pc); break;
    case K::EepromShortProgramming: say(err, Message::EepromShortProgramming, address, pc, grouped(n.value)); break;
    // Listed without a message, so this kind passes silently.
    case K::EepromProgrammed: break;
    // Here n.address is looked up as an offset such as 0x39, not as a full address.
    case K::ProtectedRegisterWrite: say(err, Message::ProtectedRegisterWrite, registerName(n.address), pc); break;
    case K::CopTimeout: say(err, Message::CopTimeout, grouped(n.cycle), grouped(n.value)); break;
    case K::TransmitOverwrite: say(err, Message::TransmitOverwrite, pc, hex2(n.value)); break;
    case K::AdcPoweredDown: say(err, Message::AdcPoweredDown, pc); break;
    }
}

// Gives only the phrase for the fault; loadImage supplies the file name and line around it. With 5
// bytes read of 16 counted, EndsEarly gives "it ends after 5 of the 16 bytes its count gives".
std::string recordFaultText(const tamsil::RecordFault &fault) {
    using Kind = tamsil::RecordFault::Kind;
    switch (fault.kind) {
    case Kind::NotHexDigit: return std::string("'") + fault.character + "' is no hex digit";
    case Kind::EndsEarly:
        return "it ends after " + std::to_string(fault.read) + " of the " + std::to_string(fault.counted) +
               " bytes its count gives";
    case Kind::CountTooSmall: return "its count $" + hex2(fault.value) + " is too small";
    case Kind::NoRecordMark: return std::string("'") + fault.character + "' where ':' begins a record";
    case Kind::OddDigits: return "an odd number of hex digits";
    case Kind::CountDisagrees: return "its count disagrees with its length";
    case Kind::BadChecksum: return "bad checksum";
    case Kind::UnknownType: return "record type $" + hex2(fault.value) + " is unknown";
    case Kind::WrongLength: return "a record of type $" + hex2(fault.value) + " of the wrong length";
    case Kind::AboveMemory: return "it begins above $FFFF";
    case Kind::None:
    case Kind::EndsBeforeCount: break;
    }
    return "it ends before its count";
}

// The image, as tamsil reads it. False (and said) when it cannot be used.
bool loadImage(const Options &options, tamsil::Image &image, std::optional<std::uint32_t> &endStart,
               std::ostream &err) {
    // The binary branch returns without setting endStart, so a start address from an end record
    // can come only from a record file.
    if (options.binary) {
        switch (tamsil::BinaryLoader(image).load(options.image, options.binaryOrigin)) {
        case tamsil::BinaryLoadResult::CannotOpen: say(err, Message::CannotOpenBinary, options.image); return false;
        case tamsil::BinaryLoadResult::Empty: say(err, Message::EmptyBinary, options.image); return false;
        case tamsil::BinaryLoadResult::DoesNotFit: say(err, Message::BinaryDoesNotFit, options.image); return false;
        case tamsil::BinaryLoadResult::Loaded: return true;
        }
        return false;
    }
    const std::string name = tamsil::SRecordLoader::fileNameFor(options.image);
    tamsil::InputFormat format = tamsil::InputFormat::SRecords;
    // format is read again after the load, to choose between the Intel hex and the S-record
    // wording of a fault.
    const tamsil::LoadOutcome outcome = tamsil::loadRomFile(name, image, format);
    // Said before the result is examined, so bad checksums are reported even when the load then
    // fails. By themselves they do not refuse the image.
    for (const tamsil::BadChecksum &bad : outcome.badChecksums)
        say(err, Message::BadChecksum, name + ":" + std::to_string(bad.line), hex2(bad.written), hex2(bad.computed));
    const std::string line = std::to_string(outcome.line);
    switch (outcome.result) {
    case tamsil::LoadResult::CannotOpen: say(err, Message::CannotOpen, name); return false;
    case tamsil::LoadResult::TooLarge: say(err, Message::TooLarge, name); return false;
    case tamsil::LoadResult::FormatError:
        say(err, format == tamsil::InputFormat::IntelHex ? Message::HexRecordFault : Message::RecordFault, name, line,
            recordFaultText(outcome.fault));
        return false;
    case tamsil::LoadResult::AddressAboveMemory: say(err, Message::AboveMemory, name, line); return false;
    case tamsil::LoadResult::Loaded: break;
    }
    for (std::size_t wrapped : outcome.wrappedLines) say(err, Message::RecordWraps, name + ":" + std::to_string(wrapped));
    // A file can load without fault and still hold no data bytes; there would be nothing to run.
    if (!image.holdsData()) {
        say(err, Message::NoData, name);
        return false;
    }
    if (outcome.endMissing) say(err, Message::HexEndMissing, name);
    if (outcome.afterEndLine) say(err, Message::RecordsAfterEnd, name + ":" + std::to_string(outcome.afterEndLine));
    endStart = outcome.startAddress;
    return true;
}

// An output file of the run, or standard error for a trace named '-'.
struct Output {
    hc11::OutputFile file;
    // Borrowed, not owned: it points to err or to the stream of file. Null means that the output
    // was not asked for or could not be opened, and run tests it for that.
    std::ostream *stream = nullptr;
    const char *lineEnd = "\r\n";
    std::string name;
};

// "-" is special only when the caller allows it. run does so for the trace alone, so a dump named
// "-" is an ordinary file.
bool openOutput(const std::string &name, Output &output, std::ostream &err, bool dashIsStandardError) {
    output.name = name;
    if (dashIsStandardError && name == "-") {
        output.stream = &err;
        output.lineEnd = "\n";
        return true;
    }
    if (!output.file.create(name)) {
        say(err, Message::CannotWrite, name);
        return false;
    }
    output.stream = &output.file.stream();
    return true;
}

bool finishOutput(Output &output, std::ostream &err) {
    // An output that was not asked for counts as finished.
    if (!output.stream) return true;
    // Without an open file the stream is standard error, which is flushed but not closed.
    if (!output.file.isOpen()) {
        output.stream->flush();
        return true;
    }
    // The stream's state is taken before the file is closed. The test below then closes the file
    // in either case, but commits it only if both the writes and the close succeeded.
    const bool written = static_cast<bool>(*output.stream);
    if (!output.file.close() || !written || !output.file.commit()) {
        say(err, Message::WriteError, output.name);
        return false;
    }
    return true;
}

}  // namespace

int Simulator::run(const std::vector<std::string> &args, std::ostream &out, std::ostream &err, int inputFd,
                   int outputFd) {
    OptionParser parser;
    const bool usable = parser.parse(args);
    // Warnings are said even when the command line is refused, and before the error.
    for (const OptionError &w : parser.warnings()) say(err, w.message, w.p1, w.p2);
    if (!usable) {
        const OptionError &e = parser.error();
        say(err, e.message, e.p1, e.p2);
        return 1;
    }
    const Options &options = parser.options();
    if (options.help) {
        say(out, Message::Usage);
        return 0;
    }
    if (options.version) {
        say(out, Message::Version);
        return 0;
    }

    auto image = std::make_unique<tamsil::Image>();
    std::optional<std::uint32_t> endStart;
    if (!loadImage(options, *image, endStart, err)) return 1;

    // The machine keeps a pointer to the console, so the console must be declared first: locals
    // are destroyed in reverse order.
    Console console(inputFd, outputFd, options.rawInput);
    console.setNoticeHandler([&err](const engine::Notice &n) { sayNotice(err, n); });
    // A copy, because the parser's options are const and the idle settings are added here, one of
    // them depending on the console.
    engine::MachineOptions machineOptions = options.machine;
    machineOptions.idleCycles = options.idle;
    machineOptions.idleWhenUnread = !console.onTerminal();
    auto machine = std::make_unique<engine::Machine>(machineOptions, &console);
    engine::Machine &m = *machine;

    // The image's bytes; those under the register block are named in one line.
    long hidden = 0;
    unsigned hiddenFirst = 0, hiddenLast = 0;
    // The counter is wider than 16 bits because a 16-bit one would wrap from $FFFF to 0 and the
    // loop would not end.
    for (std::uint32_t a = 0; a <= 0xFFFF; a++) {
        if (!image->isLoaded(a)) continue;
        if (!m.load(static_cast<std::uint16_t>(a), image->byteAt(a))) {
            // The count is tested before it is raised, so only the first refused byte sets
            // hiddenFirst. If $1000 to $1002 are refused, the message gets 3, 1000 and 1002.
            if (!hidden++) hiddenFirst = a;
            hiddenLast = a;
        }
    }
    if (hidden) say(err, Message::UnderRegisters, std::to_string(hidden), hex4(hiddenFirst), hex4(hiddenLast));

    // Where the run starts.
    engine::Cpu cpu;
    cpu.setUnknowns(engine::Unknowns::RunOn);
    std::uint16_t start = 0;
    // The order of preference is -s, then the reset vector, then the start address of the end
    // record. The image must already be in the machine, since the second choice reads the vector
    // from there.
    if (options.start) {
        start = *options.start;
        cpu.setPc(start);
    } else if (m.holdsValue(0xFFFE) && m.holdsValue(0xFFFF)) {
        cpu.reset(m);
        start = cpu.registers().pc.value;
    } else if (endStart && *endStart != 0 && *endStart <= 0xFFFF) {
        // A start address of 0 was taken as none given, and one above $FFFF was ruled out, so the
        // cast loses nothing.
        start = static_cast<std::uint16_t>(*endStart);
        say(err, Message::StartFromEndRecord, hex4(start));
        cpu.setPc(start);
    } else {
        say(err, Message::NoResetVector);
        return 1;
    }

    // The output files exist from the start, so that a name that cannot
    // be written ends the run before it runs.
    Output trace, dump, coverageFile;
    if (!options.trace.empty() && !openOutput(options.trace, trace, err, true)) return 1;
    if (!options.dump.empty() && !openOutput(options.dump, dump, err, false)) return 1;
    if (!options.coverage.empty() && !openOutput(options.coverage, coverageFile, err, false)) return 1;
    std::unique_ptr<TraceWriter> tracer;
    if (trace.stream) tracer = std::make_unique<TraceWriter>(*trace.stream, trace.lineEnd);
    std::unique_ptr<Coverage> coverage;
    if (coverageFile.stream) {
        coverage = std::make_unique<Coverage>();
        coverage->start(start);
    }
    std::vector<std::uint8_t> breakAt;
    if (!options.breaks.empty()) {
        // One entry for each 16-bit address, so the loop can index with the PC directly instead of
        // searching the list. An address given twice does no harm.
        breakAt.assign(0x10000, 0);
        for (std::uint16_t b : options.breaks) breakAt[b] = 1;
    }
    // Without --cycles the limit is engine::never, so the comparisons below need no separate case.
    const std::uint64_t limit = options.cycleLimit ? *options.cycleLimit : engine::never;

    // The loop: one step of the CPU at a time, the stops checked before each.
    Stop stop = Stop::Cycles;
    // from holds the address of the last executed instruction, or the last vector taken. The
    // no-value message uses it to tell where the run came from.
    std::uint16_t stopAt = start, from = start;
    std::string detail;
    namespace c = hc11::ccr;
    for (;;) {
        const std::uint64_t now = m.cycles();
        const std::uint16_t pc = cpu.registers().pc.value;
        stopAt = pc;
        // When several hold at once, the cycle limit comes before idling, and idling before an
        // interrupted console. The limit is tested only between steps, so the last instruction may
        // carry the count past it.
        if (now >= limit || m.idleReached() || console.interrupted()) {
            stop = now >= limit         ? Stop::Cycles
                   : m.idleReached()    ? Stop::Idle
                   : console.failed()   ? Stop::OutputFailed
                                        : Stop::Quit;
            break;
        }
        if (cpu.waiting()) {
            // Nothing changes until the next event: go there at once.
            const std::uint8_t ccr = cpu.registers().ccr;
            const bool x = (ccr & c::X) != 0, i = (ccr & c::I) != 0;
            // The jump is made only if nothing is due now and something can still wake the CPU.
            // Otherwise the ordinary step below deals with the reset, the interrupt or the endless
            // wait.
            if (!m.resetRequested() && !m.pendingInterrupt(x, i) && m.canWake(x, i)) {
                const std::uint64_t to = std::min(m.nextEvent(), limit);
                if (to > now + 1) {
                    // Stops one cycle short, so that an ordinary step crosses the event. With now
                    // at 1000 and the event at 5000 this advances 3999 cycles, and at 4999 the
                    // test above no longer holds. The cap of 2^30 keeps the amount within
                    // unsigned, and a longer wait takes several passes, which also check the
                    // console again.
                    m.advance(static_cast<unsigned>(std::min<std::uint64_t>(to - now - 1, 1u << 30)));
                    continue;
                }
            }
        } else {
            // Checked before the step, so the instruction at a break address has not run when the
            // run stops. While the CPU waits this is skipped, since its PC is already past the
            // waiting instruction.
            if (!breakAt.empty() && breakAt[pc]) { stop = Stop::Break; break; }
            if (!m.holdsValue(pc)) { stop = Stop::NoValue; break; }
        }
        m.setInstructionAddress(pc);
        engine::Step s = cpu.step(m);
        // A byte written with an unknown value (or the opcode byte after a
        // prefix nobody wrote) runs as the chip would run what it holds.
        if (s.status == engine::Status::UnknownCode) s = cpu.proceed(m);
        const std::uint16_t newPc = cpu.registers().pc.value;
        if (coverage) coverage->step(s, newPc);
        // A break inside the switch leaves only the switch, so ended carries the decision to the
        // test after it.
        bool ended = false;
        switch (s.status) {
        case engine::Status::Executed:
            // The trace gets the cycle count from before the step, but the registers from after
            // it.
            if (tracer) tracer->instruction(now, s, cpu.registers());
            from = pc;
            break;
        case engine::Status::Interrupt:
        case engine::Status::Trap:
        case engine::Status::Reset:
            if (tracer)
                tracer->interrupt(now, s.status == engine::Status::Reset ? s.pc : s.returnAddress, s.vector,
                                  cpu.registers());
            from = s.vector;
            // The step has already taken its new PC from these two bytes. If either holds no value
            // there is no handler to go to, and the run ends here instead of at a meaningless
            // address.
            if (!m.holdsValue(s.vector) || !m.holdsValue(static_cast<std::uint16_t>(s.vector + 1))) {
                ended = true;
                stopAt = pc;
                if (s.vector == static_cast<std::uint16_t>(engine::Vector::IllegalOpcode) &&
                    s.status == engine::Status::Trap) {
                    stop = Stop::IllegalNoHandler;
                    // The opcode bytes are listed for the message: 0x18 and 0x01 become "$18 $01".
                    for (int k = 0; k < s.length; k++) detail += (k ? " $" : "$") + hex2(s.bytes[static_cast<std::size_t>(k)]);
                } else {
                    stop = Stop::NoHandler;
                    detail = hex4(s.vector);
                }
            }
            break;
        // Neither traced nor recorded in from; the next pass tries the jump to the next event.
        case engine::Status::Waiting: break;
        case engine::Status::WaitingForever:
            stop = Stop::WaitForever;
            // The PC already stands after the one-byte WAI: with WAI at $E010 it is $E011, and
            // $E010 is reported.
            stopAt = static_cast<std::uint16_t>(pc - 1);
            ended = true;
            break;
        case engine::Status::Stopped:
            // s.row is set when this step executed the STOP itself; then it is traced and s.pc is
            // its address. Otherwise the PC is already one past it, hence the subtraction below.
            if (s.row && tracer) tracer->instruction(now, s, cpu.registers());
            stop = Stop::StopInstruction;
            stopAt = s.row ? s.pc : static_cast<std::uint16_t>(pc - 1);
            ended = true;
            break;
        default:
            // The simulator runs unknowns on; a report means no value at PC.
            stop = Stop::NoValue;
            ended = true;
            break;
        }
        if (ended) break;
    }
    // Flushed before the stop message, so that the program's own output is out first.
    console.flush();

    std::string reason;
    switch (stop) {
    // This names the limit asked for; the cycles really run are given separately in the Stopped
    // message.
    case Stop::Cycles: reason = text(Message::StopCycles, grouped(limit)); break;
    case Stop::Break: reason = text(Message::StopBreak, hex4(stopAt)); break;
    case Stop::StopInstruction: reason = text(Message::StopStop); break;
    case Stop::WaitForever: reason = text(Message::StopWaitForever); break;
    case Stop::Idle:
        reason = text(m.idleWithUnreadInput() ? Message::StopUnread : Message::StopIdle, grouped(options.idle));
        break;
    case Stop::NoValue: reason = text(Message::StopNoValue, hex4(stopAt), hex4(from)); break;
    case Stop::IllegalNoHandler: reason = text(Message::StopIllegalNoHandler, detail, hex4(stopAt)); break;
    case Stop::NoHandler: reason = text(Message::StopNoHandler, detail); break;
    case Stop::Quit: reason = text(Message::StopQuit); break;
    case Stop::OutputFailed: break;
    }
    // Returns before any output file is finished, so the dump, coverage and trace files are not
    // committed.
    if (stop == Stop::OutputFailed) {
        say(err, Message::WriteError, "standard output");
        return 1;
    }
    say(err, Message::Stopped, hex4(stopAt), grouped(m.cycles()), reason);

    int status = 0;
    if (dump.stream) {
        orvek::SRecordWriter writer;
        for (std::uint32_t a = 0; a <= 0xFFFF; a++) {
            const auto address = static_cast<std::uint16_t>(a);
            // Only addresses that hold data are dumped, and the register block is left out, so
            // gaps in memory stay gaps in the records.
            if (m.holdsData(address) && !m.inRegisterBlock(address)) writer.put(address, m.peek(address));
            // The text is handed on whenever it passes 65536 characters, which keeps the writer's
            // buffer small.
            if (writer.text().size() > 65536) {
                *dump.stream << writer.text();
                writer.clearText();
            }
        }
        // The start address must be set before finish, and the text left after finish is written
        // last.
        writer.setStart(start);
        writer.finish();
        *dump.stream << writer.text();
        // A failure only sets the status, so the remaining outputs are still finished.
        if (!finishOutput(dump, err)) status = 1;
    }
    if (coverage) {
        coverage->write(*coverageFile.stream, m,
                        "hc11sim coverage of " + options.image + " after " + grouped(m.cycles()) + " cycles",
                        coverageFile.lineEnd);
        if (!finishOutput(coverageFile, err)) status = 1;
    }
    // Without a trace this succeeds at once; with a trace on standard error it only flushes.
    if (!finishOutput(trace, err)) status = 1;
    return status;
}

}  // namespace hc11sim
