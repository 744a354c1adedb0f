/*
 * Turns an INI file into the description of a simulated test set: its variant, calibration,
 * passwords, timing and the relays wired to it. loadSimulatorConfig reads the file and hands it to
 * simulatorConfigFromIni, which takes the device keys, then the two calibrations, then the
 * numbered relay sections. A refused value does not fail the load: a default or a limited value
 * replaces it, or the contact or relay concerned is left out, and the reason goes into one
 * warnings list kept in the configuration. From the finished configuration come the bytes of the
 * configuration reply and the physics of the outputs.
 */
#include "simulator/SimulatorConfig.h"

#include "common/CodePages.h"
#include "common/FileReasonTexts.h"
#include "common/IniFile.h"
#include "common/OutputCodes.h"
#include "device/Protocol.h"

#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <limits>
#include <optional>

namespace {

// Current full scale as flags A carry it: 15 A plus 20 (bit 3), 5 (bit 4), 10 (bit 5).
uint8_t currentScaleBits(int amperes)
{
    // Tries the eight combinations of the three flags, counted from bit 0 here and moved up to
    // bits 3 to 5 on return. For 40 A the match is 15 + 20 + 5, so bits is 3 and the result 0x18;
    // a scale that no combination gives gets that same code.
    for (uint8_t bits = 0; bits < 8; ++bits) {
        const int value = 15 + ((bits & 1) ? 20 : 0) + ((bits & 2) ? 5 : 0) + ((bits & 4) ? 10 : 0);
        if (value == amperes)
            return uint8_t(bits << 3);
    }
    return uint8_t(0b011 << 3); // 40 A
}

// Current DC ratio in bits 1 and 2 of flags B: both 0.8, bit 1 1.0, bit 2 1.4, neither 0.5.
uint8_t dcRatioBits(double ratio)
{
    // The tolerance is wider than the 1e-9 with which oneOf accepts a ratio, so an accepted ratio
    // finds its own code here.
    if (std::fabs(ratio - 0.8) < 1e-6)
        return 0x06;
    if (std::fabs(ratio - 1.4) < 1e-6)
        return 0x04;
    if (std::fabs(ratio - 0.5) < 1e-6)
        return 0x00;
    return 0x02; // 1.0
}

uint8_t voltageScaleBits(int volts)
{
    if (volts == 150)
        return 0x10;
    if (volts == 125)
        return 0x00;
    return 0x20; // 300 V
}

int32_t phaseCodeOfDegrees(double degrees)
{
    // A half turn is 2^31 codes, so 90 degrees becomes 1073741824 and -180 becomes INT32_MIN. +180
    // would be one more than an int32_t holds, and the clamp makes it INT32_MAX instead of letting
    // the sign flip.
    return int32_t(std::clamp<int64_t>(roundHalfAway(degrees / 180.0 * TwoPow31), INT32_MIN, INT32_MAX));
}

bool isWhole(double v)
{
    // Infinity equals its own trunc, so it takes the finite test to turn it away.
    return std::isfinite(v) && v == std::trunc(v);
}

// Reads keys and checks each against what a test set can have. A value it
// cannot have is not used: the key keeps its default (or is limited, where
// that is said), and a warning names the key, what it held and what is used.
class CheckedReader {
public:
    // Both references are kept, so the INI file and the list must outlive the reader.
    CheckedReader(const IniFile& ini, QStringList& warnings) : ini_(ini), warnings_(warnings) {}

    const IniFile& ini() const { return ini_; }
    bool has(const QString& section, const QString& key) const { return ini_.ValueExists(section, key); }

    void warn(const QString& section, const QString& key, const QString& rule, const QString& used)
    {
        // The value is read again as text, since it may not be a number at all. All five strings
        // go into one arg call, so a percent sign in the file's text is not taken for a place
        // marker.
        warnings_ << QStringLiteral("[%1] %2=%3: %4; %5")
                         .arg(section, key, ini_.ReadString(section, key, QString()).trimmed(), rule, used);
    }

    // The key's number when it is there and accepted; else the default.
    double number(const QString& section, const QString& key, double def, const std::function<bool(double)>& accept,
                  const QString& rule)
    {
        // An absent key gives the default without a word; a warning is only for a value that is
        // there and refused.
        if (!has(section, key))
            return def;
        // NaN as the fallback makes a value that gives no number fail the finite test instead of
        // passing for a real one.
        const double v = ini_.ReadFloat(section, key, std::nan(""));
        if (std::isfinite(v) && accept(v))
            return v;
        warn(section, key, rule, QStringLiteral("%1 used").arg(def));
        return def;
    }

    // A whole number in [lo, hi].
    int64_t whole(const QString& section, const QString& key, int64_t def, int64_t lo, int64_t hi)
    {
        const QString rule = QStringLiteral("not a whole number from %1 to %2").arg(lo).arg(hi);
        // The range is tested on the double before the cast back, so an accepted value cannot
        // overflow. The bounds used in this file are far below 2^53 and therefore exact as
        // doubles.
        return int64_t(number(
            section, key, double(def), [lo, hi](double v) { return isWhole(v) && v >= double(lo) && v <= double(hi); },
            rule));
    }

    // One of the listed values.
    double oneOf(const QString& section, const QString& key, double def, std::initializer_list<double> values)
    {
        QStringList names;
        for (double v : values)
            names << QString::number(v);
        const std::vector<double> accepted(values);
        // The condition borrows the list by reference, which holds because number() calls it
        // before returning and does not keep it.
        return number(
            section, key, def,
            [&accepted](double v) {
                return std::any_of(accepted.begin(), accepted.end(),
                                   [v](double a) { return std::fabs(v - a) < 1e-9; });
            },
            QStringLiteral("not one of %1").arg(names.join(", ")));
    }

private:
    const IniFile& ini_;
    QStringList& warnings_;
};

// Tests the sign only: number() has already refused infinity before it asks, so use it nowhere
// else without that check.
bool positiveFinite(double v)
{
    return v > 0.0;
}

// Starts from the defaults and overwrites what the section holds, so a missing section gives the
// defaults back. In the two-element arrays 0 is the voltage channel and 1 the current channel.
TCalibrationRecord readCalibration(CheckedReader& in, const QString& section, const TCalibrationRecord& defaults)
{
    const IniFile& ini = in.ini();
    TCalibrationRecord r = defaults;
    r.DcZeroCode[0] = uint16_t(in.whole(section, "DcZeroU", defaults.DcZeroCode[0], 0, 65535));
    r.DcZeroCode[1] = uint16_t(in.whole(section, "DcZeroI", defaults.DcZeroCode[1], 0, 65535));
    const QString positive = QStringLiteral("not a number above 0");
    r.AmplitudeCoef[0] = in.number(section, "AmplitudeCoefU", defaults.AmplitudeCoef[0], positiveFinite, positive);
    r.AmplitudeCoef[1] = in.number(section, "AmplitudeCoefI", defaults.AmplitudeCoef[1], positiveFinite, positive);
    // The true length of the device's tick: a factor far from 1 is no clock.
    r.TimeFactor = in.number(
        section, "TimeFactor", defaults.TimeFactor, [](double v) { return v >= 0.5 && v <= 2.0; },
        QStringLiteral("not from 0.5 to 2"));
    r.Date = in.number(section, "Date", defaults.Date, [](double) { return true; }, QStringLiteral("not a number"));
    const auto halfTurn = [](double v) { return std::fabs(v) <= 180.0; };
    const QString degrees = QStringLiteral("not from -180 to 180 degrees");
    // The key is in degrees but the record holds a code, so the key is looked for first and an
    // absent one leaves the inherited code as it is. An angle that is there but refused gives 0.
    if (in.has(section, "PhaseCorrectionU"))
        r.PhaseCorrectionCode[0] = phaseCodeOfDegrees(in.number(section, "PhaseCorrectionU", 0.0, halfTurn, degrees));
    if (in.has(section, "PhaseCorrectionI"))
        r.PhaseCorrectionCode[1] = phaseCodeOfDegrees(in.number(section, "PhaseCorrectionI", 0.0, halfTurn, degrees));
    for (int i = 0; i < 4; ++i) {
        const QString n = QString::number(i + 1);
        // The keys count from 1 and the arrays from 0, so OperateDelay1 goes to element 0. The
        // limit of 255 is what the uint8_t can carry.
        r.OperateDelay[i] = uint8_t(in.whole(section, "OperateDelay" + n, defaults.OperateDelay[i], 0, 255));
        r.ReleaseDelay[i] = uint8_t(in.whole(section, "ReleaseDelay" + n, defaults.ReleaseDelay[i], 0, 255));
    }
    if (ini.ValueExists(section, "Executor"))
        r.Executor = toCp1251(ini.ReadString(section, "Executor", QString()));
    return r;
}

// wired: the relay's contact is on an input (Input=1..8); a time relay's
// coil is on none.
// The discrete input 1..8 a relay's contact is wired to; none, with a
// warning, when the section names no such input (the relay is left out).
std::optional<int> wiredInput(const IniFile& ini, const QString& section, QStringList& warnings)
{
    // The fallback 0 is itself outside 1 to 8, so a missing key is refused like a wrong one.
    const int input = ini.ReadInteger(section, "Input", 0);
    if (input >= 1 && input <= 8)
        return input;
    warnings << QStringLiteral("[%1] Input=%2: not an input from 1 to 8; the relay is left out")
                    .arg(section, ini.ReadString(section, "Input", QString()).trimmed());
    return std::nullopt;
}

// An unknown kind, a bad input or a PickUp that is not a number costs the whole relay; wrong
// values after these are replaced. On false the reason is already in the warnings, and relay may
// be partly filled, so the caller must drop it.
bool readRelay(CheckedReader& in, const QString& section, RelaySettings& relay, QStringList& warnings,
               bool wired = true)
{
    const IniFile& ini = in.ini();
    const auto kind = relayKindFromName(ini.ReadString(section, "Kind", QString()).trimmed().toStdString());
    if (!kind) {
        warnings << QStringLiteral("[%1] Kind=%2: no such relay; the relay is left out")
                        .arg(section, ini.ReadString(section, "Kind", QString()).trimmed());
        return false;
    }
    // An unwired coil gets input 0, for which RelayModel::inputBit() gives an empty mask.
    const std::optional<int> input = wired ? wiredInput(ini, section, warnings) : std::optional<int>(0);
    if (!input)
        return false;
    relay.kind = *kind;
    relay.input = *input;
    if (in.has(section, "PickUp") && !std::isfinite(ini.ReadFloat(section, "PickUp", std::nan("")))) {
        in.warn(section, "PickUp", QStringLiteral("not a number"), QStringLiteral("the relay is left out"));
        return false;
    }
    relay.pickUp = ini.ReadFloat(section, "PickUp", 0.0);
    const bool over = isOverRelay(relay.kind);
    // Kind and pick-up must be set by now, as they decide on which side the drop-out may lie. With
    // a pick-up of 100 an over relay accepts 95, while 105 is warned about and replaced by 100.
    // sanitizedRelaySettings would correct it too, but silently.
    relay.dropOut = in.number(
        section, "DropOut", relay.pickUp,
        [&relay, over](double v) { return over ? v <= relay.pickUp : v >= relay.pickUp; },
        over ? QStringLiteral("an over relay's drop-out must be a number at or below its pick-up")
             : QStringLiteral("an under relay's drop-out must be a number at or above its pick-up"));
    const auto delay = [&](const char* key) {
        const double ms = ini.ReadFloat(section, key, 0.0);
        if (!in.has(section, key) || (ms >= 0.0 && ms <= MaxRelayDelayMs))
            return ms;
        // 7200000 ms becomes the limit of 3600000, and -5 becomes 0.
        const double used = ms > MaxRelayDelayMs ? MaxRelayDelayMs : 0.0;
        in.warn(section, key, QStringLiteral("not from 0 to %1 ms").arg(MaxRelayDelayMs, 0, 'f', 0),
                QStringLiteral("%1 used").arg(used, 0, 'f', 0));
        return used;
    };
    relay.operateMs = delay("OperateMs");
    relay.resetMs = delay("ResetMs");
    relay.normallyOpen = ini.ReadString(section, "Contact", "NO").trimmed().toUpper() != "NC";
    relay.frequencyChannel = ini.ReadString(section, "Channel", "U").trimmed().toUpper() == "I" ? 1 : 0;
    relay.minVoltage = in.number(section, "MinVoltage", 0.0, [](double v) { return v >= 0.0; },
                                 QStringLiteral("must be a number at or above 0"));
    return true;
}

bool readTimeRelay(CheckedReader& in, const QString& section, TimeRelaySettings& relay, QStringList& warnings)
{
    const IniFile& ini = in.ini();
    // From 1 to 8, no coil keys are read and the coil keeps its defaults. A missing or refused key
    // gives 0, and then the section must describe a valid coil or the time relay is left out.
    relay.controlOutput = int(in.whole(section, "ControlOutput", 0, 0, 8));
    if (relay.controlOutput == 0) {
        // The coil is a relay of the level, without delays of its own.
        if (!readRelay(in, section, relay.coil, warnings, false))
            return false;
        // readRelay takes OperateMs and ResetMs from the section if they are there, so they have
        // to be cleared after it.
        relay.coil.operateMs = relay.coil.resetMs = 0.0;
    }
    // Contact numbers may have gaps. A contact that does not read costs only itself, and the relay
    // stays even when no contact is left.
    for (int c = 1; c <= 8; ++c) {
        const QString key = "Contact" + QString::number(c);
        if (!ini.ValueExists(section, key))
            continue;
        const QString text = ini.ReadString(section, key, QString());
        if (const auto contact = contactFromText(text.toStdString()))
            relay.contacts.push_back(*contact);
        else
            warnings << QStringLiteral("[%1] %2=%3: not \"Input, DelayMs, After, Target, Bounces, BounceMs, "
                                       "PulseMs\"; the contact is left out")
                            .arg(section, key, text.trimmed());
    }
    return true;
}

// "a, b, c": up to HoldWindingCount numbers from 0 to max; nothing when the
// text does not read so.
std::optional<std::vector<double>> windingList(const QString& text, double max)
{
    // An empty text still splits into one empty part, which does not convert, so it is refused
    // rather than read as no numbers. A doubled comma, as in "1,,2", refuses the whole list in the
    // same way.
    const QStringList parts = text.split(QLatin1Char(','));
    // readHoldRelay copies the result into the relay's arrays without a length check of its own,
    // so this limit is what bounds the copy.
    if (parts.size() > HoldWindingCount)
        return std::nullopt;
    std::vector<double> values;
    for (const QString& part : parts) {
        bool ok = false;
        const double v = part.trimmed().toDouble(&ok);
        // With max at HUGE_VAL, as for the holding levels, infinity would pass the range test, and
        // NaN would pass both comparisons, hence the separate finite test.
        if (!ok || !std::isfinite(v) || v < 0.0 || v > max)
            return std::nullopt;
        values.push_back(v);
    }
    return values;
}

// A relay's delay in ms: 0 when not there; one out of range is limited.
double relayDelay(CheckedReader& in, const QString& section, const char* key)
{
    if (!in.has(section, key))
        return 0.0;
    const double ms = in.ini().ReadFloat(section, key, std::nan(""));
    if (ms >= 0.0 && ms <= MaxRelayDelayMs)
        return ms;
    // NaN compares false and becomes 0 like a negative delay; only one that is too long gets the
    // upper limit.
    const double used = ms > MaxRelayDelayMs ? MaxRelayDelayMs : 0.0;
    in.warn(section, key, QStringLiteral("not from 0 to %1 ms").arg(MaxRelayDelayMs, 0, 'f', 0),
            QStringLiteral("%1 used").arg(used, 0, 'f', 0));
    return used;
}

bool readHoldRelay(CheckedReader& in, const QString& section, HoldRelaySettings& relay, QStringList& warnings)
{
    const IniFile& ini = in.ini();
    const std::optional<int> input = wiredInput(ini, section, warnings);
    if (!input)
        return false;
    relay.input = *input;
    const QString channel = ini.ReadString(section, "WorkChannel", "U").trimmed().toUpper();
    // A missing key has already been read as U and gives no warning.
    if (channel != "U" && channel != "I")
        in.warn(section, "WorkChannel", QStringLiteral("not U or I"), QStringLiteral("U used"));
    relay.workChannel = channel == "I" ? 1 : 0;
    // The pick-up has no default to fall back on: a missing key gives NaN, fails the test below
    // and costs the relay.
    const double pickUp = ini.ReadFloat(section, "PickUp", std::nan(""));
    if (!(std::isfinite(pickUp) && pickUp > 0.0)) {
        in.warn(section, "PickUp", QStringLiteral("not a number above 0"), QStringLiteral("the relay is left out"));
        return false;
    }
    relay.pickUp = pickUp;
    // The release level equals the pick-up when not given. With a pick-up of 100, 60 is taken,
    // while 120 is warned about and 100 used.
    relay.release = in.number(
        section, "Release", pickUp, [pickUp](double v) { return v >= 0.0 && v <= pickUp; },
        QStringLiteral("not a number from 0 to the pick-up"));
    relay.operateMs = relayDelay(in, section, "OperateMs");
    relay.releaseMs = relayDelay(in, section, "ReleaseMs");
    // No finite reading reaches an infinite level, so a winding that Hold does not name never
    // holds. The arrays must be filled before the lists are copied in, because a short list
    // overwrites only the first elements: "0.5, 1" sets two windings and leaves the others at
    // infinity.
    relay.hold.fill(std::numeric_limits<double>::infinity());
    relay.holdMs.fill(0.0);
    if (in.has(section, "Hold")) {
        if (const auto hold = windingList(ini.ReadString(section, "Hold", QString()), HUGE_VAL))
            std::copy(hold->begin(), hold->end(), relay.hold.begin());
        else
            in.warn(section, "Hold", QStringLiteral("not up to 4 numbers at or above 0"),
                    QStringLiteral("no winding holds"));
    }
    if (in.has(section, "HoldMs")) {
        if (const auto ms = windingList(ini.ReadString(section, "HoldMs", QString()), MaxRelayDelayMs))
            std::copy(ms->begin(), ms->end(), relay.holdMs.begin());
        else
            in.warn(section, "HoldMs",
                    QStringLiteral("not up to 4 delays from 0 to %1 ms").arg(MaxRelayDelayMs, 0, 'f', 0),
                    QStringLiteral("0 used"));
    }
    relay.contactCircuit = ini.ReadBool(section, "ContactCircuit", false);
    return true;
}

bool readPowerRelay(CheckedReader& in, const QString& section, PowerDirectionRelaySettings& relay,
                    QStringList& warnings)
{
    const IniFile& ini = in.ini();
    const std::optional<int> input = wiredInput(ini, section, warnings);
    if (!input)
        return false;
    relay.input = *input;
    const auto atLeastZero = [](double v) { return v >= 0.0; };
    const QString notBelowZero = QStringLiteral("not a number at or above 0");
    // The member initialisers of the settings serve as defaults here, so relay must arrive freshly
    // made. Angles up to a full turn either way are accepted, because the model reduces them to a
    // half turn itself.
    relay.maxSensitivityDeg = in.number(
        section, "MaxSensitivity", relay.maxSensitivityDeg, [](double v) { return std::fabs(v) <= 360.0; },
        QStringLiteral("not from -360 to 360 degrees"));
    // Stricter than the model, which also takes a pick-up of 0. A refused value gives way to the
    // default here, whereas the model would turn a negative one into a threshold that is never
    // reached.
    relay.pickUpPower = in.number(section, "PickUpPower", relay.pickUpPower, positiveFinite,
                                  QStringLiteral("not a number above 0"));
    relay.minVoltage = in.number(section, "MinVoltage", relay.minVoltage, atLeastZero, notBelowZero);
    relay.minCurrent = in.number(section, "MinCurrent", relay.minCurrent, atLeastZero, notBelowZero);
    relay.returnRatio = in.number(
        section, "ReturnRatio", relay.returnRatio, [](double v) { return v > 0.0 && v <= 1.0; },
        QStringLiteral("not above 0 and up to 1"));
    relay.operateMs = relayDelay(in, section, "OperateMs");
    relay.releaseMs = relayDelay(in, section, "ReleaseMs");
    relay.reorientMs = relayDelay(in, section, "ReorientMs");
    relay.selfOperationVoltage = in.number(section, "SelfOperationU", 0.0, atLeastZero, notBelowZero);
    relay.selfOperationCurrent = in.number(section, "SelfOperationI", 0.0, atLeastZero, notBelowZero);
    relay.reverseDropPulseMs = relayDelay(in, section, "ReverseDropPulseMs");
    return true;
}

bool readBistableRelay(CheckedReader& in, const QString& section, BistableRelaySettings& relay,
                       QStringList& warnings)
{
    const std::optional<int> input = wiredInput(in.ini(), section, warnings);
    if (!input)
        return false;
    relay.input = *input;
    // Read as a whole number from 0 to 1, so a 2 gives a warning and counts as 0.
    relay.initiallyClosed = in.whole(section, "InitiallyClosed", 0, 0, 1) == 1;
    const QString positive = QStringLiteral("not a number above 0");
    relay.closeVoltage = in.number(section, "CloseVoltage", relay.closeVoltage, positiveFinite, positive);
    relay.closeMs = relayDelay(in, section, "CloseMs");
    relay.openVoltage = in.number(section, "OpenVoltage", relay.openVoltage, positiveFinite, positive);
    relay.openMs = relayDelay(in, section, "OpenMs");
    relay.polarized = in.whole(section, "Polarized", 0, 0, 1) == 1;
    return true;
}

bool readOvercurrentRelay(CheckedReader& in, const QString& section, OvercurrentRelaySettings& relay,
                          QStringList& warnings)
{
    const IniFile& ini = in.ini();
    const std::optional<int> input = wiredInput(ini, section, warnings);
    if (!input)
        return false;
    relay.input = *input;
    if (in.has(section, "Curve")) {
        const QString name = ini.ReadString(section, "Curve", QString()).trimmed();
        // A refused name leaves relay.curve alone, so the warning can quote the curve really in
        // force and the relay is kept.
        if (const auto curve = overcurrentCurveFromName(name.toStdString()))
            relay.curve = *curve;
        else
            in.warn(section, "Curve",
                    QStringLiteral("not StandardInverse, VeryInverse, ExtremelyInverse, DefiniteTime, "
                                   "Instantaneous or 0 to 4"),
                    QStringLiteral("%1 used").arg(overcurrentCurveName(relay.curve)));
    }
    relay.pickUp = in.number(section, "Is", relay.pickUp, positiveFinite, QStringLiteral("not a number above 0"));
    // The multiplier, the delay and the slowing are checked against the constants in the relay
    // model's header, so a limit changed there moves both the check and the warning text.
    relay.tms = in.number(
        section, "TMS", relay.tms, [](double v) { return v > 0.0 && v <= MaxOvercurrentTms; },
        QStringLiteral("not above 0 and up to %1").arg(MaxOvercurrentTms));
    relay.timeS = in.number(
        section, "Time", relay.timeS, [](double v) { return v >= 0.0 && v <= MaxOvercurrentTimeS; },
        QStringLiteral("not from 0 to %1 s").arg(MaxOvercurrentTimeS));
    relay.resetMs = relayDelay(in, section, "ResetMs");
    relay.slowPercent = in.number(
        section, "SlowPercent", relay.slowPercent,
        [](double v) { return v >= 0.0 && v <= MaxOvercurrentSlowPercent; },
        QStringLiteral("not from 0 to %1 %").arg(MaxOvercurrentSlowPercent));
    relay.neverTrip = in.whole(section, "NeverTrip", 0, 0, 1) == 1;
    return true;
}

} // namespace

DevicePhysics SimulatorConfig::physics() const
{
    // Each pair has the voltage channel at 0 and the current channel at 1, the order of the
    // calibration record. The values are copied, so a later change of the configuration needs a
    // new call.
    DevicePhysics p;
    p.fullScale[0] = voltageFullScale;
    p.fullScale[1] = currentFullScale;
    p.coef[0] = calibration.AmplitudeCoef[0];
    p.coef[1] = calibration.AmplitudeCoef[1];
    p.timeFactor = calibration.TimeFactor;
    p.phaseOffset[0] = calibration.PhaseCorrectionCode[0];
    p.phaseOffset[1] = calibration.PhaseCorrectionCode[1];
    p.dcZero[0] = calibration.DcZeroCode[0];
    p.dcZero[1] = calibration.DcZeroCode[1];
    return p;
}

std::vector<uint8_t> SimulatorConfig::configurationReply() const
{
    // The fields must not overlap: flags A has three switches in bits 0 to 2 and the current scale
    // in bits 3 to 5; flags B has the DC ratio in bits 1 and 2, the auxiliary flag in bit 3 and
    // the voltage in bits 4 and 5. A 300 V, 40 A set with ratio 1.0 and its switches off replies
    // 0x18 and 0x22.
    const uint8_t flagsA = uint8_t((syncCapable ? 0x01 : 0) | (syncActive ? 0x02 : 0) | (soundOn ? 0x04 : 0)
                                   | currentScaleBits(currentFullScale));
    const uint8_t flagsB = uint8_t(dcRatioBits(currentDcRatio) | (auxPresent ? 0x08 : 0)
                                   | voltageScaleBits(voltageFullScale));
    return {msgConfiguration, 0x00, flagsA, flagsB};
}

SimulatorConfig simulatorConfigFromIni(const IniFile& ini)
{
    SimulatorConfig c;
    // The reader and the section readers append to the same list, so the warnings stand in the
    // order in which the keys are checked.
    CheckedReader in(ini, c.warnings);
    const QString dev = "Device";
    const QString variant = ini.ReadString(dev, "Variant", "300V40A").trimmed().toUpper();
    // Only the first three characters count, so 125 and 125V mean the same. The variant sets the
    // voltage range alone; the current scale has a key of its own.
    if (variant.startsWith("125"))
        c.voltageFullScale = 125;
    else if (variant.startsWith("150"))
        c.voltageFullScale = 150;
    else if (!variant.startsWith("300"))
        in.warn(dev, "Variant", QStringLiteral("not 300V40A, 150V or 125V"), QStringLiteral("300V40A used"));
    // Only what the configuration reply can carry, so the host learns the
    // full scale and ratio that this test set really has.
    c.currentFullScale = int(in.oneOf(dev, "CurrentFullScale", c.currentFullScale, {15, 20, 25, 30, 35, 40, 45, 50}));
    c.currentDcRatio = in.oneOf(dev, "CurrentDcRatio", c.currentDcRatio, {0.5, 0.8, 1.0, 1.4});
    c.syncCapable = ini.ReadBool(dev, "SyncCapable", c.syncCapable);
    // A set that is not capable of synchronisation never reports it as active, whatever the file
    // says.
    c.syncActive = c.syncCapable && ini.ReadBool(dev, "SyncActive", c.syncActive);
    c.soundOn = ini.ReadBool(dev, "Sound", c.soundOn);
    c.auxPresent = ini.ReadBool(dev, "AuxPresent", c.auxPresent);
    c.auxVoltage = uint8_t(in.whole(dev, "AuxVoltage", c.auxVoltage, 0, 255));
    c.modelSupported = ini.ReadBool(dev, "ModelSupported", c.modelSupported);
    // Asking for the key first tells an absent identification, which keeps the default, from an
    // empty one, which replaces it.
    if (ini.ValueExists(dev, "Identification"))
        c.identification = ini.ReadString(dev, "Identification", QString()).toLatin1();
    if (ini.ValueExists(dev, "SerialNumber"))
        c.serialNumber = ini.ReadString(dev, "SerialNumber", QString()).toStdString();
    c.about = ini.ReadString(dev, "About", c.about);
    if (ini.ValueExists(dev, "Password"))
        c.passwords << ini.ReadString(dev, "Password", QString());
    // The numbers may have gaps; the passwords found keep the order Password, Password2 up to
    // Password9.
    for (int i = 2; i <= 9; ++i)
        if (ini.ValueExists(dev, "Password" + QString::number(i)))
            c.passwords << ini.ReadString(dev, "Password" + QString::number(i), QString());
    c.mainsFrequency = in.number(
        dev, "MainsFrequency", c.mainsFrequency, [](double v) { return v > 0.0 && v <= 1000.0; },
        QStringLiteral("not above 0 and up to 1000 Hz"));
    constexpr int64_t Day = 86400000; // the longest period or watchdog that makes sense, in ms
    // A day in milliseconds fits into 32 bits many times over, so the casts lose nothing.
    c.keepAliveIntervalMs = uint32_t(in.whole(dev, "KeepAliveMs", c.keepAliveIntervalMs, 0, Day));
    c.watchdogMs = uint32_t(in.whole(dev, "WatchdogMs", c.watchdogMs, 0, Day));
    c.idleKeepAliveMs = uint32_t(in.whole(dev, "IdleKeepAliveMs", c.idleKeepAliveMs, 0, Day));
    c.sampleState = uint8_t(in.oneOf(dev, "SampleState", c.sampleState, {4, 5}));
    // Negative offsets count back from the wrap of the 32-bit counter.
    c.tickOffset = uint32_t(in.whole(dev, "TickOffset", c.tickOffset, INT32_MIN, UINT32_MAX));
    c.rmsWindowMs = in.number(
        dev, "RmsWindowMs", c.rmsWindowMs, [](double v) { return v >= 0.1 && v <= 1000.0; },
        QStringLiteral("not from 0.1 to 1000 ms"));

    c.calibration = readCalibration(in, "Calibration", c.calibration);
    // The calibration read just before supplies the defaults, so the order matters: a key missing
    // from the factory section takes the value in use, and without that section both records are
    // equal.
    c.factoryCalibration = readCalibration(in, "FactoryCalibration", c.calibration);

    // Section numbers may have gaps, and those above 32 are not looked at. An absent section
    // passes silently, while one that is there but unusable has left its reason in the warnings.
    // The settings are made anew in each round, so nothing of a refused section reaches the next
    // one. The five loops below work the same way.
    for (int i = 1; i <= 32; ++i) {
        const QString section = "Relay" + QString::number(i);
        RelaySettings relay;
        if (ini.SectionExists(section) && readRelay(in, section, relay, c.warnings))
            c.relays.push_back(relay);
    }
    for (int i = 1; i <= 32; ++i) {
        const QString section = "TimeRelay" + QString::number(i);
        TimeRelaySettings relay;
        if (ini.SectionExists(section) && readTimeRelay(in, section, relay, c.warnings))
            c.timeRelays.push_back(relay);
    }
    for (int i = 1; i <= 32; ++i) {
        const QString section = "HoldRelay" + QString::number(i);
        HoldRelaySettings relay;
        if (ini.SectionExists(section) && readHoldRelay(in, section, relay, c.warnings))
            c.holdRelays.push_back(relay);
    }
    for (int i = 1; i <= 32; ++i) {
        const QString section = "PowerRelay" + QString::number(i);
        PowerDirectionRelaySettings relay;
        if (ini.SectionExists(section) && readPowerRelay(in, section, relay, c.warnings))
            c.powerRelays.push_back(relay);
    }
    for (int i = 1; i <= 32; ++i) {
        const QString section = "BistableRelay" + QString::number(i);
        BistableRelaySettings relay;
        if (ini.SectionExists(section) && readBistableRelay(in, section, relay, c.warnings))
            c.bistableRelays.push_back(relay);
    }
    for (int i = 1; i <= 32; ++i) {
        const QString section = "OvercurrentRelay" + QString::number(i);
        OvercurrentRelaySettings relay;
        if (ini.SectionExists(section) && readOvercurrentRelay(in, section, relay, c.warnings))
            c.overcurrentRelays.push_back(relay);
    }
    return c;
}

// True means that the file was read, not that its values were good; those that were replaced are
// told in config.warnings. failure may be null.
bool loadSimulatorConfig(const QString& fileName, SimulatorConfig& config, ReadFailure* failure)
{
    // A name that is gone would read as an empty file: the default test set
    // without a word that the one asked for is not there.
    if (!QFileInfo::exists(fileName)) {
        if (failure)
            *failure = {ENOENT, fileErrorText(ENOENT)};
        return false;
    }
    IniFile ini;
    if (!ini.loadFromFile(fileName, failure))
        return false;
    // Assigned only once the load has succeeded, so after a failure the caller still has its
    // earlier configuration.
    config = simulatorConfigFromIni(ini);
    return true;
}
