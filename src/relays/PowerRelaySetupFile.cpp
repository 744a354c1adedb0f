#include "relays/PowerRelaySetupFile.h"

#include "common/IniFile.h"
#include "relays/RelaySetupFields.h"

#include <iterator>
#include <limits>

namespace {

using P = PowerSetting;

const QString Ustavki = QStringLiteral("Ustavki");
const QString Parameters = QStringLiteral("Parameters");
const QString CurDIn = QStringLiteral("CurDIn");
const QString Pause = QStringLiteral("Pause");

// The pause a file without one gives, in seconds.
constexpr double DefaultPause = 1.0;

struct Key {
    const char* name;
    PowerSetting setting;
    double loadDefault;
};

// [Ustavki] in the order the Windows program wrote it. kS reads 0 when
// missing, not the 5 of a new window: files written without it keep
// loading as they always did.
const Key SettingKeys[] = {
    {"Unom", P::Unom, 0.0},       {"Inom", P::Inom, 0.0},       {"fnom", P::fnom, 50.0},
    {"Tsr", P::Tsr, 0.0},         {"Tvz", P::Tvz, 0.0},         {"Tper", P::Tper, 0.0},
    {"Phi", P::Phi, 0.0},         {"Phi_delta", P::Phi_delta, 0.0}, {"Phi_min", P::Phi_min, 0.0},
    {"Phi_max", P::Phi_max, 0.0}, {"Usr", P::Usr, 0.0},         {"Isr", P::Isr, 0.0},
    {"Ssr", P::Ssr, 0.0},         {"Kvz", P::Kvz, 0.0},         {"kS", P::kS, 0.0},
};

// [Parameters] after the stage marks and the pause: the six levels and
// rates in the order of their array, then dф/dt.
const Key TestKeys[] = {
    {"U1", P::U1, 0.0}, {"I1", P::I1, 0.0}, {"U2", P::U2, 0.0}, {"I2", P::I2, 0.0},
    {"U3", P::U3, 0.0}, {"I3", P::I3, 0.0}, {"dPhi", P::dPhi, 0.0},
};

QString stageKey(int stage)
{
    return relaySetupKey("Stage", stage + 1);
}

void writeKeys(IniFile& ini, const QString& section, const Key* keys, std::size_t count,
               const PowerRelaySettings& s)
{
    for (std::size_t n = 0; n < count; ++n)
        SetupValue::writeFloat(ini, section, QLatin1String(keys[n].name), s.at(keys[n].setting));
}

void readKeys(const IniFile& ini, const QString& section, const Key* keys, std::size_t count, PowerRelaySettings& s,
              const PowerRelayLimits& limits)
{
    for (std::size_t n = 0; n < count; ++n) {
        const Key& k = keys[n];
        const double read = ini.ReadFloat(section, QLatin1String(k.name), k.loadDefault);
        s.set(k.setting, PowerRelayFields::fromFile(k.setting, read, k.loadDefault, limits));
    }
}

} // namespace

SetupFileFrame powerRelaySetupFrame()
{
    return SetupFileFrame(setupFrameLayout(SetupUnit::PowerRelay));
}

void writePowerRelaySetup(IniFile& ini, const PowerRelaySetup& setup)
{
    using namespace SetupValue;
    const PowerRelaySettings& s = setup.settings;
    powerRelaySetupFrame().write(ini, setup.header, setup.maximums);
    writeKeys(ini, Ustavki, SettingKeys, std::size(SettingKeys), s);

    writeInt(ini, Parameters, CurDIn, setup.watchedInput);
    for (int stage = 0; stage < 9; ++stage)
        writeBool(ini, Parameters, stageKey(stage), setup.stages[stage]);
    // Written as the Windows program computed it, so both write the same text.
    writeFloat(ini, Parameters, Pause, s.PauseInterval * 2 * 0.001);
    writeKeys(ini, Parameters, TestKeys, std::size(TestKeys), s);
}

PowerRelaySetup readPowerRelaySetup(const IniFile& ini, int currentWatchedInput, const RelayDeviceLimits& device)
{
    PowerRelaySetup setup;
    const SetupFileFrame frame = powerRelaySetupFrame();
    setup.header = frame.readHeader(ini);

    // The window holds its maxima as singles: the levels are held to what it
    // will hold, not to the doubles in the file.
    RelayModuleSettings maxima;
    maxima.takeMaximums(frame.readMaximums(ini));
    setup.maximums = maxima.maximums();
    const PowerRelayLimits limits = PowerRelayFields::limitsOf(maxima, device);

    PowerRelaySettings& s = setup.settings;
    readKeys(ini, Ustavki, SettingKeys, std::size(SettingKeys), s, limits);

    // An input outside the window's four would watch nothing at all.
    constexpr int wide = std::numeric_limits<int>::max();
    setup.watchedInput = RelayFields::clampWatchedInput(SetupValue::readInt(
        ini, Parameters, CurDIn, RelayFields::clampWatchedInput(currentWatchedInput), -wide, wide));
    for (int stage = 0; stage < 9; ++stage)
        setup.stages[stage] = SetupValue::readBool(ini, Parameters, stageKey(stage), true);
    // Held to the field's 1..5 s first: below 0.002 s the interval would be
    // 0 ms, and a timer at 0 never fires, so the run would stand still.
    const double pause = ini.ReadFloat(Parameters, Pause, DefaultPause);
    s.set(P::Pause, PowerRelayFields::fromFile(P::Pause, pause, DefaultPause, limits));

    readKeys(ini, Parameters, TestKeys, std::size(TestKeys), s, limits);
    return setup;
}
