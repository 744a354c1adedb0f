// The complex-mode window's mode-list file: the program saved as the
// setup files it is made of, and built again from them.

#include "waveforms/TFormComplexMode.h"

#include "app/SharedTexts.h"
#include "common/IniFile.h"
#include "common/ParallelFor.h"
#include "app/TDFrameProgram.h"
#include "platform/Dialogs.h"
#include "waveforms/ModeListFile.h"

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

void TFormComplexMode::readSetup(const IniFile& ini)
{
    const ModeList list = readModeList(ini);
    showHeader(list.header);
    for (int c = 0; c < 2; ++c) {
        Maxima[c] = list.Maxima[c];
        Ratios[c] = list.Ratios[c];
    }
    Regimes.Clear();
    refreshGrid();
    // The maxima within the connected test set's before any regime is built.
    ApplyDeviceLimits();

    // Every source read first. Harmonic waveforms ask and tell nothing while
    // they are synthesised, so theirs are built side by side on every core;
    // the other kinds may ask for a sub-mode or report a missing recording,
    // and are built below in list order as before.
    struct Source {
        const ModeListEntry* entry;
        std::unique_ptr<IniFile> file;
        std::unique_ptr<TRegime> regime;
    };
    std::vector<Source> sources;
    std::vector<Source*> unattended;
    for (const ModeListEntry& entry : list.Modes) {
        // A source that is gone is left out without a word; the rest close up.
        const QString path = findModeSource(entry.Path, setupPath_);
        if (path.isEmpty())
            continue;
        auto file = std::make_unique<IniFile>();
        if (!file->loadFromFile(path))
            continue;
        sources.push_back({&entry, std::move(file), std::make_unique<TRegime>(*this)});
    }
    for (Source& source : sources)
        if (TRegime::BuildsUnattended(*source.file))
            unattended.push_back(&source);
    parallelFor(unattended.size(), 1, [&](size_t first, size_t last) {
        for (size_t k = first; k < last; ++k) {
            Source& source = *unattended[k];
            source.regime->LoadFromSetup(std::move(source.file), source.entry->Type, source.entry->Time);
        }
    });

    // The program is drawn once it is whole, not once per regime.
    std::optional<TRegimesList::RedrawHold> hold(std::in_place, Regimes);
    for (Source& source : sources) {
        const ModeListEntry& entry = *source.entry;
        std::unique_ptr<TRegime> regime = std::move(source.regime);
        if (source.file)
            regime->LoadFromSetup(std::move(source.file), entry.Type, entry.Time);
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
}
