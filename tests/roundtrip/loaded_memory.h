// The memory an S-record file loads, read independently of both programs:
// for the round-trip tests, which compare what orvek writes back with the
// image tamsil read.
#pragma once

#include <array>
#include <cstdio>
#include <sstream>
#include <string>

namespace roundtrip {

struct LoadedMemory {
    std::array<int, 65536> bytes{};  // -1 where no record loads a byte
    int low = -1, high = -1;         // the lowest record address, the highest loaded byte

    int at(int address) const { return bytes[static_cast<std::size_t>(address)]; }
};

// The S1 records of the text; addresses wrap past $FFFF.
inline LoadedMemory readSRecords(const std::string &text) {
    LoadedMemory m;
    m.bytes.fill(-1);
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("S1", 0) != 0) continue;
        int count = std::stoi(line.substr(2, 2), nullptr, 16);
        int a = std::stoi(line.substr(4, 4), nullptr, 16);
        if (m.low < 0 || a < m.low) m.low = a;
        for (int i = 0; i < count - 3; i++, a = (a + 1) & 0xFFFF) {
            m.bytes[static_cast<std::size_t>(a)] = std::stoi(line.substr(8 + 2 * i, 2), nullptr, 16);
            if (a > m.high) m.high = a;
        }
    }
    return m;
}

// The first byte where got differs from want, as a message; empty when none.
// Exactly: every address, loaded or not; otherwise over want's range, with
// unloaded bytes taken as the zeros a reassembled source writes there.
inline std::string firstDifference(const LoadedMemory &want, const LoadedMemory &got, bool exactly) {
    for (int a = exactly ? 0 : want.low; a <= (exactly ? 0xFFFF : want.high); a++) {
        int w = want.at(a), g = got.at(a);
        if (!exactly) {
            w = w < 0 ? 0 : w;
            g = g < 0 ? 0 : g;
        }
        if (w != g) {
            char m[96];
            std::snprintf(m, sizeof m, "byte at %04X: %02X became %02X (-1: not loaded)\n", a, w, g);
            return m;
        }
    }
    return "";
}

}  // namespace roundtrip
