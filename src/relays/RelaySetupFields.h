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
    // The same, except that a 0 in the file stays 0: for the durations and
    // steps whose 0 the run itself treats safely (a pause or dwell of 0 is
    // timed as one second, a step of 0 refuses to start).
    double readKeepingZero(const QString& section, const QString& key, double def, const char* field, int c,
                           int r) const;

private:
    double hold(double value, double def, const char* field, int c, int r) const;

    const IniFile& ini_;
    const std::vector<RelayFieldRow>& table_;
    const RelayModuleSettings& settings_;
    RelayDeviceLimits device_;
};
