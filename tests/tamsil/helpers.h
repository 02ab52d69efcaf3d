// Shared helpers of the tamsil tests: images built in memory and S-record
// text written from byte lists.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "tamsil.h"

namespace tamsiltest {

using Bytes = std::vector<std::uint8_t>;

// A run object with its tables obtained, as the driver leaves it before loading.
inline std::unique_ptr<tamsil::Tamsil> fresh() {
    auto t = std::make_unique<tamsil::Tamsil>();
    t->image.assign(0x10000, 0);
    t->flagtable.assign(0x10000, 0);
    return t;
}

// Places bytes at an address and sets the loaded range to cover exactly them.
inline std::unique_ptr<tamsil::Tamsil> loaded(std::uint16_t at, const Bytes &bytes) {
    auto t = fresh();
    for (std::size_t i = 0; i < bytes.size(); i++) t->image[(at + i) & 0xFFFF] = bytes[i];
    t->lowaddr = at;
    t->highaddr = static_cast<std::uint16_t>(at + bytes.size() - 1);
    return t;
}

// Both passes, as the driver runs them; returns the generated source (LF ends).
inline std::string generate(tamsil::Tamsil &t) {
    t.passno = 1;
    t.trace();
    t.passno = 2;
    t.text.clear();
    t.emit();
    return t.text;
}

// One S1 record with a correct checksum.
inline std::string s1(std::uint16_t addr, const Bytes &data) {
    char buf[8];
    unsigned sum = static_cast<unsigned>(data.size() + 3) + (addr >> 8) + (addr & 0xFF);
    std::string line = "S1";
    std::snprintf(buf, sizeof buf, "%02X%04X", static_cast<unsigned>(data.size() + 3), addr);
    line += buf;
    for (std::uint8_t b : data) {
        std::snprintf(buf, sizeof buf, "%02X", b);
        line += buf;
        sum += b;
    }
    std::snprintf(buf, sizeof buf, "%02X", ~sum & 0xFF);
    return line + buf;
}

// A whole file of records in 32-byte pieces, CR LF ends, closed by S9.
inline std::string srecfile(std::uint16_t addr, const Bytes &data) {
    std::string out;
    for (std::size_t i = 0; i < data.size(); i += 32) {
        Bytes piece(data.begin() + static_cast<std::ptrdiff_t>(i),
                    data.begin() + static_cast<std::ptrdiff_t>(std::min(data.size(), i + 32)));
        out += s1(static_cast<std::uint16_t>(addr + i), piece) + "\r\n";
    }
    return out + "S9030000FC\r\n";
}

}  // namespace tamsiltest
