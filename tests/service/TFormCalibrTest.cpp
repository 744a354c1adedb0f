#include "CalibrationWindowRig.h"

#include "common/ByteOrder.h"
#include "common/CodePages.h"
#include "common/DateTexts.h"
#include "common/IniFile.h"
#include "device/CalibrationDecode.h"
#include "device/Protocol.h"
#include "device/ProtocolTexts.h"
#include "service/UpDown.h"
#include "support/CalibrationRecords.h"
#include "support/HangGuard.h"
#include "support/LocaleGuard.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>

#include <cmath>

namespace {

using Bytes = std::vector<uint8_t>;

constexpr double TwoPow31 = 2147483648.0;
constexpr double TwoPow32 = 4294967296.0;

int32_t phaseCodeOf(double degrees)
{
    return int32_t(std::llround(degrees / 180.0 * TwoPow31));
}

uint32_t u32At(const Bytes& b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

uint16_t u16At(const Bytes& b, size_t at)
{
    return uint16_t(b[at] | b[at + 1] << 8);
}

// A test set whose record (and true response) carries a coefficient, a
// frequency factor and a phase correction of the voltage channel.
SimulatorConfig calibratedTestSet()
{
    SimulatorConfig config;
    config.calibration.AmplitudeCoef[0] = 0.9;
    config.calibration.TimeFactor = 1.0001;
    config.calibration.PhaseCorrectionCode[0] = phaseCodeOf(1.0);
    config.calibration.OperateDelay[0] = 12;
    config.calibration.ReleaseDelay[3] = 255;
    config.calibration.Executor = QByteArray("Petrov");
    config.calibration.Date = 46000.5;
    return config;
}

} // namespace

class TFormCalibrTest : public CalibrationWindowRig {};

TEST_F(TFormCalibrTest, TheRecordReadAtConnectFillsTheWindow)
{
    boot(calibratedTestSet());
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(text("LabeledEditKUa"), "0.90000");
    EXPECT_EQ(text("LabeledEditKIa"), "1.00000");
    EXPECT_EQ(text("LabeledEditKf"), "1.00010");
    EXPECT_EQ(text("LabeledEditPfazAu"), "1.00");
    EXPECT_EQ(text("LabeledEditNUa"), "0.00");
    EXPECT_EQ(text("LabeledEditNIa"), "0.000");
    // The name as the record keeps it, padded to its 16 characters.
    EXPECT_EQ(text("LabeledEditAutor"), "Petrov          ");
    EXPECT_EQ(window->StringGridDOut->item(0, 1)->text(), "1.2");
    EXPECT_EQ(window->StringGridDOut->item(3, 2)->text(), "25.5");
    EXPECT_EQ(window->StringGridDOut->item(2, 0)->text(), "3");
    EXPECT_FALSE(window->Modified);
    // Every module codes with the record from now on.
    EXPECT_DOUBLE_EQ(deviceState().AmplitudeCoef[0], 0.9);
    EXPECT_EQ(deviceState().PhaseCorrectionCode[0], phaseCodeOf(1.0));
}

// Enter always sends; leaving sends only a change of the code; the values
// are clamped to the row's limits and shown in its format.
TEST_F(TFormCalibrTest, FieldsClampShowAndSendAsTheirRowsSay)
{
    boot();
    ASSERT_FALSE(HasFatalFailure());
    window->show();
    window->BitBtnStartClick();
    runFor(100);
    ASSERT_NE(deviceState().GenerationState, genIdle);
    device->clearTrace();

    // Each edit waits for the test set's echo of the one before.
    auto enter = [&](const char* name, const char* typed) {
        type(name, QString::fromLatin1(typed));
        runFor(50);
    };
    enter("LabeledEditKUa", "1.5");
    EXPECT_EQ(text("LabeledEditKUa"), "1.00000");
    enter("LabeledEditKUa", "0.5");
    EXPECT_EQ(text("LabeledEditKUa"), "0.80000");
    EXPECT_DOUBLE_EQ(deviceState().AmplitudeCoef[0], 0.8);

    enter("LabeledEditPfazAi", "-7");
    EXPECT_EQ(text("LabeledEditPfazAi"), "-5.00");
    EXPECT_EQ(deviceState().PhaseCorrectionCode[1], -phaseCodeOf(5.0));

    enter("LabeledEditNUa", "3");
    EXPECT_EQ(deviceState().DcZeroCode[0], 32536);
    enter("LabeledEditNUa", "9");
    EXPECT_EQ(text("LabeledEditNUa"), "3.00");

    // Enter sends even an unchanged value.
    EXPECT_EQ(commandsOf(cmdUpdateAc).size(), 3u);
    EXPECT_EQ(commandsOf(cmdUpdateDc).size(), 2u);

    // Edits while an update is unconfirmed wait; the echo sends the newest.
    device->clearTrace();
    type("LabeledEditKUa", "0.9");
    type("LabeledEditKUa", "0.95");
    type("LabeledEditKUa", "0.97");
    EXPECT_EQ(commandsOf(cmdUpdateAc).size(), 1u);
    runFor(100);
    const auto merged = commandsOf(cmdUpdateAc);
    ASSERT_EQ(merged.size(), 2u);
    EXPECT_EQ(u32At(merged[1], 1), 0u); // no test voltage set: amplitude 0 whatever the coefficient
    EXPECT_DOUBLE_EQ(deviceState().AmplitudeCoef[0], 0.97);

    device->clearTrace();
    typeAndLeave("LabeledEditNUa", "3.00");   // the same code
    typeAndLeave("LabeledEditKUa", "0.97");   // the same value
    typeAndLeave("LabeledEditF", "50.0000001"); // a change too small for the code
    runFor(100);
    EXPECT_TRUE(commands().empty());
    EXPECT_EQ(text("LabeledEditF"), "50.00");

    type("LabeledEditF", "50");
    runFor(100);
    EXPECT_EQ(commandsOf(cmdUpdateAc).size(), 1u);
}

// The whole calibration of the voltage channel against the virtual test
// set, as the engineer does it: the output is what was asked for, every edit
// follows at once, and the record the test set keeps is what the window
// showed.
TEST_F(TFormCalibrTest, ACalibrationRunEndsInTheRecordTheWindowShowed)
{
    boot(calibratedTestSet());
    ASSERT_FALSE(HasFatalFailure());
    window->show();
    type("LabeledEditUa", "100");
    type("LabeledEditIa", "2");
    EXPECT_TRUE(commands().empty()); // no output runs yet

    window->BitBtnStartClick();
    EXPECT_FALSE(window->BitBtnStart->isEnabled());
    runFor(100);
    EXPECT_TRUE(window->BitBtnStart->isEnabled());
    EXPECT_EQ(window->BitBtnStart->text(), sharedTexts().Stop);

    // One write: 0x0A, the AC block with the calibration applied, the DC block.
    const auto starts = hostWrites();
    ASSERT_FALSE(starts.empty());
    const Bytes& start = starts.front();
    ASSERT_EQ(start.size(), 1u + 24u + 4u);
    EXPECT_EQ(start[0], cmdStartAcDc);
    const uint32_t codeU = uint32_t(std::llround(100.0 * (TwoPow32 - 1) / 300.0));
    const uint32_t codeI = uint32_t(std::llround(2.0 * (TwoPow32 - 1) / 40.0));
    EXPECT_EQ(u32At(start, 1), uint32_t(std::trunc(codeU * 0.9)));
    EXPECT_EQ(u32At(start, 5), codeI);
    EXPECT_EQ(u32At(start, 9), uint32_t(phaseCodeOf(1.0)));
    EXPECT_EQ(u32At(start, 13), 0u);
    EXPECT_EQ(u32At(start, 17), uint32_t(std::trunc(21474836 * 1.0001)));
    EXPECT_EQ(u32At(start, 21), uint32_t(std::trunc(21474836 * 1.0001)));
    EXPECT_EQ(u16At(start, 25), 0x8000);
    EXPECT_EQ(u16At(start, 27), 0x8000);
    // The reference instrument reads what was asked for.
    EXPECT_NEAR(device->measure(Quantity::VoltageAc), 100.0, 1e-6);
    EXPECT_NEAR(device->measure(Quantity::FrequencyU), 50.0, 1e-4);

    device->clearTrace();
    type("LabeledEditPfazAu", "1.5");
    runFor(100);
    const auto phase = commandsOf(cmdUpdateAc);
    ASSERT_EQ(phase.size(), 1u);
    EXPECT_EQ(int32_t(u32At(phase[0], 9)), phaseCodeOf(1.5) - phaseCodeOf(1.0));
    EXPECT_EQ(u32At(phase[0], 13), 0u);
    EXPECT_EQ(hostWrites().front().size(), 25u); // no update header before it

    device->clearTrace();
    type("LabeledEditNUa", "3");
    runFor(100);
    const auto zero = commandsOf(cmdUpdateDc);
    ASSERT_EQ(zero.size(), 1u);
    EXPECT_EQ(u16At(zero[0], 1), 0x7F18);
    EXPECT_EQ(u16At(zero[0], 3), 0x8000);

    // A delay and the executor, then stop and close with Yes.
    window->PageControlMain->setCurrentWidget(window->TabSheetDOut);
    typeCell(2, 1, QStringLiteral("7.3"));
    typeAndLeave("LabeledEditAutor", "Ivanov");
    EXPECT_TRUE(window->Modified);

    window->BitBtnStartClick();
    runFor(100);
    EXPECT_EQ(deviceState().GenerationState, genIdle);
    EXPECT_EQ(window->BitBtnStart->text(), sharedTexts().Start);

    device->clearTrace();
    dialogs.answers.push_back(Dialogs::Answer::Yes);
    EXPECT_TRUE(window->close());
    ASSERT_EQ(dialogs.questions.size(), 1u);
    EXPECT_EQ(dialogs.questions[0].text, QStringLiteral("Сохранить калибровки в прибор?"));
    runFor(100);

    // The record went out in one write of 514 bytes.
    const auto writes = hostWrites();
    ASSERT_EQ(writes.size(), 1u);
    ASSERT_EQ(writes[0].size(), 514u);
    EXPECT_EQ(writes[0][0], cmdCalibration);
    EXPECT_EQ(writes[0][1], calibWrite);

    const TCalibrationRecord stored = device->storedCalibration();
    EXPECT_EQ(stored.DcZeroCode[0], 32536);
    EXPECT_EQ(stored.DcZeroCode[1], 0x8000);
    EXPECT_DOUBLE_EQ(stored.AmplitudeCoef[0], 0.9);
    EXPECT_DOUBLE_EQ(stored.TimeFactor, 1.0001);
    EXPECT_EQ(stored.PhaseCorrectionCode[0], phaseCodeOf(1.5));
    EXPECT_EQ(stored.OperateDelay[0], 12);
    EXPECT_EQ(stored.ReleaseDelay[1], 73);
    EXPECT_EQ(stored.ReleaseDelay[3], 255);
    EXPECT_EQ(stored.Executor.left(6), QByteArray("Ivanov"));
    EXPECT_DOUBLE_EQ(stored.Date, deviceState().CalibrationDate);
    // The test set confirmed: the stored zero is the edited one now.
    EXPECT_EQ(deviceState().StoredDcZeroCode[0], 32536);
    EXPECT_FALSE(window->Modified);
    EXPECT_NE(std::find(hosts.boxes.begin(), hosts.boxes.end(), QStringLiteral("Калибровка сохранена.")),
              hosts.boxes.end());

    // Read back, the record gives the window what it showed.
    const QString shown[] = {text("LabeledEditKUa"), text("LabeledEditPfazAu"), text("LabeledEditNUa"),
                             text("LabeledEditAutor")};
    window->BitBtnLoadClick();
    runFor(100);
    EXPECT_EQ(text("LabeledEditKUa"), shown[0]);
    EXPECT_EQ(text("LabeledEditPfazAu"), shown[1]);
    EXPECT_EQ(text("LabeledEditNUa"), shown[2]);
    EXPECT_EQ(text("LabeledEditAutor"), QStringLiteral("Ivanov          "));
    EXPECT_EQ(window->StringGridDOut->item(1, 2)->text(), "7.3");
}

TEST_F(TFormCalibrTest, TheExecutorGoesOutAsItsBytesAndSpaces)
{
    boot();
    ASSERT_FALSE(HasFatalFailure());
    struct Case {
        QString typed;
        QByteArray name;
    };
    const Case cases[] = {
        {QStringLiteral("Сидоров"), toCp1251(QStringLiteral("Сидоров"))},
        {QString(), QByteArray()},
        // Characters the test set's code page lacks are not taken.
        {QStringLiteral("A€B✓C"), QByteArray("ABC")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        edit("LabeledEditAutor")->clear();
        edit("LabeledEditAutor")->setFocus();
        for (const QChar ch : c.typed)
            QTest::sendKeyEvent(QTest::Click, edit("LabeledEditAutor"), Qt::Key_unknown, QString(ch), Qt::NoModifier);
        device->clearTrace();
        window->BitBtnSaveClick();
        runFor(50);
        const auto writes = hostWrites();
        ASSERT_EQ(writes.size(), 1u);
        const Bytes& w = writes[0];
        ASSERT_EQ(w.size(), 514u);
        const QByteArray name(reinterpret_cast<const char*>(w.data()) + 2 + 52, c.name.size());
        EXPECT_EQ(name, c.name);
        for (size_t i = 2 + 52 + c.name.size(); i < w.size(); ++i)
            ASSERT_EQ(w[i], 0x20) << i;
    }
    // At most 16 characters.
    edit("LabeledEditAutor")->clear();
    QTest::keyClicks(edit("LabeledEditAutor"), QStringLiteral("ABCDEFGHIJKLMNOPQRST"));
    EXPECT_EQ(text("LabeledEditAutor"), "ABCDEFGHIJKLMNOP");
}

// A record that did not reach the test set is not saved: the box names the
// command and the window keeps its unsaved mark, also when closing.
TEST_F(TFormCalibrTest, AFailedRecordWriteIsReportedAndStaysUnsaved)
{
    boot();
    ASSERT_FALSE(HasFatalFailure());
    window->show();
    type("LabeledEditKIa", "0.95");
    ASSERT_TRUE(window->Modified);

    device->failNextWriteOf(cmdCalibration);
    dialogs.answers.push_back(Dialogs::Answer::Yes);
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->Modified);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, QStringLiteral("Error: FT_Write 0x0B"));
    EXPECT_EQ(dialogs.boxes[0].icon, Dialogs::Icon::Critical);
    EXPECT_DOUBLE_EQ(device->storedCalibration().AmplitudeCoef[1], 1.0);

    // The test set refuses the record: it says so and nothing changes.
    device->setCalibrationWriteFails(true);
    window->BitBtnSaveClick();
    runFor(50);
    EXPECT_TRUE(window->Modified);
    EXPECT_EQ(hosts.boxes.back(), QStringLiteral("Ошибка записи!"));
}

TEST_F(TFormCalibrTest, CloseRules)
{
    boot();
    ASSERT_FALSE(HasFatalFailure());

    // Only delays edited: no question.
    window->show();
    typeCell(1, 0, QStringLiteral("2"));
    EXPECT_FALSE(window->Modified);
    EXPECT_TRUE(window->close());
    EXPECT_TRUE(dialogs.questions.empty());

    // Cancel keeps the window; No reads the test set's record back, which
    // undoes the edit when it arrives.
    window->show();
    type("LabeledEditKf", "1.05");
    EXPECT_DOUBLE_EQ(deviceState().TimeFactor, 1.05);
    dialogs.answers = {Dialogs::Answer::Cancel, Dialogs::Answer::No};
    EXPECT_FALSE(window->close());
    device->clearTrace();
    EXPECT_TRUE(window->close());
    EXPECT_EQ(commands(), (std::vector<Bytes>{{cmdCalibration, calibRead}}));
    runFor(100);
    EXPECT_DOUBLE_EQ(deviceState().TimeFactor, 1.0);
    EXPECT_EQ(text("LabeledEditKf"), "1.00000");

    // While its output runs the window stays open.
    window->show();
    window->BitBtnStartClick();
    runFor(100);
    EXPECT_FALSE(window->close());
    ASSERT_FALSE(dialogs.boxes.empty());
    EXPECT_EQ(dialogs.boxes.back().text, sharedTexts().CantClose);
    window->BitBtnStartClick();
    runFor(100);

    // Without the test set edits mark nothing and closing asks nothing.
    deviceState().DeviceReady = false;
    window->show();
    const size_t asked = dialogs.questions.size();
    type("LabeledEditKUa", "0.85");
    EXPECT_FALSE(window->Modified);
    EXPECT_TRUE(window->close());
    EXPECT_EQ(dialogs.questions.size(), asked);
}

// Each showing drops zero offsets that were edited and not saved.
TEST_F(TFormCalibrTest, ShowingAgainBringsBackTheStoredZero)
{
    boot();
    ASSERT_FALSE(HasFatalFailure());
    window->show();
    type("LabeledEditNIa", "-0.4");
    EXPECT_EQ(text("LabeledEditNIa"), "-0.400");
    window->hide();
    window->Modified = false;
    window->show();
    EXPECT_EQ(text("LabeledEditNIa"), "0.000");
    EXPECT_EQ(deviceState().DcZeroCode[1], 0x8000);
    EXPECT_FALSE(window->Modified);
}

TEST_F(TFormCalibrTest, SteppersMoveTheCalibrationAndTheOutput)
{
    boot();
    ASSERT_FALSE(HasFatalFailure());
    window->show();
    type("LabeledEditIa", "40");
    window->BitBtnStartClick();
    runFor(100);
    device->clearTrace();

    // At the upper limit the stepper changes and sends nothing.
    window->stepper(QStringLiteral("UpDownIa"))->click(+1);
    runFor(50);
    EXPECT_TRUE(commands().empty());
    EXPECT_EQ(text("LabeledEditIa"), "40.000");

    window->stepper(QStringLiteral("UpDownIa"))->click(-1);
    runFor(50);
    EXPECT_EQ(text("LabeledEditIa"), "39.999");
    EXPECT_EQ(commandsOf(cmdUpdateAc).size(), 1u);

    device->clearTrace();
    window->stepper(QStringLiteral("UpDownPfazAu"))->upButton()->click();
    runFor(50);
    EXPECT_EQ(text("LabeledEditPfazAu"), "0.01");
    const auto phase = commandsOf(cmdUpdateAc);
    ASSERT_EQ(phase.size(), 1u);
    EXPECT_EQ(int32_t(u32At(phase[0], 9)), phaseCodeOf(0.01));
}

// With mains synchronisation the test frequency follows the mains and
// cannot be typed; switched off, the field keeps the last frequency.
TEST_F(TFormCalibrTest, TheTestFrequencyFollowsTheMains)
{
    window->OnMainsFrequency(uint32_t(std::llround(49.9 * TwoPow32 * 0.0001)), true);
    EXPECT_EQ(text("LabeledEditF"), "49.90");
    EXPECT_FALSE(edit("LabeledEditF")->isEnabled());
    EXPECT_FALSE(edit("LabeledEditShagFgener")->isEnabled());
    EXPECT_FALSE(window->stepper(QStringLiteral("UpDownF"))->isEnabled());
    window->OnMainsFrequency(0, false);
    EXPECT_EQ(text("LabeledEditF"), "49.90");
    EXPECT_TRUE(edit("LabeledEditF")->isEnabled());
    EXPECT_TRUE(window->stepper(QStringLiteral("UpDownF"))->isEnabled());
}

TEST_F(TFormCalibrTest, TheDelayGridTakesAnEditWhenItEnds)
{
    const LocaleGuard comma{QLocale(QLocale::Russian)};
    auto* grid = window->StringGridDOut;
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), HangGuardMs));
    window->PageControlMain->setCurrentWidget(window->TabSheetDOut);
    grid->setFocus();
    grid->setCurrentCell(0, 1);
    QTest::keyClick(grid, Qt::Key_3);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_0);
    QTest::keyClick(editor, Qt::Key_Minus); // refused
    EXPECT_EQ(window->Fields.DOutOperateDelay[0], 0) << "nothing is taken while typing";
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(grid->item(0, 1)->text(), QStringLiteral("25,5"));
    EXPECT_EQ(window->Fields.DOutOperateDelay[0], 255);
    // An empty cell shows the stored delay again; the number column is fixed.
    typeCell(2, 2, QString());
    EXPECT_EQ(grid->item(2, 2)->text(), QStringLiteral("0,0"));
    EXPECT_FALSE(grid->item(2, 0)->flags() & Qt::ItemIsEditable);
    EXPECT_FALSE(window->Modified);
}

TEST_F(TFormCalibrTest, TheLanguageChangesTheWholeWindow)
{
    IniFile language;
    language.loadFromText(QStringLiteral("[Calibration]\nCalibration=Calibration\nAutor=Executor\n"
                                         "Save=Save\nCalibrU=Voltage channel\nSr_ms=Op, ms\nVz_ms=Rel, ms\n"
                                         "CalibrSaved=Calibration saved.\nChannels=Channels\n"
                                         "[Protocol]\nU_V=U, V\nSharp=1\nCoefficient=Coefficient\n"
                                         "[ByHandsMode]\nDOut=Discrete outputs\n"));
    // The date follows the interface's formats, which the main window's
    // switch installs before this window's.
    deviceState().CalibrationDate = 45000.5; // 15 March 2023, noon
    DateTexts dates;
    dates.DateFormat = QStringLiteral("dd/MM/yyyy");
    setDateTexts(dates);
    window->LoadLanguage(language);
    setDateTexts(DateTexts{});
    EXPECT_EQ(text("LabeledEditData"), "15/03/2023");
    EXPECT_EQ(window->windowTitle(), "Calibration");
    EXPECT_EQ(window->fieldLabel(QStringLiteral("LabeledEditAutor"))->text(), "Executor");
    EXPECT_EQ(window->BitBtnSave->text(), "Save");
    EXPECT_EQ(window->BitBtnLoad->text(), QStringLiteral("Загрузить")); // not in the file
    EXPECT_EQ(window->GroupBoxKU->title(), "Voltage channel");
    EXPECT_EQ(window->fieldLabel(QStringLiteral("LabeledEditUa"))->text(), "U, V");
    EXPECT_EQ(window->fieldLabel(QStringLiteral("LabeledEditNUa"))->text(), "U, V");
    EXPECT_EQ(window->PageControlMain->tabText(0), "Channels");
    EXPECT_EQ(window->PageControlMain->tabText(1), "Discrete outputs");
    EXPECT_EQ(window->StringGridDOut->horizontalHeaderItem(0)->text(), "#");
    EXPECT_EQ(window->StringGridDOut->horizontalHeaderItem(1)->text(), "Op, ms");
    EXPECT_EQ(window->ProtocolHeadings.Coefficient, "Coefficient");
    EXPECT_EQ(protocolTexts()->CalibrationSaved, "Calibration saved.");
}

// While the output runs, Esc clicks the start button (which then stops it);
// an idle window ignores Esc.
TEST_F(TFormCalibrTest, EscClicksARunningStartButtonOnly)
{
    QSignalSpy clicks(window->BitBtnStart, &QPushButton::clicked);
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == window.get(); }, HangGuardMs));

    window->SetStartButton(QStringLiteral("BitBtnStart"), false);
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_EQ(clicks.count(), 0);
    window->SetStartButton(QStringLiteral("BitBtnStart"), true);
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_EQ(clicks.count(), 1);
}

// The protocol records the window as it stands: the calibration state, the
// test values and the delay grid as displayed.
TEST_F(TFormCalibrTest, TheProtocolRecordsTheWindowAsItStands)
{
    boot(calibratedTestSet());
    ASSERT_FALSE(HasFatalFailure());
    window->show();
    type("LabeledEditUa", "57.735");
    type("LabeledEditNIa", "0.25");
    typeCell(2, 3, QStringLiteral("4.4"));

    const QDateTime when(QDate(2026, 12, 13), QTime(10, 0));
    const CalibrationProtocolInput in = window->protocolInput(when);
    EXPECT_EQ(in.caption, QStringLiteral("Калибровка"));
    EXPECT_EQ(in.executorLabel, QStringLiteral("Исполнитель"));
    EXPECT_EQ(in.executor, QStringLiteral("Petrov          "));
    EXPECT_DOUBLE_EQ(in.amplitudeCoef[0], 0.9);
    EXPECT_DOUBLE_EQ(in.timeFactor, 1.0001);
    EXPECT_DOUBLE_EQ(in.phaseCorrection[0], phaseCodeOf(1.0) * 180.0 / TwoPow31);
    EXPECT_DOUBLE_EQ(in.zeroOffset[1], 0.25);
    EXPECT_DOUBLE_EQ(in.testAmplitude[0], 57.735);
    EXPECT_DOUBLE_EQ(in.testFrequency, 50.0);
    ASSERT_EQ(in.delayGrid.size(), 5);
    EXPECT_EQ(in.delayGrid[0], (QStringList{QString(QChar(0x2116)), "Ср, мс", "Вз, мс"}));
    EXPECT_EQ(in.delayGrid[1], (QStringList{"1", "1.2", "0.0"}));
    EXPECT_EQ(in.delayGrid[4], (QStringList{"4", "0.0", "4.4"}));
    ASSERT_EQ(in.delayColumnWidths.size(), 3);
    for (int width : in.delayColumnWidths)
        EXPECT_EQ(width, in.delayColumnWidths[0]);
    EXPECT_GT(in.delayColumnWidths[0], 0);

    const QByteArray rtf = calibrationProtocolRtf(in, sharedTexts(), window->ProtocolHeadings);
    EXPECT_TRUE(rtf.contains("57.70")) << "the test voltage with 3 significant digits";
    EXPECT_TRUE(rtf.contains("0.250"));
}

// Failed writes name their command; the button is given back, and a start
// or stop that the test set never reports does not hold it for ever.
TEST_F(TFormCalibrTest, FailedAndUnansweredWritesGiveTheButtonBack)
{
    boot();
    ASSERT_FALSE(HasFatalFailure());
    window->show();

    device->failNextWriteOf(cmdStartAcDc);
    window->BitBtnStartClick();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, QStringLiteral("Error: FT_Write 0x0A"));
    EXPECT_TRUE(window->BitBtnStart->isEnabled());
    EXPECT_EQ(deviceState().GenerationState, genIdle);

    window->BitBtnStartClick();
    runFor(100);
    ASSERT_NE(deviceState().GenerationState, genIdle);
    device->failNextWriteOf(cmdUpdateAc);
    type("LabeledEditKUa", "0.9");
    ASSERT_EQ(dialogs.boxes.size(), 2u);
    EXPECT_EQ(dialogs.boxes[1].text, QStringLiteral("Error: FT_Write 0xF7"));
    // Nothing is in flight after a failed update: the next edit goes out.
    device->clearTrace();
    type("LabeledEditKUa", "0.91");
    EXPECT_EQ(commandsOf(cmdUpdateAc).size(), 1u);
    device->failNextWriteOf(cmdUpdateDc);
    runFor(50);
    type("LabeledEditNUa", "1");
    EXPECT_EQ(dialogs.boxes.back().text, QStringLiteral("Error: FT_Write 0xF6"));

    device->setSilent(true);
    window->BitBtnStartClick();
    EXPECT_FALSE(window->BitBtnStart->isEnabled());
    runFor(2100);
    EXPECT_TRUE(window->BitBtnStart->isEnabled());
}

// Damaged records from the test set: the window shows, and every module
// uses, only values the record may hold; the factory record read by
// "Заводские" replaces the calibration as the user record does.
TEST_F(TFormCalibrTest, DamagedRecordsAreHeldToTheirLimits)
{
    boot(calibration_records::simulatorHolding(calibration_records::outOfRange(), calibration_records::erased()));
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(text("LabeledEditKUa"), "0.80000");
    EXPECT_EQ(text("LabeledEditKIa"), "1.00000");
    EXPECT_EQ(text("LabeledEditKf"), "1.10000");
    EXPECT_EQ(text("LabeledEditPfazAu"), "5.00");
    EXPECT_EQ(text("LabeledEditPfazAi"), "-5.00");
    EXPECT_EQ(text("LabeledEditAutor"), QStringLiteral(" Ivan           "));
    EXPECT_EQ(window->StringGridDOut->item(2, 1)->text(), "25.5");
    EXPECT_DOUBLE_EQ(deviceState().TimeFactor, 1.1);
    EXPECT_DOUBLE_EQ(deviceState().CalibrationDate, 0.0);

    window->BitBtnZavodKalibrClick();
    runFor(100);
    EXPECT_EQ(text("LabeledEditKUa"), "1.00000");
    EXPECT_EQ(text("LabeledEditKf"), "1.00000");
    EXPECT_EQ(text("LabeledEditAutor"), QString(16, QChar(0x044F))); // 0xFF is "я" in code page 1251
    EXPECT_DOUBLE_EQ(deviceState().AmplitudeCoef[0], 1.0);
    EXPECT_DOUBLE_EQ(deviceState().TimeFactor, 1.0);
    EXPECT_EQ(text("LabeledEditData"), "30.12.1899");
    EXPECT_FALSE(window->Modified);
}
