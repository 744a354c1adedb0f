// The current-protection protocol: the document for a fixed input, what
// the window gives it, and the chart picture in the report.

#include "curpro/CurProProtocol.h"

#include "app/ModuleRegistry.h"
#include "app/ProtocolTabs.h"
#include "app/SharedTexts.h"
#include "app/TXQ2FormMain.h"
#include "common/IniFile.h"
#include "common/RtfFrame.h"
#include "curpro/CurProChart.h"
#include "curpro/TFormCurPro.h"
#include "device/DeviceState.h"
#include "relays/RelayGolden.h"

#include "support/DocumentPictures.h"
#include "support/DeviceStateReset.h"
#include "support/RecordingDialogs.h"
#include "support/TestPorts.h"
#include "support/WidgetApp.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QRadioButton>
#include <QTableWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr double Pi = 3.14159265358979323846;
// A fixed moment in UTC, so the date line does not depend on when the test runs and the document
// can be compared with a golden file.
const QDateTime When(QDate(2026, 12, 13), QTime(9, 30, 0), Qt::UTC);

// A relay with one definite-time characteristic and two test points, one
// of them measured; a 110 V supply; Russian locale.
CurProProtocolInput smallInput()
{
    // Filled by hand, so the RTF can be tested without any window. The header values hold quotes
    // and braces, and the second point has an empty Tср cell because it was not measured.
    CurProProtocolInput in;
    in.appTitle = QStringLiteral("Kelvary");
    in.caption = QStringLiteral("Токовая защита");
    const char* labels[5] = {"Организация", "Станция / подстанция", "Присоединение", "Устройство", "Проверяющий"};
    const char* values[5] = {"ООО \"Реле\"", "ПС 110 кВ {Южная}", "Ввод 1", "МТЗ", "Иванов И. И."};
    for (int i = 0; i < 5; ++i) {
        in.headerLabels[i] = QString::fromUtf8(labels[i]);
        in.headerValues[i] = QString::fromUtf8(values[i]);
    }
    in.auxPresent = true;
    in.auxVoltage = 110;
    // An entry is a label, a field width in pixels and a value. The angle is in radians: -Pi / 6
    // is written as -30,00.
    in.voltage[0] = {QStringLiteral("U, В"), 60, 57.7351};
    in.voltage[1] = {QStringLiteral("фU, °"), 50, -Pi / 6};
    in.voltage[2] = {QStringLiteral("f, Гц"), 70, 50};
    in.preFault[0] = {QStringLiteral("I, А"), 60, 0.5};
    in.preFault[1] = {QStringLiteral("T, с"), 40, 1.25};
    // Widths in pixels. They add up to 430 here and in the points table, but the factors differ:
    // 430 * 15 = 6450 twips against 430 * 20 = 8600.
    in.characteristics.columnWidths = {30, 200, 100, 100};
    in.characteristics.rows = {{QStringLiteral("№"), QStringLiteral("Характеристика"), QStringLiteral("Iуст, А"),
                                QStringLiteral("Tуст, с")},
                               {QStringLiteral("1"), QStringLiteral("Независимая"), QStringLiteral("2.000"),
                                QStringLiteral("1.500")}};
    in.points.columnWidths = {30, 80, 80, 80, 80, 80};
    in.points.rows = {{QStringLiteral("№"), QStringLiteral("I, А"), QStringLiteral("Tном, с"),
                       QStringLiteral("Tср, с"), QStringLiteral("Tmin, с"), QStringLiteral("Tmax, с")},
                      {QStringLiteral("1"), QStringLiteral("2,500"), QStringLiteral("1,5000"), QStringLiteral("1,5123"),
                       QStringLiteral("1,4250"), QStringLiteral("1,5750")},
                      {QStringLiteral("2"), QStringLiteral("3,000"), QStringLiteral("1,5000"), QString(),
                       QStringLiteral("1,4250"), QStringLiteral("1,5750")}};
    in.when = When;
    return in;
}

// The paragraphs of a document but for the date line, whose time differs
// from one protocol to the next.
QStringList paragraphs(const QTextDocument& document)
{
    QStringList out;
    // A table cell has a text block of its own, so contains() on the resulting list matches a
    // whole cell or paragraph, not a part of one.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        if (!block.text().startsWith(sharedTexts().TestTime))
            out.append(block.text());
    return out;
}

class CurProProtocolTest : public ::testing::Test {
protected:
    // Numbers in the protocol follow the default locale, here with a decimal comma. That setting
    // is global to the process, so TearDown puts the C locale back for the tests that follow.
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }
};

} // namespace

TEST_F(CurProProtocolTest, DocumentMatchesGoldenFile)
{
    const QByteArray rtf = curProProtocolRtf(smallInput());
    expectGolden(rtf, "curpro-protocol.golden.rtf");
    // The parameter tables stand at the header's indent, as wide as the fields.
    EXPECT_TRUE(rtf.contains("\\cellx1500\n")); // 300 + 60 px x 20
    // Cell borders in RTF are positions, not widths, so a width is added to the border before it:
    // 1500 + 50 * 20 = 2500, then 2500 + 70 * 20 = 3900.
    EXPECT_TRUE(rtf.contains("\\cellx2500\n")); // + 50 px
    EXPECT_TRUE(rtf.contains("\\cellx3900\n")); // + 70 px
    // The marker stands in a centred paragraph of its own; in the report the chart picture takes
    // its place.
    EXPECT_TRUE(rtf.contains("\\qc#Pic\\par\\pard\\par"));
    // The characteristics at 15 twips a pixel, the points at 20.
    EXPECT_TRUE(rtf.contains("\\cellx6450\n"));
    EXPECT_TRUE(rtf.contains("\\cellx8600\n"));
}

TEST_F(CurProProtocolTest, ValuesAreWrittenWithTheirDecimalsInTheLocale)
{
    // Checks rounding as well as the comma: 57.7351 becomes 57,74. The cell mark after each value
    // makes sure that no further digits follow.
    const QByteArray rtf = curProProtocolRtf(smallInput());
    // U 2 decimals, phi in degrees, f; Istart 3 and Tstart 2 decimals.
    for (const char* value : {"57,74\\cell", "-30,00\\cell", "50,00\\cell", "0,500\\cell", "1,25\\cell"})
        EXPECT_TRUE(rtf.contains(value)) << value;
    // A brace typed into a field stays text.
    EXPECT_TRUE(rtf.contains("\\{"));
}

// ---- the window and the main window.

namespace {

class CurProWindowProtocol : public CurProProtocolTest {
protected:
    void SetUp() override
    {
        CurProProtocolTest::SetUp();
        widgetApplication();
        resetDeviceState();
        sharedTexts().resetToBuiltIn();
        // The registry is emptied before the windows are built and gets them once both exist. It
        // is handed plain pointers, while the fixture owns the windows.
        moduleRegistry().clear();
        main = std::make_unique<TXQ2FormMain>(port);
        window = std::make_unique<TFormCurPro>();
        moduleRegistry().add(main.get());
        moduleRegistry().add(window.get());
        main->CurrentModule = 8;
        window->show();
    }
    void TearDown() override
    {
        // The registry is cleared first, since its pointers would dangle once the windows are
        // destroyed.
        moduleRegistry().clear();
        window.reset();
        main.reset();
        sharedTexts().resetToBuiltIn();
        resetDeviceState();
        CurProProtocolTest::TearDown();
    }

    // A definite-time characteristic and its test points.
    void addCharacteristicAndPoints()
    {
        window->ListBoxCharType->setCurrentRow(5);
        window->ButtonAddCharClick();
        window->ButtonAcceptClick();
        // A failure here only returns from this helper; the calling test runs on.
        ASSERT_FALSE(window->TestPoints.empty());
    }

    // The protocol as the main window's action makes it; its pictures.
    QList<QImage> createProtocol()
    {
        main->ActionCreateProtocolExecute();
        // The report has to settle before its document is read, or the pictures returned might not
        // be those of the finished protocol.
        main->protocols().settle();
        return pictures(*main->RichEditReport->document());
    }

    QString reportText() const { return main->RichEditReport->toPlainText(); }

    RecordingDialogs dialogs;
    // The main window is built on this port, so the port is declared first and is destroyed after
    // it.
    AbsentPort port;
    std::unique_ptr<TXQ2FormMain> main;
    std::unique_ptr<TFormCurPro> window;
};

} // namespace

TEST_F(CurProWindowProtocol, TheActionLeavesTheTablesAndTheChartInANewTab)
{
    addCharacteristicAndPoints();
    window->field(QStringLiteral("LabeledEditStancia"))->setText(QStringLiteral("ПС Южная"));
    const int tabs = main->protocols().count();

    const QList<QImage> images = createProtocol();
    ASSERT_EQ(images.size(), 1);
    EXPECT_EQ(images[0].size(), window->ChartChar->size());
    // Neither the document search nor the plain text may still find the marker: the picture
    // replaces it and does not stand beside it.
    EXPECT_EQ(RtfFrame::pictureMarkerPosition(*main->RichEditReport->document(), QStringLiteral("#Pic")), -1);
    EXPECT_FALSE(reportText().contains(QStringLiteral("#Pic")));
    EXPECT_EQ(main->protocols().count(), tabs + 1);

    const QStringList text = paragraphs(*main->RichEditReport->document());
    EXPECT_TRUE(reportText().contains(QStringLiteral("ПС Южная")));
    EXPECT_TRUE(text.contains(QStringLiteral("Доаварийный режим:")));
    EXPECT_TRUE(text.contains(QStringLiteral("Независимая")));
    // Every point as its grid row shows it.
    EXPECT_TRUE(text.contains(window->pointCell(1, int(window->TestPoints.size()))));
    // pointCell takes the column, then the row, with points counted from row 1. The line above
    // reads the current of the last point, this one the Tmax of the first.
    EXPECT_TRUE(text.contains(window->pointCell(5, 1)));

    // A second protocol gives a second tab with the same tables, shown from
    // its start.
    main->RichEditReport->moveCursor(QTextCursor::End);
    EXPECT_EQ(createProtocol().size(), 1);
    // The cursor was moved to the end before, so position 0 can only come from the second report
    // being shown.
    EXPECT_EQ(main->RichEditReport->textCursor().position(), 0);
    EXPECT_EQ(main->protocols().count(), tabs + 2);
    // Equal even if the two were made at different times, because paragraphs leaves the date line
    // out.
    EXPECT_EQ(paragraphs(*main->RichEditReport->document()), text);
}

TEST_F(CurProWindowProtocol, WithoutTestPointsThePointsTableHasTheHeaderAndOneRow)
{
    const CurProProtocolInput in = curProProtocolInput(*window, When);
    ASSERT_EQ(in.points.rows.size(), 2);
    EXPECT_EQ(in.points.rows[0].value(5), QStringLiteral("Tmax, с"));
    // Without points the header is still followed by a row of six blank cells, so the table keeps
    // its shape.
    EXPECT_EQ(in.points.rows[1], QStringList(6, QString()));
    EXPECT_EQ(in.points.columnWidths.size(), 6);
    for (int c = 0; c < 6; ++c)
        EXPECT_EQ(in.points.columnWidths[c], window->StringGridPoints->columnWidth(c));
    ASSERT_EQ(in.characteristics.rows.size(), 2);
    EXPECT_EQ(in.characteristics.rows[0].value(1), QStringLiteral("Характеристика"));

    // The report still takes it, with the picture.
    EXPECT_EQ(createProtocol().size(), 1);
}

TEST_F(CurProWindowProtocol, TheInputIsTheWindowAsItStands)
{
    // Set directly, without typing into the fields: the input takes these values from Params and
    // their widths from the edits. phi is passed on in radians and becomes degrees only when the
    // RTF is written.
    window->Params.U = 100;
    window->Params.phi = Pi / 2;
    window->Params.Istart = 0.25;
    const CurProProtocolInput in = curProProtocolInput(*window, When);
    EXPECT_EQ(in.caption, QStringLiteral("Токовая защита"));
    EXPECT_EQ(in.voltage[0].label, QStringLiteral("U, В"));
    EXPECT_EQ(in.voltage[0].width, window->field(QStringLiteral("LabeledEditU"))->width());
    EXPECT_EQ(in.voltage[0].value, 100.0);
    EXPECT_EQ(in.voltage[1].value, Pi / 2);
    EXPECT_EQ(in.voltage[2].width, window->field(QStringLiteral("LabeledEditF"))->width());
    EXPECT_EQ(in.preFault[0].value, 0.25);
    EXPECT_EQ(in.preFaultCaption, QStringLiteral("Доаварийный режим"));
    EXPECT_EQ(in.testTimeWord, QStringLiteral("Время проверки:"));
    EXPECT_EQ(in.when, When);
    EXPECT_FALSE(in.auxPresent);
}

TEST_F(CurProWindowProtocol, TypeCaptionsAreInTheLanguageInForce)
{
    // Added while the Russian texts are in force, so the English caption below shows that the
    // type's name is looked up when the input is built and not kept from the time of adding.
    addCharacteristicAndPoints();
    IniFile language;
    ASSERT_TRUE(language.loadFromFile(QStringLiteral(KELVARY_SOURCE_DIR "/Languages/English.ini")));
    // The shared texts and the window load the language separately, so a switch takes both calls.
    sharedTexts().loadLanguage(language);
    window->LoadLanguage(language);

    const CurProProtocolInput in = curProProtocolInput(*window, When);
    EXPECT_EQ(in.characteristics.rows[0].value(1), QStringLiteral("Characteristic"));
    EXPECT_EQ(in.characteristics.rows[1].value(1), QStringLiteral("Definite time"));
    EXPECT_EQ(in.preFaultCaption, QStringLiteral("Pre-fault state"));
    EXPECT_EQ(in.testTimeWord, QStringLiteral("Test time:"));

    createProtocol();
    const QStringList text = paragraphs(*main->RichEditReport->document());
    EXPECT_TRUE(text.contains(QStringLiteral("Definite time")));
    EXPECT_FALSE(text.contains(QStringLiteral("Независимая")));
    EXPECT_TRUE(text.contains(QStringLiteral("Pre-fault state:")));
}

TEST_F(CurProWindowProtocol, TheUsersZoomDoesNotChangeThePicture)
{
    addCharacteristicAndPoints();
    const QList<QImage> plain = createProtocol();
    ASSERT_EQ(plain.size(), 1);

    // What a mouse wheel and a drag leave on the chart.
    window->ChartChar->xAxis->scaleRange(0.25, 3);
    // These ranges would show another section of the curves. The image still has to match the
    // first pixel for pixel, so the picture must not depend on the ranges left on the screen.
    window->ChartChar->yAxis->setRange(10, 20);
    window->ChartChar->replot();
    const QList<QImage> zoomed = createProtocol();
    ASSERT_EQ(zoomed.size(), 1);
    EXPECT_EQ(zoomed[0].size(), plain[0].size());
    EXPECT_TRUE(zoomed[0] == plain[0]);
}

TEST_F(CurProWindowProtocol, ThePictureShowsTheScaleChosen)
{
    addCharacteristicAndPoints();
    ASSERT_TRUE(window->RadioAxisLog->isChecked());
    const QList<QImage> logarithmic = createProtocol();
    EXPECT_TRUE(window->ChartChar->logarithmic());
    EXPECT_EQ(window->ChartChar->xAxis->scaleType(), QCPAxis::stLogarithmic);

    // Item 1 is the linear scale and item 0 the logarithmic one. Going back to 0 at the end must
    // give the first picture again, with no trace of the linear scale.
    window->setAxisItem(1);
    const QList<QImage> linear = createProtocol();
    EXPECT_EQ(window->ChartChar->yAxis->scaleType(), QCPAxis::stLinear);
    ASSERT_EQ(logarithmic.size(), 1);
    ASSERT_EQ(linear.size(), 1);
    EXPECT_FALSE(logarithmic[0] == linear[0]);

    window->setAxisItem(0);
    EXPECT_TRUE(createProtocol()[0] == logarithmic[0]);
}

TEST_F(CurProWindowProtocol, AChartWithNoAreaLeavesNeitherPictureNorMarker)
{
    addCharacteristicAndPoints();
    // Only a chart freed of the window's minimum size can lose its area.
    window->ChartChar->setMinimumSize(0, 0);
    // With no area there is nothing to draw, yet the report has to be complete: the marker gone,
    // the tables kept and the cursor at the start.
    window->ChartChar->resize(0, 0);
    // The protocol is created first and then added to the tabs; both steps are called directly
    // here, not through the main window's action.
    window->CreateProtocol();
    main->protocols().AddCreatedProtocol();
    main->protocols().settle();
    EXPECT_TRUE(pictures(*main->RichEditReport->document()).isEmpty());
    EXPECT_FALSE(main->RichEditReport->toPlainText().contains(QStringLiteral("#Pic")));
    EXPECT_TRUE(paragraphs(*main->RichEditReport->document()).contains(QStringLiteral("Независимая")));
    EXPECT_EQ(main->RichEditReport->textCursor().position(), 0);
}
