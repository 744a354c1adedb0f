#include "waveforms/RegimeBuilds.h"

#include "common/BuildProgress.h"
#include "common/ParallelFor.h"
#include "device/DeviceState.h"

RegimeHostCopy::RegimeHostCopy(const RegimeHost& host)
    : maximum_{host.maximum(0), host.maximum(1)}, ratio_{host.ratio(0), host.ratio(1)}, tick_(host.tick())
{
}

const DeviceState& RegimeHostCopy::device() const
{
    return deviceState();
}

void buildRegimesAside(RegimesAside& aside, BuildProgress& progress)
{
    progress.setTotal(aside.regimes.size());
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
