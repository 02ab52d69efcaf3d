// Shared helpers of the tamsil tests: images built in memory, the stages
// run on them, and S-record text written from byte lists.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "address_flags.h"
#include "cross_references.h"
#include "decoder.h"
#include "extended_writer.h"
#include "generation_options.h"
#include "image.h"
#include "info_file.h"
#include "source_emitter.h"
#include "tracer.h"

namespace tamsiltest {

using Bytes = std::vector<std::uint8_t>;

struct Piece {
    std::uint16_t at;
    Bytes bytes;
};

// An image of the pieces, its loaded range spanning them all (wrapped bytes
// do not raise the top).
inline tamsil::Image imageOf(const std::vector<Piece> &pieces) {
    tamsil::Image image;
    bool first = true;
    std::uint16_t low = 0xFFFF, high = 0;
    for (const Piece &p : pieces) {
        for (std::size_t i = 0; i < p.bytes.size(); i++)
            image.store(static_cast<std::uint16_t>(p.at + i), p.bytes[i]);
        auto last = static_cast<std::uint16_t>(p.at + p.bytes.size() - 1);
        if (first || p.at < low) low = p.at;
        if (first || last > high) high = last;
        first = false;
    }
    image.setLoadedRange(low, high);
    return image;
}

inline tamsil::AddressFlags startFlags(const std::vector<std::uint16_t> &starts) {
    tamsil::AddressFlags flags;
    for (std::uint16_t s : starts) flags.mark(s, tamsil::AddressFlag::Label);
    return flags;
}

inline tamsil::TraceResult traceOf(const tamsil::Image &image, const std::vector<std::uint16_t> &starts = {},
                                   tamsil::GenerationOptions options = {}) {
    tamsil::Decoder decoder(image);
    return tamsil::Tracer(image, decoder, options).trace(startFlags(starts));
}

inline std::string emitted(const tamsil::Image &image, const tamsil::TraceResult &trace,
                           tamsil::GenerationOptions options = {}) {
    tamsil::Decoder decoder(image);
    return tamsil::SourceEmitter(image, decoder, trace, "\n", options).emit();
}

// Trace and emission as the driver runs them; the source with LF ends.
inline std::string generate(const tamsil::Image &image, const std::vector<std::uint16_t> &starts = {},
                            tamsil::GenerationOptions options = {}) {
    return emitted(image, traceOf(image, starts, options), options);
}

// Trace and emission with the annotations of an info file's text, its
// entries marked as the driver marks them.
inline std::string generateAnnotated(const tamsil::Image &image, const std::string &info,
                                     tamsil::GenerationOptions options = {}) {
    tamsil::InfoFileParser parser;
    if (!parser.readText("t.info", info)) return "info error " + parser.error().place;
    tamsil::Annotations annotations = parser.take();
    tamsil::Decoder decoder(image);
    tamsil::TraceResult trace =
        tamsil::Tracer(image, decoder, options, &annotations)
            .trace(startFlags(std::vector<std::uint16_t>(annotations.entries().begin(), annotations.entries().end())));
    return tamsil::SourceEmitter(image, decoder, trace, "\n", options, &annotations).emit();
}

// The extended source (-x) as the driver makes it, with the annotations of
// an info file's text when one is given; the input is called prog.s19.
// Facts of an analysis come in as given, their entries marked like -s.
inline std::string generateExtended(const tamsil::Image &image, const std::vector<std::uint16_t> &starts = {},
                                    tamsil::GenerationOptions options = {}, const std::string &info = "",
                                    tamsil::RunFacts facts = {}) {
    tamsil::Annotations annotations;
    std::vector<std::uint16_t> entries = starts;
    for (const tamsil::EntryPoint &e : facts.entries) entries.push_back(e.address);
    for (std::uint16_t s : starts) facts.entries.push_back({s, tamsil::EntryOrigin::StartOption, 0});
    if (!info.empty()) {
        tamsil::InfoFileParser parser;
        if (!parser.readText("t.info", info)) return "info error " + parser.error().place;
        annotations = parser.take();
        for (std::uint16_t e : annotations.entries()) {
            entries.push_back(e);
            facts.entries.push_back({e, tamsil::EntryOrigin::InfoFile, 0});
        }
    }
    const tamsil::Annotations *notes = info.empty() ? nullptr : &annotations;
    tamsil::Decoder decoder(image);
    tamsil::TraceResult trace = tamsil::Tracer(image, decoder, options, notes).trace(startFlags(entries));
    tamsil::CrossReferences references =
        tamsil::CrossReferences::build(image, decoder, trace, options, notes, facts.tableWords);
    return tamsil::ExtendedWriter(image, decoder, trace, references, facts, "prog.s19", "\n", options, notes)
        .write();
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
