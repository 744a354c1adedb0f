// The complex-mode window: construction, fields, limits, language, colours
// and what the regimes read of it.

#include "waveforms/TFormComplexMode.h"

#include "app/ModuleRegistry.h"
#include "app/SharedTexts.h"
#include "app/WindowTexts.h"
#include "common/IniFile.h"
#include "common/Numbers.h"
#include "common/OutputCodes.h"
#include "common/ParallelFor.h"
#include "device/DeviceState.h"
#include "widgets/NumericField.h"
#include "app/TDFrameProgram.h"
#include "app/TFrameD.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "waveforms/BackgroundBuild.h"
#include "waveforms/CellMarks.h"
#include "waveforms/ComtradeTexts.h"
#include "waveforms/RegimeBuilds.h"
#include "waveforms/SampledPlayback.h"
#include "waveforms/TSubModeDlg.h"
#include "waveforms/WaveformChart.h"
#include "waveforms/WaveformConfigPage.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

// Builds the window in which a program of regimes is assembled and played, keeps its limits and
// tick, and gives the regimes what they read of it. Changes of a limit, a ratio or the tick meet
// in retimeAllRegimes: sampled regimes that no longer fit are rebuilt as copies through a
// BackgroundBuild, and adoptRetimed puts the copies into the list by regime id. The list's Redrawn
// callback then brings the new curves to the charts through showSetCurves. Maxima, Ratios and Tick
// are shared with the regimes through the RegimeHost methods, so they have to be up to date before
// a retiming starts.
TFormComplexMode* FormComplexMode = nullptr;

namespace {

// The window's tick: the test set plays one sample per 100 us x TimeFactor,
// so a regime synthesised on that tick plays at the frequency it was set.
double tickOf(double timeFactor)
{
    // Seconds per sample: a TimeFactor of 1 gives 0.0001 s, a TimeFactor of 2 gives 0.0002 s.
    return 0.0001 * timeFactor;
}

} // namespace

TFormComplexMode::TFormComplexMode(QWidget* parent) : TFormComplexMode(systemClock(), parent) {}

// The order of the steps matters: the pages come before whatever touches their widgets, the limits
// before the fields that show them, and the curves before the first showSetCurves, which takes
// curve 0 of each chart.
TFormComplexMode::TFormComplexMode(Clock& clock, QWidget* parent)
    : SampledPlaybackWindow(clock, 14, parent), Regimes(this)
{
    FormComplexMode = this;
    setObjectName(QStringLiteral("FormComplexMode"));
    setWindowTitle(QStringLiteral("Составной режим"));
    nameSetupDialogs(QStringLiteral("ComplexMode"));

    // Both channels start at the device's full range with a ratio of 1, replacing the defaults in
    // the class.
    for (int c = 0; c < 2; ++c) {
        Maxima[c] = static_cast<float>(OutputLimits::deviceMaximum(c));
        Ratios[c] = 1.0;
    }

    // Indexed by the flag itself: fillGridRow takes mark 1 for an input that stops the regime and
    // mark 0 otherwise.
    stopMarks_[0] = checkBoxMark(false);
    stopMarks_[1] = checkBoxMark(true);
    buildConfigPage();
    buildTestPage();
    loadBuild_ = addBuild();
    retimeBuild_ = addBuild();
    addModeBuild_ = addBuild();
    // The list is not changed by hand while a regime is added to it, nor the
    // program, its header and its limits while a mode list loads to replace
    // them.
    for (BackgroundBuild* build : {loadBuild_, addModeBuild_})
        connect(build, &BackgroundBuild::busyChanged, this, [this] {
            // Both builds are asked again at each change, so one that ends does not enable the
            // list while the other still runs. A retiming is left out on purpose of this lock: the
            // list stays editable during it, and adoptRetimed has to cope with regimes deleted,
            // moved or edited meanwhile.
            const bool loading = loadBuild_->busy();
            GroupBoxModes->setEnabled(!loading && !addModeBuild_->busy());
            for (QWidget* part : {static_cast<QWidget*>(GroupBoxInfo), static_cast<QWidget*>(GroupBoxPeremennijTok),
                                  static_cast<QWidget*>(GroupBoxKoeffTrans), static_cast<QWidget*>(ButtonSave)})
                part->setEnabled(!loading);
        });

    OutputLimits::attachFields(edits_, [this](const QString& name, bool enter) { FieldAccepted(name, enter); });
    for (const char* name : OutputLimits::FieldNames)
        showField(QString::fromLatin1(name));

    // The headers are written first because sizeGridColumns measures the column widths from their
    // texts.
    writeGridHeaders();
    sizeGridColumns();
    for (int c = 0; c < 2; ++c)
        addSetResultCurves(chart(c), c == 0 ? colorU_ : colorI_);
    RadioGroupShowClick(0);

    showStartIdle();
    guardMainPages();
    resize(QSize(794, 495).expandedTo(minimumSizeHint()));

    // Hooked up only now that the charts have their curves: a redraw of the list leads straight
    // into showSetCurves.
    Regimes.Redrawn = [this] { showSetCurves(); };
    Tick = tickOf(deviceState().TimeFactor.load());
    showSetCurves();
    attachPlayback();
}

TFormComplexMode::~TFormComplexMode()
{
    // The list is a member and outlives this body, so the callback into the window is cut before
    // anything else is taken down.
    Regimes.Redrawn = nullptr;
    DInEvents.clear();
    // A window created later has already put itself here, and its pointer must survive this one's
    // end.
    if (FormComplexMode == this)
        FormComplexMode = nullptr;
}

void TFormComplexMode::attachPlayback()
{
    SampledPlayback::Controls controls = playbackControls(TThreadLoader::KindComplex);
    controls.startCommand = cmdStartProgram;
    controls.runCleared = [this] { DInEvents.clear(); };
    SampledPlaybackWindow::attachPlayback(controls, *this);
}

void TFormComplexMode::buildConfigPage()
{
    auto* page = new QGridLayout(addConfigPage());

    PanelMaxs = new QWidget(TabSheetConfig);
    PanelMaxs->setObjectName(QStringLiteral("PanelMaxs"));
    GroupBoxInfo = buildConfigGroups(TabSheetConfig, "GroupBoxInfo");
    page->addWidget(GroupBoxInfo, 0, 0);
    auto* maxs = new QVBoxLayout(PanelMaxs);
    maxs->setContentsMargins(0, 0, 0, 0);
    stackConfigGroups(maxs);
    page->addWidget(PanelMaxs, 0, 1);

    DFrameProgram = new TDFrameProgram(mainWindowFrameContext(), TabSheetConfig);
    DFrameProgram->setObjectName(QStringLiteral("DFrameProgram"));
    page->addWidget(DFrameProgram, 1, 0, 1, 2);
    buildModesGroup(TabSheetConfig);
    // The regime list takes the whole height of column 2, the one column with a stretch, so extra
    // window width goes to it.
    page->addWidget(GroupBoxModes, 0, 2, 2, 1);
    page->setColumnStretch(2, 1);
}

void TFormComplexMode::buildTestPage()
{
    auto* layout = new QHBoxLayout(addTestPage());

    auto* left = new QVBoxLayout;
    FrameD = new TFrameD(TabSheetTest);
    FrameD->setObjectName(QStringLiteral("FrameD"));
    left->addWidget(FrameD);
    const SetResultChoice choice = buildSetResultChoice(TabSheetTest, [this](int item) { RadioGroupShowClick(item); });
    RadioGroupShow = choice.group;
    RadioShowSet = choice.set;
    RadioShowResult = choice.result;
    left->addWidget(RadioGroupShow);
    left->addStretch(1);
    // The run lock: never shown, enabled while no upload or start is under way.
    PanelLeft = new QWidget(TabSheetTest);
    PanelLeft->setObjectName(QStringLiteral("PanelLeft"));
    PanelLeft->hide();
    layout->addLayout(left, 0);

    auto* right = new QVBoxLayout;
    ChartU = new WaveformChart(TabSheetTest);
    ChartU->setObjectName(QStringLiteral("ChartU"));
    ChartU->setTitle(QStringLiteral("Канал напряжения"));
    ChartI = new WaveformChart(TabSheetTest);
    ChartI->setObjectName(QStringLiteral("ChartI"));
    ChartI->setTitle(QStringLiteral("Канал тока"));
    for (WaveformChart* c : {ChartU, ChartI}) {
        c->setMinimumSize(420, 170);
        right->addWidget(c, 1);
    }
    ChartU->setAxisTitles(sharedTexts().U_V, waveformTimeTitle());
    ChartI->setAxisTitles(sharedTexts().I_A, waveformTimeTitle());

    right->addLayout(buildRunRow(TabSheetTest));
    layout->addLayout(right, 1);
}

// ---- what the regimes read and ask.

const DeviceState& TFormComplexMode::device() const
{
    return deviceState();
}

// An empty result means no sub-mode was chosen, which is also the answer while the dialog does not
// exist.
std::optional<int> TFormComplexMode::chooseSubMode(int proposed)
{
    if (!SubModeDlg)
        return std::nullopt;
    return SubModeDlg->chooseSubMode(proposed);
}

void TFormComplexMode::showDataFileMissing()
{
    dialogs().showError(this, QString(), comtradeTexts()->NoDataFile, QStringLiteral("DataFileErrorBox"));
}

void TFormComplexMode::showMessage(const QString& text)
{
    dialogs().showInfo(this, QCoreApplication::applicationName(), text, QStringLiteral("RegimeMessageBox"));
}

// The ramp names are put together from the current language's texts, so the grid has to be
// refreshed after those texts change, as LoadLanguage does.
QString TFormComplexMode::typeName(uint8_t type) const
{
    switch (type) {
    case regimeAc: return AcText;
    case regimeDc: return DcText;
    case regimeAcDc: return AcDcText;
    case regimeAcRamp: return QStringLiteral("∆") + AcText;
    case regimeDcRamp: return QStringLiteral("∆") + DcText;
    case regimeSampled: return SampledText;
    default: return QStringLiteral("???");
    }
}

// ---- fields and limits.

void TFormComplexMode::showField(const QString& name)
{
    OutputLimits::showField(edits_, name, Maxima, Ratios);
}

// Leaving the field and pressing Enter are treated alike. When takeField returns false, nothing is
// rebuilt or redrawn.
void TFormComplexMode::FieldAccepted(const QString& name, bool)
{
    if (OutputLimits::takeField(edits_, name, Maxima, Ratios))
        ApplyDeviceLimits();
}

// The limits are held to the device before the fields show them and the regimes are built from
// them. The last call updates the axis ranges at once, even when the sampled regimes are still
// being rebuilt.
void TFormComplexMode::ApplyDeviceLimits()
{
    OutputLimits::holdToDevice(Maxima);
    for (const char* name : OutputLimits::FieldNames)
        showField(QString::fromLatin1(name));
    retimeAllRegimes();
    showSetCurves();
}

// The new tick is stored first, because the regimes read it through tick() when they are timed
// again.
void TFormComplexMode::RebuildForTimeFactor()
{
    Tick = tickOf(deviceState().TimeFactor.load());
    retimeAllRegimes();
}

void TFormComplexMode::retimeAllRegimes()
{
    // A program being loaded is timed once it is whole.
    if (loadBuild_->busy()) {
        retimeAfterLoad_ = true;
        return;
    }
    // Sampled regimes (harmonics, digigrams) that come out otherwise now are
    // built again into copies, side by side on every core, off the window's
    // thread unless the work is a moment's; the copies then take their
    // regimes' places and the manual-control ones are timed again here.
    auto aside = std::make_shared<RegimesAside>(RegimeHostCopy(*this));
    // ids[k] belongs to the k-th copy added to aside, so the two are filled in the same pass and
    // skip the same regimes.
    std::vector<uint64_t> ids;
    double work = 0.0;
    for (int i = 0; i < Regimes.Count(); ++i) {
        const TRegime* regime = Regimes.RegimeAt(i);
        if (!regime->SetupFile || !TRegime::BuildsAside(*regime->SetupFile)
            || regime->IsBuiltFor(regime->RequestedTime))
            continue;
        ids.push_back(regime->Id);
        aside->add(regime->CopyToRebuild(aside->nextHost()), [](TRegime& copy) { copy.SetTime(copy.RequestedTime); });
        work += regime->RebuildWork(regime->RequestedTime);
    }
    // Started even when no copy is needed: adoptRetimed is also the step that times the remaining
    // regimes again.
    retimeBuild_->start<std::shared_ptr<RegimesAside>>(
        BackgroundBuild::whereFor(work),
        [aside](BuildProgress& progress) {
            buildRegimesAside(*aside, progress);
            return aside;
        },
        [this, ids](std::shared_ptr<RegimesAside>& built) { adoptRetimed(ids, *built); });
}

void TFormComplexMode::adoptRetimed(const std::vector<uint64_t>& ids, RegimesAside& built)
{
    auto replaced = std::make_shared<std::vector<std::unique_ptr<TRegime>>>();
    // Regimes given another time meanwhile: built for it by the next retiming.
    std::vector<uint64_t> retypedIds;
    // Copies are matched by id, not by position. With ids 5, 8 and 9 and regime 8 deleted
    // meanwhile, k = 1 finds no index and is skipped, while regime 9 still gets copy 2 wherever it
    // now stands.
    for (size_t k = 0; k < ids.size(); ++k) {
        // A regime deleted meanwhile has no place to take.
        const int index = Regimes.IndexOf(ids[k]);
        if (index < 0)
            continue;
        built.hosts[k]->tellTo(*this);
        std::unique_ptr<TRegime> copy = std::move(built.regimes[k]);
        // This is the regime about to be replaced, so everything wanted from it is read before
        // Replace hands it out.
        const TRegime* regime = Regimes.RegimeAt(index);
        // What the user changed meanwhile stays: the name, the stops, and a
        // new time.
        copy->Name = regime->Name;
        copy->StopMask = regime->StopMask;
        // If the copy was built for 2 s and the user has typed 3 s since, the copy takes over the
        // 3 s request but still holds the 2 s waveform. Its id is noted, the timing loop below
        // passes it by, and the retiming at the end builds it for 3 s.
        if (copy->RequestedTime != regime->RequestedTime) {
            copy->RequestedTime = regime->RequestedTime;
            retypedIds.push_back(regime->Id);
        }
        // The copy was made against a host of the aside build. It must read the window's limits
        // and tick before it joins the list.
        copy->Rehost(*this);
        replaced->push_back(Regimes.Replace(index, std::move(copy)));
    }
    // The old regimes are handed over to be let go in the same way as the old curves in
    // showSetCurves.
    retimeBuild_->release(std::move(replaced));
    {
        // The inner braces end the hold before the grid is refreshed and before a further retiming
        // can start.
        const TRegimesList::RedrawHold hold(Regimes);
        for (int i = 0; i < Regimes.Count(); ++i) {
            const TRegime* regime = Regimes.RegimeAt(i);
            if (std::find(retypedIds.begin(), retypedIds.end(), regime->Id) == retypedIds.end())
                Regimes.SetTime(i, regime->RequestedTime);
        }
    }
    // A new tick changes the durations in ticks, and so the times shown.
    refreshGrid();
    // Runs again until a pass ends with no time changed while it was building.
    if (!retypedIds.empty())
        retimeAllRegimes();
}

void TFormComplexMode::showSetCurves()
{
    // There is nothing to draw on before buildTestPage has made the charts.
    if (!ChartU)
        return;
    // The curves shown until now hold the previews of regimes a rebuild
    // replaced: let them go on another thread.
    auto shown = std::make_shared<std::vector<std::shared_ptr<const CurveSource>>>();
    // The old sources are collected before setSource replaces them, so that the last reference is
    // not dropped here.
    for (WaveformChart* c : {ChartU, ChartI})
        shown->push_back(c->curve(0)->source());
    ChartU->curve(0)->setSource(Regimes.SeriesU);
    ChartI->curve(0)->setSource(Regimes.SeriesI);
    retimeBuild_->release(std::move(shown));
    for (int c = 0; c < 2; ++c) {
        // The value axis shows at least the output's whole range.
        const double limit = double(Maxima[c]) * Ratios[c];
        // A maximum of 40 with a ratio of 2 gives an axis of at least -80 to 80, however small the
        // curves are.
        chart(c)->setLeastValueRange(QCPRange(-limit, limit));
        chart(c)->showAll();
    }
}

void TFormComplexMode::ApplyChartColors(const ChartColors& colors)
{
    colorU_ = colors.VectorU;
    colorI_ = colors.VectorI;
    colourSetResultCurves(ChartU, colorU_);
    colourSetResultCurves(ChartI, colorI_);
    ChartU->replot();
    ChartI->replot();
    FrameD->ApplyChartColors(colors);
}

// ---- texts.

void TFormComplexMode::LoadLanguage(const IniFile& language)
{
    // Most reads pass the text now in use as the fallback, so a key the language file lacks leaves
    // that text standing.
    const SharedTexts& s = sharedTexts();
    const WindowTexts texts(language);

    texts.title("ComplexMode", "ComplexModeWin", this);
    playback_->ShowButtonTexts();
    loadBuildTexts(texts);
    loadConfigPageTexts(texts, GroupBoxInfo);
    OpenModeDialogTitle = texts.read("Strings", "OpenIniDialog", OpenModeDialogTitle);
    ChartU->setTitle(texts.read("Digigrams", "ChannelU", ChartU->title()));
    ChartI->setTitle(texts.read("Digigrams", "ChannelI", ChartI->title()));
    ChartU->setAxisTitles(s.U_V, waveformTimeTitle());
    ChartI->setAxisTitles(s.I_A, waveformTimeTitle());
    WrongTypeText = texts.read("ComplexMode", "WrongType", WrongTypeText);
    // The recordings of its sampled regimes are read as the digigrams
    // window reads them, with the same messages.
    loadComtradeTexts(language);
    texts.button("ComplexMode", "AddMode", ButtonAddMode);
    texts.button("ComplexMode", "DeleteMode", ButtonDeleteMode);
    texts.group("ComplexMode", "Modes", GroupBoxModes);
    TooLargeText = texts.read("ComplexMode", "TooLarge", TooLargeText);
    TooManyText = texts.read("ComplexMode", "TooMany", TooManyText);
    // Fills column 0 and the stop columns from 4 on, where column 4 reads as the sharp text
    // followed by 1. The loop below fills columns 1 to 3 from Cell1 to Cell3.
    writeGridHeaders();
    const char* cells[3] = {"Cell1", "Cell2", "Cell3"};
    for (int column = 1; column <= 3; ++column)
        StringGridModes->horizontalHeaderItem(column)->setText(
            texts.read("ComplexMode", cells[column - 1], StringGridModes->horizontalHeaderItem(column)->text()));
    AcText = texts.read("ComplexMode", "AC_str", AcText);
    DcText = texts.read("ComplexMode", "DC_str", DcText);
    AcDcText = texts.read("ComplexMode", "AC/DC_str", AcDcText);
    SampledText = texts.read("ComplexMode", "D/H_str", SampledText);
    loadSetResultChoiceTexts(language, {RadioGroupShow, RadioShowSet, RadioShowResult});

    // Comes after the type texts are read, since the type cells hold finished strings made by
    // typeName.
    refreshGrid();
    loadChartTexts(language, {ChartU, ChartI});
    ChartU->replot();
    ChartI->replot();
    DFrameProgram->LoadLanguage(language);
    FrameD->LoadLanguage(language);
    // The dialog is looked up in the registry and passed over when it is not registered.
    if (ModuleWindow* dialog = moduleRegistry().byClass(QStringLiteral("TSubModeDlg")))
        dialog->LoadLanguage(language);
}
