#pragma once

#include "relays/RelayFieldTables.h"

#include <QString>

#include <vector>

class IniFile;

// Pieces the relay modules' setup files share.

// A key with its indices appended as decimal digits without separators
// (T111 is T with the indices 1, 1 and 1).
QString relaySetupKey(const char* stem, int a);
QString relaySetupKey(const char* stem, int a, int b);
QString relaySetupKey(const char* stem, int a, int b, int c);

// Reads numbers from a setup file and holds each by the rules of the field
// that edits it, for the kinds (c, r) the key belongs to, so a damaged file
// gives only what a user could have typed. A missing key, one that does not
// parse, NaN and infinities give the default.
class RelaySetupFieldReader {
public:
    // settings: the maxima and ratios already read, which the level fields
    // are held to (kept by reference, so read them first).
    RelaySetupFieldReader(const IniFile& ini, const std::vector<RelayFieldRow>& table,
                          const RelayModuleSettings& settings, const RelayDeviceLimits& device);

    double read(const QString& section, const QString& key, double def, const char* field, int c, int r) const;
    // The same for the durations and steps a file gives as they stand: a 0
    // stays 0, as the run itself treats it safely (a pause or dwell of 0 is
    // timed as one second, a step of 0 refuses to start), and a value is not
    // rounded to the field's decimals, so what is saved loads the same.
    double readAsItStands(const QString& section, const QString& key, double def, const char* field, int c,
                          int r) const;
    // A value already read, held by the rule of one more field that shows
    // the same setting (the U channel's frequency is a frequency relay's
    // start and every other relay's nominal frequency), so it passes both.
    double alsoHold(double value, const char* field, int c, int r) const;

private:
    double hold(double value, double def, const char* field, int c, int r, bool rounded) const;

    const IniFile& ini_;
    const std::vector<RelayFieldRow>& table_;
    const RelayModuleSettings& settings_;
    RelayDeviceLimits device_;
};
