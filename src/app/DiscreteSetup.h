#pragma once

#include "device/DiscreteCommands.h"

#include <QString>

#include <array>

class IniFile;

// The channels a program frame shows, edits, saves and loads (1 to 4); the
// other four stay at their defaults in every command.
inline constexpr int ShownDiscreteChannels = 4;

// A frame's own name fields: they belong to the window, not to the shared
// configuration.
struct DiscreteNames {
    std::array<QString, 4> DIn;
    std::array<QString, 4> DOut;
    bool operator==(const DiscreteNames&) const = default;
};

// What section [Discrete] of a setup file holds.
struct DiscreteSection {
    TDiscreteConfig config;       // channels 1 to 4 from the file, 5 to 8 as given
    DiscreteNames names;
    std::array<bool, 4> DOut{};   // output states as saved
};

// Reads [Discrete] over base (channels 5 to 8 and the ties of inputs 5 to 8
// are kept from it). A missing key gives its default, so a file without the
// section gives channels 1 to 4 at their defaults. A delay, duration or
// fixed time is taken only when its enable (or, for the fixed time, the
// absence of a reference) says it counts, else 0. Every value is limited
// before it is returned: a damaged file cannot hand the input timing a
// reference or mode it would index out of range, nor a time beyond 1800 s.
DiscreteSection readDiscreteSection(const IniFile& ini, const TDiscreteConfig& base = TDiscreteConfig{});

// Writes [Discrete] key by key in the order the Windows program wrote them,
// into the section as it stands (it is not erased first).
void writeDiscreteSection(IniFile& ini, const TDiscreteConfig& config, const DiscreteNames& names,
                          const std::array<bool, 4>& dOut);
