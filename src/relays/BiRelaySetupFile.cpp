#include "relays/BiRelaySetupFile.h"

#include "common/IniFile.h"
#include "relays/BiRelayModuleSettings.h"
#include "relays/RelaySetupFields.h"

namespace {

const QString Ustavki = QStringLiteral("Ustavki");
const QString Parameters = QStringLiteral("Parameters");

// The keys' letters by kind of current: DC0 is the DC closing voltage in
// [Ustavki] and the DC start level in [Parameters].
const char* kindStem(int c)
{
    return c == 0 ? "DC" : "AC";
}

// The fields that edit each key's member, so a key is held as a typed value
// of its kind would be: a coil voltage (k 0 closing, 1 opening), a time
// setting or dwell of coil j, a ramp's start, end and step (k 0, 1, 2).
const char* coilVoltageField(int k)
{
    return k == 0 ? "LabeledEditUsr" : "LabeledEditUvz";
}
const char* timeField(int j)
{
    return j == 0 ? "LabeledEditTsr" : "LabeledEditTvz";
}
const char* dwellField(int j)
{
    return j == 0 ? "LabeledEditTshag1" : "LabeledEditTshag2";
}
const char* levelField(int k)
{
    return k == 0 ? "LabeledEditUstart" : k == 1 ? "LabeledEditUstop" : "LabeledEditUshag";
}

} // namespace

SetupFileFrame biRelaySetupFrame()
{
    SetupFrameLayout layout = setupFrameLayout(SetupUnit::BistableRelay);
    layout.dcMaximaFirst = true;
    return SetupFileFrame(layout);
}

void writeBiRelaySetup(IniFile& ini, const BiRelaySetup& setup)
{
    using namespace SetupValue;
    const BiRelayModuleSettingsRead s(setup.settings);
    biRelaySetupFrame().write(ini, setup.header, setup.settings.maximums());

    writeFloat(ini, Parameters, QStringLiteral("fnom"), s.frequency());
    // i is the kind of current of Nom, T and dT, and the coil of DC and AC.
    for (int i = 0; i < 2; ++i) {
        writeFloat(ini, Ustavki, relaySetupKey("Nom", i), s.nominal(i));
        writeFloat(ini, Ustavki, relaySetupKey("DC", i), s.coilVoltage(0, i));
        writeFloat(ini, Ustavki, relaySetupKey("AC", i), s.coilVoltage(1, i));
        for (int j = 0; j < 2; ++j) {
            writeFloat(ini, Ustavki, relaySetupKey("T", i, j), s.time(i, j));
            writeFloat(ini, Parameters, relaySetupKey("dT", i, j), s.dwell(i, j));
        }
    }
    // Start, end and step of U, each followed by the current channel's entry.
    for (int n = 0; n < 6; ++n)
        for (int c = 0; c < 2; ++c)
            writeFloat(ini, Parameters, relaySetupKey(kindStem(c), n), s.ramp(c, n / 2, n % 2));
    writeInt(ini, Parameters, QStringLiteral("CurDIn"), setup.watchedInput);
    writeFloat(ini, Parameters, QStringLiteral("Pause"), s.pause());
    writeInt(ini, Parameters, QStringLiteral("Type1"), setup.currentKind);
    writeInt(ini, Parameters, QStringLiteral("TestCount"), setup.repetitions);
    writeBool(ini, Parameters, QStringLiteral("Polarized"), setup.polarized);
}

BiRelaySetup readBiRelaySetup(const IniFile& ini, const RelayModuleSettings& current, int currentWatchedInput,
                              const RelayDeviceLimits& device)
{
    using namespace SetupValue;
    const std::vector<RelayFieldRow>& table = RelayFields::biRelayTable();
    BiRelaySetup setup;
    setup.settings = current;
    const BiRelayModuleSettings s(setup.settings);

    const SetupFileFrame frame = biRelaySetupFrame();
    setup.header = frame.readHeader(ini);
    RelayFields::takeMaximumsFromFile(setup.settings, table, frame.readMaximums(ini), device);

    // Every level and setting is held to the maxima just read.
    const RelaySetupFieldReader field(ini, table, setup.settings, device);
    s.frequency() = field.read(Parameters, QStringLiteral("fnom"), 50.0, "LabeledEditFnom", 1, 0);
    // i is the kind of current of Nom, T and dT, and the coil of DC and AC.
    for (int i = 0; i < 2; ++i) {
        s.nominal(i) = field.read(Ustavki, relaySetupKey("Nom", i), 0.0, "LabeledEditUnom", i, 0);
        s.coilVoltage(0, i) = field.read(Ustavki, relaySetupKey("DC", i), 0.0, coilVoltageField(i), 0, 0);
        s.coilVoltage(1, i) = field.read(Ustavki, relaySetupKey("AC", i), 0.0, coilVoltageField(i), 1, 0);
        for (int j = 0; j < 2; ++j) {
            s.time(i, j) = field.read(Ustavki, relaySetupKey("T", i, j), 0.0, timeField(j), i, 0);
            s.dwell(i, j) = field.readAsItStands(Parameters, relaySetupKey("dT", i, j), 1.0, dwellField(j), i, 0);
        }
    }
    // The channel (n % 2) picks the maximum a level is held to.
    for (int n = 0; n < 6; ++n)
        for (int c = 0; c < 2; ++c)
            s.ramp(c, n / 2, n % 2) =
                field.read(Parameters, relaySetupKey(kindStem(c), n), 0.0, levelField(n / 2), c, n % 2);

    setup.watchedInput = RelayFields::clampWatchedInput(readInt(
        ini, Parameters, QStringLiteral("CurDIn"), RelayFields::clampWatchedInput(currentWatchedInput), -1000, 1000));
    s.pause() = field.readAsItStands(Parameters, QStringLiteral("Pause"), 1.0, "LabeledEditPauza", 0, 0);
    setup.currentKind =
        RelayFields::clampCurrentKind(readInt(ini, Parameters, QStringLiteral("Type1"), 1, -1000, 1000));
    setup.repetitions =
        RelayFields::clampRepetitions(readInt(ini, Parameters, QStringLiteral("TestCount"), 1, -1000, 1000));
    setup.polarized = readBool(ini, Parameters, QStringLiteral("Polarized"), false);
    return setup;
}
