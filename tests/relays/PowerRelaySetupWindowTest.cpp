// The power-direction window with its setup file: the dialogs, a setup
// saved and loaded into another window, and what loading shows, selects
// and limits.

#include "app/SharedTexts.h"
#include "common/IniFile.h"
#include "device/DeviceState.h"
#include "platform/VirtualClock.h"
#include "relays/TFormPowerRelay.h"

#include "RelaySaveFailure.h"
#include "RelaySetupFileFixture.h"
#include "support/RecordingDialogs.h"
#include "support/TestFiles.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTableWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>


namespace {

// The fixture lets tests drive real windows without a user: file requests land in the recorder,
// setup files go to a temporary directory, and each window is built on the same virtual clock. The
// windows are locals of the test bodies, so they are gone before these members are destroyed.
class PowerRelaySetupWindow : public RelaySetupFileFixture {
protected:
    // The pointer from field() is used unchecked, so the name must be that of a field the window
    // has.
    QString shown(const TFormPowerRelay& w, const char* name) const
    {
        return w.field(QString::fromLatin1(name))->text();
    }

    // Each test gets its own fixture and so its own directory, removed with its files when the
    // test ends.
    QTemporaryDir dir;
    VirtualClock clock;
    // A test queues the path a file dialog is to answer with in files, then reads the requests
    // back from fileDialogs and the message boxes from boxes.
    RecordingDialogs dialogs;
};

} // namespace

TEST_F(PowerRelaySetupWindow, TheDialogsCarryTheModulesTitlesAndTheLanguages)
{
    TFormPowerRelay window(clock);
    window.ButtonSaveClick();
    window.ButtonLoadClick();
    // An assertion, not an expectation, because the lines below index into this list.
    ASSERT_EQ(dialogs.fileDialogs.size(), 2u);
    EXPECT_EQ(dialogs.fileDialogs[0].request.title, "Сохранить файл конфигурации (Проверка реле мощности)");
    EXPECT_EQ(dialogs.fileDialogs[0].request.filter, "Параметры конфигурации|*.ini|Все файлы|*.*");
    EXPECT_EQ(dialogs.fileDialogs[1].request.title, "Открыть файл конфигурации");

    // [Strings]' save title names the simple relays: the window's own
    // section names it.
    IniFile language;
    // Both titles are given here, but only the open title may change; the save title must stay as
    // it was.
    language.loadFromText(QStringLiteral("[Strings]\nSaveIniDialog=Save simple relays\nOpenIniDialog=Open setup\n"));
    window.LoadLanguage(language);
    window.ButtonSaveClick();
    window.ButtonLoadClick();
    EXPECT_EQ(dialogs.fileDialogs[2].request.title, "Сохранить файл конфигурации (Проверка реле мощности)");
    EXPECT_EQ(dialogs.fileDialogs[3].request.title, "Open setup");
    language.loadFromText(QStringLiteral("[PowerRelay]\nSaveIniDialog=Save power relays\n"));
    window.LoadLanguage(language);
    window.ButtonSaveClick();
    EXPECT_EQ(dialogs.fileDialogs[4].request.title, "Save power relays");
}

TEST_F(PowerRelaySetupWindow, ASavedSetupLoadsIntoAnotherWindowAsItWas)
{
    const QString path = dir.filePath(QStringLiteral("power.ini"));
    TFormPowerRelay saved(clock);
    // A reference, so the values set through it are the ones saved and later compared with the
    // loaded window's.
    PowerRelaySettings& p = saved.Power;
    p.Unom = 100.0;
    p.Inom = 5.0;
    p.Phi = -0.5;
    p.Phi_min = 1.5;
    p.Usr = 2.5;
    p.Ssr = 1.25;
    p.Kvz = 0.85;
    p.Tper = 0.04;
    p.Levels[4] = 12.5;
    p.dPhi = -0.1;
    // The interval is half the pause: 1001 ms stands in the file as 2.002 s, which needs all three
    // decimals.
    saved.setPauseInterval(1001);
    saved.Settings.Ratio[0] = 2.0;
    saved.setWatchedInput(2);
    // Stages count from 0 here and from 1 in the file, so this clears Stage5.
    saved.setStageTicked(4, false);
    saved.field(QStringLiteral("LabeledEditRelayType"))->setText(QStringLiteral("РБМ-171"));
    dialogs.files.push_back(path);
    saved.ButtonSaveClick();
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_EQ(saved.lastSetupPath(), path);

    TFormPowerRelay loaded(clock);
    loaded.LoadSetupFileFrom(path);
    // Every value exact, kS the new window's 5 (it is in the file).
    EXPECT_EQ(loaded.Power, saved.Power);
    EXPECT_DOUBLE_EQ(loaded.Settings.Ratio[0], 2.0);
    EXPECT_EQ(loaded.TimerSteps->interval(), 1001u);
    EXPECT_EQ(loaded.ComboBoxDIn->currentIndex(), 2);
    EXPECT_EQ(deviceState().WatchedDIn.load(), 2);
    EXPECT_FALSE(loaded.stageTicked(4));
    EXPECT_TRUE(loaded.stageTicked(5));
    EXPECT_EQ(shown(loaded, "LabeledEditRelayType"), "РБМ-171");
    // The setting is in radians and the field in degrees: -0.5 * 180 / Pi = -28.648, shown with
    // two decimals.
    EXPECT_EQ(shown(loaded, "LabeledEditPhi_mch"), "-28.65");
    EXPECT_EQ(shown(loaded, "LabeledEditPauza"), "2.002");
    EXPECT_EQ(shown(loaded, "LabeledEditUtrans"), "2.000");
    EXPECT_EQ(loaded.lastSetupPath(), path);
    EXPECT_EQ(iniFromFile(path).ReadString(QStringLiteral("Parameters"), QStringLiteral("Pause"), QString()),
              "2.002");
}

TEST_F(PowerRelaySetupWindow, LoadingHoldsTheFileToTheTestSetAndShowsBothPages)
{
    const QString path = dir.filePath(QStringLiteral("wide.ini"));
    ASSERT_TRUE(writeFileBytes(path, "[Head]\r\nUnit=PowerRelay\r\n"
                                     "[Maximums]\r\nAC_Umax=500\r\nAC_Imax=40\r\nkU=1\r\nkI=1\r\n"
                                     "[Ustavki]\r\nUsr=450\r\nSsr=1e9\r\nPhi=0.5235987755982988\r\n"
                                     "[Parameters]\r\nCurDIn=3\r\nStage2=0\r\nPause=1.0015\r\nU3=90\r\n"));
    TFormPowerRelay window(clock);
    // Set before loading, so that a load which cleared the table would show in the last check.
    window.StringGridTests->setRowCount(4);
    window.LoadSetupFileFrom(path);
    EXPECT_EQ(shown(window, "LabeledEditUmaxAC"), "300.00");
    // The file's own maximum of 500 would let 450 through; the window's lower 300 is what holds
    // it.
    EXPECT_DOUBLE_EQ(window.Power.Usr, 300.0);
    EXPECT_DOUBLE_EQ(window.Power.Ssr, 300.0 * 40.0);
    // The voltage rate stops at a fifth of full scale times the ratio: 0.2 * 300 * 1 = 60, below
    // the file's 90.
    EXPECT_DOUBLE_EQ(window.Power.Levels[4], 60.0);
    EXPECT_EQ(shown(window, "LabeledEditUsr"), "300.00");
    EXPECT_EQ(shown(window, "LabeledEditPhi_mch"), "30.00");
    EXPECT_EQ(shown(window, "LabeledEditPhi_mch2"), "30.00");
    EXPECT_EQ(shown(window, "LabeledEdit_dU"), "60.00");
    EXPECT_EQ(shown(window, "LabeledEditPauza"), "1.000");
    // Half of 1001.5 ms is 500.75, cut to 500 whole milliseconds, hence the 1.000 s shown above.
    EXPECT_EQ(window.TimerSteps->interval(), 500u);
    EXPECT_EQ(window.ComboBoxDIn->currentIndex(), 3);
    EXPECT_FALSE(window.stageTicked(1));
    // The rows of the run before stay until the next start.
    EXPECT_EQ(window.StringGridTests->rowCount(), 4);
}

TEST_F(PowerRelaySetupWindow, AFailedSaveShowsTheBoxAndKeepsTheOldFile)
{
    const QString loaded = dir.filePath(QStringLiteral("loaded.ini"));
    // The window needs a readable setup to load first, so the test stops here if it can't be
    // written.
    ASSERT_TRUE(writeFileBytes(loaded, "[Head]\r\nUnit=PowerRelay\r\n"));
    expectFailedSaveKeepsTheOldFile<TFormPowerRelay>(loaded, QStringLiteral("power.ini"));
}
