/*
 * Drives a real manual-control window through its fields, sliders, tabs and mouse handler, and
 * checks what it shows and which codes it keeps. The window works on the program-wide device state
 * and discrete configuration, so the fixture sets the state before creating the window and
 * restores both afterwards. Most input goes through type(), which ends with Enter because that is
 * what makes a field accept its text. Files, language texts and device limits are fed in through
 * the window's own loading methods. The tests rely on the full scales of 300 V and 40 A that SetUp
 * puts in place.
 */
#include "manual/TByHandsMod.h"

#include "app/SharedTexts.h"
#include "common/IniFile.h"
#include "device/DeviceState.h"
#include "device/DiscreteCommands.h"
#include "app/TDFrameProgram.h"
#include "app/TFrameD.h"
#include "platform/Sound.h"
#include "support/WidgetApp.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Fixture that owns one window per test. SetUp can be called again inside a test to start over
// with a new window, as the device-configuration test does.
class TByHandsModTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        widgetApplication();
        QLocale::setDefault(QLocale::c());
        DeviceState& s = deviceState();
        s.FullScale[0] = 300;
        s.FullScale[1] = 40;
        s.GenerationState = genIdle;
        s.ActiveTestMode = 0;
        s.SyncActive = false;
        window = std::make_unique<TByHandsMod>();
    }
    // The window goes first, so it no longer exists while the shared state it works on is being
    // put back. The DC ratios are restored because creating a window changes them, and the voltage
    // full scale because one test lowers it.
    void TearDown() override
    {
        window.reset();
        deviceState().GenerationState = genIdle;
        deviceState().ActiveTestMode = 0;
        deviceState().DcRatio[0] = 1.0f;
        deviceState().DcRatio[1] = 1.0f;
        deviceState().FullScale[0] = 300;
        for (int i = 0; i < 8; ++i)
            deviceState().DInState[i] = deviceState().DOutState[i] = false;
        discreteConfig().reset();
    }
    // The name must be one that field() finds, since the pointer is used at once. setText alone
    // only changes the text; the Return key makes the field accept it.
    void type(const char* name, const QString& text)
    {
        QLineEdit* edit = window->field(QString::fromLatin1(name));
        edit->setText(text);
        QTest::keyClick(edit, Qt::Key_Return);
    }
    QString text(const char* name) { return window->field(QString::fromLatin1(name))->text(); }

    std::unique_ptr<TByHandsMod> window;
};

// The DC maxima come from the full scale times the ratio of 1.4: 300 x 1.4 = 420 V and 40 x 1.4 =
// 56 A. The slider ends follow at 100 positions per volt and 1000 per ampere, giving 42000 and
// 56000.
TEST_F(TByHandsModTest, CreationDefaultsAndRegistration)
{
    EXPECT_EQ(ByHandsMod, window.get());
    EXPECT_EQ(window->className(), QStringLiteral("TByHandsMod"));
    EXPECT_EQ(window->moduleNumber(), 1);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Ручное управление"));
    EXPECT_EQ(window->PageControlMain->currentIndex(), 0);
    EXPECT_EQ(window->generationMode(), 0);
    EXPECT_EQ(text("LabeledEditUmaxDC"), QStringLiteral("420.00"));
    EXPECT_EQ(text("LabeledEditImaxDC"), QStringLiteral("56.000"));
    EXPECT_EQ(text("LabeledEditMaxUp"), QStringLiteral("420.00"));
    EXPECT_EQ(text("LabeledEditShagUp"), QStringLiteral("1.00"));
    EXPECT_EQ(text("LabeledEditShagIp"), QStringLiteral("1.000"));
    EXPECT_EQ(text("LabeledEditUf"), QStringLiteral("50.00"));
    EXPECT_EQ(window->TrackBarU->minimum(), -42000);
    EXPECT_EQ(window->TrackBarI->maximum(), 56000);
    EXPECT_EQ(text("LabeledEditMaxX"), QStringLiteral("300.00"));
    EXPECT_FLOAT_EQ(deviceState().DcRatio[0], 1.4f);
}

// Text outside a limit field's range is replaced by the nearest limit, at either end: a current
// ratio of 12 becomes 10 and 0.01 becomes 0.05.
TEST_F(TByHandsModTest, LimitFieldsOnEnterFollowTheirTable)
{
    type("LabeledEditUmaxAC", QStringLiteral("500"));
    EXPECT_EQ(text("LabeledEditUmaxAC"), QStringLiteral("300.00"));
    type("LabeledEditItrans", QStringLiteral("12"));
    EXPECT_EQ(text("LabeledEditItrans"), QStringLiteral("10.000"));
    type("LabeledEditItrans", QStringLiteral("0.01"));
    EXPECT_EQ(text("LabeledEditItrans"), QStringLiteral("0.050"));
    // A DC maximum typed on the configuration page moves the slider's range.
    type("LabeledEditUmaxDC", QStringLiteral("100"));
    // The new maximum reaches the slider as 100 V x 100 positions, and the manual page repeats it
    // in its own field.
    EXPECT_EQ(window->TrackBarU->maximum(), 10000);
    EXPECT_EQ(text("LabeledEditMaxUp"), QStringLiteral("100.00"));
}

TEST_F(TByHandsModTest, LoweredAcMaximumPullsTheVectorToTheCircle)
{
    window->PaintBoxVDMouseDown(QPoint(400, 150)); // outside: full 300 V
    EXPECT_EQ(text("LabeledEditU"), QStringLiteral("300.00"));
    type("LabeledEditUmaxAC", QStringLiteral("150"));
    EXPECT_EQ(text("LabeledEditU"), QStringLiteral("150.00"));
    // The circle stands for the present maximum, not for a fixed voltage. At 150 V of 150 V the
    // end still lies on the rim, 135 pixels to the right of the centre at (150, 150).
    EXPECT_EQ(window->PaintBoxVD->picture().end[0], QPoint(285, 150));
    // The ratio changes the primary value, not the output.
    type("LabeledEditUtrans", QStringLiteral("2"));
    // The field shows the output times the ratio, 150 x 2 = 300, although the output itself has
    // not moved.
    EXPECT_EQ(text("LabeledEditU"), QStringLiteral("300.00"));
}

TEST_F(TByHandsModTest, DeviceConfigurationLowersDcMaximaAndZeroesSliders)
{
    struct Case {
        int fullScaleU;
        float ratioU;
        const char* dcU;
        int sliderU;
    };
    // The expected maximum is the full scale times the ratio: 300 x 1.0 = 300 V and 125 x 1.4 =
    // 175 V, both below the 420 V set at creation.
    const Case cases[] = {{300, 1.0f, "300.00", 30000}, {125, 1.4f, "175.00", 17500}};
    for (const Case& c : cases) {
        // A new window for each case brings back the wide slider ranges and the full scale that
        // the previous case lowered.
        SetUp();
        SCOPED_TRACE(c.fullScaleU);
        window->TrackBarU->setValue(-5000);
        window->TrackBarI->setValue(2000);
        // The slider's sign is reversed, so -5000 reads as +50.00 V. This proves that the sliders
        // were away from zero before the limits change.
        EXPECT_EQ(text("LabeledEditUp"), QStringLiteral("50.00"));
        // The ratios must be written after SetUp, because creating the window sets them itself and
        // would overwrite the values of the case.
        deviceState().FullScale[0] = c.fullScaleU;
        deviceState().DcRatio[0] = c.ratioU;
        deviceState().DcRatio[1] = 1.0f;
        window->ApplyDeviceLimits();
        EXPECT_EQ(text("LabeledEditUmaxDC"), QString::fromLatin1(c.dcU));
        EXPECT_EQ(text("LabeledEditMaxUp"), QString::fromLatin1(c.dcU));
        EXPECT_EQ(text("LabeledEditImaxDC"), QStringLiteral("40.000"));
        EXPECT_EQ(window->TrackBarU->maximum(), c.sliderU);
        EXPECT_EQ(window->TrackBarI->minimum(), -40000);
        // A position chosen under the old limits is not kept, even when it would still fit: -5000
        // lies well within 30000, yet the slider returns to 0.
        EXPECT_EQ(window->TrackBarU->value(), 0);
        EXPECT_EQ(text("LabeledEditUp"), QStringLiteral("0.00"));
        EXPECT_EQ(text("LabeledEditIp"), QStringLiteral("0.000"));
    }
}

// A damaged file: a zero AC maximum and ratio, a DC maximum far above the
// test set, an unreadable ratio, and an amplitude at full scale. Every
// limit is usable, and the amplitude comes down to the (tiny) maximum, so
// the vector lies on the circle instead of far outside it.
TEST_F(TByHandsModTest, DamagedLimitsFromAFileStayUsable)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("damaged.ini"));
    IniFile file;
    // Each bad entry meets a different rule. The zero AC maximum and zero ratio rise to their
    // least values, the huge DC current falls to 56 A, and the unreadable ratio becomes 1. AC0=-1
    // read as an unsigned 32-bit code is 4294967295, the full scale.
    file.loadFromText(QStringLiteral("[Maximums]\nAC_Umax=0\nkU=0\nDC_Imax=1e9\nkI=abc\n"
                                     "[VectorDiagram]\nAC0=-1\n"));
    ASSERT_TRUE(file.saveToFile(path));
    window->LoadSetupFileFrom(path);

    EXPECT_EQ(text("LabeledEditUmaxAC"), QStringLiteral("0.01"));
    EXPECT_EQ(text("LabeledEditUtrans"), QStringLiteral("0.100"));
    EXPECT_EQ(text("LabeledEditImaxDC"), QStringLiteral("56.000"));
    EXPECT_EQ(text("LabeledEditItrans"), QStringLiteral("1.000"));
    EXPECT_EQ(window->VectorCodes[0], 143166u); // rounded(0.01 / 300 x (2^32 - 1))
    EXPECT_EQ(window->PaintBoxVD->picture().end[0], QPoint(285, 150));
    window->PaintBoxVDMouseDown(QPoint(0, 150)); // beyond the circle: the maximum again
    EXPECT_EQ(window->VectorCodes[0], 143166u);
    // Left of the centre by the same 135 pixels: the click sets the direction, while the maximum
    // sets the length.
    EXPECT_EQ(window->PaintBoxVD->picture().end[0], QPoint(15, 150));
}

// A damaged file: each step, phase and level is what its field would take,
// so no step of 0 stalls a slider and no angle is out of its turn.
TEST_F(TByHandsModTest, DamagedValuesFromAFilePassTheirFieldsRules)
{
    window->LoadSetupFileFrom(QStringLiteral(KELVARY_TEST_DATA "/manual/manual-garbage.ini"));
    // Least steps in the order voltage, current, phase, frequency; only the current step goes down
    // to a thousandth.
    const float least[4] = {0.01f, 0.001f, 0.01f, 0.01f};
    for (int i = 0; i < 4; ++i) {
        EXPECT_GE(window->VectorSteps[i], least[i]) << i;
        // A page size of 0 would leave the slider standing still when it is paged, so a tiny step
        // must still give at least one position.
        EXPECT_GT(window->VectorPageSizes[i], 0) << i;
    }
    EXPECT_EQ(window->VectorSteps[3], 1.0f); // not a number: the default
    for (int ch = 0; ch < 2; ++ch) {
        EXPECT_GT(window->VectorPhases[ch], -2 * 3.14159265358979323846) << ch;
        EXPECT_LT(window->VectorPhases[ch], 2 * 3.14159265358979323846) << ch;
    }
    // The level is limited to 300 V here, and the reversed sign puts the slider at -30000.
    EXPECT_EQ(window->TrackBarU->value(), -30000); // 1e9 V: the DC maximum
    EXPECT_EQ(window->TrackBarI->value(), 0);
    EXPECT_EQ(window->generationMode(), 0);
    EXPECT_EQ(text("LabeledEditUf"), QStringLiteral("1.00"));   // 0 Hz: the least
    EXPECT_EQ(text("LabeledEditIf"), QStringLiteral("1000.00")); // -5: the highest
    window->ComboBoxCurV->setCurrentIndex(1);
    window->ComboBoxCurVSelect();
    EXPECT_EQ(text("LabeledEditShag"), QStringLiteral("0.01"));
}

// One slider serves both vectors and three quantities, so the radio button and the list together
// decide what it moves. Its two ends stand for -360 and 360 degrees when the phase is chosen.
TEST_F(TByHandsModTest, SliderSelectionAndMaximumText)
{
    window->ComboBoxCurV->setCurrentIndex(1);
    window->ComboBoxCurVSelect();
    window->RadioButtonI->click();
    EXPECT_EQ(window->selectedVector(), 1);
    EXPECT_EQ(text("LabeledEditMaxX"), QStringLiteral("360.00"));
    window->TrackBarVector->setValue(window->TrackBarVector->maximum());
    EXPECT_EQ(text("LabeledEditFazI"), QStringLiteral("360.00"));
    window->TrackBarVector->setValue(0);
    // The field beside the slider shows the same selected value, so it follows the slider to its
    // lower end.
    EXPECT_EQ(window->EditRight->text(), QStringLiteral("-360.00"));

    type("LabeledEditItrans", QStringLiteral("2"));
    window->ComboBoxCurV->setCurrentIndex(0);
    window->ComboBoxCurVSelect();
    // The maximum is shown on the primary side: 40 A x ratio 2 = 80 A. The list's first entry also
    // changes its text, because the amplitude now belongs to the current vector.
    EXPECT_EQ(text("LabeledEditMaxX"), QStringLiteral("80.000"));
    EXPECT_EQ(window->ComboBoxCurV->itemText(0), QStringLiteral("I, A"));

    window->ComboBoxCurV->setCurrentIndex(2);
    window->ComboBoxCurVSelect();
    window->TrackBarVector->setValue(window->TrackBarVector->maximum());
    EXPECT_EQ(text("LabeledEditIf"), QStringLiteral("1000.00"));
    // One tenth of the 32-bit range: 4294967296 / 10 = 429496729.6, with the fraction dropped.
    EXPECT_EQ(window->VectorCodes[5], 429496729u);
}

// The tab widget has already switched when the window reacts, so the window turns the page back.
// That return must not beep a second time, hence exactly one beep. Once the state is idle, the
// same change goes through silently.
TEST_F(TByHandsModTest, PageChangeDuringARunBeeps)
{
    SoundRecorder sound;
    deviceState().GenerationState = genAc;
    window->PageControlMain->setCurrentIndex(1);
    EXPECT_EQ(window->PageControlMain->currentIndex(), 0);
    ASSERT_EQ(sound.beeps().size(), 1u);
    EXPECT_EQ(sound.beeps()[0], (BeepRecord{600, 100}));
    deviceState().GenerationState = genIdle;
    window->PageControlMain->setCurrentIndex(1);
    EXPECT_EQ(window->PageControlMain->currentIndex(), 1);
    EXPECT_EQ(sound.beeps().size(), 1u);
}

TEST_F(TByHandsModTest, KeysOfALimitField)
{
    SoundRecorder sound;
    QLineEdit* edit = window->field(QStringLiteral("LabeledEditUmaxAC"));
    edit->clear();
    // The first comma turns into a point and the second is dropped silently, so only the letter
    // beeps.
    QTest::keyClicks(edit, QStringLiteral("1,5,x"));
    EXPECT_EQ(edit->text(), QStringLiteral("1.5"));
    EXPECT_EQ(sound.beeps().size(), 1u);
}

TEST_F(TByHandsModTest, CloseRefusedWhileItsRunGoesOn)
{
    struct Case {
        uint8_t state;
        int mode;
        bool refused;
    };
    // Closing is refused only when something is being generated and the active mode is 1, this
    // window's own module number. Generation under mode 3 belongs to another window and does not
    // hold this one open.
    const Case cases[] = {{genAcDc, 1, true}, {genAcRamp, 1, true}, {genAc, 3, false}, {genIdle, 1, false}};
    for (const Case& c : cases) {
        // An accepted close hides the window, so it is shown again before every case.
        window->show();
        deviceState().GenerationState = c.state;
        deviceState().ActiveTestMode = c.mode;
        EXPECT_EQ(window->close(), !c.refused);
        auto* box = window->findChild<QMessageBox*>(QStringLiteral("CantCloseBox"));
        if (c.refused) {
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->text(), QStringLiteral("Окно нельзя закрыть во время генерации."));
            // The message box remains a child of the window; left there, it would be found again
            // in the later cases that expect none.
            delete box;
        } else {
            EXPECT_EQ(box, nullptr);
        }
    }
}

// Keys that the language file has replace the text, and the others leave the built-in one:
// ManualChange renames tab 1, while tab 0 keeps its Russian title.
TEST_F(TByHandsModTest, LanguageKeepsTextsTheFileLacks)
{
    IniFile language;
    language.loadFromText(QStringLiteral("[ByHandsMode]\nByHandsWin=Manual\nStep=Step\nManualChange=Manual change\n"));
    window->LoadLanguage(language);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Manual"));
    EXPECT_EQ(window->fieldLabel(QStringLiteral("LabeledEditShagUp"))->text(), QStringLiteral("Step"));
    EXPECT_EQ(window->PageControlMain->tabText(1), QStringLiteral("Manual change"));
    EXPECT_EQ(window->PageControlMain->tabText(0), QStringLiteral("Конфигурация"));
}

// The frames show what changed while they were out of sight: showing the
// window shows the shared discrete configuration another frame edited, the
// configuration page the program frame's icons, the manual page those of
// its indicator frame.
TEST_F(TByHandsModTest, FramesShowWhatChangedWhileHidden)
{
    auto* check = window->DFrameProgram->findChild<QCheckBox*>(QStringLiteral("CheckBoxDIn2"));
    ASSERT_NE(check, nullptr);
    // Check box names count from 1 and the array from 0, so CheckBoxDIn2 shows element 1. The
    // change is made behind the window's back, and the box must stay unchecked until the window is
    // shown.
    discreteConfig().update([](TDiscreteConfig& c) { c.DInEnabled[1] = true; });
    EXPECT_FALSE(check->isChecked());
    window->show();
    EXPECT_TRUE(check->isChecked());

    // Reads the icon number that the frame stores as a property of the image; a property that was
    // never set also reads as 0.
    auto shown = [](const QWidget* image) { return image->property(TFrameD::IconProperty).toInt(); };
    deviceState().DInState[0] = true;
    deviceState().DOutState[2] = true;
    ASSERT_EQ(shown(window->FrameD1->ImageDIn[0]), 0);
    window->PageControlMain->setCurrentIndex(1);
    EXPECT_EQ(shown(window->FrameD1->ImageDIn[0]), 1);
    EXPECT_EQ(shown(window->FrameD1->ImageDOut[2]), 1);
    // The program frame is on the hidden page and still shows the old icon, which proves that a
    // page is refreshed when it comes into view and not before.
    EXPECT_EQ(window->DFrameProgram->dInImage(0), 0);
    window->PageControlMain->setCurrentIndex(0);
    EXPECT_EQ(window->DFrameProgram->dInImage(0), 1);
    EXPECT_EQ(window->DFrameProgram->dOutImage(2), 1);
}

// The built-in labels of the value fields: the manual page's current
// fields with a Latin A, the ramp page's with a Cyrillic one; the same
// phase and frequency labels on every page.
TEST_F(TByHandsModTest, ValueFieldLabelsAreTheSharedWords)
{
    const QString u = QStringLiteral("U, В");
    const QString latinI = QStringLiteral("I, A");
    // Written as an escape because the Cyrillic letter looks just like the Latin A but compares as
    // different.
    const QString cyrillicI = QStringLiteral("I, \u0410");
    const QString phase = QStringLiteral("ф, °");
    const QString hertz = QStringLiteral("f, Гц");
    const std::pair<const char*, QString> labels[] = {
        {"LabeledEditU", u},         {"LabeledEditI", latinI},        {"LabeledEditUp", u},
        {"LabeledEditIp", latinI},   {"LabeledEditFazI", phase},      {"LabeledEditIf", hertz},
        {"LabeledEditU1", u},        {"LabeledEditI2", cyrillicI},    {"LabeledEditIcur", cyrillicI},
        {"LabeledEditFazU1", phase}, {"LabeledEditFazIcur", phase},   {"LabeledEditUF2", hertz},
        {"LabeledEditIFcur", hertz}, {"LabeledEditUp1", u},           {"LabeledEditIp1", cyrillicI},
        {"LabeledEditUp2", u},       {"LabeledEditIp2", cyrillicI},   {"LabeledEditUpCur", u},
        {"LabeledEditIpCur", cyrillicI}, {"LabeledEdit_dIp", QStringLiteral("dI/dt")},
    };
    for (const auto& [name, label] : labels)
        EXPECT_EQ(window->fieldLabel(QString::fromLatin1(name))->text(), label) << name;
}

// A DC step above half the maximum or below 0 is refused: the step in
// force comes back and the slider keeps it.
TEST_F(TByHandsModTest, DcStepIsRefusedOutsideItsRange)
{
    // The cases run in order on one window: -5 and 211 must bring back the 2.50 left by the first
    // case. Half of 420 V is 210, so 210 is still taken and gives 210 x 100 = 21000 positions, and
    // a step of 0 is allowed.
    const struct {
        const char* typed;
        const char* shown;
        int page;
    } cases[] = {{"2.5", "2.50", 250}, {"-5", "2.50", 250}, {"211", "2.50", 250}, {"0", "0.00", 0},
                 {"210", "210.00", 21000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        type("LabeledEditShagUp", QString::fromLatin1(c.typed));
        EXPECT_EQ(text("LabeledEditShagUp"), QString::fromLatin1(c.shown));
        EXPECT_EQ(window->TrackBarU->pageStep(), c.page);
        EXPECT_EQ(window->TrackBarU->singleStep(), c.page);
    }
}

// Saves pictures of both pages and of the vector image for a person to look at; nothing is
// compared.
TEST_F(TByHandsModTest, ScreenshotOfTheVectorPage)
{
    window->PageControlMain->setCurrentIndex(1);
    window->PaintBoxVDMouseDown(QPoint(250, 80));
    // The radio button moves the mouse handler to the current vector, so the second click leaves
    // the voltage vector where the first one put it.
    window->RadioButtonI->click();
    window->PaintBoxVDMouseDown(QPoint(120, 200));
    window->show();
    // Pending layout and paint events are handled first, so the picture shows the window in its
    // final state.
    QApplication::processEvents();
    window->grab().save(QStringLiteral("/tmp/byhands.png"));
    window->PageControlMain->setCurrentIndex(0);
    QApplication::processEvents();
    window->grab().save(QStringLiteral("/tmp/byhands-config.png"));
    window->vectorImage().save(QStringLiteral("/tmp/byhands-protocol.png"));
}

} // namespace
