#pragma once

#include "waveforms/Regime.h"

#include <functional>
#include <memory>
#include <vector>

class BuildProgress;

// What the regimes read of the complex-mode window, copied when a build
// off the window's thread starts: the build reads these, never the window,
// which the user may change meanwhile (a change starts another build). The
// device's state is read as it is, being atomic. Only regimes that neither
// ask nor tell anything are built on it, so its questions go unanswered.
class RegimeHostCopy : public RegimeHost {
public:
    explicit RegimeHostCopy(const RegimeHost& host);

    double maximum(int channel) const override { return maximum_[channel & 1]; }
    double ratio(int channel) const override { return ratio_[channel & 1]; }
    double tick() const override { return tick_; }
    const DeviceState& device() const override;
    std::optional<int> chooseSubMode(int) override { return std::nullopt; }
    void showDataFileMissing() override {}
    void showMessage(const QString&) override {}

private:
    double maximum_[2];
    double ratio_[2];
    double tick_;
};

// Regimes built away from the window: each on the copied host, by its own
// step (a load from its setup, a rebuild for its time).
struct RegimesAside {
    std::shared_ptr<RegimeHostCopy> host;
    std::vector<std::unique_ptr<TRegime>> regimes;
    std::vector<std::function<void(TRegime&)>> steps;
};

// Runs every regime's step side by side on the cores, progress counting
// regimes; a cancel stops the steps under way (BuildCancelled).
void buildRegimesAside(RegimesAside& aside, BuildProgress& progress);
