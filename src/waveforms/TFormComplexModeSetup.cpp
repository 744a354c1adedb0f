// The complex-mode window's mode-list file: the program saved as the
// setup files it is made of, and built again from them.

#include "waveforms/TFormComplexMode.h"

#include "app/SharedTexts.h"
#include "common/IniFile.h"
#include "app/TDFrameProgram.h"
#include "platform/Dialogs.h"
#include "waveforms/BackgroundBuild.h"
#include "waveforms/ModeListFile.h"
#include "waveforms/RegimeBuilds.h"

#include <QMetaObject>

#include <algorithm>

#include <optional>
#include <vector>

void TFormComplexMode::writeSetup(IniFile& ini) const
{
    ModeList list;
    takeHeader(list.header);
    for (int c = 0; c < 2; ++c) {
        list.Maxima[c] = Maxima[c];
        list.Ratios[c] = Ratios[c];
    }
    for (int k = 0; k < Regimes.Count(); ++k) {
        const TRegime* regime = Regimes.RegimeAt(k);
        ModeListEntry entry;
        entry.Path = regime->SetupFile ? regime->SetupFile->FileName() : QString();
        entry.Name = regime->Name;
        entry.Type = regime->Type;
        entry.Time = Regimes.GetTime(k);
        for (int input = 0; input < 4; ++input)
            entry.Stops[input] = regime->StopsOn(input);
        list.Modes.push_back(entry);
    }
    writeModeList(ini, list);
    // Written for the other modules and the Windows program; loading the
    // list leaves the shared discrete setup as it is.
    DFrameProgram->SaveDiscreteSettings(ini);
}

void TFormComplexMode::setupUnreadable()
{
    dialogs().showError(this, QString(), sharedTexts().FileError + QLatin1Char('\n') + setupPath_,
                        QStringLiteral("ModeListErrorBox"));
}

struct TFormComplexMode::ModeSource {
    ModeListEntry entry;
    QString path;
    // Read, for a regime built here; none for one built aside or not read.
    std::unique_ptr<IniFile> file;
    // Its place among the regimes built aside; -1 for one built here.
    int aside = -1;
};

void TFormComplexMode::readSetup(const IniFile& ini)
{
    const ModeList list = readModeList(ini);
    showHeader(list.header);
    for (int c = 0; c < 2; ++c) {
        Maxima[c] = list.Maxima[c];
        Ratios[c] = list.Ratios[c];
    }
    loadBuild_->release(
        std::make_shared<std::vector<std::unique_ptr<TRegime>>>(Regimes.TakeAll()));
    refreshGrid();
    // The maxima within the connected test set's before any regime is built.
    ApplyDeviceLimits();

    // The sources are read, and the harmonic waveforms (they ask and tell
    // nothing while they are synthesised) built side by side on every
    // core, off the window's thread when the program is long; the other
    // kinds may ask for a sub-mode or report a missing recording, and are
    // built here in list order once those are done.
    auto sources = std::make_shared<std::vector<ModeSource>>();
    double seconds = 0.0;
    for (const ModeListEntry& entry : list.Modes) {
        // A source that is gone is left out without a word; the rest close up.
        const QString path = findModeSource(entry.Path, setupPath_);
        if (path.isEmpty())
            continue;
        sources->push_back({entry, path, nullptr, -1});
        seconds += std::clamp(entry.Time.value_or(1.0), 0.0, TRegime::MaxSeconds);
    }
    auto aside = std::make_shared<RegimesAside>();
    aside->host = std::make_shared<RegimeHostCopy>(*this);
    retimeAfterLoad_ = false;
    retimeBuild_->cancel();
    // Many sources take a while to read even when their waveforms are short.
    const double work = Tick > 0.0 ? 2.0 * seconds / Tick : 0.0;
    loadBuild_->start<std::shared_ptr<RegimesAside>>(
        sources->size() > 16 ? BackgroundBuild::Where::OffThread : BackgroundBuild::whereFor(work),
        [sources, aside](BuildProgress& progress) {
            for (ModeSource& source : *sources) {
                progress.throwIfCancelled();
                auto file = std::make_unique<IniFile>();
                // One that cannot be read is left out as one that is gone.
                if (!file->loadFromFile(source.path))
                    continue;
                if (!TRegime::BuildsUnattended(*file)) {
                    source.file = std::move(file);
                    continue;
                }
                source.aside = int(aside->regimes.size());
                auto regime = std::make_unique<TRegime>(*aside->host);
                regime->SetupFile = std::move(file);
                aside->regimes.push_back(std::move(regime));
                aside->steps.push_back([type = source.entry.Type, time = source.entry.Time](TRegime& regime) {
                    regime.LoadFromSetup(std::move(regime.SetupFile), type, time);
                });
            }
            buildRegimesAside(*aside, progress);
            return aside;
        },
        [this, sources](std::shared_ptr<RegimesAside>& built) { adoptLoaded(*sources, *built); });
}

void TFormComplexMode::adoptLoaded(std::vector<ModeSource>& sources, RegimesAside& built)
{
    // The program is drawn once it is whole, not once per regime.
    std::optional<TRegimesList::RedrawHold> hold(std::in_place, Regimes);
    for (ModeSource& source : sources) {
        const ModeListEntry& entry = source.entry;
        std::unique_ptr<TRegime> regime;
        if (source.aside >= 0) {
            regime = std::move(built.regimes[size_t(source.aside)]);
            regime->Rehost(*this);
        } else if (!source.file) {
            continue;
        } else {
            regime = std::make_unique<TRegime>(*this);
            regime->LoadFromSetup(std::move(source.file), entry.Type, entry.Time);
        }
        if (regime->Type == 0)
            continue;
        TRegime* added = regime.get();
        const int index = Regimes.Add(std::move(regime));
        if (entry.Name)
            added->Name = *entry.Name;
        // A stored time the regime refuses keeps the time it was built with.
        if (!entry.Time || !Regimes.SetTime(index, *entry.Time))
            Regimes.SetTime(index, added->RequestedTime);
        for (int input = 0; input < 4; ++input)
            added->SetStopInput(input, entry.Stops[input]);
    }
    hold.reset();
    refreshGrid();
    // The tick or the limits changed while the list loaded.
    if (retimeAfterLoad_) {
        retimeAfterLoad_ = false;
        QMetaObject::invokeMethod(this, [this] { retimeAllRegimes(); }, Qt::QueuedConnection);
    }
}
