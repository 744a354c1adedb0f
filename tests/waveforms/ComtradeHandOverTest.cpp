// A COMTRADE file handed to the program from outside (command line, second
// start, drop) follows the one-module-window rule: the module window shown
// gives way to the digigrams window, its program kept; where it cannot (an
// output loaded or running, a close refused) a box names the file and the
// reason, and the window and the status line stay. A load under way is let
// end first.

#include "MainWindowRig.h"

#include "app/TFrameD.h"
#include "device/DeviceState.h"

#include "support/ParamNames.h"

#include <string>

namespace {

QString feederRecording()
{
    return QStringLiteral(KELVARY_COMTRADE_DIR "/COMTRADE.jl/1999-ascii-pq.cfg");
}

enum class Shown { Harmonics, ComplexMode, Digigrams };

struct GiveWayCase {
    const char* name;
    Shown shown;
};

class ComtradeGivenWay : public MainWindowRig, public ::testing::WithParamInterface<GiveWayCase> {};

} // namespace

TEST_P(ComtradeGivenWay, TheWindowShownClosesWithItsProgramAndTheDigigramsWindowIsTheOneOpen)
{
    if (GetParam().shown == Shown::Harmonics) {
        open("HarmonicMod");
        harmonics->LoadSetupFileFrom(write(QStringLiteral("wave.ini"), harmonicSetupOf(3)));
    } else {
        open("ComplexMod");
        complex->AddModeFromFile(write(QStringLiteral("level.ini"), manualAcSetup()));
        complex->AddModeFromFile(write(QStringLiteral("wave.ini"), harmonicSetup(50.0, 2.0)));
    }
    for (SampledPlaybackWindow* window : windows())
        window->waitForBuilds();

    main->OpenDocumentFile(feederRecording());
    digigrams->waitForBuilds();

    EXPECT_EQ(shown(), std::vector<int>{ModuleDigigramsLoaded});
    EXPECT_EQ(main->CurrentModule, ModuleDigigramsLoaded);
    EXPECT_EQ(digigrams->AnalogCount, 6);
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_FALSE(main->Mods->menuAction()->isEnabled());
    // Nothing of the program closed is lost.
    if (GetParam().shown == Shown::Harmonics)
        EXPECT_EQ(harmonics->Harmonics[0].size(), 3u);
    else
        EXPECT_EQ(complex->Regimes.Count(), 2);
}

INSTANTIATE_TEST_SUITE_P(Windows, ComtradeGivenWay,
                         ::testing::Values(GiveWayCase{"harmonics", Shown::Harmonics},
                                           GiveWayCase{"complex mode", Shown::ComplexMode}),
                         [](const auto& info) { return paramName(info.param.name); });

namespace {

// What keeps the window shown from giving way.
enum class Hold { OutputLoaded, OutputRunning, SetupLoading, UploadUnderWay };

struct HoldCase {
    const char* name;
    Shown shown;
    Hold hold;
    // Words of the reason the box gives.
    const char* reason;
};

class ComtradeNotTaken : public MainWindowRig, public ::testing::WithParamInterface<HoldCase> {
protected:
    SampledPlaybackWindow& window() const
    {
        switch (GetParam().shown) {
        case Shown::Harmonics:
            return *harmonics;
        case Shown::ComplexMode:
            return *complex;
        case Shown::Digigrams:
            break;
        }
        return *digigrams;
    }
    const char* menuItem() const
    {
        switch (GetParam().shown) {
        case Shown::Harmonics:
            return "HarmonicMod";
        case Shown::ComplexMode:
            return "ComplexMod";
        case Shown::Digigrams:
            break;
        }
        return "DigigramsMod";
    }
    uint8_t outputOfWindow() const
    {
        switch (GetParam().shown) {
        case Shown::Harmonics:
            return genWaveformHarmonic;
        case Shown::ComplexMode:
            return genWaveformCompound;
        case Shown::Digigrams:
            break;
        }
        return genWaveformDigigram;
    }
    // A setup load off the window's thread under way in the window.
    void startSetupLoad()
    {
        if (GetParam().shown == Shown::Harmonics) {
            harmonics->LoadSetupFileFrom(write(QStringLiteral("large.ini"), harmonicSetupOf(1000)));
        } else if (GetParam().shown == Shown::Digigrams) {
            const QString recording = writeLongRecording(QDir(dir.path()));
            ASSERT_FALSE(recording.isEmpty());
            digigrams->LoadSetupFileFrom(write(QStringLiteral("long.ini"), digigramSetup(recording)));
        } else {
            const QString list = dir.filePath(QStringLiteral("list.ini"));
            complex->AddModeFromFile(write(QStringLiteral("level.ini"), manualAcSetup()));
            ASSERT_TRUE(complex->SaveSetupFileTo(list));
            complex->LoadSetupFileFrom(list);
        }
        ASSERT_TRUE(window().setupLoadBusy());
    }
};

} // namespace

TEST_P(ComtradeNotTaken, TheBoxNamesTheFileAndWhyAndTheWindowShownStays)
{
    open(menuItem());
    const int number = window().Tag;
    DeviceState& state = deviceState();
    switch (GetParam().hold) {
    case Hold::OutputLoaded:
        state.GenerationState = outputOfWindow();
        state.ActiveTestMode = number;
        break;
    case Hold::OutputRunning:
        state.GenerationState = outputOfWindow();
        state.ActiveTestMode = number + 1;
        break;
    case Hold::SetupLoading:
        startSetupLoad();
        ASSERT_FALSE(HasFatalFailure());
        break;
    case Hold::UploadUnderWay:
        // The indicator frame is off while an upload runs.
        window().FrameD->setEnabled(false);
        break;
    }
    const QString status = main->statusText(2);

    main->OpenDocumentFile(feederRecording());

    EXPECT_EQ(shown(), std::vector<int>{number});
    EXPECT_EQ(main->CurrentModule, number);
    EXPECT_EQ(digigrams->AnalogCount, 0);
    EXPECT_EQ(main->statusText(2), status);
    ASSERT_EQ(boxes("ComtradeNotOpenedBox"), 1);
    const QString text = dialogs.boxes.back().text;
    EXPECT_TRUE(text.contains(feederRecording())) << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromUtf8(GetParam().reason))) << text.toStdString();
    window().FrameD->setEnabled(true);
}

INSTANTIATE_TEST_SUITE_P(
    Holds, ComtradeNotTaken,
    ::testing::Values(
        HoldCase{"harmonics loaded", Shown::Harmonics, Hold::OutputLoaded, "загружен сигнал"},
        HoldCase{"harmonics running", Shown::Harmonics, Hold::OutputRunning, "идёт генерация"},
        HoldCase{"complex mode loaded", Shown::ComplexMode, Hold::OutputLoaded, "загружен сигнал"},
        HoldCase{"harmonics uploading", Shown::Harmonics, Hold::UploadUnderWay, "нельзя закрыть"},
        HoldCase{"complex mode uploading", Shown::ComplexMode, Hold::UploadUnderWay, "нельзя закрыть"},
        // The digigrams window itself would show another recording than the
        // one the test set holds.
        HoldCase{"digigrams loaded", Shown::Digigrams, Hold::OutputLoaded, "загружен сигнал"},
        HoldCase{"digigrams running", Shown::Digigrams, Hold::OutputRunning, "идёт генерация"},
        HoldCase{"digigrams uploading", Shown::Digigrams, Hold::UploadUnderWay, "«Цифрограммы» загружает сигнал"}),
    [](const auto& info) { return paramName(info.param.name); });

namespace {

class ComtradeAfterLoad : public ComtradeNotTaken {};

} // namespace

// A window loading a setup, whoever began the load, lets it end: the
// recording handed over meanwhile then opens in the digigrams window as the
// last thing asked, with no box, and the window loaded keeps the whole
// program it loaded.
TEST_P(ComtradeAfterLoad, ARecordingHandedOverDuringALoadOpensOnceItHasEnded)
{
    open(menuItem());
    startSetupLoad();
    ASSERT_FALSE(HasFatalFailure());

    main->OpenDocumentFile(feederRecording());
    EXPECT_TRUE(window().setupLoadBusy());
    for (int round = 0; round < 4; ++round) {
        for (SampledPlaybackWindow* each : windows())
            each->waitForBuilds();
        QCoreApplication::processEvents();
    }

    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_EQ(shown(), std::vector<int>{ModuleDigigramsLoaded});
    EXPECT_EQ(main->CurrentModule, ModuleDigigramsLoaded);
    EXPECT_EQ(digigrams->comtradePath(), feederRecording());
    EXPECT_EQ(digigrams->AnalogCount, 6);
    switch (GetParam().shown) {
    case Shown::Harmonics:
        EXPECT_EQ(harmonics->Harmonics[0].size(), 1000u);
        break;
    case Shown::ComplexMode:
        EXPECT_EQ(complex->Regimes.Count(), 1);
        break;
    case Shown::Digigrams:
        // The setup's file is named, though its recording gave way.
        EXPECT_EQ(digigrams->lastSetupPath(), dir.filePath(QStringLiteral("long.ini")));
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Loads, ComtradeAfterLoad,
    ::testing::Values(HoldCase{"harmonics reading a large setup", Shown::Harmonics, Hold::SetupLoading, ""},
                      HoldCase{"complex mode loading a mode list", Shown::ComplexMode, Hold::SetupLoading, ""},
                      HoldCase{"digigrams reading a setup's recording", Shown::Digigrams, Hold::SetupLoading, ""}),
    [](const auto& info) { return paramName(info.param.name); });

// The digigrams window closed while it reads its setup's recording keeps
// reading it: the setup is shown whole, then a recording handed over
// meanwhile opens, and a second one handed over before the read ended takes
// the first one's place.
TEST_F(MainWindowRig, ARecordingHandedOverWhileAClosedDigigramsWindowReadsItsSetupOpensAfterIt)
{
    open("DigigramsMod");
    const QString recording = writeLongRecording(QDir(dir.path()));
    ASSERT_FALSE(recording.isEmpty());
    const QString setup = write(QStringLiteral("long.ini"), digigramSetup(recording));
    digigrams->LoadSetupFileFrom(setup);
    ASSERT_TRUE(digigrams->setupLoadBusy());
    ASSERT_TRUE(digigrams->close());

    main->OpenDocumentFile(QStringLiteral(KELVARY_COMTRADE_DIR "/COMTRADE.jl/1991-ascii-sel.cfg"));
    main->OpenDocumentFile(feederRecording());
    EXPECT_TRUE(shown().empty());
    EXPECT_TRUE(digigrams->setupLoadBusy());
    for (int round = 0; round < 4; ++round) {
        digigrams->waitForBuilds();
        QCoreApplication::processEvents();
    }

    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_EQ(shown(), std::vector<int>{ModuleDigigramsLoaded});
    EXPECT_EQ(digigrams->comtradePath(), feederRecording());
    EXPECT_EQ(digigrams->lastSetupPath(), setup);
}
