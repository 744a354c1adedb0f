// The harmonics window's setup file: load and save.

#include "waveforms/TFormHarmonic.h"

#include "common/IniFile.h"
#include "device/DeviceState.h"
#include "app/TDFrameProgram.h"
#include "common/SetupFileFrame.h"
#include "waveforms/BackgroundBuild.h"
#include "waveforms/HarmonicSetupFile.h"

#include <QFileInfo>
#include <QLineEdit>

#include <array>
#include <optional>
#include <utility>
#include <vector>

namespace {

// A file larger than this (some three hundred components) is read off the
// window's thread: parsing it takes more than a few milliseconds.
constexpr qint64 LargeSetupBytes = 32 * 1024;

} // namespace

void TFormHarmonic::LoadSetupFile()
{
    const QString path = setupPath_;
    const double maxFrequency = deviceState().MaxFrequency.load();
    const auto where = QFileInfo(path).size() > LargeSetupBytes ? BackgroundBuild::Where::OffThread
                                                                 : BackgroundBuild::Where::Here;
    // The setup with its grids' texts, which take as long to make as the
    // file takes to read.
    using Read = std::pair<HarmonicSetup, std::array<std::vector<CellTexts>, 2>>;
    struct Outcome {
        std::optional<Read> read;
        ReadFailure failure;  // why, when there is no read
    };
    setupRead_->start<Outcome>(
        where,
        [path, maxFrequency](BuildProgress&) -> Outcome {
            Outcome outcome;
            IniFile ini;
            if (!SetupFileFrame::openForRead(ini, path, &outcome.failure))
                return outcome;
            Read read{readHarmonicSetup(ini, maxFrequency), {}};
            for (int c = 0; c < 2; ++c)
                read.second[size_t(c)] = cellTexts(read.first.channels[c].Harmonics);
            outcome.read = std::move(read);
            return outcome;
        },
        [this, path](Outcome& outcome) {
            if (!outcome.read) {
                tellSetupUnreadable(path, outcome.failure);
                return;
            }
            showSetup(std::move(outcome.read->first), std::move(outcome.read->second));
            setupShown(path);
        });
}

bool TFormHarmonic::setupLoadBusy() const
{
    return setupRead_->busy();
}

void TFormHarmonic::readSetup(const IniFile& ini)
{
    // Every value as its field or cell would take it.
    HarmonicSetup setup = readHarmonicSetup(ini, deviceState().MaxFrequency.load());
    std::array<std::vector<CellTexts>, 2> texts;
    for (int c = 0; c < 2; ++c)
        texts[size_t(c)] = cellTexts(setup.channels[c].Harmonics);
    showSetup(std::move(setup), std::move(texts));
}

void TFormHarmonic::showSetup(HarmonicSetup setup, std::array<std::vector<CellTexts>, 2> texts)
{
    showHeader(setup.header);
    for (int c = 0; c < 2; ++c) {
        Maxima[c] = setup.Maxima[c];
        Ratios[c] = setup.Ratios[c];
    }
    TestTime = setup.TestTime;
    showField(QStringLiteral("LabeledEditT"));
    for (int c = 0; c < 2; ++c) {
        HarmonicSetupChannel& channel = setup.channels[c];
        Amplitudes[c] = channel.Amplitude;
        Phases[c] = channel.Phase;
        Frequencies[c] = channel.Frequency;
        Harmonics[c] = std::move(channel.Harmonics);
    }
    for (int c = 0; c < 2; ++c) {
        fillGrid(c, std::move(texts[size_t(c)]));
        BuildChannelSeries(c);
        showField(QLatin1String(c == 0 ? "LabeledEditUf" : "LabeledEditIf"));
        showField(QLatin1String(c == 0 ? "LabeledEditFazU" : "LabeledEditFazI"));
    }
    // The maxima within the test set's, the amplitudes within maximum x
    // ratio; it shows them with the ratios.
    ApplyDeviceLimits();
}

void TFormHarmonic::writeSetup(IniFile& ini) const
{
    HarmonicSetup setup;
    takeHeader(setup.header);
    for (int c = 0; c < 2; ++c) {
        setup.Maxima[c] = Maxima[c];
        setup.Ratios[c] = Ratios[c];
        setup.channels[c] = {Amplitudes[c], Phases[c], Frequencies[c], Harmonics[c]};
    }
    setup.TestTime = TestTime;
    writeHarmonicSetup(ini, setup);
    // Written for manual control and the Windows program; this window does
    // not read it back.
    DFrameProgram->SaveDiscreteSettings(ini);
}
