/*
 * Drives the edit fields of a real TByHandsMod window: choose a quantity, put text in a field,
 * press Enter, then read back what the field shows and, in places, the window's own values. Both
 * tests build a new window for each case, but deviceState() is shared by the whole process, so its
 * values are set before the window is created. The second test runs its table once per locale.
 */
#include "manual/TByHandsMod.h"

#include "device/DeviceState.h"
#include "widgets/NumericField.h"
#include "support/Watchdog.h"
#include "support/LocaleCase.h"
#include "support/WidgetApp.h"
#include "support/ParamNames.h"

#include <QLineEdit>
#include <QLocale>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>
#include <string>

// Manual control's value, phase and step fields: what the numeric field
// accepts there, limited and rounded by the window's own rules.

namespace {

// A huge angle in a phase field (here pasted as digits, which the field
// admits) comes back at once as the same angle within one turn.
TEST(ManualPhaseField, HugeAngleIsReducedAtOnce)
{
    // Qt needs an application object before any widget is created.
    widgetApplication();
    QLocale::setDefault(QLocale::c());
    deviceState().GenerationState = genIdle;
    // The quantity is the index selected in ComboBoxCurV before the field is used.
    struct Case {
        const char* field;
        int quantity;
        const char* text;
    };
    const Case cases[] = {
        {"LabeledEditFazU", 0, "100000000000000000000"},
        {"LabeledEditFazI", 0, "-100000000000000000000"},
        {"EditRight", 1, "100000000000000000000"},
        {"LabeledEditFazU", 0, "1e300"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.text);
        TByHandsMod window;
        window.ComboBoxCurV->setCurrentIndex(c.quantity);
        // Called directly because QComboBox does not emit activated for a change made in code, and
        // emits no currentIndexChanged if the index stays the same.
        window.ComboBoxCurVSelect();
        QLineEdit* edit = QString::fromLatin1(c.field) == QLatin1String("EditRight")
                              ? window.EditRight
                              : window.field(QString::fromLatin1(c.field));
        edit->setText(QString::fromLatin1(c.text));
        {
            // The inner block ends the watchdog's life right after the key click, so the limit
            // covers only the handling of Enter. Neighbouring doubles near 1e20 are 16384 apart,
            // so taking off 360 changes nothing there, and a loop that removes one turn at a time
            // would never finish.
            const Watchdog watchdog("the phase field's Enter", std::chrono::seconds(30));
            QTest::keyClick(edit, Qt::Key_Return);
        }
        const std::optional<double> shown = NumericRules::parse(edit->text());
        // Stops the test if the text does not parse, since the optional is dereferenced below.
        ASSERT_TRUE(shown) << edit->text().toStdString();
        EXPECT_GT(*shown, -360.0);
        EXPECT_LT(*shown, 360.0);
        // LabeledEditFazI belongs to channel 1, the other fields to channel 0. The stored phase is
        // in radians, so its limit is one turn of 2 pi either way.
        const int ch = QString::fromLatin1(c.field) == QLatin1String("LabeledEditFazI") ? 1 : 0;
        EXPECT_GT(window.VectorPhases[ch], -2 * 3.14159265358979323846);
        EXPECT_LT(window.VectorPhases[ch], 2 * 3.14159265358979323846);
    }
}

// The value and step fields of the manual page: typed text, Enter, shown text.
struct FieldCase {
    const char* field;
    int quantity; // the vector slider's quantity, for EditRight and LabeledEditShag
    const char* typed;
    const char* shown;
};

// Amplitudes are clamped to full scale, so 350 becomes 300.00, while phases lose whole turns and
// keep their sign, so -400 becomes -40.00. Unreadable or empty text falls back to a value of the
// field's own, such as 50.00 for LabeledEditIf. Steps out of range are replaced, not clamped: 300
// in LabeledEditShagUp gives 1.00.
TEST_P(LocaleCase, ManualFieldsLimitRoundAndWriteBack)
{
    const FieldCase cases[] = {
        {"LabeledEditU", 0, "350", "300.00"},
        {"LabeledEditU", 0, "-5", "0.00"},
        {"LabeledEditU", 0, "", "0.00"},
        {"LabeledEditU", 0, "99.996", "100.00"},
        {"LabeledEditI", 0, "9.9996", "10.000"},
        {"LabeledEditI", 0, "41", "40.000"},
        {"LabeledEditFazU", 0, "400", "40.00"},
        {"LabeledEditFazU", 0, "-400", "-40.00"},
        {"LabeledEditFazU", 0, "360", "0.00"},
        {"LabeledEditFazI", 0, "720", "0.00"},
        {"LabeledEditFazI", 0, "x", "0.00"},
        {"LabeledEditUf", 0, "0", "1.00"},
        {"LabeledEditUf", 0, "1500", "1000.00"},
        {"LabeledEditIf", 0, "", "50.00"},
        {"LabeledEditIf", 0, "49.996", "50.00"},
        {"LabeledEditUp", 0, "500", "420.00"},
        {"LabeledEditUp", 0, "-12.345", "-12.35"},
        {"LabeledEditIp", 0, "-7.5", "-7.500"},
        {"LabeledEditShagUp", 0, "300", "1.00"},
        {"LabeledEditShagUp", 0, "2.5", "2.50"},
        {"LabeledEditShagUp", 0, "0", "0.00"},
        {"LabeledEditShagIp", 0, "0.25", "0.250"},
        {"LabeledEditShag", 1, "0.004", "0.01"},
        {"LabeledEditShag", 1, "400", "0.00"},
        {"LabeledEditShag", 2, "12.345", "12.35"},
        {"LabeledEditShag", 0, "0.005", "0.01"},
        {"EditRight", 2, "50", "50.00"},
        {"EditRight", 1, "-400", "-40.00"},
    };
    for (const FieldCase& c : cases) {
        DeviceState& s = deviceState();
        s.GenerationState = genIdle;
        // The expected 300.00 and 40.000 come from these two values.
        s.FullScale[0] = 300;
        s.FullScale[1] = 40;
        TByHandsMod window;
        window.ComboBoxCurV->setCurrentIndex(c.quantity);
        window.ComboBoxCurVSelect();
        QLineEdit* edit = QString::fromLatin1(c.field) == QLatin1String("EditRight")
                              ? window.EditRight
                              : window.field(QString::fromLatin1(c.field));
        ASSERT_NE(edit, nullptr) << c.field;
        // Typed and expected text both go through local(), so one table written with decimal
        // points serves both locales.
        edit->setText(local(c.typed));
        QTest::keyClick(edit, Qt::Key_Return);
        EXPECT_EQ(edit->text(), local(c.shown)) << c.field << " " << c.typed;
        if (QString::fromLatin1(c.field) == QLatin1String("LabeledEditUp") && QString::fromLatin1(c.typed) == "500") {
            // The slider counts hundredths with the sign reversed: 420.00 is at -42000.
            EXPECT_EQ(window.TrackBarU->value(), -42000);
        }
    }
    // The device state outlives this test, so the ratios are left at 1 for whatever runs next in
    // the process.
    deviceState().DcRatio[0] = 1.0f;
    deviceState().DcRatio[1] = 1.0f;
}

// The C locale writes a decimal point and de_DE a comma, so parsing and display are both checked
// with each separator.
INSTANTIATE_TEST_SUITE_P(PointAndComma, LocaleCase, ::testing::Values("C", "de_DE"),
                         [](const auto& info) { return paramName(info.param); });

} // namespace
