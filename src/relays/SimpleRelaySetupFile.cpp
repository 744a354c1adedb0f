#include "relays/SimpleRelaySetupFile.h"

#include "common/IniFile.h"

namespace {

const QString Ustavki = QStringLiteral("Ustavki");
const QString Parameters = QStringLiteral("Parameters");

// Levels, settings and nominal values: the device caps them afterwards.
constexpr SetupRange LevelRange{0.0, 100000.0};
// Rates are recomputed at every start; they only have to be numbers.
constexpr SetupRange RateRange{-1.0e6, 1.0e6};
constexpr SetupRange ReturnRatioRange{0.0, 2.0};
constexpr SetupRange FactorRange{0.0, 10.0};
constexpr SetupRange TimeSettingRange{0.0, 10.0};
// The ramp's duration and the pause set the sequencer's pace.
constexpr SetupRange RampTimeRange{5.0, 60.0};
constexpr SetupRange PauseRange{0.0, 5.0};

QString key(const char* stem, int a)
{
    return QLatin1String(stem) + QString::number(a);
}

QString key(const char* stem, int a, int b)
{
    return key(stem, a) + QString::number(b);
}

QString key(const char* stem, int a, int b, int c)
{
    return key(stem, a, b) + QString::number(c);
}

QString stageKey(int stage)
{
    return key("Stage", stage + 1);
}

double stepFactorDefault(int c, int t)
{
    return t == 0 ? 1.2 : (c == 1 ? 0.8 : 0.0);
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
    SetupMaximums maximums;
    maximums.AC_Umax = s.AcMax[0]; // the 32-bit maxima widened as they are
    maximums.AC_Imax = s.AcMax[1];
    maximums.DC_Umax = s.DcMax[0];
    maximums.DC_Imax = s.DcMax[1];
    maximums.kU = s.Ratio[0];
    maximums.kI = s.Ratio[1];
    simpleRelaySetupFrame().write(ini, setup.header, maximums);

    for (int i = 0; i < 4; ++i) {
        writeFloat(ini, Ustavki, key("DC", i), s.DcSetting[i / 2][i % 2]);
        writeFloat(ini, Ustavki, key("AC", i), s.AcSetting[i / 2][i % 2]);
        writeFloat(ini, Parameters, key("f", i), s.Freq[i]);
    }
    writeBool(ini, Parameters, QStringLiteral("bNom"), setup.nominalChecked);
    for (int c = 0; c < 2; ++c) {
        writeFloat(ini, Ustavki, key("f", c), s.FreqSetting[c]);
        for (int r = 0; r < 3; ++r) {
            writeFloat(ini, Ustavki, key("Kvz", c, r), s.ReturnRatio[c][r]);
            writeFloat(ini, Ustavki, key("Nom", c, r), s.Nominal[c][r]);
            for (int t = 0; t < 2; ++t) {
                writeFloat(ini, Ustavki, key("kT", c, r, t), s.StepFactor[c][r][t]);
                writeFloat(ini, Ustavki, key("kT0_", c, r, t), s.PreFactor[c][r][t]);
                writeFloat(ini, Ustavki, key("T", c, r, t), s.TimeSetting[c][r][t]);
            }
            writeFloat(ini, Parameters, key("Time", c, r), s.RampTime[c][r]);
        }
        writeFloat(ini, Parameters, key("f", c + 4), s.Freq[c + 4]);
    }
    for (int i = 0; i < 6; ++i) {
        writeFloat(ini, Parameters, key("DC", i), s.DcLevel[i / 2][i % 2]);
        writeFloat(ini, Parameters, key("AC", i), s.AcLevel[i / 2][i % 2]);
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
    setup.settings = current;
    RelayModuleSettings& s = setup.settings;
    const SetupRange frequencyRange{0.0, device.maxFrequency > 0 ? double(device.maxFrequency) : 1000.0};

    const SetupFileFrame frame = simpleRelaySetupFrame();
    setup.header = frame.readHeader(ini);
    const SetupMaximums maximums = frame.readMaximums(ini);
    s.AcMax[0] = float(maximums.AC_Umax);
    s.AcMax[1] = float(maximums.AC_Imax);
    s.DcMax[0] = float(maximums.DC_Umax);
    s.DcMax[1] = float(maximums.DC_Imax);
    s.Ratio[0] = maximums.kU;
    s.Ratio[1] = maximums.kI;

    for (int i = 0; i < 4; ++i) {
        s.DcSetting[i / 2][i % 2] = readFloat(ini, Ustavki, key("DC", i), 0.0, LevelRange);
        s.AcSetting[i / 2][i % 2] = readFloat(ini, Ustavki, key("AC", i), 0.0, LevelRange);
        s.Freq[i] = readFloat(ini, Parameters, key("f", i), 50.0, frequencyRange);
    }
    setup.nominalChecked = readBool(ini, Parameters, QStringLiteral("bNom"), false);
    for (int c = 0; c < 2; ++c) {
        s.FreqSetting[c] = readFloat(ini, Ustavki, key("f", c), 50.0, frequencyRange);
        for (int r = 0; r < 3; ++r) {
            s.ReturnRatio[c][r] = readFloat(ini, Ustavki, key("Kvz", c, r), 0.0, ReturnRatioRange);
            s.Nominal[c][r] = readFloat(ini, Ustavki, key("Nom", c, r), r == 2 ? 50.0 : 0.0, LevelRange);
            for (int t = 0; t < 2; ++t) {
                s.StepFactor[c][r][t] =
                    readFloat(ini, Ustavki, key("kT", c, r, t), stepFactorDefault(c, t), FactorRange);
                // A file without the pre-step multipliers takes the other
                // stage's step multiplier as it stands at this point.
                s.PreFactor[c][r][t] =
                    readFloat(ini, Ustavki, key("kT0_", c, r, t), s.StepFactor[c][r][1 - t], FactorRange);
                s.TimeSetting[c][r][t] = readFloat(ini, Ustavki, key("T", c, r, t), 0.0, TimeSettingRange);
            }
            s.RampTime[c][r] = readFloat(ini, Parameters, key("Time", c, r), 5.0, RampTimeRange);
        }
        s.Freq[c + 4] = readFloat(ini, Parameters, key("f", c + 4), 50.0, RateRange);
    }
    for (int i = 0; i < 6; ++i) {
        const SetupRange range = i < 4 ? LevelRange : RateRange;
        s.DcLevel[i / 2][i % 2] = readFloat(ini, Parameters, key("DC", i), 0.0, range);
        s.AcLevel[i / 2][i % 2] = readFloat(ini, Parameters, key("AC", i), 0.0, range);
    }
    setup.watchedInput = RelayFields::clampWatchedInput(
        readInt(ini, Parameters, QStringLiteral("CurDIn"), RelayFields::clampWatchedInput(currentWatchedInput), -1000,
                1000));
    s.Pause = readFloat(ini, Parameters, QStringLiteral("Pause"), 1.0, PauseRange);
    for (int stage = 0; stage < 4; ++stage)
        setup.stages[stage] = readBool(ini, Parameters, stageKey(stage), true);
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
    static SimpleRelayDialogTexts texts;
    return texts;
}

SetupFileDialog simpleRelayOpenDialog(const QString& fileName)
{
    SetupFileDialog dialog;
    dialog.kind = SetupFileDialog::Kind::Open;
    dialog.objectName = QStringLiteral("OpenIniDialog");
    dialog.title = simpleRelayDialogTexts().OpenIniDialog;
    dialog.filter = simpleRelayDialogTexts().OpenIniFilter;
    dialog.fileName = fileName;
    return dialog;
}

SetupFileDialog simpleRelaySaveDialog(const QString& fileName)
{
    SetupFileDialog dialog;
    dialog.kind = SetupFileDialog::Kind::Save;
    dialog.objectName = QStringLiteral("SaveIniDialog");
    dialog.title = simpleRelayDialogTexts().SaveIniDialog;
    dialog.filter = simpleRelayDialogTexts().SaveIniFilter;
    dialog.defaultSuffix = QStringLiteral("ini");
    dialog.fileName = fileName;
    return dialog;
}
