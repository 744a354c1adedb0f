/*
 * Converts the delayed-relay setup to and from an INI file with one key scheme for both
 * directions. Writing is a plain dump: the frame with header and maxima first, then settings and
 * test parameters. Reading starts from the window's present settings, takes the maxima, passes the
 * numbers that have an edit field through that field's rules, and ends with corrections that
 * depend on several loaded values at once. The helpers at the top turn an index into a key or
 * field name. A key changed in the writer has to be changed in the reader too.
 */
#include "relays/SlowRelaySetupFile.h"

#include "common/IniFile.h"
#include "relays/RelaySetupFields.h"

namespace {

const QString Ustavki = QStringLiteral("Ustavki");
const QString Parameters = QStringLiteral("Parameters");

// Stages count from 0 in the arrays but from 1 in the file: stage 0 is stored under Stage1 and
// stage 2 under Stage3.
QString stageKey(int stage)
{
    return relaySetupKey("Stage", stage + 1);
}

// The fields of a pick-up (k 0) or drop-out (k 1) setting, of a ramp's
// start, end and step (k 0, 1, 2), and of the dwells.
const char* settingField(int k)
{
    return k == 0 ? "LabeledEditNsr" : "LabeledEditNvz";
}
const char* levelField(int k)
{
    return k == 0 ? "LabeledEditNstart" : k == 1 ? "LabeledEditNstop" : "LabeledEditNshag";
}
const char* dwellField(int s)
{
    return s == 0 ? "LabeledEditTshag1" : "LabeledEditTshag2";
}

} // namespace

SetupFileFrame slowRelaySetupFrame()
{
    return SetupFileFrame(setupFrameLayout(SetupUnit::SlowRelays));
}

void writeSlowRelaySetup(IniFile& ini, const SlowRelaySetup& setup)
{
    using namespace SetupValue;
    const RelayModuleSettings& s = setup.settings;
    slowRelaySetupFrame().write(ini, setup.header, s.maximums());

    // One flat index covers a two by two table: n / 2 picks pick-up or drop-out and n % 2 the
    // channel. Key DC2 therefore holds DcSetting[1][0], the drop-out setting of the U channel.
    for (int n = 0; n < 4; ++n) {
        writeFloat(ini, Ustavki, relaySetupKey("DC", n), s.DcSetting[n / 2][n % 2]);
        writeFloat(ini, Ustavki, relaySetupKey("AC", n), s.AcSetting[n / 2][n % 2]);
        writeFloat(ini, Parameters, relaySetupKey("f", n), s.Freq[n]);
    }
    for (int k = 0; k < 2; ++k) {
        // The names f0 and f1 occur in two sections. Here, under Ustavki, they hold the frequency
        // settings; under Parameters they are the first entries of Freq, so the section must go
        // with the key.
        writeFloat(ini, Ustavki, relaySetupKey("f", k), s.FreqSetting[k]);
        for (int t = 0; t < 3; ++t) {
            writeFloat(ini, Ustavki, relaySetupKey("Nom", k, t), s.Nominal[k][t]);
            writeFloat(ini, Parameters, relaySetupKey("Tpike", k, t), s.PulseTime[k][t]);
            for (int st = 0; st < 2; ++st) {
                writeFloat(ini, Ustavki, relaySetupKey("T", k, t, st), s.TimeSetting[k][t][st]);
                writeFloat(ini, Parameters, relaySetupKey("dT", k, t, st), s.StepTime[k][t][st]);
            }
        }
        // The loop above ended at f3; k + 4 adds f4 and f5, which completes the six test
        // frequencies.
        writeFloat(ini, Parameters, relaySetupKey("f", k + 4), s.Freq[k + 4]);
    }
    // Start, end and step of the U and the I channel.
    for (int n = 0; n < 6; ++n) {
        writeFloat(ini, Parameters, relaySetupKey("DC", n), s.DcLevel[n / 2][n % 2]);
        writeFloat(ini, Parameters, relaySetupKey("AC", n), s.AcLevel[n / 2][n % 2]);
    }
    writeInt(ini, Parameters, QStringLiteral("CurDIn"), setup.watchedInput);
    writeFloat(ini, Parameters, QStringLiteral("Pause"), s.Pause);
    writeFloat(ini, Parameters, QStringLiteral("Tramp"), s.DropBackTime);
    for (int stage = 0; stage < 3; ++stage)
        writeBool(ini, Parameters, stageKey(stage), setup.stages[stage]);
    writeInt(ini, Parameters, QStringLiteral("Type1"), setup.currentKind);
    writeInt(ini, Parameters, QStringLiteral("Type2"), setup.relayKind);
    writeInt(ini, Parameters, QStringLiteral("TestCount"), setup.repetitions);
}

SlowRelaySetup readSlowRelaySetup(const IniFile& ini, const RelayModuleSettings& current, int currentWatchedInput,
                                  const RelayDeviceLimits& device)
{
    using namespace SetupValue;
    const std::vector<RelayFieldRow>& table = RelayFields::delayedRelayTable();
    SlowRelaySetup setup;
    // Loading works on a copy of the present settings, so members without a key in this file keep
    // their values.
    setup.settings = current;
    RelayModuleSettings& s = setup.settings;

    const SetupFileFrame frame = slowRelaySetupFrame();
    setup.header = frame.readHeader(ini);
    // The maxima must be in s before the field reader below is built from s, because field limits
    // depend on them.
    RelayFields::takeMaximumsFromFile(s, table, frame.readMaximums(ini), device);

    const RelaySetupFieldReader field(ini, table, s, device);
    for (int n = 0; n < 4; ++n) {
        s.DcSetting[n / 2][n % 2] = field.read(Ustavki, relaySetupKey("DC", n), 0.0, settingField(n / 2), 0, n % 2);
        s.AcSetting[n / 2][n % 2] = field.read(Ustavki, relaySetupKey("AC", n), 0.0, settingField(n / 2), 1, n % 2);
    }
    // f0 is the U channel's frequency (LabeledEditUF's of a voltage relay)
    // and a frequency relay's start, so it passes both fields' rules; f1 the
    // I channel's frequency, f2 the end and f4 the step of a frequency
    // relay; f3 and f5 belong to no field and are only kept within the
    // frequencies the test set can give.
    s.Freq[0] = field.alsoHold(field.read(Parameters, QStringLiteral("f0"), 50.0, "LabeledEditNstart", 1, 2),
                               "LabeledEditUF", 1, 0);
    s.Freq[1] = field.read(Parameters, QStringLiteral("f1"), 50.0, "LabeledEditUF", 1, 1);
    s.Freq[2] = field.read(Parameters, QStringLiteral("f2"), 50.0, "LabeledEditNstop", 1, 2);
    s.Freq[4] = field.readAsItStands(Parameters, QStringLiteral("f4"), 50.0, "LabeledEditNshag", 1, 2);
    // The fallback of 1 keeps the upper end above the lower one when the device reports no maximum
    // frequency.
    const SetupRange frequencies{0.0, double(device.maxFrequency > 0 ? device.maxFrequency : 1)};
    for (const int n : {3, 5})
        s.Freq[n] = readFloat(ini, Parameters, relaySetupKey("f", n), 50.0, frequencies);

    for (int k = 0; k < 2; ++k) {
        s.FreqSetting[k] = field.read(Ustavki, relaySetupKey("f", k), 50.0, settingField(k), 1, 2);
        for (int t = 0; t < 3; ++t) {
            s.Nominal[k][t] = field.read(Ustavki, relaySetupKey("Nom", k, t), t == 2 ? 50.0 : 0.0, "LabeledEditNom",
                                         k, t);
            s.PulseTime[k][t] = field.read(Parameters, relaySetupKey("Tpike", k, t), 0.05, "LabeledEditPike", k, t);
            for (int st = 0; st < 2; ++st) {
                // Current kind k, relay kind t and direction st select one value: T010 is the
                // pick-up time of a DC current relay, held by the rules of LabeledEditTsr.
                s.TimeSetting[k][t][st] = field.read(Ustavki, relaySetupKey("T", k, t, st), 0.0,
                                                     st == 0 ? "LabeledEditTsr" : "LabeledEditTvz", k, t);
                s.StepTime[k][t][st] =
                    field.readAsItStands(Parameters, relaySetupKey("dT", k, t, st), 1.0, dwellField(st), k, t);
            }
        }
    }
    for (int n = 0; n < 6; ++n) {
        s.DcLevel[n / 2][n % 2] = field.read(Parameters, relaySetupKey("DC", n), 0.0, levelField(n / 2), 0, n % 2);
        s.AcLevel[n / 2][n % 2] = field.read(Parameters, relaySetupKey("AC", n), 0.0, levelField(n / 2), 1, n % 2);
    }

    // The range of -1000 to 1000 does not describe valid inputs; clampWatchedInput narrows the
    // result afterwards. The default is clamped as well, since it comes from the caller. The
    // selectors below are read in the same way.
    setup.watchedInput = RelayFields::clampWatchedInput(readInt(
        ini, Parameters, QStringLiteral("CurDIn"), RelayFields::clampWatchedInput(currentWatchedInput), -1000, 1000));
    s.Pause = field.readAsItStands(Parameters, QStringLiteral("Pause"), 1.0, "LabeledEditPauza", 1, 0);
    s.DropBackTime = field.readAsItStands(Parameters, QStringLiteral("Tramp"), 0.0, "LabeledEditTramp", 1, 0);
    for (int stage = 0; stage < 3; ++stage)
        setup.stages[stage] = readBool(ini, Parameters, stageKey(stage), true);
    setup.currentKind =
        RelayFields::clampCurrentKind(readInt(ini, Parameters, QStringLiteral("Type1"), 1, -1000, 1000));
    setup.relayKind = RelayFields::clampRelayKind(readInt(ini, Parameters, QStringLiteral("Type2"), 0, -1000, 1000));
    setup.repetitions =
        RelayFields::clampRepetitions(readInt(ini, Parameters, QStringLiteral("TestCount"), 1, -1000, 1000));
    // A frequency relay exists only on AC: on DC the relay-type list has no
    // frequency item, so the kind selectors make it a DC voltage relay.
    if (setup.relayKind == 2 && setup.currentKind == 0)
        setup.relayKind = 0;

    // This has to follow the correction of the relay kind, because the dwells to compare are
    // chosen by the two kinds. The third stage is left out, as it is not a ramp and has no dwell.
    const bool ticked[2] = {setup.stages[0], setup.stages[1]};
    RelayFields::raisePause(s, setup.currentKind, setup.relayKind, ticked);
    return setup;
}
