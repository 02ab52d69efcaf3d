// Trace lines, formatted by hand: the trace of a long run is millions of
// lines.
#include "trace_writer.h"

namespace hc11sim {

namespace {

constexpr char digits[] = "0123456789ABCDEF";

// Appends exactly count digits, highest first, with leading zeros. Bits above them are dropped:
// 0x1234 with a count of 2 gives 34.
void hex(std::string &s, unsigned value, int count) {
    for (int shift = 4 * (count - 1); shift >= 0; shift -= 4) s += digits[(value >> shift) & 15];
}

// The remainders come out lowest digit first, so they are collected in the buffer and copied
// backwards. The largest 64-bit value has 20 digits and fits in the 24.
void decimal(std::string &s, std::uint64_t value) {
    char buffer[24];
    int n = 0;
    // The test stands at the end so that 0 still gives one digit.
    do {
        buffer[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value);
    while (n) s += buffer[--n];
}

}  // namespace

// Gives an empty text for a step without a row and for an inherent instruction; instruction() then
// leaves out the blank before the operand.
std::string TraceWriter::operandText(const engine::Step &step) {
    using Md = hc11::Mode;
    std::string s;
    if (!step.row) return s;
    const hc11::OpcodeRow &row = *step.row;
    const int n = row.page == hc11::Page::Plain ? 1 : 2;  // the operand's first byte
    const std::uint8_t *o = &step.bytes[static_cast<std::size_t>(n)];
    const auto target = [&](std::uint8_t displacement) {
        s += '$';
        // The displacement is signed and counts from the address after the whole instruction, and
        // the sum wraps at 16 bits. With pc $1000, length 2 and displacement $FE (-2) the target
        // is $1000.
        hex(s, static_cast<std::uint16_t>(step.pc + row.length + static_cast<std::int8_t>(displacement)), 4);
    };
    switch (row.mode) {
    case Md::Inherent: break;
    case Md::Immediate8: s += "#$"; hex(s, o[0], 2); break;
    // The high byte comes first: 12 34 is written #$1234.
    case Md::Immediate16: s += "#$"; hex(s, static_cast<unsigned>(o[0] << 8 | o[1]), 4); break;
    case Md::Direct: s += '$'; hex(s, o[0], 2); break;
    case Md::Extended: s += '$'; hex(s, static_cast<unsigned>(o[0] << 8 | o[1]), 4); break;
    case Md::IndexedX: s += '$'; hex(s, o[0], 2); s += ",X"; break;
    case Md::IndexedY: s += '$'; hex(s, o[0], 2); s += ",Y"; break;
    case Md::Relative: target(o[0]); break;
    case Md::DirectMask: s += '$'; hex(s, o[0], 2); s += " $"; hex(s, o[1], 2); break;
    case Md::IndexedXMask: s += '$'; hex(s, o[0], 2); s += ",X $"; hex(s, o[1], 2); break;
    case Md::IndexedYMask: s += '$'; hex(s, o[0], 2); s += ",Y $"; hex(s, o[1], 2); break;
    // Three operand bytes: address, mask, displacement. row.length covers them all, so the same
    // target rule holds here.
    case Md::DirectMaskBranch: s += '$'; hex(s, o[0], 2); s += " $"; hex(s, o[1], 2); s += ' '; target(o[2]); break;
    case Md::IndexedXMaskBranch:
        s += '$'; hex(s, o[0], 2); s += ",X $"; hex(s, o[1], 2); s += ' '; target(o[2]);
        break;
    case Md::IndexedYMaskBranch:
        s += '$'; hex(s, o[0], 2); s += ",Y $"; hex(s, o[1], 2); s += ' '; target(o[2]);
        break;
    }
    return s;
}

// Writes the values alone: a register whose value is not known looks like any other.
void TraceWriter::registers(const engine::Registers &r) {
    line_ += "a=";
    hex(line_, r.a.value, 2);
    line_ += " b=";
    hex(line_, r.b.value, 2);
    line_ += " x=";
    hex(line_, r.x.value, 4);
    line_ += " y=";
    hex(line_, r.y.value, 4);
    line_ += " s=";
    hex(line_, r.sp.value, 4);
    line_ += " ccr=";
    hex(line_, r.ccr, 2);
}

void TraceWriter::instruction(std::uint64_t cycle, const engine::Step &step, const engine::Registers &after) {
    // The string is a member, cleared for each line, so its storage can be used again.
    line_.clear();
    decimal(line_, cycle);
    line_ += ' ';
    hex(line_, step.pc, 4);
    line_ += ' ';
    for (int i = 0; i < step.length; i++) hex(line_, step.bytes[static_cast<std::size_t>(i)], 2);
    line_ += ' ';
    registers(after);
    line_ += " ; ";
    // Without a row the line ends after the semicolon and its blank.
    if (step.row) line_ += hc11::name(step.row->mnemonic);
    const std::string operand = operandText(step);
    if (!operand.empty()) {
        line_ += ' ';
        line_ += operand;
    }
    // The end goes into the same string, so the stream gets the line in one write.
    line_ += lineEnd_;
    out_ << line_;
}

void TraceWriter::interrupt(std::uint64_t cycle, std::uint16_t returnAddress, std::uint16_t vector,
                            const engine::Registers &after) {
    // Shares line_ with instruction(), so what the last line left must go first.
    line_.clear();
    decimal(line_, cycle);
    line_ += ' ';
    hex(line_, returnAddress, 4);
    line_ += " int=";
    hex(line_, vector, 4);
    line_ += ' ';
    registers(after);
    line_ += lineEnd_;
    out_ << line_;
}

}  // namespace hc11sim
