// The complex-mode window's mode-list file: the program saved as the
// setup files it is made of, and built again from them.

#include "waveforms/TFormComplexMode.h"

#include "app/SaveFailureBox.h"
#include "app/SharedTexts.h"
#include "common/IniFile.h"
#include "app/TDFrameProgram.h"
#include "platform/Dialogs.h"
#include "waveforms/BackgroundBuild.h"
#include "waveforms/ModeListFile.h"
#include "waveforms/RegimeBuilds.h"
#include "waveforms/WaveformConfigPage.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>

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
    dialogs().showError(this, QString(), openFailureText(setupPath_, setupReadFailure_.text),
                        QStringLiteral("ModeListErrorBox"));
}

struct TFormComplexMode::ModeSource {
    ModeListEntry entry;
    QString path;
    // Read, for a regime built here; none for one built aside or not read.
    std::unique_ptr<IniFile> file;
    // Its place among the regimes built aside; -1 for one built here.
    int aside = -1;
    // Why it could not be read (a FIFO, a folder, no permission); empty
    // for one read or gone.
    QString unreadable;
};

void TFormComplexMode::readSetup(const IniFile& ini)
{
    // The program in the window stays as it is until the list's program is
    // built whole and takes its place: a close, another load or a save
    // meanwhile finds the program it had, never an empty one.
    auto list = std::make_shared<ModeList>(readModeList(ini));
    // The maxima within the connected test set's before any regime is built.
    OutputLimits::holdToDevice(list->Maxima);

    // Every source is read and every regime that asks the user nothing
    // (harmonics, digigrams) built side by side on the cores, always off
    // the window's thread: how long that takes shows only once the files
    // are read. What those regimes tell (a recording missing) is told when
    // the program is handed over; the manual-control regimes, which may ask
    // for a sub-mode, are built here then, in list order.
    auto sources = std::make_shared<std::vector<ModeSource>>();
    auto aside = std::make_shared<RegimesAside>(RegimeHostCopy(list->Maxima, list->Ratios, Tick));
    // The program a retiming was building is about to be replaced; the one
    // that replaces it is timed again once it is here.
    // A regime being added would join the program the list replaces.
    addModeBuild_->cancel();
    if (retimeBuild_->busy()) {
        retimeBuild_->cancel();
        retimeAfterLoad_ = true;
    }
    loadBuild_->start<std::shared_ptr<RegimesAside>>(
        BackgroundBuild::Where::OffThread,
        [list, listPath = setupPath_, sources, aside](BuildProgress& progress) {
            for (const ModeListEntry& entry : list->Modes) {
                // A source that is gone is left out without a word; the rest
                // close up.
                QString path = findModeSource(entry.Path, listPath);
                // Something that is no file under the name is read only to
                // learn why it cannot be, which the user is told.
                if (path.isEmpty() && !entry.Path.isEmpty() && QFileInfo::exists(entry.Path))
                    path = entry.Path;
                if (!path.isEmpty())
                    sources->push_back({entry, path, nullptr, -1, {}});
            }
            for (ModeSource& source : *sources) {
                progress.throwIfCancelled();
                auto file = std::make_unique<IniFile>();
                // One that cannot be read is left out, and named with why.
                if (ReadFailure failure; !file->loadFromFile(source.path, &failure)) {
                    source.unreadable = failure.text;
                    continue;
                }
                if (!TRegime::BuildsAside(*file)) {
                    source.file = std::move(file);
                    continue;
                }
                source.aside = int(aside->regimes.size());
                auto regime = std::make_unique<TRegime>(aside->nextHost());
                regime->SetupFile = std::move(file);
                aside->add(std::move(regime), [type = source.entry.Type, time = source.entry.Time](TRegime& regime) {
                    regime.LoadFromSetup(std::move(regime.SetupFile), type, time);
                });
            }
            buildRegimesAside(*aside, progress);
            return aside;
        },
        [this, list, sources, path = setupPath_](std::shared_ptr<RegimesAside>& built) {
            adoptLoaded(*list, *sources, *built);
            setupShown(path);
            QStringList unreadable;
            for (const ModeSource& source : *sources)
                if (!source.unreadable.isEmpty())
                    unreadable << openFailureText(source.path, source.unreadable);
            if (!unreadable.isEmpty())
                dialogs().showError(this, QCoreApplication::applicationName(), unreadable.join(QStringLiteral("\n\n")),
                                    QStringLiteral("ModeFileErrorBox"));
        });
}

bool TFormComplexMode::setupLoadBusy() const
{
    return loadBuild_->busy();
}

void TFormComplexMode::adoptLoaded(const ModeList& list, std::vector<ModeSource>& sources, RegimesAside& built)
{
    // The program is drawn once it is whole, not once per regime.
    std::optional<TRegimesList::RedrawHold> hold(std::in_place, Regimes);
    // Hundreds of megabytes of the program replaced go on another thread.
    loadBuild_->release(std::make_shared<std::vector<std::unique_ptr<TRegime>>>(Regimes.TakeAll()));
    showHeader(list.header);
    for (int c = 0; c < 2; ++c) {
        Maxima[c] = list.Maxima[c];
        Ratios[c] = list.Ratios[c];
    }
    for (const char* name : OutputLimits::FieldNames)
        showField(QString::fromLatin1(name));

    for (ModeSource& source : sources) {
        const ModeListEntry& entry = source.entry;
        std::unique_ptr<TRegime> regime;
        if (source.aside >= 0) {
            regime = std::move(built.regimes[size_t(source.aside)]);
            built.hosts[size_t(source.aside)]->tellTo(*this);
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
    // The tick or the limits changed while the list loaded. Started now,
    // before the load counts as ended, so that an upload waiting for the
    // load waits for this too.
    if (retimeAfterLoad_) {
        retimeAfterLoad_ = false;
        retimeAllRegimes();
    }
}
