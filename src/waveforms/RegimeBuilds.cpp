/*
 * Lets regimes be built on worker threads against copied window values, and replays afterwards
 * what they had to say. Each regime gets a sibling host that queues its messages as closures under
 * a key, while recordings read go into a list the siblings share. After the build, tellTo runs
 * each host's queue against the real window.
 */
#include "waveforms/RegimeBuilds.h"

#include "common/BuildProgress.h"
#include "common/ParallelFor.h"
#include "device/DeviceState.h"
#include "waveforms/ComtradeReader.h"

#include <algorithm>

RegimeHostCopy::RegimeHostCopy(const RegimeHost& host)
    : maximum_{host.maximum(0), host.maximum(1)}, ratio_{host.ratio(0), host.ratio(1)}, tick_(host.tick())
{
}

RegimeHostCopy::RegimeHostCopy(const float (&maximum)[2], const double (&ratio)[2], double tick)
    : maximum_{maximum[0], maximum[1]}, ratio_{ratio[0], ratio[1]}, tick_(tick)
{
}

const DeviceState& RegimeHostCopy::device() const
{
    return deviceState();
}

void RegimeHostCopy::tell(QString key, std::function<void(RegimeHost&)> tell)
{
    told_.push_back({std::move(key), std::move(tell)});
}

void RegimeHostCopy::showDataFileMissing()
{
    tell(QStringLiteral("missing"), [](RegimeHost& host) { host.showDataFileMissing(); });
}

void RegimeHostCopy::showDataStopped()
{
    tell(QStringLiteral("stopped"), [](RegimeHost& host) { host.showDataStopped(); });
}

void RegimeHostCopy::showMessage(const QString& text)
{
    // The text is captured by value because the closure runs only at handover, and it is part of
    // the key so that different messages are both shown.
    tell(QStringLiteral("message:") + text, [text](RegimeHost& host) { host.showMessage(text); });
}

ComtradeRecording RegimeHostCopy::readRecording(const QString& configurationPath, const BuildProgress* progress)
{
    ComtradeRecording recording = RegimeHost::readRecording(configurationPath, progress);
    if (recording.holds) {
        // Sibling hosts read on several threads at once and share this list.
        const std::lock_guard<std::mutex> hold(reads_->lock);
        if (std::find(reads_->held.begin(), reads_->held.end(), recording.holds) == reads_->held.end())
            reads_->held.push_back(recording.holds);
    }
    return recording;
}

void RegimeHostCopy::letReadsGo()
{
    // Declared outside the locked block, so the last references drop after the mutex is released.
    std::vector<std::shared_ptr<const void>> held;
    {
        const std::lock_guard<std::mutex> hold(reads_->lock);
        held.swap(reads_->held);
    }
}

void RegimeHostCopy::tellTo(RegimeHost& host) const
{
    for (const Told& told : told_) {
        // Duplicates are dropped here, not when queued: if six hosts queued the same text, the
        // first shows it and five skip it. The set has no lock, so hand hosts over one at a time.
        if (toldInBuild_->contains(told.key))
            continue;
        toldInBuild_->insert(told.key);
        told.tell(host);
    }
}

std::unique_ptr<RegimeHostCopy> RegimeHostCopy::sibling() const
{
    auto host = std::make_unique<RegimeHostCopy>(*this);
    // The copy keeps the shared pointers but must not repeat this host's queue.
    host->told_.clear();
    return host;
}

RegimeHostCopy& RegimesAside::nextHost()
{
    // Held by pointer, so the returned reference survives growth of the vector.
    hosts.push_back(values.sibling());
    return *hosts.back();
}

void RegimesAside::add(std::unique_ptr<TRegime> regime, std::function<void(TRegime&)> step)
{
    regimes.push_back(std::move(regime));
    steps.push_back(std::move(step));
}

void buildRegimesAside(RegimesAside& aside, BuildProgress& progress)
{
    progress.setTotal(aside.regimes.size());
    // What the regimes read goes once they are all built, or the build stops.
    struct LetReadsGo {
        RegimeHostCopy& host;
        // Clearing through values serves every sibling, as they share one list.
        ~LetReadsGo() { host.letReadsGo(); }
    } letReadsGo{aside.values};
    parallelFor(aside.regimes.size(), 1, [&](size_t first, size_t last) {
        for (size_t k = first; k < last; ++k) {
            progress.throwIfCancelled();
            TRegime& regime = *aside.regimes[k];
            BuildProgress part(&progress);
            regime.SetBuildProgress(&part);
            aside.steps[k](regime);
            regime.SetBuildProgress(nullptr);
            progress.advance(1);
        }
    });
    progress.throwIfCancelled();
}
