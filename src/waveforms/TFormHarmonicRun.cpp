// The harmonics window's run: the shared playback states, the test time the
// upload takes from the field and the result curves.

#include "waveforms/TFormHarmonic.h"

#include "waveforms/SampledPlayback.h"
#include "waveforms/WaveformChart.h"

void TFormHarmonic::attachPlayback()
{
    SampledPlaybackWindow::attachPlayback(playbackControls(TThreadLoader::KindHarmonics), *this);
}

void TFormHarmonic::BitBtnLoadClick()
{
    // A test time of 0 has nothing to upload: the click does nothing then.
    if (playback_->UnloadOnLoadClick() || TestTime == 0.0)
        return;
    uploadWhenBuilt([this] { playback_->Upload(); });
}

void TFormHarmonic::ShowTestResult()
{
    for (int c = 0; c < 2; ++c)
        showPlayedPart(series_[c], *chart(c), resultPoints_[c]);
    N1Click(1);
}

std::shared_ptr<const CurveValues> TFormHarmonic::setCurve(int channel) const
{
    return series_[channel & 1].setCurve;
}
