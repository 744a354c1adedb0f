// The complex-mode run: the upload of the program, its start, the input
// changes it records and the result drawn from them.

#include "waveforms/TFormComplexMode.h"

#include "device/UploadBytes.h"
#include "platform/Dialogs.h"
#include "waveforms/SampledPlayback.h"
#include "waveforms/WaveformChart.h"
#include "waveforms/WaveformConfigPage.h"

#include <QCoreApplication>
#include <QRadioButton>

#include <algorithm>

namespace {

// The time a set curve spans, first point to last; 0 without points.
double span(const CurveSource& curve)
{
    const size_t n = curve.size();
    return n == 0 ? 0.0 : curve.key(n - 1) - curve.key(0);
}

} // namespace

void TFormComplexMode::BitBtnLoadClick()
{
    if (playback_->UnloadOnLoadClick())
        return;
    uploadWhenBuilt([this] {
        // The test set would have no room for it: say so before anything is sent.
        if (Regimes.uploadSize() > ProgramMemoryBytes) {
            dialogs().showError(this, QCoreApplication::applicationName(), TooLargeText,
                                QStringLiteral("ProgramTooLargeBox"));
            return;
        }
        playback_->Upload([this] {
            TestTime = 0.0;
            for (const CurveSource* curve : {Regimes.SeriesU.get(), Regimes.SeriesI.get()})
                TestTime = std::max(TestTime, span(*curve));
            // No set curve at all: an empty program is not sent.
            return TestTime != 0.0;
        });
    });
}

void TFormComplexMode::AddDInTime(int input, double seconds)
{
    DInEvents.push_back({input, seconds});
}

void TFormComplexMode::ShowTestResult()
{
    const std::vector<RegimeSpan> spans =
        replayProgram(replayRegimes(Regimes), DInEvents, playback_->GenerationTime());
    for (int c = 0; c < 2; ++c) {
        chart(c)->curve(1)->setSource(resultCurve(Regimes, spans, Tick, c));
        chart(c)->replot();
    }
    RadioGroupShowClick(1);
}

void TFormComplexMode::RadioGroupShowClick(int item)
{
    if (item != 0 && item != 1)
        return;
    shownItem_ = item;
    (item == 0 ? RadioShowSet : RadioShowResult)->setChecked(true);
    showSetOrResult({ChartU, ChartI}, item);
}
