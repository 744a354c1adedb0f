/*
 * Saves a hold-relay setup to an INI file and loads it back. Writer and reader share the section
 * names but spell out most keys separately, so a key changed in one has to change in the other.
 * Loading depends on its order: the current settings are copied first, the file's maxima are taken
 * into them next, and then the values are read through their edit fields' rows. The list indexes
 * and counts do not go through those rows and are clamped on their own.
 */
#include "relays/HoldRelaySetupFile.h"

#include "common/IniFile.h"
#include "relays/HoldRelayModuleSettings.h"
#include "relays/RelaySetupFields.h"

#include <algorithm>

namespace {

const QString Ustavki = QStringLiteral("Ustavki");
const QString Parameters = QStringLiteral("Parameters");

// Stages count from 0 in the code and from 1 in the file, so stages 0 to 2 take the numbers 1 to
// 3.
QString stageKey(int stage)
{
    return relaySetupKey("Stage", stage + 1);
}

// The work quantity's fields edit the same members for either quantity (the
// row's kind r = x), so they give each key its quantity's limits: a pick-up
// (k 0) or release (k 1) value, a time setting, a ramp's start, end and step
// (k 0, 1, 2), a dwell.
const char* settingField(int k)
{
    return k == 0 ? "LabeledEditNsr" : "LabeledEditNvz";
}
const char* timeField(int j)
{
    return j == 0 ? "LabeledEditTsr" : "LabeledEditTvz";
}
const char* levelField(int k)
{
    return k == 0 ? "LabeledEditNstart1" : k == 1 ? "LabeledEditNstop1" : "LabeledEditNshag1";
}
const char* dwellField(int j)
{
    return j == 0 ? "LabeledEditTshag1" : "LabeledEditTshag2";
}

constexpr int Dc = 0;

} // namespace

SetupFileFrame holdRelaySetupFrame()
{
    return SetupFileFrame(setupFrameLayout(SetupUnit::HoldingRelay));
}

void writeHoldRelaySetup(IniFile& ini, const HoldRelaySetup& setup)
{
    using namespace SetupValue;
    const HoldRelayModuleSettingsRead s(setup.settings);
    holdRelaySetupFrame().write(ini, setup.header, setup.settings.maximums());

    // DC0..DC3: the pick-up (hold) values of U and I, then their release values.
    for (int n = 0; n < 4; ++n)
        writeFloat(ini, Ustavki, relaySetupKey("DC", n), s.setting(n / 2, n % 2));
    // Each quantity goes to both sections in turn: its nominal value and times to one, its dwells
    // to the other.
    for (int x = 0; x < 2; ++x) {
        writeFloat(ini, Ustavki, relaySetupKey("Nom", x), s.nominal(x));
        for (int j = 0; j < 2; ++j) {
            writeFloat(ini, Ustavki, relaySetupKey("T", x, j), s.time(x, j));
            writeFloat(ini, Parameters, relaySetupKey("dT", x, j), s.dwell(x, j));
        }
    }
    // Start, end and step of U and I.
    for (int n = 0; n < 6; ++n)
        writeFloat(ini, Parameters, relaySetupKey("DC", n), s.ramp(n / 2, n % 2));
    // The integers go out as the setup holds them; only loading clamps them.
    writeInt(ini, Parameters, QStringLiteral("CurDIn"), setup.watchedInput);
    writeInt(ini, Parameters, QStringLiteral("DOutCount"), setup.dOutCount);
    writeFloat(ini, Parameters, QStringLiteral("Pause"), s.pause());
    writeFloat(ini, Parameters, QStringLiteral("Tramp"), s.resetTime());
    for (int stage = 0; stage < 3; ++stage)
        writeBool(ini, Parameters, stageKey(stage), setup.stages[stage]);
    writeInt(ini, Parameters, QStringLiteral("Type"), setup.relayKind);
    writeInt(ini, Parameters, QStringLiteral("TestCount"), setup.repetitions);
}

HoldRelaySetup readHoldRelaySetup(const IniFile& ini, const RelayModuleSettings& current, int currentWatchedInput,
                                  const RelayDeviceLimits& device)
{
    using namespace SetupValue;
    const std::vector<RelayFieldRow>& table = RelayFields::holdRelayTable();
    HoldRelaySetup setup;
    setup.settings = current;
    // Values assigned through s land in setup.settings, with no copy back at the end, so current
    // has to be copied in before any of them is read.
    const HoldRelayModuleSettings s(setup.settings);

    const SetupFileFrame frame = holdRelaySetupFrame();
    setup.header = frame.readHeader(ini);
    // The field reader below is given these same settings, so the maxima have to be in place
    // before the first value is read and limited by them.
    RelayFields::takeMaximumsFromFile(setup.settings, table, frame.readMaximums(ini), device);

    const RelaySetupFieldReader field(ini, table, setup.settings, device);
    // n / 2 picks the value and n % 2 the quantity: DC2 gives 1 and 0, the release value of U,
    // read with the row of LabeledEditNvz.
    for (int n = 0; n < 4; ++n)
        s.setting(n / 2, n % 2) = field.read(Ustavki, relaySetupKey("DC", n), 0.0, settingField(n / 2), Dc, n % 2);
    for (int x = 0; x < 2; ++x) {
        s.nominal(x) = field.read(Ustavki, relaySetupKey("Nom", x), 0.0, "LabeledEditNom1", Dc, x);
        for (int j = 0; j < 2; ++j) {
            s.time(x, j) = field.read(Ustavki, relaySetupKey("T", x, j), 0.0, timeField(j), Dc, x);
            s.dwell(x, j) = field.readAsItStands(Parameters, relaySetupKey("dT", x, j), 1.0, dwellField(j), Dc, x);
        }
    }
    // Only the section tells these DC keys from the ones above: here DC3 gives 1 and 1, the end
    // level of I.
    for (int n = 0; n < 6; ++n)
        s.ramp(n / 2, n % 2) = field.read(Parameters, relaySetupKey("DC", n), 0.0, levelField(n / 2), Dc, n % 2);

    setup.watchedInput = RelayFields::clampWatchedInput(readInt(
        ini, Parameters, QStringLiteral("CurDIn"), RelayFields::clampWatchedInput(currentWatchedInput), -1000, 1000));
    // The reading range is wider than the list so that the clamp decides: a 9 in the file becomes
    // 4, not the default 1.
    setup.dOutCount = std::clamp(readInt(ini, Parameters, QStringLiteral("DOutCount"), 1, -1000, 1000), 1, 4);
    s.pause() = field.readAsItStands(Parameters, QStringLiteral("Pause"), 1.0, "LabeledEditPauza", Dc, 0);
    s.resetTime() = field.readAsItStands(Parameters, QStringLiteral("Tramp"), 0.0, "LabeledEditTramp", Dc, 0);
    for (int stage = 0; stage < 3; ++stage)
        setup.stages[stage] = readBool(ini, Parameters, stageKey(stage), true);
    setup.relayKind = std::clamp(readInt(ini, Parameters, QStringLiteral("Type"), 0, -1000, 1000), 0, 1);
    setup.repetitions =
        RelayFields::clampRepetitions(readInt(ini, Parameters, QStringLiteral("TestCount"), 1, -1000, 1000));
    return setup;
}
