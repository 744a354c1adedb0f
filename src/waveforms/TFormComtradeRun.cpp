// The digigrams window's run: the shared playback states, the test time the
// upload takes from the set series and the result series.

#include "waveforms/TFormComtrade.h"

#include "waveforms/SampledPlayback.h"
#include "waveforms/WaveformChart.h"

#include <algorithm>

void TFormComtrade::attachPlayback()
{
    SampledPlaybackWindow::attachPlayback(playbackControls(TThreadLoader::KindDigigrams), *this);
}

// ---- the buttons.

void TFormComtrade::BitBtnLoadClick()
{
    if (playback_->UnloadOnLoadClick())
        return;
    // The run lasts as long as the longer set series; without a chosen
    // channel there is nothing to upload.
    uploadWhenBuilt([this] {
        playback_->Upload([this] {
            TestTime = 0.0;
            for (const ChannelSeries& s : series_) {
                if (s.setPoints() > 0)
                    TestTime = std::max(TestTime, s.times.at(s.setPoints() - 1) - s.times.at(0));
            }
            return TestTime != 0.0;
        });
    });
}

// The result series: each set series up to the test set's own run time.
void TFormComtrade::ShowTestResult()
{
    for (int output = 0; output < 2; ++output)
        showPlayedPart(series_[output], *chart(output), resultPoints_[output]);
    RadioGroupShowClick(1);
}

std::shared_ptr<const CurveValues> TFormComtrade::setCurve(int output) const
{
    return series_[output & 1].setCurve;
}
