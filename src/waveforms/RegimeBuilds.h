#pragma once

#include "waveforms/Regime.h"

#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class BuildProgress;

// What the regimes read of the complex-mode window, copied when a build
// off the window's thread starts: the build reads these, never the window,
// which the user may change meanwhile (a change starts another build). The
// device's state is read as it is, being atomic. Nothing is asked of the
// user: a question goes unanswered, so only regimes that ask none are built
// on it. What a regime tells (a recording missing or refused) is kept and
// told to the window, in order, when the regime is handed over. Hosts made
// for one build share what has been told: a box the same as one told
// already for another regime of the build (six regimes of one long
// recording) is told once. They also share what they read: a recording
// read for one regime is kept until the build lets its reads go
// (buildRegimesAside does at its end), so regimes of one recording built
// one after another on a core read it once, not once each.
class RegimeHostCopy : public RegimeHost {
public:
    explicit RegimeHostCopy(const RegimeHost& host);
    // Values a mode list brings, before the window takes them.
    RegimeHostCopy(const float (&maximum)[2], const double (&ratio)[2], double tick);

    double maximum(int channel) const override { return maximum_[channel & 1]; }
    double ratio(int channel) const override { return ratio_[channel & 1]; }
    double tick() const override { return tick_; }
    const DeviceState& device() const override;
    std::optional<int> chooseSubMode(int) override { return std::nullopt; }
    void showDataFileMissing() override;
    void showDataStopped() override;
    void showMessage(const QString& text) override;
    ComtradeRecording readRecording(const QString& configurationPath, const BuildProgress* progress) override;
    // Lets go of what the regimes of the build read.
    void letReadsGo();

    // What the regimes built here told, to host in the order they told it,
    // less what a host sharing its told set told already.
    void tellTo(RegimeHost& host) const;
    // A host for another regime of the same build.
    std::unique_ptr<RegimeHostCopy> sibling() const;

private:
    void tell(QString key, std::function<void(RegimeHost&)> tell);

    struct Told {
        QString key; // the same box has the same key
        std::function<void(RegimeHost&)> tell;
    };
    double maximum_[2];
    double ratio_[2];
    double tick_;
    std::vector<Told> told_;
    std::shared_ptr<QSet<QString>> toldInBuild_ = std::make_shared<QSet<QString>>();
    struct Reads {
        std::mutex lock;
        std::vector<std::shared_ptr<const void>> held;
    };
    std::shared_ptr<Reads> reads_ = std::make_shared<Reads>();
};

// Regimes built away from the window: each on a host of its own (a copy of
// the values the build started with), by its own step (a load from its
// setup, a rebuild for its time).
struct RegimesAside {
    explicit RegimesAside(const RegimeHostCopy& values) : values(values) {}
    RegimeHostCopy values;
    // hosts[k] is the one regimes[k] is built on, steps[k] its step.
    std::vector<std::unique_ptr<RegimeHostCopy>> hosts;
    std::vector<std::unique_ptr<TRegime>> regimes;
    std::vector<std::function<void(TRegime&)>> steps;

    // A host for the next regime added.
    RegimeHostCopy& nextHost();
    // Appends regime, built on the last nextHost(), and its step.
    void add(std::unique_ptr<TRegime> regime, std::function<void(TRegime&)> step);
};

// Runs every regime's step side by side on the cores, progress counting
// regimes; a cancel stops the steps under way (BuildCancelled).
void buildRegimesAside(RegimesAside& aside, BuildProgress& progress);
