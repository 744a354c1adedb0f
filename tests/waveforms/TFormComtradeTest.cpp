// The digigrams window without a link: its components, fields and limits,
// view, colours and texts.

#include "ComtradeWindowRig.h"
#include "FieldGeometry.h"

#include "app/SharedTexts.h"
#include "common/IniFile.h"
#include "device/DeviceState.h"
#include "waveforms/WaveformChart.h"
#include "support/HangGuard.h"

#include <QAction>
#include <QCheckBox>

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

// ---- construction.

TEST_F(ComtradeWindow, StartsIdleWithTheDeviceMaximaAndNoRecording)
{
    // The number matters to the run buttons: in ALanguageTakesTheSharedTexts an ActiveTestMode of
    // 12, the same value as this Tag, leaves the start button reading Start, while 13 makes it
    // read Stop.
    EXPECT_EQ(window->Tag, 12);
    EXPECT_EQ(window->windowTitle(), "Цифрограммы");
    // Components are looked up by objectName, so renaming one breaks this list even when the
    // member keeps its name. EXPECT rather than ASSERT lets the loop report every missing name in
    // one run, and the streamed name tells which one it was.
    for (const char* name :
         {"PageControlMain", "TabSheetConfig", "TabSheetData", "TabSheetTest", "GroupBoxInfo", "GroupBoxLoadSave",
          "GroupBoxPeremennijTok", "GroupBoxKoeffTrans", "GroupBoxComtradeInfo", "CheckBoxDef", "ButtonLoad",
          "ButtonSave", "BitBtnOpenComtrade", "StringGridFdiscr", "DFrameProgram", "ChartComtrade",
          "PageControlChannels", "TabSheetA", "TabSheetD", "StringGridChannelsA", "StringGridChannelsD", "ButtonU",
          "ButtonI", "PopupMenuWINDOS", "ANSI_menu", "OEM_menu", "ChartU", "ChartI", "FrameD", "PanelLeft",
          "StringGridAC", "ButtonNone", "RadioGroupShow", "ProgressBarTest", "BitBtnLoad", "BitBtnStart",
          "LabeledEditStationNameLabel", "LabeledEditDate2", "LabeledEditProveriajushij"})
        EXPECT_TRUE(window->findChild<QObject*>(QString::fromLatin1(name))) << name;
    EXPECT_EQ(window->PageControlMain->count(), 3);
    EXPECT_EQ(window->PageControlMain->currentWidget(), window->TabSheetConfig);
    // With no recording loaded there is nothing to play, so the button already carries its text
    // but cannot be pressed.
    EXPECT_FALSE(window->BitBtnStart->isEnabled());
    EXPECT_EQ(window->BitBtnStart->text(), sharedTexts().Start);
    EXPECT_EQ(window->BitBtnLoad->text(), sharedTexts().UpLoad);
    EXPECT_EQ(window->TimerTest->interval(), 100u);
    EXPECT_FALSE(window->TimerProgress->enabled());
    // An empty bar, not a busy one (a range of 0..0 shows itself busy).
    EXPECT_GT(window->ProgressBarTest->maximum(), 0);
    EXPECT_EQ(window->ProgressBarTest->value(), 0);

    // The number of decimals is part of the check: two for the voltage maximum, three for the
    // current maximum and for both ratios. The field cases further down rely on the same formats.
    EXPECT_EQ(edit("LabeledEditUmaxAC")->text(), "300.00");
    EXPECT_EQ(edit("LabeledEditImaxAC")->text(), "40.000");
    EXPECT_EQ(edit("LabeledEditUtrans")->text(), "1.000");
    EXPECT_EQ(edit("LabeledEditItrans")->text(), "1.000");
    EXPECT_TRUE(edit("LabeledEditStationName")->isReadOnly());
    EXPECT_DOUBLE_EQ(window->Tick, 0.0001);
    // Both outputs start at -1, which no channel index can equal, because nothing is loaded that
    // could be assigned to them.
    EXPECT_EQ(window->ChNumber[0], -1);
    EXPECT_EQ(window->ChNumber[1], -1);

    // Comparing whole lists checks the number and the order of the columns as well as their texts,
    // so an added or swapped column fails here.
    EXPECT_EQ(headers(window->StringGridChannelsA),
              QStringList({"№", "Канал", "Фаза", "Цепь / Компонент", "Ед.", "Множитель", "Смещение", "Сдвиг, мкс",
                           "Min", "Max"}));
    EXPECT_EQ(headers(window->StringGridChannelsD), QStringList({"№", "Канал", "Норм. состояние"}));
    EXPECT_EQ(headers(window->StringGridFdiscr), QStringList({"Частота, Гц", "№ п.в."}));
    // The channel grids keep one row even with no channels, so a row count of 1 does not mean that
    // a channel exists.
    EXPECT_EQ(window->StringGridChannelsA->rowCount(), 1);
    EXPECT_EQ(window->StringGridChannelsD->rowCount(), 1);
    // item() returns null for a cell that was never given an item, and these lines dereference it
    // directly. A missing cell would therefore crash the test instead of failing it.
    EXPECT_EQ(window->StringGridAC->item(0, 0)->text(), "U");
    EXPECT_EQ(window->StringGridAC->item(1, 0)->text(), "I");
    // Row 0 is the voltage and row 1 the current; column 1 holds the scale and column 2 the skew.
    // The starting values, scale 1 and skew 0, leave a signal unchanged.
    EXPECT_EQ(window->StringGridAC->item(0, 1)->text(), "1.0000");
    EXPECT_EQ(window->StringGridAC->item(1, 2)->text(), "0.0000");
    EXPECT_TRUE(window->ANSI_menu->isChecked());

    // The data chart stays without curves, title and axis label until a recording is read, whereas
    // the two output charts below have their titles and curves from the start.
    EXPECT_EQ(window->ChartComtrade->curveCount(), 0);
    EXPECT_EQ(window->ChartComtrade->title(), "");
    EXPECT_EQ(window->ChartComtrade->yAxis->label(), "");
    EXPECT_EQ(window->ChartU->title(), "Канал напряжения");
    EXPECT_EQ(window->ChartI->title(), "Канал тока");
    for (int output = 0; output < 2; ++output) {
        WaveformChart* chart = window->chart(output);
        // An ASSERT, because the next lines dereference curve 0 and curve 1. Curve 0 is the set
        // curve and curve 1 the result curve.
        ASSERT_EQ(chart->curveCount(), 2);
        EXPECT_TRUE(chart->curve(0)->visible());
        EXPECT_FALSE(chart->curve(1)->visible());
        EXPECT_EQ(chart->curve(0)->pointCount(), 0u);
    }
    // The left axes span the outputs' limits, maximum x ratio.
    EXPECT_DOUBLE_EQ(window->ChartU->yAxis->range().upper, 300.0);
    // The axes are symmetrical about zero: 40 A x ratio 1 gives -40 at the bottom, just as 300 V x
    // 1 gives 300 at the top of the voltage chart.
    EXPECT_DOUBLE_EQ(window->ChartI->yAxis->range().lower, -40.0);
    // The checked button has to agree with the curve visibility tested above: the set curves
    // shown, the result curves hidden.
    EXPECT_TRUE(window->RadioShowSet->isChecked());
}

// ---- fields.

struct FieldCase {
    // The objectName of the edit field, as type() takes it.
    const char* name;
    const char* typed;
    // The text the field shows once the entry has been accepted, which may differ from what was
    // typed.
    const char* shown;
    // Reads the stored number the field stands for. Keeping the reader in the case lets one test
    // body cover the maxima and the ratios of both outputs.
    std::function<double(const TFormComtrade&)> value;
    double expected;
};

// Takes its window from the ComtradeWindow fixture and its case from WithParamInterface.
// GoogleTest builds a new fixture for each parameter, so no case sees what an earlier one typed.
class ComtradeFields : public ComtradeWindow, public ::testing::WithParamInterface<FieldCase> {};

// Checks the shown text and the stored number separately, because a field could show a limited
// value and still store the typed one. Where an entry is refused, the expected value is the one a
// new window starts with.
TEST_P(ComtradeFields, LimitStoreAndShow)
{
    const FieldCase& c = GetParam();
    EXPECT_EQ(type(c.name, QString::fromLatin1(c.typed)), c.shown);
    // EXPECT_DOUBLE_EQ allows only a few units in the last place of a double, so an expected value
    // that passed through float must be written as a float literal in the table.
    EXPECT_DOUBLE_EQ(c.value(*window), c.expected);
}

// Widening to double keeps the float rounding of the stored maximum. That is why the table expects
// 1.13f and 0.005f: the double 1.13 is too far from the float nearest to 1.13 to pass.
const auto maxU = [](const TFormComtrade& w) { return double(w.Maximum[0]); };
const auto maxI = [](const TFormComtrade& w) { return double(w.Maximum[1]); };
// The ratios come back without a conversion, so their expected values are plain doubles such as
// 0.1 and 0.05.
const auto kU = [](const TFormComtrade& w) { return w.Ratio[0]; };
const auto kI = [](const TFormComtrade& w) { return w.Ratio[1]; };

// A voltage of 500 is held to 300, but 0.005 also ends at 300.00 rather than at some least value,
// while the current field accepts 0.005. Typing 1.125 stores the rounded 1.13, so the number kept
// equals the number shown. "abc" leaves the old value. The voltage ratio is held to 0.1..10, so 12
// gives 10 and 0.01 gives 0.1; the current ratio has a lower floor and takes 0.05 as typed.
INSTANTIATE_TEST_SUITE_P(Table, ComtradeFields,
                         ::testing::Values(FieldCase{"LabeledEditUmaxAC", "500", "300.00", maxU, 300.0},
                                           FieldCase{"LabeledEditUmaxAC", "0.005", "300.00", maxU, 300.0},
                                           FieldCase{"LabeledEditUmaxAC", "1.125", "1.13", maxU, 1.13f},
                                           FieldCase{"LabeledEditUmaxAC", "abc", "300.00", maxU, 300.0},
                                           FieldCase{"LabeledEditImaxAC", "0.005", "0.005", maxI, 0.005f},
                                           FieldCase{"LabeledEditImaxAC", "50", "40.000", maxI, 40.0},
                                           FieldCase{"LabeledEditUtrans", "12", "10.000", kU, 10.0},
                                           FieldCase{"LabeledEditUtrans", "0.01", "0.100", kU, 0.1},
                                           FieldCase{"LabeledEditUtrans", "0.1", "0.100", kU, 0.1},
                                           FieldCase{"LabeledEditItrans", "0.05", "0.050", kI, 0.05},
                                           FieldCase{"LabeledEditItrans", "2.5", "2.500", kI, 2.5}));

// A new ratio widens the output's axis to maximum x ratio.
TEST_F(ComtradeWindow, ARatioSetsTheAxisOfItsOutput)
{
    // The maximum stays at 300, so a ratio of 2 gives 300 x 2 = 600, and both ends of the axis
    // have to move.
    type("LabeledEditUtrans", QStringLiteral("2"));
    EXPECT_DOUBLE_EQ(window->ChartU->yAxis->range().upper, 600.0);
    EXPECT_DOUBLE_EQ(window->ChartU->yAxis->range().lower, -600.0);
}

// A test set that reports a smaller full scale lowers the maxima.
TEST_F(ComtradeWindow, DeviceLimitsLowerTheMaxima)
{
    // The limit is the full scale times the DC ratio: 125 x 1.4 = 175, which is below the 300 the
    // window started with.
    deviceState().FullScale[0] = 125.0f;
    deviceState().DcRatio[0] = 1.4f;
    // The device state is plain data here, and this call makes the window take it over. The field
    // and the axis both have to follow; with the ratio still 1 the axis ends at 175 too.
    window->ApplyDeviceLimits();
    EXPECT_EQ(edit("LabeledEditUmaxAC")->text(), "175.00");
    EXPECT_DOUBLE_EQ(window->ChartU->yAxis->range().upper, 175.0);
}

// The COMTRADE panel shows its texts whole, a twelve-letter station name
// and both time stamps among them, and each in its tooltip too.
TEST_F(ComtradeWindow, TheComtradePanelShowsItsTextsWhole)
{
    // The directory macro expands to a string literal, which the compiler joins with the rest of
    // the path. The path is fixed when the test is built.
    window->ReadComtradeFile(QStringLiteral(KELVARY_COMTRADE_DIR "/python-comtrade/sample_ascii.cfg"));
    // The fields get their final sizes only when the window is shown and laid out. Measured
    // earlier, the room for the text would say nothing about what a user sees.
    window->show();
    // An ASSERT, because the measurements below mean nothing for a window that never appeared.
    // HangGuardMs bounds the wait.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), HangGuardMs));
    // The known long texts are checked first, so that the loop is certain to measure them and not
    // some shorter content.
    EXPECT_EQ(edit("LabeledEditStationName")->text(), "SMARTSTATION");
    EXPECT_EQ(edit("LabeledEditDate1")->text(), "12/01/2011,05:55:30.075011");
    for (const char* name : {"LabeledEditStationName", "LabeledEditStationID", "LabeledEditChannelsCount",
                             "LabeledEditCountA", "LabeledEditCountD", "LabeledEditFreq", "LabeledEditDisCount",
                             "LabeledEditDate1", "LabeledEditDate2"}) {
        const QString text = edit(name)->text();
        // An empty text would fit into any field, so without this check the next one could pass
        // with nothing loaded.
        EXPECT_FALSE(text.isEmpty()) << name;
        // textRoom() adds the measurements to the failure message, which helps when the result
        // depends on the fonts of the machine.
        EXPECT_TRUE(showsWhole(edit(name), text)) << name << " " << textRoom(edit(name));
        EXPECT_EQ(edit(name)->toolTip(), text) << name;
    }
}

// ---- view and colours.

TEST_F(ComtradeWindow, TheViewShowsEitherTheSetOrTheResultCurves)
{
    // Item 1 is the result view and item 0 the set view. The handler is called directly, so this
    // also checks that it moves the radio button and viewItem() along with the curves.
    window->RadioGroupShowClick(1);
    EXPECT_TRUE(window->RadioShowResult->isChecked());
    EXPECT_EQ(window->viewItem(), 1);
    for (WaveformChart* chart : {window->ChartU, window->ChartI}) {
        EXPECT_FALSE(chart->curve(0)->visible());
        EXPECT_TRUE(chart->curve(1)->visible());
    }
    // Going back shows that the handler sets both visibilities each time; one that only revealed
    // the chosen curve would leave curve 1 visible here.
    window->RadioGroupShowClick(0);
    EXPECT_TRUE(window->ChartU->curve(0)->visible());
    EXPECT_FALSE(window->ChartU->curve(1)->visible());
}

TEST_F(ComtradeWindow, ChartColoursGoToTheirCurves)
{
    // Every colour is different, so a curve that took the wrong one cannot pass by chance.
    ChartColors colors;
    colors.VectorU = Qt::darkGreen;
    colors.VectorI = Qt::darkCyan;
    colors.CurveSet = Qt::magenta;
    colors.CurveResult = Qt::yellow;
    colors.DInOn = Qt::red;
    colors.DInOff = Qt::green;
    window->ApplyChartColors(colors);
    // Both curves of an output chart take the colour of their quantity, the set curve as well as
    // the result curve. Had they followed CurveSet and CurveResult, they would be magenta and
    // yellow.
    EXPECT_EQ(window->ChartU->curve(0)->pen().color(), QColor(Qt::darkGreen));
    EXPECT_EQ(window->ChartU->curve(1)->pen().color(), QColor(Qt::darkGreen));
    EXPECT_EQ(window->ChartI->curve(1)->pen().color(), QColor(Qt::darkCyan));
}

// ---- pages.

TEST_F(ComtradeWindow, PagesChangeFreelyWhileIdle)
{
    // A refused change would leave the previous page current, so the page is read back after each
    // step.
    window->PageControlMain->setCurrentWidget(window->TabSheetTest);
    EXPECT_EQ(window->PageControlMain->currentWidget(), window->TabSheetTest);
    window->PageControlMain->setCurrentWidget(window->TabSheetData);
    EXPECT_EQ(window->PageControlMain->currentWidget(), window->TabSheetData);
}

// ---- texts.

// One text of the window and the key a language file gives it by.
struct TextCase {
    // Section and key are converted with fromLatin1(), so both must stay within Latin-1.
    const char* section;
    const char* key;
    // Reads the text at the moment it is called, so the same case can be checked after each of
    // several loads.
    std::function<QString(const TFormComtrade&)> text;
};

// The label is dereferenced without a check, so the name must be that of an existing field.
QString label(const TFormComtrade& w, const char* name)
{
    return w.fieldLabel(QString::fromLatin1(name))->text();
}
// The cast only drops const for the parameter of indexOf(); the lookup does not change the page. A
// page outside this tab widget gives index -1, for which tabText() returns an empty string, so the
// comparison fails without a crash.
QString tab(const QTabWidget* pages, const QWidget* page)
{
    return pages->tabText(pages->indexOf(const_cast<QWidget*>(page)));
}
// horizontalHeaderItem() returns null for a column without a header item, so the column must have
// one.
QString header(const QTableWidget* grid, int column)
{
    return grid->horizontalHeaderItem(column)->text();
}

// Pairs each text with its section and key. To cover a new text of the window, add its case here.
// A pair should occur only once, because the test writes the pair itself as the text and tells the
// cases apart by it.
std::vector<TextCase> textCases()
{
    using W = const TFormComtrade&;
    // The window draws on sections beyond its own, such as ByHandsMode, SimpleRelays, Strings and
    // ComplexMode. The cases that ignore their window argument read messages kept in
    // comtradeTexts(), which loading the language through the window must fill as well.
    std::vector<TextCase> cases{
        {"Digigrams", "DigigramsWin", [](W w) { return w.windowTitle(); }},
        {"ByHandsMode", "Configuration", [](W w) { return tab(w.PageControlMain, w.TabSheetConfig); }},
        {"ByHandsMode", "DeviceInfo", [](W w) { return w.GroupBoxInfo->title(); }},
        {"ByHandsMode", "Device", [](W w) { return label(w, "LabeledEditUstrojstvo"); }},
        {"ByHandsMode", "Organization", [](W w) { return label(w, "LabeledEditOrganizacia"); }},
        {"ByHandsMode", "Sub_Station", [](W w) { return label(w, "LabeledEditStancia"); }},
        {"ByHandsMode", "Attachment", [](W w) { return label(w, "LabeledEditPrisojedinenie"); }},
        {"ByHandsMode", "Checker", [](W w) { return label(w, "LabeledEditProveriajushij"); }},
        {"ByHandsMode", "ACmax", [](W w) { return w.GroupBoxPeremennijTok->title(); }},
        {"ByHandsMode", "TransRatio", [](W w) { return w.GroupBoxKoeffTrans->title(); }},
        {"ByHandsMode", "Umax_V", [](W w) { return label(w, "LabeledEditUmaxAC"); }},
        {"ByHandsMode", "Imax_A", [](W w) { return label(w, "LabeledEditImaxAC"); }},
        {"ByHandsMode", "Parameters", [](W w) { return w.GroupBoxLoadSave->title(); }},
        {"ByHandsMode", "LoadFile", [](W w) { return w.ButtonLoad->text(); }},
        {"ByHandsMode", "SaveFile", [](W w) { return w.ButtonSave->text(); }},
        {"SimpleRelays", "Default", [](W w) { return w.CheckBoxDef->text(); }},
        {"SimpleRelays", "Test", [](W w) { return tab(w.PageControlMain, w.TabSheetTest); }},
        {"Strings", "OpenIniDialog", [](W w) { return w.OpenIniDialogTitle; }},
        // Its own: [Strings]' names the simple relays.
        {"Digigrams", "SaveIniDialog", [](W w) { return w.SaveIniDialogTitle; }},
        {"Strings", "IniDialogFilter", [](W w) { return w.IniDialogFilter; }},
        {"Digigrams", "OpenComtradeDialog", [](W w) { return w.OpenComtradeDialogTitle; }},
        {"Digigramss", "ComtradeDialogFilter", [](W w) { return w.ComtradeDialogFilter; }},
        {"Digigrams", "ConfigurationInfo", [](W w) { return w.GroupBoxComtradeInfo->title(); }},
        {"Digigrams", "StationName", [](W w) { return label(w, "LabeledEditStationName"); }},
        {"Digigrams", "StationID", [](W w) { return label(w, "LabeledEditStationID"); }},
        {"Digigrams", "ChannelsCount", [](W w) { return label(w, "LabeledEditChannelsCount"); }},
        {"Digigrams", "ChannelsCount_Analog", [](W w) { return label(w, "LabeledEditCountA"); }},
        {"Digigrams", "ChannelsCount_Binary", [](W w) { return label(w, "LabeledEditCountD"); }},
        {"Digigrams", "Freq_Hz", [](W w) { return label(w, "LabeledEditFreq"); }},
        {"Digigrams", "DisCount", [](W w) { return label(w, "LabeledEditDisCount"); }},
        {"Digigrams", "Date1", [](W w) { return label(w, "LabeledEditDate1"); }},
        {"Digigrams", "Date2", [](W w) { return label(w, "LabeledEditDate2"); }},
        {"Digigrams", "sssssn", [](W w) { return header(w.StringGridFdiscr, 0); }},
        {"Digigrams", "endsampn", [](W w) { return header(w.StringGridFdiscr, 1); }},
        {"Digigrams", "OpenComtrade", [](W w) { return w.BitBtnOpenComtrade->text(); }},
        {"Digigrams", "Data", [](W w) { return tab(w.PageControlMain, w.TabSheetData); }},
        {"Digigrams", "A_Channels", [](W w) { return tab(w.PageControlChannels, w.TabSheetA); }},
        {"Digigrams", "D_Channels", [](W w) { return tab(w.PageControlChannels, w.TabSheetD); }},
        {"Digigrams", "UnSet", [](W w) { return w.ButtonNone->text(); }},
        {"Digigrams", "SetU", [](W w) { return w.ButtonU->text(); }},
        {"Digigrams", "SetI", [](W w) { return w.ButtonI->text(); }},
        {"Digigrams", "Scale", [](W w) { return header(w.StringGridAC, 1); }},
        {"Digigrams", "Skew_s", [](W w) { return header(w.StringGridAC, 2); }},
        {"Digigrams", "ChannelU", [](W w) { return w.ChartU->title(); }},
        {"Digigrams", "ChannelI", [](W w) { return w.ChartI->title(); }},
        {"Digigrams", "NoDataFile", [](W) { return comtradeTexts()->NoDataFile; }},
        {"Digigrams", "MissingSamples", [](W) { return comtradeTexts()->MissingSamples; }},
        {"Digigrams", "StampsFromRates", [](W) { return comtradeTexts()->StampsFromRates; }},
        {"Digigrams", "StoppedAtLine", [](W) { return comtradeTexts()->StoppedAtLine; }},
        {"Digigrams", "NotANumberAtLine", [](W) { return comtradeTexts()->NotANumberAtLine; }},
        {"ComplexMode", "Displaying", [](W w) { return w.RadioGroupShow->title(); }},
        {"ComplexMode", "Displaying1", [](W w) { return w.RadioShowSet->text(); }},
        {"ComplexMode", "Displaying2", [](W w) { return w.RadioShowResult->text(); }},
        // The reader's and the playback's messages.
        {"Digigrams", "DataShorterThanRecord", [](W) { return comtradeTexts()->DataShorterThanRecord; }},
        {"Digigrams", "WrongChannelCount", [](W) { return comtradeTexts()->WrongChannelCount; }},
        {"Digigrams", "FormatNotSupported", [](W) { return comtradeTexts()->FormatNotSupported; }},
        {"Digigrams", "NoTimeScale", [](W) { return comtradeTexts()->NoTimeScale; }},
        {"Digigrams", "DataFileTooLarge", [](W) { return comtradeTexts()->DataFileTooLarge; }},
        {"Digigrams", "SignalTooLong", [](W) { return comtradeTexts()->SignalTooLong; }},
    };
    // Entry N is the key for the header of column N, so the order here has to match the order of
    // the grid's columns.
    static const char* const analog[10] = {"A_Channels_Col0", "A_Channels_Col1", "A_Channels_Col2", "A_Channels_Col3",
                                           "A_Channels_Col4", "A_Channels_Col5", "A_Channels_Col6", "A_Channels_Col7",
                                           "A_Channels_Col8", "A_Channels_Col9"};
    // The column is captured by value because the function runs long after the loop variable is
    // gone.
    for (int column = 0; column < 10; ++column)
        cases.push_back({"Digigrams", analog[column], [column](W w) { return header(w.StringGridChannelsA, column); }});
    static const char* const digital[3] = {"D_Channels_Col0", "D_Channels_Col1", "D_Channels_Col2"};
    for (int column = 0; column < 3; ++column)
        cases.push_back(
            {"Digigrams", digital[column], [column](W w) { return header(w.StringGridChannelsD, column); }});
    return cases;
}

// A language file gives every text of the window from its key; a file
// without the key keeps the text shown.
TEST_F(ComtradeWindow, ALanguageFileChangesEveryText)
{
    const std::vector<TextCase> cases = textCases();
    IniFile language;
    // Each key gets its own section and key as text, for example "Digigrams SetU". A component
    // that reads the wrong key then shows the wrong pair, and the failure names where the text
    // came from.
    for (const TextCase& c : cases)
        language.WriteString(QString::fromLatin1(c.section), QString::fromLatin1(c.key),
                             QString::fromLatin1(c.section) + u' ' + QString::fromLatin1(c.key));
    window->LoadLanguage(language);
    // The texts are compared only after the whole load, so one that is set and then overwritten by
    // a later step is caught too.
    for (const TextCase& c : cases)
        EXPECT_EQ(c.text(*window), QString::fromLatin1(c.section) + u' ' + QString::fromLatin1(c.key))
            << c.section << " " << c.key;

    // With no keys at all, each text must fall back to the one currently shown and not to the
    // built-in one: "Digigrams SetU" has to survive the second load.
    IniFile none;
    window->LoadLanguage(none);
    for (const TextCase& c : cases)
        EXPECT_EQ(c.text(*window), QString::fromLatin1(c.section) + u' ' + QString::fromLatin1(c.key)) << c.key;
}

// The shared texts go where the window shows them, the data chart's
// title is cleared, and the run buttons read as the run stands.
TEST_F(ComtradeWindow, ALanguageTakesTheSharedTexts)
{
    IniFile language;
    ASSERT_TRUE(language.loadFromFile(QStringLiteral(KELVARY_SOURCE_DIR "/Languages/English.ini")));
    // The shared texts have to be loaded before the window's own, because LoadLanguage() copies
    // the labels from them. In the other order the window would still show the previous language.
    sharedTexts().loadLanguage(language);
    // A title is set by hand so that the later check for an empty one proves it was cleared.
    window->ChartComtrade->setTitle(QStringLiteral("/r/rec.dat (ASCII)"));
    // This pair of values stands for a run under way: the load button must then read Cancel and
    // the start button Stop.
    deviceState().GenerationState = 4;
    deviceState().ActiveTestMode = 13;
    window->LoadLanguage(language);
    const SharedTexts& s = sharedTexts();
    EXPECT_EQ(window->windowTitle(), "Digigrams");
    EXPECT_EQ(window->BitBtnLoad->text(), s.Cancel);
    EXPECT_EQ(window->BitBtnStart->text(), s.Stop);
    EXPECT_EQ(window->StringGridAC->item(0, 0)->text(), s.U);
    EXPECT_EQ(window->StringGridAC->item(1, 0)->text(), s.I);
    EXPECT_EQ(window->ChartU->yAxis->label(), s.U_V);
    EXPECT_EQ(window->ChartI->yAxis->label(), s.I_A);
    // All three charts get the same time label, joined from two shared texts with a comma between
    // them.
    for (WaveformChart* chart : {window->ChartU, window->ChartI, window->ChartComtrade})
        EXPECT_EQ(chart->xAxis->label(), s.T + ", " + s.sec);
    EXPECT_EQ(window->ChartComtrade->title(), "");
    // One message is compared with its literal wording, which shows that the real language file
    // reached comtradeTexts().
    EXPECT_EQ(comtradeTexts()->NoDataFile, "The data file was not found!");

    // Only the mode changes and GenerationState stays 4, so the mode alone turns Stop back into
    // Start.
    deviceState().ActiveTestMode = 12;
    window->LoadLanguage(language);
    EXPECT_EQ(window->BitBtnStart->text(), s.Start);
}

} // namespace
