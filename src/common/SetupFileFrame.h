#pragma once

#include <QString>

#include <cstdint>

class IniFile;
struct ReadFailure;
struct SaveFailure;

// The frame every module's setup file shares: [Head] names the writing
// module and carries the protocol's header fields, [Maximums] the module's
// limits; the module adds its own sections beside them. Files stay
// interchangeable with the Windows program: integers in signed 32-bit
// decimal, floats in the general format (15 significant digits, the user's
// decimal separator), booleans 1 and 0; reading takes '.' and ',' alike.
//
// Reading never trusts the file: every number a module uses goes through a
// range here, so a zero ratio, a negative step, an index out of range or a
// huge time from a damaged file never reaches a division, an array or a
// timer. A missing key, or one that does not parse, gives its default.

// The Unit names the modules write in [Head].
namespace SetupUnit {
inline const QString ManualMode = QStringLiteral("ManualMode");
inline const QString SimpleRelays = QStringLiteral("SimpleRelays");
inline const QString SlowRelays = QStringLiteral("SlowRelays");
inline const QString PowerRelay = QStringLiteral("PowerRelay");
inline const QString TimeRelay = QStringLiteral("TimeRelay");
inline const QString HoldingRelay = QStringLiteral("HoldingRelay");
inline const QString BistableRelay = QStringLiteral("BistableRelay");
inline const QString CurPro = QStringLiteral("CurPro");
inline const QString Harmonics = QStringLiteral("Harmonics");
inline const QString Comtrade = QStringLiteral("Comtrade");
inline const QString ComplexMode = QStringLiteral("ComplexMode");
} // namespace SetupUnit

// A closed interval a value read from a file is held within.
struct SetupRange {
    double min;
    double max;
    double clamp(double value) const;
};

// Typed reading and writing of one key, with the file conventions.
namespace SetupValue {
// A float held within range; a missing or unparsable key gives def (which is
// itself held within range).
double readFloat(const IniFile& ini, const QString& section, const QString& key, double def, SetupRange range);
// A float with no range of its own; one that is not finite is damage (it
// would make every value computed from it NaN or saturated) and gives def.
double readFiniteFloat(const IniFile& ini, const QString& section, const QString& key, double def);
void writeFloat(IniFile& ini, const QString& section, const QString& key, double value);
// An integer held within [min, max].
int readInt(const IniFile& ini, const QString& section, const QString& key, int def, int min, int max);
void writeInt(IniFile& ini, const QString& section, const QString& key, int value);
// An index of a list of count items (a selector's item, a tab): a value
// outside 0..count-1 is damage and gives def.
int readChoice(const IniFile& ini, const QString& section, const QString& key, int def, int count);
// An unsigned 32-bit code written as its signed value (0xFFFFFFFF as -1) and
// read back to the same bits.
uint32_t readCode(const IniFile& ini, const QString& section, const QString& key, uint32_t def);
void writeCode(IniFile& ini, const QString& section, const QString& key, uint32_t code);
bool readBool(const IniFile& ini, const QString& section, const QString& key, bool def);
void writeBool(IniFile& ini, const QString& section, const QString& key, bool value);
} // namespace SetupValue

// The header fields of [Head]; the last four are written by the relay
// modules only.
struct SetupHeader {
    QString Organization;
    QString Station;
    QString Connection;
    QString Device;
    QString Tester;
    QString RelayType;
    QString OnScheme;
    QString Place;
    QString Nominal;
    bool operator==(const SetupHeader&) const = default;
};

// [Maximums]: output-side maxima (V, A) and transformation ratios.
struct SetupMaximums {
    double AC_Umax = 300.0;
    double AC_Imax = 40.0;
    double DC_Umax = 300.0;
    double DC_Imax = 40.0;
    double kU = 1.0;
    double kI = 1.0;
    bool operator==(const SetupMaximums&) const = default;
};

// Where a module's maxima may lie when read. The device caps them further
// once the test set is known; these only keep a damaged file's values
// usable (a maximum of 0 or below, a ratio outside the field's range).
struct SetupMaximumRanges {
    SetupRange acU{0.01, 100000.0};
    SetupRange acI{0.001, 100000.0};
    SetupRange dcU{0.01, 100000.0};
    SetupRange dcI{0.001, 100000.0};
    SetupRange kU{0.1, 10.0};
    SetupRange kI{0.05, 10.0};
};

// Which parts of the frame a module writes.
struct SetupFrameLayout {
    QString unit;
    bool relayHeader = false; // RelayType, OnScheme, Place, Nominal
    bool acMaxima = true;     // AC_Umax, AC_Imax
    bool dcMaxima = true;     // DC_Umax, DC_Imax
    bool ratios = true;       // kU, kI
    // The bistable-relay module writes DC_Umax, DC_Imax before the AC pair.
    bool dcMaximaFirst = false;
};

// The layout of a module by its Unit name; an unknown name gives the
// manual-control layout under that name.
SetupFrameLayout setupFrameLayout(const QString& unit);

class SetupFileFrame {
public:
    explicit SetupFileFrame(SetupFrameLayout layout, SetupMaximums defaults = {}, SetupMaximumRanges ranges = {});

    const SetupFrameLayout& layout() const { return layout_; }
    const SetupMaximums& defaults() const { return defaults_; }
    const SetupMaximumRanges& ranges() const { return ranges_; }

    // [Head] Unit and the header fields, then [Maximums] with the layout's
    // keys, in the order the Windows program wrote them.
    void write(IniFile& ini, const SetupHeader& header, const SetupMaximums& maximums) const;
    // The header fields (missing ones empty; the relay fields only in a
    // relay layout). Unit is never examined.
    SetupHeader readHeader(const IniFile& ini) const;
    // The layout's maxima, each held within its range; keys the layout does
    // not write keep their defaults.
    SetupMaximums readMaximums(const IniFile& ini) const;

    // The Unit a file names (empty when none); for windows that take only
    // some modules' files.
    static QString readUnit(const IniFile& ini);

    // Loading: a missing file reads as empty (every key at its default).
    // False when the file exists but cannot be read.
    static bool openForRead(IniFile& ini, const QString& path, ReadFailure* failure = nullptr);
    // Saving over a file: its contents are read first so that every section
    // and key the module does not write stays as it was. False when an
    // existing file cannot be read (saving then would lose its other
    // modules' sections); failure then says why.
    static bool openForSave(IniFile& ini, const QString& path, SaveFailure* failure = nullptr);
    // All or nothing (saveWholeFile): a failed save leaves the previous file
    // whole, and failure says why.
    static bool save(const IniFile& ini, const QString& path, SaveFailure* failure = nullptr);

private:
    SetupFrameLayout layout_;
    SetupMaximums defaults_;
    SetupMaximumRanges ranges_;
};
