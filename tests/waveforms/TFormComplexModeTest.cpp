// The complex-mode window without a link: the mode grid as the user edits
// it, the fields and limits, the close and page rules, the texts and the
// mode-list file.

#include "app/ModuleRegistry.h"
#include "app/SharedTexts.h"
#include "common/FileReasonTexts.h"
#include "common/IniFile.h"
#include "device/DeviceState.h"
#include "app/TFrameD.h"
#include "waveforms/ComtradeTexts.h"
#include "waveforms/ModeListFile.h"
#include "waveforms/WaveformChart.h"

#include "ComplexSetups.h"

#include "support/DeviceStateReset.h"
#include "support/UnreadableFiles.h"
#include "support/Watchdog.h"
#include "support/RecordingDialogs.h"
#include "support/WidgetApp.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <memory>

namespace {

// A regime built again from a saved mode list is the one that was saved.
void expectSameRegime(const TRegime& saved, const TRegime& loaded)
{
    EXPECT_EQ(loaded.Name, saved.Name);
    EXPECT_EQ(loaded.Type, saved.Type);
    EXPECT_EQ(loaded.DurationTicks, saved.DurationTicks);
    EXPECT_EQ(loaded.StopMask, saved.StopMask);
    EXPECT_EQ(loaded.Payload, saved.Payload);
    EXPECT_DOUBLE_EQ(loaded.StartTime, saved.StartTime);
}

class ComplexModeWindow : public ::testing::Test {
protected:
    ComplexModeWindow()
    {
        widgetApplication();
        QLocale::setDefault(QLocale::c());
        resetDeviceState();
        window = std::make_unique<ComplexWindow>();
    }
    ~ComplexModeWindow() override
    {
        window.reset();
        sharedTexts().resetToBuiltIn();
        setComtradeTexts(ComtradeTexts());
        resetDeviceState();
        QLocale::setDefault(QLocale::system());
    }

    QString setup(const QString& name, const QString& text) { return writeSetup(QDir(dir.path()), name, text); }
    // Adds a regime of each kind: an AC level, a harmonic waveform of 2 s
    // and a DC ramp of 5 s.
    void addThree()
    {
        window->AddModeFromFile(setup(QStringLiteral("level.ini"), manualAcSetup()));
        window->AddModeFromFile(setup(QStringLiteral("wave.ini"), harmonicSetup()));
        window->subModeAnswer = [](int) { return std::optional<int>(4); };
        window->AddModeFromFile(setup(QStringLiteral("ramp.ini"), dcRampSetup()));
        window->subModeAnswer = [](int proposed) { return std::optional<int>(proposed); };
        ASSERT_EQ(window->Regimes.Count(), 3);
    }
    QTableWidget* grid() const { return window->StringGridModes; }
    void select(int column, int row) { grid()->setCurrentCell(row - 1, column); }
    // The grid reports the text while it is typed and once more when the editor closes.
    void typeCell(int column, int row, const QString& text)
    {
        window->StringGridModesSetEditText(column, row, text);
        window->StringGridModesSetEditText(column, row, text);
    }
    QString type(const char* name, const QString& text)
    {
        window->field(QString::fromLatin1(name))->setText(text);
        window->FieldAccepted(QString::fromLatin1(name), true);
        return window->field(QString::fromLatin1(name))->text();
    }

    QTemporaryDir dir;
    RecordingDialogs dialogs;
    std::unique_ptr<ComplexWindow> window;
};

} // namespace

TEST_F(ComplexModeWindow, ANewWindowShowsOneEmptyRowThatNothingChanges)
{
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Составной режим"));
    EXPECT_EQ(window->gridRowCount(), 2);
    const QStringList header{"№", "Имя", "Тип", "Время", "№1", "№2", "№3", "№4"};
    for (int column = 0; column < 8; ++column)
        EXPECT_EQ(window->cellText(column, 0), header[column]);
    EXPECT_DOUBLE_EQ(window->Tick, 0.0001);
    EXPECT_FLOAT_EQ(window->Maxima[0], 300.0f);
    EXPECT_FLOAT_EQ(window->Maxima[1], 40.0f);

    select(5, 1);
    window->StringGridModesDblClick();
    window->ButtonDeleteModeClick();
    window->StringGridModesDragDrop(QPoint(5, 5));
    EXPECT_EQ(window->gridRowCount(), 2);
    for (int column = 0; column < 8; ++column)
        EXPECT_TRUE(window->cellText(column, 1).isEmpty());
    EXPECT_FALSE(window->BitBtnStart->isEnabled());
    EXPECT_EQ(window->PageControlMain->currentWidget(), window->TabSheetConfig);
}

TEST_F(ComplexModeWindow, AddedRegimesFillTheRowsAndDeletingClosesThemUp)
{
    addThree();
    EXPECT_EQ(window->gridRowCount(), 4);
    const char* names[] = {"level", "wave", "ramp"};
    const char* types[] = {"AC", "Ц/Г", "∆DC"};
    const char* times[] = {"0.0000", "2.0000", "5.0000"};
    for (int row = 1; row <= 3; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(window->cellText(0, row), QString::number(row));
        EXPECT_EQ(window->cellText(1, row), QString::fromLatin1(names[row - 1]));
        EXPECT_EQ(window->cellText(2, row), QString::fromUtf8(types[row - 1]));
        EXPECT_EQ(window->cellText(3, row), QString::fromLatin1(times[row - 1]));
    }
    // The manual setups asked the sub-mode dialog; the harmonics one did not.
    EXPECT_EQ(window->subModeAsked, 2);
    EXPECT_DOUBLE_EQ(window->Regimes.RegimeAt(2)->StartTime, 2.0);

    select(1, 2);
    window->ButtonDeleteModeClick();
    EXPECT_EQ(window->gridRowCount(), 3);
    EXPECT_EQ(window->cellText(1, 2), "ramp");
    EXPECT_EQ(window->cellText(0, 2), "2");
    EXPECT_DOUBLE_EQ(window->Regimes.RegimeAt(1)->StartTime, 0.0);
    select(1, 1);
    window->ButtonDeleteModeClick();
    window->ButtonDeleteModeClick();
    EXPECT_EQ(window->Regimes.Count(), 0);
    EXPECT_EQ(window->gridRowCount(), 2);
    EXPECT_TRUE(window->cellText(1, 1).isEmpty());
}

TEST_F(ComplexModeWindow, AFileWithoutAGenerationModeIsRefused)
{
    window->AddModeFromFile(setup(QStringLiteral("relay.ini"), QStringLiteral("[Head]\nUnit=SimpleRelays\n")));
    window->AddModeFromFile(dir.filePath(QStringLiteral("missing.ini")));
    EXPECT_EQ(window->Regimes.Count(), 0);
    ASSERT_EQ(dialogs.boxes.size(), 2u);
    EXPECT_EQ(dialogs.boxes[0].text, QStringLiteral("Файл не содержит режим генерации!"));
    EXPECT_EQ(dialogs.boxes[0].icon, Dialogs::Icon::Critical);
    // A manual setup whose sub-mode dialog is cancelled on a ramp gives no regime either.
    window->subModeAnswer = [](int) { return std::optional<int>(-1); };
    window->AddModeFromFile(setup(QStringLiteral("m.ini"), manualAcSetup()));
    EXPECT_EQ(window->Regimes.Count(), 0);
    EXPECT_EQ(window->gridRowCount(), 2);
}

// A file that cannot be read is named with the reason: a FIFO, a folder,
// one the user may not read. Nothing is added.
TEST_F(ComplexModeWindow, AnUnreadableModeFileIsNamedWithTheReason)
{
    const QString fifo = dir.filePath(QStringLiteral("pipe.ini"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString folder = dir.filePath(QStringLiteral("folder.ini"));
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString locked = setup(QStringLiteral("locked.ini"), harmonicSetup());
    ASSERT_TRUE(ReadAsNobody::openToEveryone(dir.path()));
    ASSERT_TRUE(ReadAsNobody::lock(locked));
    const std::pair<QString, QString> cases[] = {
        {fifo, FileReasonTexts().NotRegularFile},
        {folder, FileReasonTexts().NotRegularFile},
        {locked, fileErrorText(EACCES)},
    };
    for (const auto& [path, reason] : cases) {
        SCOPED_TRACE(path.toStdString());
        dialogs.boxes.clear();
        {
            Watchdog watchdog("adding a mode from what cannot be read", std::chrono::seconds(20));
            const ReadAsNobody nobody;
            if (path == locked && !nobody.effective())
                continue; // root's rights cannot be given up here: the file reads
            window->AddModeFromFile(path);
        }
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.boxes[0].text, QStringLiteral("Ошибка при открытии файла!\n%1\n%2")
                                             .arg(QDir::toNativeSeparators(path), reason));
        EXPECT_EQ(dialogs.boxes[0].icon, Dialogs::Icon::Critical);
    }
    EXPECT_EQ(window->Regimes.Count(), 0);
}

TEST_F(ComplexModeWindow, ATimeIsTakenWhenTheEditorClosesAndMovesTheFollowingRegimes)
{
    addThree();
    window->StringGridModesSetEditText(3, 2, QStringLiteral("1"));
    window->StringGridModesSetEditText(3, 2, QStringLiteral("1.2"));
    window->StringGridModesSetEditText(3, 2, QStringLiteral("1.25"));
    EXPECT_DOUBLE_EQ(window->Regimes.GetTime(1), 2.0);
    window->StringGridModesSetEditText(3, 2, QStringLiteral("1.25"));
    EXPECT_DOUBLE_EQ(window->Regimes.GetTime(1), 1.25);
    EXPECT_EQ(window->cellText(3, 2), "1.2500");
    EXPECT_DOUBLE_EQ(window->Regimes.RegimeAt(2)->StartTime, 1.25);
    EXPECT_EQ(window->Regimes.RegimeAt(1)->DurationTicks, 12500u);

    // Times no regime can have never reach a duration.
    for (const char* text : {"-", "-3", "5000", "1e300", "abc"}) {
        SCOPED_TRACE(text);
        typeCell(3, 2, QString::fromLatin1(text));
        EXPECT_DOUBLE_EQ(window->Regimes.GetTime(1), 1.25);
        EXPECT_EQ(window->cellText(3, 2), "1.2500");
    }
    typeCell(1, 3, QStringLiteral("Ramp to 10 V"));
    EXPECT_EQ(window->Regimes.RegimeAt(2)->Name, "Ramp to 10 V");
    // Only the name and the time are typed in.
    for (int column = 0; column < 8; ++column)
        EXPECT_EQ(window->StringGridModesSelectCell(column, 1), column == 1 || column == 3) << column;
}

TEST_F(ComplexModeWindow, StopFlagsToggleByDoubleClickEnterAndSpaceInTheInputColumnsOnly)
{
    addThree();
    select(5, 2);
    window->StringGridModesDblClick();
    EXPECT_EQ(window->Regimes.RegimeAt(1)->StopMask, 0x02);
    window->StringGridModesDblClick();
    EXPECT_EQ(window->Regimes.RegimeAt(1)->StopMask, 0x00);
    select(7, 2);
    EXPECT_FALSE(window->StringGridModesKeyPress(u' ').has_value());
    EXPECT_EQ(window->Regimes.RegimeAt(1)->StopMask, 0x08);
    EXPECT_TRUE(window->StringGridModesKeyPress(u'\r').has_value());
    EXPECT_EQ(window->Regimes.RegimeAt(1)->StopMask, 0x00);
    for (int column : {0, 1, 2, 3}) {
        select(column, 2);
        window->StringGridModesDblClick();
    }
    EXPECT_EQ(window->Regimes.RegimeAt(1)->StopMask, 0x00);

    // The key rule outside the name.
    select(3, 1);
    EXPECT_EQ(window->StringGridModesKeyPress(u','), QChar(u'.'));
    EXPECT_EQ(window->StringGridModesKeyPress(u'7'), QChar(u'7'));
    EXPECT_EQ(window->StringGridModesKeyPress(u'-'), QChar(u'-'));
    EXPECT_FALSE(window->StringGridModesKeyPress(u'x').has_value());
    select(1, 1);
    EXPECT_EQ(window->StringGridModesKeyPress(u'x'), QChar(u'x'));
    EXPECT_EQ(window->StringGridModesKeyPress(u' '), QChar(u' '));
}

TEST_F(ComplexModeWindow, DraggingARowMovesItsRegimeAndDropsOutsideTheRowsChangeNothing)
{
    addThree();
    window->show();
    auto rowPoint = [&](int row) { return grid()->visualItemRect(grid()->item(row - 1, 1)).center(); };
    window->StringGridModesMouseDown(rowPoint(1));
    window->StringGridModesDragDrop(rowPoint(3));
    EXPECT_EQ(window->cellText(1, 1), "wave");
    EXPECT_EQ(window->cellText(1, 3), "level");
    EXPECT_EQ(window->cellText(0, 3), "3");
    EXPECT_EQ(window->Regimes.RegimeAt(2)->Name, "level");
    EXPECT_DOUBLE_EQ(window->Regimes.RegimeAt(1)->StartTime, 2.0);

    // Onto the header row, or from it: nothing moves.
    window->StringGridModesMouseDown(rowPoint(1));
    window->StringGridModesDragDrop(QPoint(rowPoint(1).x(), -4));
    window->StringGridModesMouseDown(QPoint(rowPoint(1).x(), -4));
    window->StringGridModesDragDrop(rowPoint(2));
    EXPECT_EQ(window->cellText(1, 1), "wave");
    EXPECT_EQ(window->cellText(1, 2), "ramp");
    EXPECT_TRUE(window->StringGridModesDragOver(grid()));
    EXPECT_FALSE(window->StringGridModesDragOver(window->ChartU));
}

TEST_F(ComplexModeWindow, MaximaAndRatiosFollowTheFieldRules)
{
    EXPECT_EQ(type("LabeledEditUmaxAC", QStringLiteral("0")), "300.00");
    EXPECT_EQ(type("LabeledEditUmaxAC", QStringLiteral("500")), "300.00");
    EXPECT_EQ(type("LabeledEditUmaxAC", QStringLiteral("99.999")), "100.00");
    EXPECT_EQ(type("LabeledEditItrans", QStringLiteral("0")), "0.050");
    EXPECT_EQ(type("LabeledEditItrans", QStringLiteral("25")), "10.000");
    EXPECT_EQ(type("LabeledEditUtrans", QStringLiteral("abc")), "1.000");
    // The voltage chart's value axis spans the output: Umax x kU either way.
    EXPECT_DOUBLE_EQ(window->ChartU->yAxis->range().upper, 100.0);
    EXPECT_DOUBLE_EQ(window->ChartI->yAxis->range().lower, -400.0);
}

TEST_F(ComplexModeWindow, ASmallerTestSetClampsTheMaximaAndRebuildsEveryRegimeForItsTime)
{
    window->AddModeFromFile(setup(QStringLiteral("level.ini"), manualAcSetup()));
    window->AddModeFromFile(setup(QStringLiteral("wave.ini"), harmonicSetup(150.0)));
    window->AddModeFromFile(setup(QStringLiteral("level2.ini"), manualAcSetup()));
    typeCell(3, 2, QStringLiteral("1.5"));
    auto peak = [&] {
        const CurveSource& preview = *window->Regimes.RegimeAt(1)->PreviewU;
        double lo = 0.0, hi = 0.0;
        preview.valueRange(0, preview.size(), lo, hi);
        return hi;
    };
    EXPECT_NEAR(peak(), 212.13, 0.01);
    DeviceState& st = deviceState();
    st.FullScale[0] = 150;
    window->ApplyDeviceLimits();
    EXPECT_FLOAT_EQ(window->Maxima[0], 150.0f);
    EXPECT_EQ(window->field(QStringLiteral("LabeledEditUmaxAC"))->text(), "150.00");
    EXPECT_DOUBLE_EQ(window->ChartU->yAxis->range().upper, 150.0);
    // The waveform keeps its time and is clipped to the new limit.
    EXPECT_DOUBLE_EQ(window->Regimes.GetTime(1), 1.5);
    EXPECT_NEAR(peak(), 150.0, 1e-9);
    EXPECT_DOUBLE_EQ(window->Regimes.RegimeAt(2)->StartTime, 1.5);

    // A new time factor: the same seconds in other ticks, once the link's
    // hand-over is done and the event loop runs.
    st.TimeFactor = 1.1;
    window->OnTimeFactorChanged();
    EXPECT_EQ(window->Regimes.RegimeAt(1)->DurationTicks, 15000u);
    QCoreApplication::processEvents();
    EXPECT_EQ(window->Regimes.RegimeAt(1)->DurationTicks, 13636u);
    EXPECT_EQ(window->cellText(3, 2), "1.5000");
    EXPECT_DOUBLE_EQ(window->Tick, 0.0001 * 1.1);
}

// A new TimeFactor that the event loop has not yet rebuilt for is in force
// before "Загрузить" measures or sends the program; the same factor again
// rebuilds nothing.
TEST_F(ComplexModeWindow, AnUploadAheadOfTheEventLoopTakesTheNewTimeFactor)
{
    window->AddModeFromFile(setup(QStringLiteral("wave.ini"), harmonicSetup(100.0, 1.0)));
    ASSERT_EQ(window->Regimes.RegimeAt(0)->DurationTicks, 10000u);
    deviceState().TimeFactor = 1.1;
    window->OnTimeFactorChanged();
    window->BitBtnLoadClick();
    EXPECT_EQ(window->Regimes.RegimeAt(0)->DurationTicks, 9091u);
    EXPECT_DOUBLE_EQ(window->Tick, 0.0001 * 1.1);

    const std::shared_ptr<const CurveSource> preview = window->Regimes.RegimeAt(0)->PreviewU;
    window->OnTimeFactorChanged();
    QCoreApplication::processEvents();
    EXPECT_EQ(window->Regimes.RegimeAt(0)->PreviewU, preview);
}

// The test set plays one sample per 100 us x TimeFactor: at 1.1 a 50 Hz
// regime must hold a period in 1 / (50 Hz x 110 us) = 181.8 samples, so that
// it plays at 50 Hz, as the harmonics window's own waveform does.
TEST_F(ComplexModeWindow, ASampledRegimePlaysItsFrequencyAtAnyTimeFactor)
{
    deviceState().TimeFactor = 1.1;
    window->OnTimeFactorChanged();
    QCoreApplication::processEvents();
    EXPECT_DOUBLE_EQ(window->Tick, 0.0001 * 1.1);
    window->AddModeFromFile(setup(QStringLiteral("wave.ini"), harmonicSetup(100.0, 1.0)));
    ASSERT_EQ(window->Regimes.Count(), 1);
    const TRegime& r = *window->Regimes.RegimeAt(0);
    EXPECT_EQ(r.DurationTicks, 9091u);
    // Upward zero crossings of the voltage (codes fall as the voltage rises).
    std::vector<size_t> crossings;
    auto volts = [&](size_t k) { return 32768 - int(r.Payload.at(4 * k) | (r.Payload.at(4 * k + 1) << 8)); };
    for (size_t k = 1; k < r.DurationTicks; ++k)
        if (volts(k - 1) <= 0 && volts(k) > 0)
            crossings.push_back(k);
    ASSERT_GE(crossings.size(), 40u);
    const double samplesPerPeriod = double(crossings.back() - crossings.front()) / double(crossings.size() - 1);
    EXPECT_NEAR(samplesPerPeriod, 1.0 / (50.0 * 0.0001 * 1.1), 0.1);
    // The preview's time axis is real time: a second of regime ends at 1 s.
    EXPECT_NEAR(r.PreviewU->key(r.PreviewU->size() - 1), 1.0, 2 * window->Tick);
}

TEST_F(ComplexModeWindow, WhileAProgramIsLoadedTheWindowStaysAndKeepsItsPage)
{
    struct Case {
        uint8_t generation;
        int module;
        bool closes;
        bool warning;
    };
    const Case cases[] = {
        {genIdle, 0, true, false},
        {genWaveformCompound, 14, false, false},
        {genWaveformCompound, 15, false, true},
        {genAc, 1, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.module);
        deviceState().GenerationState = c.generation;
        deviceState().ActiveTestMode = c.module;
        dialogs.boxes.clear();
        EXPECT_EQ(window->FormCloseQuery(), c.closes);
        EXPECT_EQ(window->PageControlMainChanging(), c.generation == genIdle);
    }
    deviceState().GenerationState = genIdle;
    window->PanelLeft->setEnabled(false);
    EXPECT_FALSE(window->PageControlMainChanging());
}

TEST_F(ComplexModeWindow, TheLanguageReachesEveryTextTheGridAndTheSubModeDialog)
{
    class Dialog : public ModuleWindow {
    public:
        QString className() const override { return QStringLiteral("TSubModeDlg"); }
        QWidget* widget() override { return nullptr; }
        void LoadLanguage(const IniFile&) override { ++loaded; }
        int loaded = 0;
    };
    const std::vector<ModuleWindow*> saved = moduleRegistry().all();
    moduleRegistry().clear();
    Dialog dialog;
    moduleRegistry().add(&dialog);
    addThree();
    window->Regimes.RegimeAt(0)->Name = QStringLiteral("level");

    IniFile language;
    language.loadFromText(QStringLiteral(
        "[ComplexMode]\nComplexModeWin=Complex mode\nWrongType=No generation mode!\nAddMode=Add mode\n"
        "DeleteMode=Delete mode\nModes=Modes\nCell1=Name\nCell2=Type\nCell3=Time\nAC_str=ac\nDC_str=dc\n"
        "AC/DC_str=ac+dc\nD/H_str=D/W\nDisplaying=Show\nDisplaying1=Set\nDisplaying2=Result\n"
        "[Digigrams]\nChannelU=Voltage channel\nNoDataFile=No data file!\n"
        "FormatNotSupported=The data format %1 is not supported.\n"));
    window->LoadLanguage(language);
    EXPECT_EQ(window->windowTitle(), "Complex mode");
    EXPECT_EQ(window->ButtonAddMode->text(), "Add mode");
    EXPECT_EQ(window->GroupBoxModes->title(), "Modes");
    EXPECT_EQ(window->cellText(1, 0), "Name");
    EXPECT_EQ(window->cellText(3, 0), "Time");
    EXPECT_EQ(window->cellText(2, 1), "ac");
    EXPECT_EQ(window->cellText(2, 2), "D/W");
    EXPECT_EQ(window->cellText(2, 3), "∆dc");
    EXPECT_EQ(window->RadioShowResult->text(), "Result");
    EXPECT_EQ(window->ChartU->title(), "Voltage channel");
    EXPECT_EQ(window->WrongTypeText, "No generation mode!");
    EXPECT_EQ(comtradeTexts()->NoDataFile, "No data file!");
    // The recordings of its sampled regimes are read with these messages.
    EXPECT_EQ(comtradeTexts()->FormatNotSupported, "The data format %1 is not supported.");
    EXPECT_EQ(dialog.loaded, 1);

    // A file without the keys keeps the texts in force.
    language.loadFromText(QStringLiteral("[Protocol]\nSharp=1\n"));
    sharedTexts().loadLanguage(language);
    window->LoadLanguage(language);
    EXPECT_EQ(window->cellText(1, 0), "Name");
    EXPECT_EQ(window->cellText(0, 0), "#");
    EXPECT_EQ(window->cellText(6, 0), "#3");
    moduleRegistry().clear();
    for (ModuleWindow* w : saved)
        moduleRegistry().add(w);
}

// ---- the mode-list file.

TEST_F(ComplexModeWindow, AModeListRoundTripBuildsTheSameProgram)
{
    addThree();
    typeCell(3, 2, QStringLiteral("1.25"));
    typeCell(1, 1, QStringLiteral("Level 20 V"));
    select(5, 2);
    window->StringGridModesDblClick();
    window->field(QStringLiteral("LabeledEditStancia"))->setText(QStringLiteral("ПС Южная"));
    const QString list = dir.filePath(QStringLiteral("program.ini"));
    ASSERT_TRUE(window->SaveSetupFileTo(list));

    ComplexWindow other;
    other.LoadSetupFileFrom(list);
    other.waitForBuilds();
    ASSERT_EQ(other.Regimes.Count(), 3);
    EXPECT_EQ(other.subModeAsked, 0); // the stored types spare the dialog
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        expectSameRegime(*window->Regimes.RegimeAt(i), *other.Regimes.RegimeAt(i));
    }
    EXPECT_EQ(other.cellText(1, 1), "Level 20 V");
    EXPECT_EQ(other.cellText(3, 2), "1.2500");
    EXPECT_EQ(other.field(QStringLiteral("LabeledEditStancia"))->text(), QStringLiteral("ПС Южная"));
    EXPECT_EQ(other.lastSetupPath(), list);
}

// A long program of every kind, its harmonic waveforms built side by side
// on loading and on a new TimeFactor: the same regimes in the same order as
// a program built and retimed one regime at a time, and the same chart.
TEST_F(ComplexModeWindow, ALongMixedProgramLoadsAndRetimesAsOneBuiltRegimeByRegime)
{
    // The DC setup makes a DC ramp, the AC ones their AC level.
    window->subModeAnswer = [](int proposed) { return std::optional<int>(proposed == 1 ? 4 : proposed); };
    for (int k = 0; k < 12; ++k) {
        const QString name = QStringLiteral("r%1.ini").arg(k);
        if (k % 3 == 1)
            window->AddModeFromFile(setup(name, manualAcSetup(50000000 + k)));
        else if (k == 5)
            window->AddModeFromFile(setup(name, dcRampSetup(4.0)));
        else
            window->AddModeFromFile(setup(name, harmonicSetup(20.0 + k, 0.05 + 0.01 * k)));
    }
    ASSERT_EQ(window->Regimes.Count(), 12);
    typeCell(3, 3, QStringLiteral("0.0123"));
    typeCell(3, 10, QStringLiteral("0.2"));
    const QString list = dir.filePath(QStringLiteral("program.ini"));
    ASSERT_TRUE(window->SaveSetupFileTo(list));

    ComplexWindow other;
    other.LoadSetupFileFrom(list);
    other.waitForBuilds();
    const auto same = [&](const char* when) {
        SCOPED_TRACE(when);
        ASSERT_EQ(other.Regimes.Count(), 12);
        for (int i = 0; i < 12; ++i) {
            SCOPED_TRACE(i);
            expectSameRegime(*window->Regimes.RegimeAt(i), *other.Regimes.RegimeAt(i));
            EXPECT_EQ(other.cellText(3, i + 1), window->cellText(3, i + 1));
        }
        const CurveSource& u = *window->Regimes.SeriesU;
        ASSERT_EQ(other.Regimes.SeriesU->size(), u.size());
        for (size_t k = 0; k < u.size(); k += 7) {
            ASSERT_EQ(other.Regimes.SeriesU->key(k), u.key(k)) << k;
            ASSERT_EQ(other.Regimes.SeriesU->value(k), u.value(k)) << k;
        }
    };
    same("loaded");
    EXPECT_EQ(other.cellText(3, 3), "0.0123");

    deviceState().TimeFactor = 1.25;
    other.OnTimeFactorChanged();
    QCoreApplication::processEvents();
    // One regime at a time: each SetTime of its own.
    window->Tick = 0.0001 * 1.25;
    for (int i = 0; i < window->Regimes.Count(); ++i)
        window->Regimes.SetTime(i, window->Regimes.RegimeAt(i)->RequestedTime);
    window->OnTimeFactorChanged();
    QCoreApplication::processEvents();
    same("retimed");
}

// A program that takes more than a moment to build is built off the
// window's thread, loaded and retimed alike; the list cannot be edited
// while it loads, and what the user changes during a retiming (a regime
// deleted, a time typed) stays as the user left it.
TEST_F(ComplexModeWindow, ALargeProgramIsBuiltOffTheWindowAndKeepsWhatTheUserChangesMeanwhile)
{
    for (int k = 0; k < 4; ++k)
        window->AddModeFromFile(setup(QStringLiteral("wave%1.ini").arg(k), harmonicSetup(50.0 + k, 40.0)));
    const QString list = dir.filePath(QStringLiteral("program.ini"));
    ASSERT_TRUE(window->SaveSetupFileTo(list));

    ComplexWindow other;
    other.LoadSetupFileFrom(list);
    ASSERT_TRUE(other.buildsBusy());
    EXPECT_FALSE(other.GroupBoxModes->isEnabled());
    EXPECT_EQ(other.Regimes.Count(), 0);
    other.waitForBuilds();
    EXPECT_TRUE(other.GroupBoxModes->isEnabled());
    ASSERT_EQ(other.Regimes.Count(), 4);
    for (int i = 0; i < 4; ++i)
        expectSameRegime(*window->Regimes.RegimeAt(i), *other.Regimes.RegimeAt(i));

    deviceState().TimeFactor = 1.25;
    other.OnTimeFactorChanged();
    QCoreApplication::processEvents();
    ASSERT_TRUE(other.buildsBusy());
    const auto deleteFirstAndType = [](ComplexWindow& w) {
        w.StringGridModes->setCurrentCell(0, 0);
        w.ButtonDeleteModeClick();
        w.StringGridModesSetEditText(3, 2, QStringLiteral("0.5"));
        w.StringGridModesSetEditText(3, 2, QStringLiteral("0.5"));
    };
    deleteFirstAndType(other);
    other.waitForBuilds();

    // The same by hand, every step on the window's thread.
    window->Tick = 0.0001 * 1.25;
    deleteFirstAndType(*window);
    for (int i = 0; i < window->Regimes.Count(); ++i)
        window->Regimes.SetTime(i, window->Regimes.RegimeAt(i)->RequestedTime);
    ASSERT_EQ(other.Regimes.Count(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        expectSameRegime(*window->Regimes.RegimeAt(i), *other.Regimes.RegimeAt(i));
        EXPECT_EQ(other.cellText(3, i + 1), window->cellText(3, i + 1));
    }
    EXPECT_DOUBLE_EQ(other.Regimes.GetTime(1), 0.5);
}

// A mode list that loads leaves the program in the window as it was until
// its own is handed over whole: closing the window, saving or loading
// another list meanwhile never leaves the window or a file with less.
TEST_F(ComplexModeWindow, AProgramIsNeverLostToACloseASaveOrAnotherLoadDuringALoad)
{
    ComplexWindow source;
    for (int k = 0; k < 4; ++k)
        source.AddModeFromFile(setup(QStringLiteral("wave%1.ini").arg(k), harmonicSetup(50.0 + k, 5.0)));
    const QString list = dir.filePath(QStringLiteral("list.ini"));
    ASSERT_TRUE(source.SaveSetupFileTo(list));
    addThree();
    const QString own = dir.filePath(QStringLiteral("own.ini"));
    ASSERT_TRUE(window->SaveSetupFileTo(own));
    const auto ownProgram = [&](const char* when) {
        SCOPED_TRACE(when);
        ASSERT_EQ(window->Regimes.Count(), 3);
        EXPECT_EQ(window->cellText(1, 3), "ramp");
        EXPECT_EQ(window->lastSetupPath(), own);
    };

    window->show();
    window->LoadSetupFileFrom(list);
    ASSERT_TRUE(window->buildsBusy());
    ASSERT_TRUE(window->close());
    QCoreApplication::processEvents();
    ownProgram("closed during the load");
    window->show();
    window->waitForBuilds();
    ownProgram("shown again");

    window->LoadSetupFileFrom(list);
    ASSERT_TRUE(window->buildsBusy());
    EXPECT_FALSE(window->ButtonSave->isEnabled());
    const QString saved = dir.filePath(QStringLiteral("saved.ini"));
    ASSERT_TRUE(window->SaveSetupFileTo(saved));
    IniFile savedList;
    ASSERT_TRUE(savedList.loadFromFile(saved));
    EXPECT_EQ(savedList.ReadInteger(QStringLiteral("Parameters"), QStringLiteral("ModesCount"), -1), 3);
    // The save named its file; the load then names the list.
    window->waitForBuilds();
    ASSERT_EQ(window->Regimes.Count(), 4);
    EXPECT_EQ(window->lastSetupPath(), list);
    EXPECT_TRUE(window->ButtonSave->isEnabled());

    // A list loaded during another: the program stays whole until the
    // newer list's arrives, and only that one does.
    window->LoadSetupFileFrom(list);
    window->LoadSetupFileFrom(own);
    EXPECT_EQ(window->Regimes.Count(), 4);
    window->waitForBuilds();
    QCoreApplication::processEvents();
    ownProgram("the newer list loaded");
}

// A mode list whose entries carry no time (the program leaves it out when a
// regime has none) is built off the window's thread whatever it holds.
TEST_F(ComplexModeWindow, AListWithoutTimesLoadsOffTheWindow)
{
    for (int k = 0; k < 2; ++k)
        window->AddModeFromFile(setup(QStringLiteral("wave%1.ini").arg(k), harmonicSetup(50.0 + k, 3.0)));
    const QString list = dir.filePath(QStringLiteral("program.ini"));
    ASSERT_TRUE(window->SaveSetupFileTo(list));
    IniFile ini;
    ASSERT_TRUE(ini.loadFromFile(list));
    for (int k = 0; k < 2; ++k)
        ini.DeleteKey(QStringLiteral("Modes"), QStringLiteral("Mode%1_Time").arg(k));
    ASSERT_TRUE(ini.saveToFile(list));

    ComplexWindow other;
    other.LoadSetupFileFrom(list);
    EXPECT_TRUE(other.buildsBusy());
    other.waitForBuilds();
    ASSERT_EQ(other.Regimes.Count(), 2);
    for (int i = 0; i < 2; ++i)
        expectSameRegime(*window->Regimes.RegimeAt(i), *other.Regimes.RegimeAt(i));
}

// Recordings are read and played out again off the window's thread too,
// on loading and on a new TimeFactor; what they find (a data file gone) is
// told over the window, on its thread, once the program is handed over.
TEST_F(ComplexModeWindow, RecordingsAreRebuiltOffTheWindowAndTellWhatTheyFound)
{
    QDir folder(dir.path());
    for (const char* name : {"sample_ascii.cfg", "sample_ascii.dat", "sample_bin.cfg", "sample_bin.dat"})
        ASSERT_TRUE(QFile::copy(QStringLiteral(KELVARY_COMTRADE_DIR "/python-comtrade/") + name, folder.filePath(name)));
    window->AddModeFromFile(setup(QStringLiteral("ascii.ini"), digigramSetup(folder.filePath("sample_ascii.cfg"))));
    window->AddModeFromFile(setup(QStringLiteral("wave.ini"), harmonicSetup(50.0, 1.0)));
    window->AddModeFromFile(setup(QStringLiteral("bin.ini"), digigramSetup(folder.filePath("sample_bin.cfg"))));
    EXPECT_TRUE(window->buildsBusy());
    EXPECT_FALSE(window->ButtonAddMode->isEnabled());
    window->waitForBuilds();
    ASSERT_EQ(window->Regimes.Count(), 3);
    EXPECT_EQ(window->Regimes.RegimeAt(2)->Name, "bin");
    ASSERT_TRUE(window->toldOn.empty());
    const QString list = dir.filePath(QStringLiteral("program.ini"));
    ASSERT_TRUE(window->SaveSetupFileTo(list));

    ComplexWindow other;
    other.LoadSetupFileFrom(list);
    EXPECT_TRUE(other.buildsBusy());
    other.waitForBuilds();
    ASSERT_EQ(other.Regimes.Count(), 3);
    for (int i = 0; i < 3; ++i)
        expectSameRegime(*window->Regimes.RegimeAt(i), *other.Regimes.RegimeAt(i));

    // The binary recording's data goes; then a new TimeFactor.
    ASSERT_TRUE(QFile::remove(folder.filePath("sample_bin.dat")));
    deviceState().TimeFactor = 1.25;
    other.OnTimeFactorChanged();
    QCoreApplication::processEvents();
    EXPECT_TRUE(other.buildsBusy());
    EXPECT_TRUE(other.toldOn.empty());
    other.waitForBuilds();
    ASSERT_EQ(other.toldOn.size(), 1u);
    EXPECT_EQ(other.toldOn[0], QThread::currentThread());
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].objectName, "DataFileErrorBox");

    // The same, one regime at a time on the window's thread.
    window->Tick = 0.0001 * 1.25;
    for (int i = 0; i < window->Regimes.Count(); ++i)
        window->Regimes.SetTime(i, window->Regimes.RegimeAt(i)->RequestedTime);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        expectSameRegime(*window->Regimes.RegimeAt(i), *other.Regimes.RegimeAt(i));
    }
}

TEST_F(ComplexModeWindow, AMissingSourceIsLeftOutAndTheRestCloseUp)
{
    addThree();
    const QString list = dir.filePath(QStringLiteral("program.ini"));
    ASSERT_TRUE(window->SaveSetupFileTo(list));
    ASSERT_TRUE(QFile::remove(dir.filePath(QStringLiteral("wave.ini"))));
    window->LoadSetupFileFrom(list);
    window->waitForBuilds();
    ASSERT_EQ(window->Regimes.Count(), 2);
    EXPECT_EQ(window->gridRowCount(), 3);
    EXPECT_EQ(window->cellText(0, 2), "2");
    EXPECT_EQ(window->cellText(1, 2), "ramp");
    EXPECT_DOUBLE_EQ(window->Regimes.RegimeAt(1)->StartTime, 0.0);
    EXPECT_TRUE(dialogs.boxes.empty());
}

// A source that is there but no file the program reads (a FIFO, a folder:
// a mode list loaded at start-up as the default setup) is left out like one
// that is gone, and one box names each with the reason.
TEST_F(ComplexModeWindow, ASourceThatIsNoFileIsLeftOutAndNamedWithWhy)
{
    addThree();
    const QString list = dir.filePath(QStringLiteral("program.ini"));
    ASSERT_TRUE(window->SaveSetupFileTo(list));
    const QString wave = dir.filePath(QStringLiteral("wave.ini"));
    const QString level = dir.filePath(QStringLiteral("level.ini"));
    ASSERT_TRUE(QFile::remove(wave));
    ASSERT_EQ(::mkfifo(QFile::encodeName(wave).constData(), 0600), 0);
    ASSERT_TRUE(QFile::remove(level));
    ASSERT_TRUE(QDir().mkpath(level));

    window->LoadSetupFileFrom(list);
    window->waitForBuilds();

    ASSERT_EQ(window->Regimes.Count(), 1);
    EXPECT_EQ(window->Regimes.RegimeAt(0)->Name, "ramp");
    EXPECT_EQ(window->lastSetupPath(), list);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].objectName, "ModeFileErrorBox");
    const QString text = dialogs.boxes[0].text;
    for (const QString& path : {wave, level})
        EXPECT_TRUE(text.contains(path + QStringLiteral("\nЭто не обычный файл"))) << text.toStdString();
}

TEST_F(ComplexModeWindow, KeysOfALongerEarlierListAreIgnored)
{
    addThree();
    const QString list = dir.filePath(QStringLiteral("program.ini"));
    ASSERT_TRUE(window->SaveSetupFileTo(list));
    ASSERT_TRUE(window->SaveSetupFileTo(dir.filePath(QStringLiteral("copy.ini"))));
    select(1, 1);
    window->ButtonDeleteModeClick();
    window->ButtonDeleteModeClick();
    ASSERT_TRUE(window->SaveSetupFileTo(list));
    IniFile saved(list);
    EXPECT_EQ(saved.ReadInteger(QStringLiteral("Parameters"), QStringLiteral("ModesCount"), -1), 1);
    EXPECT_FALSE(saved.ReadString(QStringLiteral("Modes"), QStringLiteral("Mode2"), {}).isEmpty());

    ComplexWindow other;
    other.LoadSetupFileFrom(list);
    other.waitForBuilds();
    ASSERT_EQ(other.Regimes.Count(), 1);
    EXPECT_EQ(other.Regimes.RegimeAt(0)->Name, "ramp");
}

TEST_F(ComplexModeWindow, PathsOfTheWindowsProgramAreFoundBesideTheList)
{
    setup(QStringLiteral("Level.INI"), manualAcSetup());
    const QString list = setup(QStringLiteral("program.ini"),
                               QStringLiteral("[Head]\nUnit=ComplexMode\n[Maximums]\nDC_Umax=400\n[Parameters]\n"
                                              "ModesCount=2\n[Modes]\nMode0=C:\\Tests\\Setups\\level.ini\n"
                                              "Mode0_Type=85\nMode0_Time=0.5\nMode0_DIn2=1\n"
                                              "Mode1=D:\\gone.ini\nMode1_Type=85\n"));
    window->LoadSetupFileFrom(list);
    window->waitForBuilds();
    ASSERT_EQ(window->Regimes.Count(), 1);
    EXPECT_EQ(window->Regimes.RegimeAt(0)->Type, 0x55);
    EXPECT_EQ(window->Regimes.RegimeAt(0)->StopMask, 0x04);
    EXPECT_DOUBLE_EQ(window->Regimes.GetTime(0), 0.5);
    EXPECT_EQ(window->subModeAsked, 0);
    // The stored maximum is held to the test set's.
    EXPECT_FLOAT_EQ(window->Maxima[0], 300.0f);
}

TEST_F(ComplexModeWindow, AnUnreadableListIsRefusedAndTheProgramStays)
{
    addThree();
    const QString list = dir.filePath(QStringLiteral("locked.ini"));
    ASSERT_TRUE(QDir().mkpath(list)); // a folder where the file should be
    window->LoadSetupFileFrom(list);
    window->waitForBuilds();
    EXPECT_EQ(window->Regimes.Count(), 3);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].objectName, "ModeListErrorBox");
    // The box names the file and why it was not read.
    const QStringList lines = dialogs.boxes[0].text.split(u'\n');
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[1], list);
    EXPECT_FALSE(lines[2].isEmpty());
}

// A program no mode-list file could bring back whole is not built.
TEST_F(ComplexModeWindow, NoMoreRegimesThanAModeListKeeps)
{
    for (int i = 0; i < ModeListLimits::Modes; ++i) {
        auto regime = std::make_unique<TRegime>(*window);
        regime->Type = regimeDc;
        window->Regimes.Add(std::move(regime));
    }
    window->AddModeFromFile(setup(QStringLiteral("level.ini"), manualAcSetup()));
    EXPECT_EQ(window->Regimes.Count(), ModeListLimits::Modes);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].objectName, "TooManyModesBox");
    EXPECT_TRUE(dialogs.boxes[0].text.contains(QStringLiteral("256")));
}

// The longest program the window can make is one its mode list brings back
// whole: the grid's name editor takes no more than a list reads, typed or
// pasted, and 256 regimes named so, from setups of the longest path, save
// into a file the setup reader takes.
TEST_F(ComplexModeWindow, TheLongestProgramTheGridMakesIsReadBackWhole)
{
    const QString longestPath = QStringLiteral("/") + QString(4094, QLatin1Char('p'));
    for (int i = 0; i + 1 < ModeListLimits::Modes; ++i) {
        auto regime = std::make_unique<TRegime>(*window);
        regime->Type = regimeDc;
        regime->SetupFile = std::make_unique<IniFile>();
        regime->SetupFile->setFileName(longestPath);
        window->Regimes.Add(std::move(regime));
    }
    window->AddModeFromFile(setup(QStringLiteral("level.ini"), manualAcSetup()));
    window->waitForBuilds();
    ASSERT_EQ(window->Regimes.Count(), ModeListLimits::Modes);

    const int last = ModeListLimits::Modes;
    select(1, last);
    grid()->editItem(grid()->item(last - 1, 1));
    auto* editor = qobject_cast<QLineEdit*>(grid()->indexWidget(grid()->model()->index(last - 1, 1)));
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    editor->insert(QString(40000, QChar(u'Я')));
    QTest::keyClick(editor, Qt::Key_Return);
    const QString longest(ModeListLimits::NameLength, QChar(u'Я'));
    EXPECT_EQ(window->Regimes.RegimeAt(last - 1)->Name, longest);
    for (int row = 1; row < last; ++row)
        typeCell(1, row, QString(40000, QChar(u'Я')));

    const QString list = dir.filePath(QStringLiteral("program.ini"));
    ASSERT_TRUE(window->SaveSetupFileTo(list));
    IniFile back;
    ASSERT_TRUE(back.loadFromFile(list)) << QFileInfo(list).size() << " bytes";
    const ModeList read = readModeList(back);
    ASSERT_EQ(read.Modes.size(), size_t(ModeListLimits::Modes));
    for (const ModeListEntry& entry : read.Modes)
        EXPECT_EQ(entry.Name, longest);
    EXPECT_EQ(read.Modes.front().Path, longestPath);
}
