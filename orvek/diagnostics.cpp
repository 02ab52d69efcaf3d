// Recording the messages of a line.
#include "diagnostics.h"

#include <cstdio>
#include <new>

namespace orvek {

void Diagnostics::record(std::string_view text) {
    try {
        lineMessages_.emplace_back();
    } catch (const std::bad_alloc &) {
        throw OutOfMemory{console::NO_MEMORY_FOR_NODE};
    }
    try {
        lineMessages_.back().assign(text);
    } catch (const std::bad_alloc &) {
        lineMessages_.pop_back();
        throw OutOfMemory{console::NO_MEMORY_FOR_STRING};
    }
    total_++;
}

void Diagnostics::warn(LineWarning w, std::string_view detail) {
    if (!recording_) return;
    std::string line(text(w));
    const std::size_t at = line.find("%s");
    if (at != std::string::npos) line.replace(at, 2, detail);
    lineWarnings_.push_back(std::move(line));
}

void Diagnostics::report(LineMessage m) {
    if (quiet_)
        quietFaults_++;
    else if (recording_)
        record(text(m));
}

void Diagnostics::reportSymbolLost(std::uint16_t address, std::string_view label) {
    if (!recording_) return;
    char line[128];
    std::string name(label);
    std::snprintf(line, sizeof line, text(LineMessage::PhaseErrorSymbolLost).data(), address, name.c_str());
    record(line);
}

void Diagnostics::reportPhaseError(std::uint16_t address, std::string_view label, std::uint16_t firstPassValue) {
    if (!recording_) return;
    char line[128];
    std::string name(label);
    std::snprintf(line, sizeof line, text(LineMessage::PhaseErrorBetweenPasses).data(), address, name.c_str(),
                  firstPassValue);
    record(line);
}

void Diagnostics::reportFile(LineMessage m, std::string_view name) {
    if (!recording_) return;
    std::string line(text(m));
    const std::size_t at = line.find("%s");
    line.replace(at, 2, name);
    record(line);
}

}  // namespace orvek
