// The current-protection window's setup file: saved from one window, loaded
// into another, through the window's dialogs.

#include "app/SharedTexts.h"
#include "common/IniFile.h"
#include "curpro/CurProChart.h"
#include "curpro/TCurProPointsDlg.h"
#include "curpro/TFormCurPro.h"
#include "curpro/TFormCurProDlg.h"
#include "device/DeviceState.h"
#include "platform/Sound.h"

#include "relays/RelaySaveFailure.h"
#include "support/DeviceStateReset.h"
#include "support/RecordingDialogs.h"
#include "support/TestFiles.h"
#include "support/WidgetApp.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QComboBox>
#include <QLineEdit>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Round-trips a setup through an ini file by filling one window, saving it and loading the file
// into another window or into one that already holds data. The helpers call the window's own
// handlers, so values pass the same limits as typed ones before they are compared as shown text
// and as stored data. The device state and the shared texts are common to all windows, so the
// fixture resets them around each test. The header names listed here are compared separately from
// curProFields(), and fill() walks them with a fixed count of 5.
const char* const HeaderFields[] = {"LabeledEditOrganizacia", "LabeledEditStancia", "LabeledEditPrisojedinenie",
                                    "LabeledEditUstrojstvo", "LabeledEditProveriajushij"};

class CurProSetupWindow : public ::testing::Test {
protected:
    // Order matters: widgets need the application object to exist, and the C locale keeps the
    // decimal point that the expected texts contain. The dialog recorder and the sound recorder
    // are members, so they are already in place when this body runs.
    CurProSetupWindow()
    {
        widgetApplication();
        QLocale::setDefault(QLocale::c());
        resetDeviceState();
        pointsDialog = std::make_unique<TCurProPointsDlg>();
        formulaDialog = std::make_unique<TFormCurProDlg>();
    }
    ~CurProSetupWindow() override
    {
        // Reset by hand because members are destroyed only after this body, which would be after
        // the shared texts and device state have been put back.
        formulaDialog.reset();
        pointsDialog.reset();
        sharedTexts().resetToBuiltIn();
        resetDeviceState();
        QLocale::setDefault(QLocale::system());
    }

    static void type(TFormCurPro& w, const char* name, const char* text)
    {
        // setText() does not report an edit, so FieldAccepted() has to be called. Its true stands
        // for Enter, which matters for the pause: 0.5 confirmed by leaving the field would become
        // 1.00.
        w.field(QString::fromLatin1(name))->setText(QString::fromLatin1(text));
        w.FieldAccepted(QString::fromLatin1(name), true);
    }
    static void editCell(TFormCurPro& w, int column, int row, const QString& text)
    {
        // The first call counts as a keystroke and takes nothing; the second counts as the editor
        // closing and stores the value.
        w.StringGridCharTypeSetEditText(column, row, text);
        w.StringGridCharTypeSetEditText(column, row, text);
    }
    // A characteristic of a type; a table gets points through its dialog.
    void add(TFormCurPro& w, int type, std::vector<TCharPoint> points = {})
    {
        w.ListBoxCharType->setCurrentRow(type);
        // The answer is queued before the click because the click returns only after the modal
        // dialog has closed; the dialog's own event loop runs the timer. Only the table type is
        // answered here, so a type that opens the coefficient dialog would wait without end.
        if (type == CharType::Table)
            QTimer::singleShot(0, [this, points] {
                pointsDialog->WorkPoints = points;
                pointsDialog->OKBtnClick();
            });
        w.ButtonAddCharClick();
    }

    // A window set up by hand: header, fields, switches, three characteristics.
    void fill(TFormCurPro& w)
    {
        // The number in each text differs, "Поле 0" to "Поле 4", so two headers swapped by save or
        // load would show up.
        for (int i = 0; i < 5; ++i)
            w.field(QString::fromLatin1(HeaderFields[i]))->setText(QStringLiteral("Поле %1").arg(i));
        // These values differ from the defaults of a fresh window (ratio 1, angle 0, pause 1, Tmax
        // 200 and so on); a key lost on the way then shows as a mismatch.
        type(w, "LabeledEditItrans", "2");
        type(w, "LabeledEditPhi", "-30");
        type(w, "LabeledEditPauza", "0.5");
        type(w, "LabeledEditTmax", "20");
        type(w, "LabeledEditImin", "1.5");
        type(w, "LabeledEditImax", "6");
        type(w, "LabeledEditIdelta", "0.5");
        type(w, "LabeledEditChybaI", "2.5");
        // setChecked() emits no clicked(), so the handler is called directly; the combo box below
        // is treated the same way.
        w.CheckBoxChyba->setChecked(false);
        w.CheckBoxChybaClick();
        w.ComboBoxDIn->setCurrentIndex(2);
        w.ComboBoxDInSelect();
        add(w, 0);
        // Column 3 is the time and rows count from 1, so the first characteristic gets 0.3 s
        // instead of its initial 1 s.
        editCell(w, 3, 1, QStringLiteral("0.3"));
        add(w, 5);
        add(w, CharType::Table, {{3.5, 0.8}, {5, 0.4}});
        w.ButtonAcceptClick();
    }

    RecordingDialogs dialogs;
    SoundRecorder sounds;
    std::unique_ptr<TCurProPointsDlg> pointsDialog;
    std::unique_ptr<TFormCurProDlg> formulaDialog;
};

TEST_F(CurProSetupWindow, SavedSetupLoadsIntoAFreshWindow)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("curpro.ini"));
    TFormCurPro saved;
    fill(saved);
    // Without these guards a fill() that produced nothing would let the comparisons below pass on
    // two empty windows.
    ASSERT_EQ(saved.CharList.size(), 3u);
    ASSERT_FALSE(saved.TestPoints.empty());
    ASSERT_TRUE(saved.SaveSetupFileTo(path));
    EXPECT_EQ(saved.lastSetupPath(), path);

    TFormCurPro loaded;
    // Both windows share the device state, so the selection made in the saved window could still
    // be there. Zeroing it makes the 2 expected below come from the load.
    deviceState().WatchedDIn = 0;
    loaded.LoadSetupFileFrom(path);

    for (const char* name : HeaderFields)
        EXPECT_EQ(loaded.field(QString::fromLatin1(name))->text(), saved.field(QString::fromLatin1(name))->text())
            << name;
    for (const CurProField& f : curProFields()) {
        const QString name = QLatin1String(f.name);
        EXPECT_EQ(loaded.field(name)->text(), saved.field(name)->text()) << f.name;
    }
    // A fixed expectation next to the comparison: two windows that were wrong in the same way
    // would still agree with each other.
    EXPECT_EQ(loaded.field(QStringLiteral("LabeledEditPhi"))->text(), QStringLiteral("-30.00"));
    // A pause under one second survives loading, although leaving the field by hand would raise it
    // to 1.
    EXPECT_EQ(loaded.Params.Pause, 0.5);
    EXPECT_FALSE(loaded.CheckBoxChyba->isChecked());
    EXPECT_FALSE(loaded.ChartChar->bandVisible());
    EXPECT_EQ(loaded.ComboBoxDIn->currentIndex(), 2);
    EXPECT_EQ(deviceState().WatchedDIn, 2);

    ASSERT_EQ(loaded.StringGridCharType->rowCount(), 3);
    for (int row = 1; row <= 3; ++row)
        for (int column = 0; column < 4; ++column)
            EXPECT_EQ(loaded.charCell(column, row), saved.charCell(column, row)) << row << "," << column;
    EXPECT_EQ(loaded.charCell(1, 3), QStringLiteral("Табличная"));
    // CharList counts from 0 and the grid rows from 1, so grid row 3 is CharList[2].
    ASSERT_EQ(loaded.CharList[2].Points.size(), 2u);
    EXPECT_EQ(loaded.CharList[2].Points[1].X, 5);

    // The test points are built again from what was loaded.
    ASSERT_EQ(loaded.TestPoints.size(), saved.TestPoints.size());
    EXPECT_EQ(loaded.StringGridPoints->rowCount(), saved.StringGridPoints->rowCount());
    for (int row = 1; row <= loaded.StringGridPoints->rowCount(); ++row)
        for (int column = 0; column < 6; ++column)
            EXPECT_EQ(loaded.pointCell(column, row), saved.pointCell(column, row)) << row << "," << column;
}

TEST_F(CurProSetupWindow, LoadingASetupWithoutCharacteristicsClearsTheOldOnes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("empty.ini"));
    // Only the organization and a zero count are given, so all the numeric fields are absent from
    // the file.
    ASSERT_TRUE(writeFileBytes(path, "[Head]\r\nUnit=CurPro\r\nOrganization=X\r\n[Parameters]\r\nCharCount=0\r\n"));
    TFormCurPro w;
    fill(w);
    w.LoadSetupFileFrom(path);
    EXPECT_TRUE(w.CharList.empty());
    // An empty list still shows one blank row, hence 1 and not 0.
    EXPECT_EQ(w.StringGridCharType->rowCount(), 1);
    for (int column = 0; column < 4; ++column)
        EXPECT_TRUE(w.charCell(column, 1).isEmpty());
    EXPECT_TRUE(w.TestPoints.empty());
    EXPECT_TRUE(w.pointCell(1, 1).isEmpty());
    EXPECT_EQ(w.field(QStringLiteral("LabeledEditOrganizacia"))->text(), QStringLiteral("X"));
    // fill() typed 20; a number missing from the file returns to its default and does not keep the
    // old value.
    EXPECT_EQ(w.field(QStringLiteral("LabeledEditTmax"))->text(), QStringLiteral("200.00"));
    // The switches the file does not name stay as they are.
    EXPECT_FALSE(w.CheckBoxChyba->isChecked());
    EXPECT_EQ(w.ComboBoxDIn->currentIndex(), 2);
}

TEST_F(CurProSetupWindow, LoadCapsTheMaximaByTheTestSet)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.ini"));
    ASSERT_TRUE(writeFileBytes(path, "[Maximums]\r\nAC_Umax=500\r\n[Parameters]\r\nU=400\r\n"));
    // Set before the load, so the load itself must apply it: the maximum drops from 500 to 125,
    // and U from 400 to that maximum times the default ratio of 1.
    deviceState().FullScale[0] = 125;
    TFormCurPro w;
    w.LoadSetupFileFrom(path);
    EXPECT_EQ(w.field(QStringLiteral("LabeledEditUmaxAC"))->text(), QStringLiteral("125.00"));
    EXPECT_EQ(w.field(QStringLiteral("LabeledEditU"))->text(), QStringLiteral("125.00"));
}

TEST_F(CurProSetupWindow, ButtonsRunTheDialogsWithTheWindowsTexts)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("chosen.ini"));
    TFormCurPro w;
    fill(w);
    // One path answers one file dialog. Once the list is used up, the next dialog counts as
    // cancelled, which the end of this test relies on.
    dialogs.files = {path};
    w.ButtonSave->click();
    ASSERT_EQ(dialogs.fileDialogs.size(), 1u);
    // Refers into the recorder's list, so it is read before another dialog adds an entry.
    const RecordingDialogs::File& save = dialogs.fileDialogs[0];
    EXPECT_TRUE(save.save);
    EXPECT_EQ(save.parent, &w);
    EXPECT_EQ(save.request.objectName, QStringLiteral("SaveIniDialog"));
    EXPECT_EQ(save.request.title, QStringLiteral("Сохранить файл конфигурации (Токовая защита)"));
    EXPECT_EQ(save.request.filter, QStringLiteral("Параметры конфигурации|*.ini|Все файлы|*.*"));
    EXPECT_EQ(save.request.defaultSuffix, QStringLiteral("ini"));
    EXPECT_TRUE(save.request.fileName.isEmpty());
    EXPECT_TRUE(dialogs.boxes.empty());
    // Reading the file back proves that the click wrote a setup and did not merely open the
    // dialog.
    EXPECT_EQ(iniFromFile(path).ReadString(QStringLiteral("Head"), QStringLiteral("Unit"), {}),
              QStringLiteral("CurPro"));

    TFormCurPro other;
    // The titles and filters belong to the window instance, so changing them here must show in its
    // next dialog.
    other.OpenIniDialogTitle = QStringLiteral("Open");
    other.IniDialogFilter = QStringLiteral("Setups|*.ini");
    dialogs.files = {path};
    other.ButtonLoad->click();
    ASSERT_EQ(dialogs.fileDialogs.size(), 2u);
    const RecordingDialogs::File& open = dialogs.fileDialogs[1];
    EXPECT_FALSE(open.save);
    EXPECT_EQ(open.request.objectName, QStringLiteral("OpenIniDialog"));
    EXPECT_EQ(open.request.title, QStringLiteral("Open"));
    EXPECT_EQ(open.request.filter, QStringLiteral("Setups|*.ini"));
    EXPECT_EQ(other.CharList.size(), 3u);
    // Loading remembers the path just as saving does.
    EXPECT_EQ(other.lastSetupPath(), path);

    // The next dialog proposes the file; a cancelled one changes nothing.
    other.ButtonSaveClick();
    ASSERT_EQ(dialogs.fileDialogs.size(), 3u);
    EXPECT_EQ(dialogs.fileDialogs[2].request.fileName, path);
    other.ButtonLoadClick();
    EXPECT_EQ(dialogs.fileDialogs[3].request.fileName, path);
    EXPECT_EQ(other.CharList.size(), 3u);
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(CurProSetupWindow, FailedSaveOpensTheSaveFailureBox)
{
    QTemporaryDir dir;
    const QString loaded = dir.filePath(QStringLiteral("loaded.ini"));
    ASSERT_TRUE(writeFileBytes(loaded, "[Parameters]\r\nCharCount=0\r\n"));
    // The checks are in a template shared by window class; this test supplies a loadable setup
    // without characteristics and a file name.
    expectFailedSaveKeepsTheOldFile<TFormCurPro>(loaded, QStringLiteral("curpro.ini"));
}

} // namespace
