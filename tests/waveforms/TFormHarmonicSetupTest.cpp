// The harmonics window's setup file and protocol: saved from the window,
// loaded back into it through its dialogs, and the protocol in the main
// window's report with both charts.

#include "app/ModuleRegistry.h"
#include "app/ProtocolTabs.h"
#include "app/SharedTexts.h"
#include "app/TXQ2FormMain.h"
#include "common/IniFile.h"
#include "common/RtfFrame.h"
#include "device/DeviceState.h"
#include "waveforms/TFormHarmonic.h"
#include "waveforms/WaveformChart.h"

#include "relays/RelaySaveFailure.h"
#include "NewProtocolCaret.h"
#include "support/DocumentPictures.h"
#include "support/DeviceStateReset.h"
#include "support/LoadedFields.h"
#include "support/RecordingDialogs.h"
#include "support/TestFiles.h"
#include "support/TestPorts.h"
#include "support/WidgetApp.h"

#include <QGroupBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Gives each test a new harmonics window on a reset device state, with helpers that enter values
// the way the window accepts them and a fill() that makes a known setup. Language, locale and
// device state are global, so the destructor puts them back for the tests that follow.
class HarmonicSetupWindow : public ::testing::Test {
protected:
    HarmonicSetupWindow()
    {
        // Qt needs its application object before the first widget is created.
        widgetApplication();
        // The C locale fixes the decimal point in typed and shown numbers; under a locale with a
        // comma the expected texts would not match.
        QLocale::setDefault(QLocale::c());
        // Reset before the window is built, so that its limits do not come from values an earlier
        // test left behind.
        resetDeviceState();
        window = std::make_unique<TFormHarmonic>();
    }
    ~HarmonicSetupWindow() override
    {
        // The window goes first, so it no longer exists while the shared texts and the device
        // state are reset.
        window.reset();
        sharedTexts().resetToBuiltIn();
        resetDeviceState();
        QLocale::setDefault(QLocale::system());
    }

    // Setting the text alone does not commit it. The FieldAccepted() call is what makes the window
    // check and store the value.
    void type(const char* name, const QString& text)
    {
        window->field(QString::fromLatin1(name))->setText(text);
        window->FieldAccepted(QString::fromLatin1(name), true);
    }
    // A cell edit is taken when the grid reports the same text twice.
    void editCell(int channel, int column, int row, const QString& text)
    {
        window->StringGridHarmUSetEditText(channel, column, row, text);
        window->StringGridHarmUSetEditText(channel, column, row, text);
    }
    QString cell(int channel, int column, int row) const
    {
        // Rows are counted from 1 here, as in editCell(), while QTableWidget counts from 0. A cell
        // without an item reads as empty text.
        const QTableWidgetItem* item = window->grid(channel)->item(row - 1, column);
        return item ? item->text() : QString();
    }
    QString text(const char* name) const { return window->field(QString::fromLatin1(name))->text(); }

    // A voltage of two components, the second shown, and a current of one.
    void fill()
    {
        // The five header fields get distinct Cyrillic texts, "Поле 0" to "Поле 4", so a swapped
        // field or a lost encoding shows up after a round trip.
        for (int i = 0; i < 5; ++i) {
            const QString name = QString::fromLatin1(TFormHarmonic::HeaderFields[i]);
            window->field(name)->setText(QStringLiteral("Поле %1").arg(i));
        }
        // The amplitudes entered below lie within maximum x ratio: 100 is under 250 x 1 and 5 is
        // under 40 x 2, so none of them is cut.
        type("LabeledEditUmaxAC", QStringLiteral("250"));
        type("LabeledEditItrans", QStringLiteral("2"));
        type("LabeledEditT", QStringLiteral("0.5"));
        type("LabeledEditU", QStringLiteral("100"));
        type("LabeledEditUf", QStringLiteral("49.5"));
        type("LabeledEditI", QStringLiteral("5"));
        window->Phases[0] = 0.25;
        // Each click adds one component, and its row must exist before editCell() can write to it.
        window->ButtonAddHarmUClick(0);
        window->ButtonAddHarmUClick(0);
        editCell(0, 1, 1, QStringLiteral("100"));
        editCell(0, 2, 1, QStringLiteral("1"));
        // Three decimals on purpose: the grid shows only two, so a setup saved from the shown text
        // instead of the stored value would come back different.
        editCell(0, 1, 2, QStringLiteral("12.345"));
        editCell(0, 2, 2, QStringLiteral("5"));
        editCell(0, 3, 2, QStringLiteral("-90.125"));
        // Row 2 is the second component, Harmonics[0][1]. It becomes the only visible one.
        window->ToggleVisibility(0, 2);
        window->ButtonAddHarmUClick(1);
        editCell(1, 1, 1, QStringLiteral("80"));
        // Columns 1 to 4 are A, N, Phi and k. N and Phi are left alone, so this component is 80,
        // 0, 0, 20.
        editCell(1, 4, 1, QStringLiteral("20"));
    }

    // Takes the place of the file dialogs and message boxes: it answers with the paths in files
    // and records what was asked. Declared before the window, it is also destroyed after it.
    RecordingDialogs dialogs;
    std::unique_ptr<TFormHarmonic> window;
};

} // namespace

TEST_F(HarmonicSetupWindow, SavedSetupComesBackAfterChanges)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("harmonics.ini"));
    fill();
    ASSERT_TRUE(window->SaveSetupFileTo(path));
    EXPECT_EQ(window->lastSetupPath(), path);
    // A copy, because the components in the window are changed before the comparison.
    const std::vector<THarmonic> savedU = window->Harmonics[0];
    ASSERT_EQ(savedU.size(), 2u);
    // The order is visible, A, N, Phi, k. The values are the full ones that were typed, not the
    // two decimals in the grid.
    EXPECT_EQ(savedU[1], (THarmonic{true, 12.345, 5, -90.125, 0}));
    // The program frame's section goes into the file as well.
    EXPECT_TRUE(iniFromFile(path).SectionExists(QStringLiteral("Discrete")));

    // Changed everywhere, then loaded back.
    window->field(QStringLiteral("LabeledEditStancia"))->setText(QStringLiteral("другая"));
    type("LabeledEditT", QStringLiteral("3"));
    type("LabeledEditUf", QStringLiteral("60"));
    window->Phases[0] = 0;
    // The voltage now has three components and the current none, so the load has to remove one and
    // bring one back. Adding to the existing lists or keeping their lengths would fail.
    window->ButtonAddHarmUClick(0);
    window->ButtonDeleteHarmUClick(1);
    window->LoadSetupFileFrom(path);

    EXPECT_EQ(window->Harmonics[0], savedU);
    // The first value is false because fill() made only a voltage component visible.
    EXPECT_EQ(window->Harmonics[1], (std::vector<THarmonic>{{false, 80, 0, 0, 20}}));
    EXPECT_EQ(window->Phases[0], 0.25);
    EXPECT_EQ(window->lastSetupPath(), path);
    // The station is the second header field, index 1, hence "Поле 1".
    EXPECT_EQ(text("LabeledEditStancia"), QStringLiteral("Поле 1"));
    EXPECT_EQ(text("LabeledEditUmaxAC"), QStringLiteral("250.00"));
    EXPECT_EQ(text("LabeledEditItrans"), QStringLiteral("2.000"));
    EXPECT_EQ(text("LabeledEditT"), QStringLiteral("0.50"));
    EXPECT_EQ(text("LabeledEditU"), QStringLiteral("100.00"));
    EXPECT_EQ(text("LabeledEditUf"), QStringLiteral("49.50"));
    EXPECT_EQ(text("LabeledEditI"), QStringLiteral("5.000"));

    // The grids show two decimals of the full values; the set curves follow.
    ASSERT_EQ(window->StringGridHarmU->rowCount(), 2);
    ASSERT_EQ(window->StringGridHarmI->rowCount(), 1);
    // The shown values round halves away from zero: -90.125 becomes -90.13. The stored numbers
    // compared above keep all their decimals.
    const QString rowU2[4] = {QStringLiteral("12.35"), QStringLiteral("5.00"), QStringLiteral("-90.13"),
                              QStringLiteral("0.00")};
    for (int column = 1; column <= 4; ++column)
        EXPECT_EQ(cell(0, column, 2), rowU2[column - 1]) << column;
    EXPECT_EQ(cell(1, 4, 1), QStringLiteral("20.00"));
    // A test time of 0.5 s gives 5000 points, one for every 0.1 ms.
    EXPECT_EQ(window->series(0).setPoints(), 5000u);
    // A chart has two curves of its own and then one per component, so two components make four.
    // Curve 2 belongs to the first component, which is hidden, and curve 3 to the second, which is
    // shown.
    EXPECT_EQ(window->ChartU->curveCount(), 4);
    EXPECT_FALSE(window->ChartU->curve(2)->visible());
    EXPECT_TRUE(window->ChartU->curve(3)->visible());
}

TEST_F(HarmonicSetupWindow, LoadingAFileWithoutComponentsLeavesOneEmptyRow)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("other.ini"));
    // The Unit here is not the "Harmonics" that this window writes, and the file is still loaded:
    // its Organization arrives and everything it lacks falls to the defaults.
    ASSERT_TRUE(writeFileBytes(path, "[Head]\r\nUnit=CurPro\r\nOrganization=X\r\n"));
    // The window is filled first, so the emptiness and the defaults checked below must come from
    // the load and not from a new window.
    fill();
    window->LoadSetupFileFrom(path);
    for (int c = 0; c < 2; ++c) {
        EXPECT_TRUE(window->Harmonics[c].empty());
        // The grid keeps one blank row while the component list is empty, so the row count must
        // not be taken for the number of components.
        EXPECT_EQ(window->grid(c)->rowCount(), 1);
        for (int column = 0; column < 5; ++column)
            EXPECT_TRUE(cell(c, column, 1).isEmpty());
        EXPECT_EQ(window->chart(c)->curveCount(), 2);
    }
    EXPECT_EQ(text("LabeledEditOrganizacia"), QStringLiteral("X"));
    // Missing keys give the defaults 1 s, 50 Hz and 300 V. They do not keep the 0.5, 49.5 and 250
    // that fill() had entered.
    EXPECT_EQ(text("LabeledEditT"), QStringLiteral("1.00"));
    EXPECT_EQ(text("LabeledEditUf"), QStringLiteral("50.00"));
    EXPECT_EQ(text("LabeledEditUmaxAC"), QStringLiteral("300.00"));
}

TEST_F(HarmonicSetupWindow, LoadCapsTheMaximaAndAmplitudesByTheTestSet)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.ini"));
    // Each value but DC_Imax breaks a limit: 400 V and 350 V are above 300 V, the ratio and the
    // time are below their least, and 20 A is far above what the loaded maximum and ratio allow.
    ASSERT_TRUE(writeFileBytes(path, "[Maximums]\r\nDC_Umax=400\r\nDC_Imax=4.5\r\nkI=0\r\n"
                                     "[Parameters]\r\nTestTime=-3\r\nAC0=350\r\nAC1=20\r\n"));
    window->LoadSetupFileFrom(path);
    // The maxima and ratios have to be settled before the amplitudes are limited. Only with the
    // ratio already raised to 0.05 does AC1=20 end at 4.5 x 0.05 = 0.225.
    EXPECT_EQ(window->Maxima[0], 300.0f);
    EXPECT_EQ(text("LabeledEditUmaxAC"), QStringLiteral("300.00"));
    EXPECT_EQ(window->Amplitudes[0], 300.0);
    EXPECT_EQ(text("LabeledEditU"), QStringLiteral("300.00"));
    // A zero ratio is held to the field's least, the current to 4.5 A x 0.05.
    EXPECT_EQ(window->Ratios[1], 0.05);
    EXPECT_EQ(text("LabeledEditI"), QStringLiteral("0.225"));
    // A negative time becomes 0, and a time of 0 gives a set curve without points.
    EXPECT_EQ(window->TestTime, 0.0);
    EXPECT_EQ(window->series(0).setPoints(), 0u);
}

// Every value a file gives passes the rule of the field or cell that shows
// it: a frequency 1 Hz up to the test set's highest, an amplitude 0 up to
// maximum x ratio, the test time 0..1000 s, a component what its cell
// takes; a number that does not parse gives the key's default.
TEST_F(HarmonicSetupWindow, EveryLoadedValuePassesTheRuleOfItsField)
{
    struct Case {
        // The whole content of a setup file; whatever it leaves out takes its default.
        const char* text;
        const char* field; // or nullptr: cell (channel, column) of row 1
        int channel;
        int column;
        const char* shown;
    };
    // Values beyond a limit end at that limit, but nan gives the default: f0=nan shows 50.00 while
    // f0=0.01 shows 1.00. With kI=2 the current may reach 40 x 2 = 80. The component cases also
    // state HarmonicsCount, since a component is read only when the count covers it; section
    // Harmonica1_0 is the first component of channel 1. Cells are held to -99999..99999.
    const Case cases[] = {
        {"[Parameters]\nf0=-1e300\n", "LabeledEditUf", 0, 0, "1.00"},
        {"[Parameters]\nf0=1e300\n", "LabeledEditUf", 0, 0, "1000.00"},
        {"[Parameters]\nf0=0.01\n", "LabeledEditUf", 0, 0, "1.00"},
        {"[Parameters]\nf0=nan\n", "LabeledEditUf", 0, 0, "50.00"},
        {"[Parameters]\nf1=-1e300\n", "LabeledEditIf", 0, 0, "1.00"},
        {"[Parameters]\nf1=1500\n", "LabeledEditIf", 0, 0, "1000.00"},
        {"[Parameters]\nf1=60.5\n", "LabeledEditIf", 0, 0, "60.50"},
        {"[Parameters]\nAC0=-1e300\n", "LabeledEditU", 0, 0, "0.00"},
        {"[Parameters]\nAC0=1e300\n", "LabeledEditU", 0, 0, "300.00"},
        {"[Parameters]\nAC0=-5\n", "LabeledEditU", 0, 0, "0.00"},
        {"[Parameters]\nAC0=NaN\n", "LabeledEditU", 0, 0, "0.00"},
        {"[Parameters]\nAC1=-1e300\n", "LabeledEditI", 0, 0, "0.000"},
        {"[Maximums]\nkI=2\n[Parameters]\nAC1=1e300\n", "LabeledEditI", 0, 0, "80.000"},
        {"[Parameters]\nTestTime=-1e300\n", "LabeledEditT", 0, 0, "0.00"},
        {"[Parameters]\nHarmonicsCount0=1\n[Harmonica0_0]\nA=1e300\n", nullptr, 0, 1, "99999.00"},
        {"[Parameters]\nHarmonicsCount0=1\n[Harmonica0_0]\nN=-1e300\n", nullptr, 0, 2, "-99999.00"},
        {"[Parameters]\nHarmonicsCount1=1\n[Harmonica1_0]\nPhi=1e20\n", nullptr, 1, 3, "99999.00"},
        {"[Parameters]\nHarmonicsCount1=1\n[Harmonica1_0]\nk=nan\n", nullptr, 1, 4, "0.00"},
        {"[Parameters]\nHarmonicsCount1=1\n[Harmonica1_0]\nk=-2.5\n", nullptr, 1, 4, "-2.50"},
    };
    // The span is built explicitly because template argument deduction does not convert an array
    // to a span. The callback gets a window with the case loaded and reads either the named field
    // or the cell of the first row.
    forEachLoaded<TFormHarmonic>(std::span<const Case>(cases), [](TFormHarmonic& loading, const Case& k) {
        const QString shown = k.field ? loading.field(QString::fromLatin1(k.field))->text()
                                      : loading.grid(k.channel)->item(0, k.column)->text();
        EXPECT_EQ(shown, QString::fromLatin1(k.shown));
    });
}

// The frequency fields' top is the connected test set's highest frequency.
TEST_F(HarmonicSetupWindow, LoadedFrequenciesStayWithinTheTestSetsHighest)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("high.ini"));
    ASSERT_TRUE(writeFileBytes(path, "[Parameters]\nf0=600\nf1=400\n"));
    // Set after the window was built, so the load has to use the test set's present limit: 600 is
    // cut to 500, and 400 passes unchanged.
    deviceState().MaxFrequency = 500;
    window->LoadSetupFileFrom(path);
    EXPECT_EQ(window->Frequencies[0], 500.0);
    EXPECT_EQ(window->Frequencies[1], 400.0);
    EXPECT_EQ(text("LabeledEditUf"), QStringLiteral("500.00"));
}

// A component cell takes what the fields take: digits, one separator and a
// leading minus, held to what the cell shows; any other text (an exponent,
// a space, a second minus) keeps the value.
TEST_F(HarmonicSetupWindow, ComponentCellsTakeWhatTheFieldsTake)
{
    struct Case {
        const char* typed;
        // The stored value is checked apart from the shown text, so a cell that only displays the
        // limited number would fail.
        double stored;
        const char* shown;
    };
    // A 7 in the result means the text was refused, since the cell holds 7 before each entry.
    // Numbers out of range are accepted and held, so 123456 gives 99999. A comma is refused
    // because the separator in this locale is the point, and an empty text does not clear the
    // value to 0.
    const Case cases[] = {
        {"12.5", 12.5, "12.50"},
        {"-3", -3, "-3.00"},
        {"123456", 99999, "99999.00"},
        {"-99999999", -99999, "-99999.00"},
        {"1e20", 7, "7.00"},
        {"1E2", 7, "7.00"},
        {" 5", 7, "7.00"},
        {"5-", 7, "7.00"},
        {"--5", 7, "7.00"},
        {"1.2.3", 7, "7.00"},
        {"1,5", 7, "7.00"},
        {"inf", 7, "7.00"},
        {"", 7, "7.00"},
    };
    window->ButtonAddHarmUClick(1);
    for (const Case& k : cases) {
        // Adds the typed text to each failure inside the loop, where otherwise only the column
        // would be named.
        SCOPED_TRACE(k.typed);
        for (int column = 1; column <= 4; ++column) {
            // Puts the known value back before each entry, so a refused text cannot pass on what
            // an earlier case left.
            editCell(1, column, 1, QStringLiteral("7"));
            editCell(1, column, 1, QString::fromLatin1(k.typed));
            const THarmonic& h = window->Harmonics[1][0];
            // The order has to follow columns 1 to 4 of the grid, since column - 1 picks the
            // member to compare.
            const double values[4] = {h.A, h.N, h.Phi, h.k};
            EXPECT_EQ(values[column - 1], k.stored) << column;
            EXPECT_EQ(cell(1, column, 1), QString::fromLatin1(k.shown)) << column;
        }
    }
}

TEST_F(HarmonicSetupWindow, ButtonsRunTheDialogsWithTheWindowsTexts)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("chosen.ini"));
    fill();
    // The path the next file dialog returns as the user's choice. Once it is used up, a dialog
    // counts as cancelled.
    dialogs.files = {path};
    window->ButtonSave->click();
    ASSERT_EQ(dialogs.fileDialogs.size(), 1u);
    EXPECT_TRUE(dialogs.fileDialogs[0].save);
    EXPECT_EQ(dialogs.fileDialogs[0].request.objectName, QStringLiteral("SaveIniDialog"));
    EXPECT_EQ(dialogs.fileDialogs[0].request.title, window->SaveIniDialogTitle);
    // Reading the file back shows that the button really saved to the chosen path and marked the
    // file as this window's kind.
    EXPECT_EQ(iniFromFile(path).ReadString(QStringLiteral("Head"), QStringLiteral("Unit"), {}),
              QStringLiteral("Harmonics"));

    // A second, new window, so that the two components it ends up with can only have come from the
    // file.
    TFormHarmonic other;
    dialogs.files = {path};
    other.ButtonLoad->click();
    ASSERT_EQ(dialogs.fileDialogs.size(), 2u);
    EXPECT_FALSE(dialogs.fileDialogs[1].save);
    EXPECT_EQ(dialogs.fileDialogs[1].request.objectName, QStringLiteral("OpenIniDialog"));
    EXPECT_EQ(other.Harmonics[0].size(), 2u);
    EXPECT_EQ(other.lastSetupPath(), path);

    // A cancelled dialog changes nothing.
    other.ButtonLoadClick();
    other.ButtonSaveClick();
    // The last path used is offered again the next time a dialog opens.
    EXPECT_EQ(dialogs.fileDialogs[2].request.fileName, path);
    EXPECT_EQ(other.Harmonics[0].size(), 2u);
    // Neither the save, the load nor the cancelled dialogs may bring up a message box.
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(HarmonicSetupWindow, FailedSaveOpensTheSaveFailureBox)
{
    QTemporaryDir dir;
    const QString loaded = dir.filePath(QStringLiteral("loaded.ini"));
    ASSERT_TRUE(writeFileBytes(loaded, "[Parameters]\r\nHarmonicsCount0=1\r\n"));
    expectFailedSaveKeepsTheOldFile<TFormHarmonic>(loaded, QStringLiteral("harmonics.ini"));
}

// ---- the protocol in the main window's report.

namespace {

// Adds the main window, whose report takes the protocol, and registers both windows so that the
// main window can reach the harmonics one.
class HarmonicProtocolWindow : public HarmonicSetupWindow {
protected:
    HarmonicProtocolWindow()
    {
        moduleRegistry().clear();
        // The base fixture has already built a harmonics window. It is dropped and built again
        // after the main window, so that the two are created in that order.
        window.reset();
        main = std::make_unique<TXQ2FormMain>(port);
        window = std::make_unique<TFormHarmonic>();
        moduleRegistry().add(main.get());
        moduleRegistry().add(window.get());
        // Chooses the module whose protocol the main window's create action makes.
        main->CurrentModule = 10;
        // The charts get their laid-out sizes once the window is shown, and the report's pictures
        // are compared with those sizes.
        window->show();
    }
    ~HarmonicProtocolWindow() override
    {
        // The registry holds plain pointers to both windows, so it is cleared before either of
        // them is destroyed.
        moduleRegistry().clear();
        window.reset();
        main.reset();
    }

    // Declared before the main window that is built on it, so it is destroyed after that window.
    AbsentPort port;
    std::unique_ptr<TXQ2FormMain> main;
};

} // namespace

TEST_F(HarmonicProtocolWindow, ReportHoldsBothChartsAndNoMarkerText)
{
    fill();
    // The station is given a text that looks just like a picture marker. Putting in the pictures
    // must replace the report's own markers and leave this one alone.
    window->field(QStringLiteral("LabeledEditStancia"))->setText(QStringLiteral("#Pic1"));
    const int tabs = main->protocols().count();
    main->ActionCreateProtocolExecute();
    // The report is read only after settle(), so that the new tab and its pictures are in place.
    main->protocols().settle();
    EXPECT_EQ(main->protocols().count(), tabs + 1);

    const QTextDocument& report = *main->RichEditReport->document();
    const QList<QImage> images = pictures(report);
    // An ASSERT, because both images are accessed by index below.
    ASSERT_EQ(images.size(), 2);
    // Each chart as large as it is laid out in the window.
    EXPECT_EQ(images[0].size(), window->ChartU->size());
    EXPECT_EQ(images[1].size(), window->ChartI->size());
    // A result of -1 means no marker was found. The station's "#Pic1" is still in the text at this
    // point, so the search has to tell a real marker from the same characters typed by a user.
    for (const char* marker : {"#Pic1", "#Pic2"})
        EXPECT_EQ(RtfFrame::pictureMarkerPosition(report, QLatin1String(marker)), -1) << marker;
    // Only the station's text still reads "#Pic1".
    EXPECT_EQ(report.toPlainText().count(QStringLiteral("#Pic")), 1);

    // The window's own call shows its protocol with the caret at the start.
    expectNewProtocolShownWithCaretAtStart(*main, *window);
    EXPECT_EQ(pictures(*main->RichEditReport->document()).size(), 2);
}

TEST_F(HarmonicProtocolWindow, OnlyChannelsWithComponentsArePictured)
{
    // Three components in the current channel and none in the voltage one. The single picture
    // expected below shows that pictures go by channel and not by component.
    window->ButtonAddHarmUClick(1);
    window->ButtonAddHarmUClick(1);
    window->ButtonAddHarmUClick(1);
    // The protocol is made and added in two separate steps here, without the main window's action:
    // CreateProtocol() has to come first, as AddCreatedProtocol() takes what it produced.
    window->CreateProtocol();
    main->protocols().AddCreatedProtocol();
    main->protocols().settle();
    const QTextDocument& report = *main->RichEditReport->document();
    EXPECT_EQ(pictures(report).size(), 1);
    const QString text = report.toPlainText();
    EXPECT_FALSE(text.contains(QStringLiteral("#Pic")));
    // A channel left out loses its heading too, and its unused marker must not remain in the text.
    EXPECT_FALSE(text.contains(window->GroupBoxU->title()));
    EXPECT_TRUE(text.contains(window->GroupBoxI->title()));
}
