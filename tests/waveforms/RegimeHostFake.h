#pragma once

#include "common/IniFile.h"
#include "device/DeviceState.h"
#include "waveforms/Regime.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// The complex-mode window as a regime sees it, with its own device state:
// maxima, ratios and tick set by the test, the sub-mode dialog answered by
// the test, and every box recorded.
class RegimeHostFake : public RegimeHost {
public:
    double Maxima[2] = {300.0, 40.0};
    double Ratios[2] = {1.0, 1.0};
    double Tick = 0.0001;
    DeviceState State;

    // What the sub-mode dialog answers; nullopt: it is cancelled.
    std::optional<int> SubModeAnswer = 0;
    int subModeAsked = 0;
    int proposedSubMode = -100;
    int dataFileMissing = 0;
    QStringList messages;

    double maximum(int channel) const override { return Maxima[channel]; }
    double ratio(int channel) const override { return Ratios[channel]; }
    double tick() const override { return Tick; }
    const DeviceState& device() const override { return State; }
    std::optional<int> chooseSubMode(int proposed) override
    {
        ++subModeAsked;
        proposedSubMode = proposed;
        return SubModeAnswer;
    }
    void showDataFileMissing() override { ++dataFileMissing; }
    void showMessage(const QString& text) override { messages << text; }
};

// A setup file in memory, as a regime keeps it; name gives the regime's
// name (its folder and extension dropped).
inline std::unique_ptr<IniFile> setupText(const QString& text, const QString& name = QStringLiteral("/setups/Regime.ini"))
{
    auto ini = std::make_unique<IniFile>();
    ini->loadFromText(text);
    ini->setFileName(name);
    return ini;
}
