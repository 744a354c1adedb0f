/*
 * Moves a SimpleRelaySetup to and from an ini file and holds the one set of dialog texts that the
 * open and save dialogs use. The writer and the reader run through the same nested index loops, so
 * a key or index formula changed on one side has to change on the other. The reader starts from
 * the caller's current settings, takes the file's maximums into them, and only then reads the
 * fields, whose limits depend on them. Selector indices are clamped after reading because other
 * code uses them as array subscripts.
 */
#include "relays/SimpleRelaySetupFile.h"

#include "common/IniFile.h"
#include "relays/RelaySetupFields.h"

#include <utility>

namespace {

// The writer and the reader both take their section names from these two constants. Several keys,
// such as DC0 and f0, occur in both sections with different meanings, so the section is part of a
// value's identity.
const QString Ustavki = QStringLiteral("Ustavki");
const QString Parameters = QStringLiteral("Parameters");

// Rates are recomputed at every start; they only have to be numbers.
constexpr SetupRange RateRange{-1.0e6, 1.0e6};

// Stages count from 0 in memory and from 1 in the file: stage 0 is kept under Stage1 and stage 3
// under Stage4.
QString stageKey(int stage)
{
    return relaySetupKey("Stage", stage + 1);
}

// Defaults for a step multiplier that the file lacks. Pick-up (t 0) steps to 1.2 times its
// reference on either current; drop-out (t 1) steps down to 0.8 on AC and to zero on DC.
double stepFactorDefault(int c, int t)
{
    return t == 0 ? 1.2 : (c == 1 ? 0.8 : 0.0);
}

// The fields of a pick-up (k 0) or drop-out (k 1) setting, a ramp start or
// end, and the time-stage values.
const char* settingField(int k)
{
    return k == 0 ? "LabeledEditNsr" : "LabeledEditNvz";
}
const char* levelField(int k)
{
    return k == 0 ? "LabeledEditNstart" : "LabeledEditNstop";
}

} // namespace

SetupFileFrame simpleRelaySetupFrame()
{
    return SetupFileFrame(setupFrameLayout(SetupUnit::SimpleRelays));
}

void writeSimpleRelaySetup(IniFile& ini, const SimpleRelaySetup& setup)
{
    using namespace SetupValue;
    const RelayModuleSettings& s = setup.settings;
    simpleRelaySetupFrame().write(ini, setup.header, s.maximums());

    // The index i flattens a pair: i / 2 selects pick-up or drop-out and i % 2 voltage or current,
    // so DC2 is DcSetting[1][0], the drop-out voltage. Freq is a flat array and uses i directly.
    for (int i = 0; i < 4; ++i) {
        writeFloat(ini, Ustavki, relaySetupKey("DC", i), s.DcSetting[i / 2][i % 2]);
        writeFloat(ini, Ustavki, relaySetupKey("AC", i), s.AcSetting[i / 2][i % 2]);
        writeFloat(ini, Parameters, relaySetupKey("f", i), s.Freq[i]);
    }
    writeBool(ini, Parameters, QStringLiteral("bNom"), setup.nominalChecked);
    // Here c is the kind of current for the three-dimensional arrays, but for FreqSetting it means
    // pick-up or drop-out, and for freqRate it is just the position of the rate.
    for (int c = 0; c < 2; ++c) {
        writeFloat(ini, Ustavki, relaySetupKey("f", c), s.FreqSetting[c]);
        for (int r = 0; r < 3; ++r) {
            writeFloat(ini, Ustavki, relaySetupKey("Kvz", c, r), s.ReturnRatio[c][r]);
            writeFloat(ini, Ustavki, relaySetupKey("Nom", c, r), s.Nominal[c][r]);
            for (int t = 0; t < 2; ++t) {
                writeFloat(ini, Ustavki, relaySetupKey("kT", c, r, t), s.StepFactor[c][r][t]);
                writeFloat(ini, Ustavki, relaySetupKey("kT0_", c, r, t), s.PreFactor[c][r][t]);
                writeFloat(ini, Ustavki, relaySetupKey("T", c, r, t), s.TimeSetting[c][r][t]);
            }
            writeFloat(ini, Parameters, relaySetupKey("Time", c, r), s.RampTime[c][r]);
        }
        // The rates continue the numbering of Freq in the same section: f0 to f3 are frequencies,
        // f4 and f5 the two rates.
        writeFloat(ini, Parameters, relaySetupKey("f", c + 4), setup.freqRate[c]);
    }
    // Start and end levels of each channel, then its rate.
    for (int i = 0; i < 6; ++i) {
        // Indices 0 to 3 are levels and 4 and 5 rates, with q as the channel throughout: DC3 is
        // DcLevel[1][1], the end current, and DC5 is dcRate[1].
        const int q = i % 2;
        writeFloat(ini, Parameters, relaySetupKey("DC", i), i < 4 ? s.DcLevel[i / 2][q] : setup.dcRate[q]);
        writeFloat(ini, Parameters, relaySetupKey("AC", i), i < 4 ? s.AcLevel[i / 2][q] : setup.acRate[q]);
    }
    writeInt(ini, Parameters, QStringLiteral("CurDIn"), setup.watchedInput);
    writeFloat(ini, Parameters, QStringLiteral("Pause"), s.Pause);
    for (int stage = 0; stage < 4; ++stage)
        writeBool(ini, Parameters, stageKey(stage), setup.stages[stage]);
    writeInt(ini, Parameters, QStringLiteral("Type1"), setup.currentKind);
    writeInt(ini, Parameters, QStringLiteral("Type2"), setup.relayKind);
    writeInt(ini, Parameters, QStringLiteral("TestCount"), setup.repetitions);
}

SimpleRelaySetup readSimpleRelaySetup(const IniFile& ini, const RelayModuleSettings& current,
                                      int currentWatchedInput, const RelayDeviceLimits& device)
{
    using namespace SetupValue;
    SimpleRelaySetup setup;
    // Starting from a copy of current lets the members this file does not carry, such as
    // DcLevel[2] and Freq[4], keep the values they had before loading.
    setup.settings = current;
    RelayModuleSettings& s = setup.settings;

    const SetupFileFrame frame = simpleRelaySetupFrame();
    setup.header = frame.readHeader(ini);
    // This has to precede the field reader, which is built on s: the fields below are then limited
    // by the file's maximums and not by those of the previous state.
    RelayFields::takeMaximumsFromFile(s, RelayFields::simpleRelayTable(), frame.readMaximums(ini), device);

    const RelaySetupFieldReader field(ini, RelayFields::simpleRelayTable(), s, device);
    // The frequency of a voltage relay (and start of a frequency relay), of a
    // current relay, the end of a frequency relay, and one no field shows.
    const std::pair<const char*, int> frequencyFields[4] = {
        {"LabeledEditUF", 0}, {"LabeledEditUF", 1}, {"LabeledEditNstop", 2}, {"LabeledEditUF", 0}};
    for (int i = 0; i < 4; ++i) {
        // The same split as in the writer. The indices after the field name tell the field reader
        // which kind of current and relay the value belongs to, because one edit field serves
        // several kinds with different limits.
        const int k = i / 2;
        const int q = i % 2;
        s.DcSetting[k][q] = field.read(Ustavki, relaySetupKey("DC", i), 0.0, settingField(k), 0, q);
        s.AcSetting[k][q] = field.read(Ustavki, relaySetupKey("AC", i), 0.0, settingField(k), 1, q);
        s.Freq[i] = field.read(Parameters, relaySetupKey("f", i), 50.0, frequencyFields[i].first, 1,
                               frequencyFields[i].second);
    }
    setup.nominalChecked = readBool(ini, Parameters, QStringLiteral("bNom"), false);
    for (int c = 0; c < 2; ++c) {
        // The loop index picks the pick-up or drop-out field here, while the fixed 1 and 2 say AC
        // and frequency relay, the only combination that uses this setting.
        s.FreqSetting[c] = field.read(Ustavki, relaySetupKey("f", c), 50.0, settingField(c), 1, 2);
        for (int r = 0; r < 3; ++r) {
            s.ReturnRatio[c][r] = field.read(Ustavki, relaySetupKey("Kvz", c, r), 0.0, "LabeledEditKvz", c, r);
            s.Nominal[c][r] =
                field.read(Ustavki, relaySetupKey("Nom", c, r), r == 2 ? 50.0 : 0.0, "LabeledEditNom", c, r);
            // The order of reads inside this loop matters for a file without kT0_ keys. At t 0 the
            // pre-step multiplier falls back to StepFactor[c][r][1], which still holds the value
            // from current; at t 1 it falls back to StepFactor[c][r][0], which has just been read.
            // With kT000 at 1.3, PreFactor[0][0][1] becomes 1.3. Reading all step multipliers
            // first would change the result for t 0.
            for (int t = 0; t < 2; ++t) {
                s.StepFactor[c][r][t] = field.read(Ustavki, relaySetupKey("kT", c, r, t), stepFactorDefault(c, t),
                                                   t == 0 ? "LabeledEditK_Tsr" : "LabeledEditK_Tvz", c, r);
                // A file without the pre-step multipliers takes the other
                // stage's step multiplier as it stands at this point.
                s.PreFactor[c][r][t] = field.read(Ustavki, relaySetupKey("kT0_", c, r, t), s.StepFactor[c][r][1 - t],
                                                  t == 0 ? "LabeledEditK_Tsr0" : "LabeledEditK_Tvz0", c, r);
                s.TimeSetting[c][r][t] =
                    field.read(Ustavki, relaySetupKey("T", c, r, t), 0.0,
                               t == 0 ? "LabeledEditTsr" : "LabeledEditTvz", c, r);
            }
            s.RampTime[c][r] = field.read(Parameters, relaySetupKey("Time", c, r), 5.0, "LabeledEditTime", c, r);
        }
        // No edit field shows the rates, so they skip the field reader and are only held to
        // RateRange.
        setup.freqRate[c] = readFloat(ini, Parameters, relaySetupKey("f", c + 4), 50.0, RateRange);
    }
    for (int i = 0; i < 6; ++i) {
        const int k = i / 2;
        const int q = i % 2;
        if (i < 4) {
            s.DcLevel[k][q] = field.read(Parameters, relaySetupKey("DC", i), 0.0, levelField(k), 0, q);
            s.AcLevel[k][q] = field.read(Parameters, relaySetupKey("AC", i), 0.0, levelField(k), 1, q);
        } else {
            setup.dcRate[q] = readFloat(ini, Parameters, relaySetupKey("DC", i), 0.0, RateRange);
            setup.acRate[q] = readFloat(ini, Parameters, relaySetupKey("AC", i), 0.0, RateRange);
        }
    }
    // The bounds of 1000 only limit the raw number; the outer clamp makes it a valid input index.
    // The fallback is clamped as well, so a missing key cannot pass on a bad index from the
    // caller.
    setup.watchedInput = RelayFields::clampWatchedInput(
        readInt(ini, Parameters, QStringLiteral("CurDIn"), RelayFields::clampWatchedInput(currentWatchedInput), -1000,
                1000));
    // One pause serves every kind of current and relay, so its kind indices are fixed.
    s.Pause = field.read(Parameters, QStringLiteral("Pause"), 1.0, "LabeledEditPauza", 1, 0);
    for (int stage = 0; stage < 4; ++stage)
        setup.stages[stage] = readBool(ini, Parameters, stageKey(stage), true);
    // Both kinds are clamped before they are compared below. A file with Type1 0 and Type2 2
    // therefore loads as AC with a frequency relay.
    setup.currentKind = RelayFields::clampCurrentKind(readInt(ini, Parameters, QStringLiteral("Type1"), 1, -1000, 1000));
    setup.relayKind = RelayFields::clampRelayKind(readInt(ini, Parameters, QStringLiteral("Type2"), 0, -1000, 1000));
    setup.repetitions =
        RelayFields::clampRepetitions(readInt(ini, Parameters, QStringLiteral("TestCount"), 1, -1000, 1000));
    // A frequency relay is always tested on AC.
    if (setup.relayKind == 2)
        setup.currentKind = 1;
    return setup;
}

SimpleRelayDialogTexts& simpleRelayDialogTexts()
{
    // Created on the first call and shared from then on, so texts loaded later from a language
    // file reach every dialog opened afterwards. Until then the built-in texts apply.
    static SimpleRelayDialogTexts texts;
    return texts;
}

void loadRelayDialogTexts(const IniFile& language)
{
    simpleRelayDialogTexts().load(language);
}

Dialogs::FileRequest simpleRelayOpenDialog(const QString& fileName)
{
    return simpleRelayDialogTexts().openDialog(fileName);
}

Dialogs::FileRequest simpleRelaySaveDialog(const QString& fileName)
{
    return simpleRelayDialogTexts().saveDialog(fileName);
}
