// The digigrams window without a link: its components, fields and limits,
// the texts, and the recording as the user reads it, chooses its channels,
// scales and shifts them.

#include "app/SharedTexts.h"
#include "common/IniFile.h"
#include "device/DeviceState.h"
#include "manual/TDFrameProgram.h"
#include "manual/TFrameD.h"
#include "platform/Sound.h"
#include "waveforms/TFormComtrade.h"
#include "waveforms/WaveformChart.h"

#include "support/DeviceStateReset.h"
#include "support/RecordingDialogs.h"
#include "support/WidgetApp.h"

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

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

class ComtradeWindow : public ::testing::Test {
protected:
    ComtradeWindow()
    {
        widgetApplication();
        QLocale::setDefault(QLocale::c());
        resetDeviceState();
        window = std::make_unique<TFormComtrade>();
    }
    ~ComtradeWindow() override
    {
        window.reset();
        sharedTexts().resetToBuiltIn();
        resetDeviceState();
        QLocale::setDefault(QLocale::system());
    }

    QLineEdit* edit(const char* name) const { return window->field(QString::fromLatin1(name)); }
    // Types a text and confirms it with Enter (enter) or by leaving the field.
    QString type(const char* name, const QString& text, bool enter = true)
    {
        edit(name)->setText(text);
        window->FieldAccepted(QString::fromLatin1(name), enter);
        return edit(name)->text();
    }
    static QStringList headers(const QTableWidget* grid)
    {
        QStringList out;
        for (int column = 0; column < grid->columnCount(); ++column)
            out << grid->horizontalHeaderItem(column)->text();
        return out;
    }

    SoundRecorder sounds;
    RecordingDialogs dialogs;
    std::unique_ptr<TFormComtrade> window;
};

// ---- construction.

TEST_F(ComtradeWindow, StartsIdleWithTheDeviceMaximaAndNoRecording)
{
    EXPECT_EQ(window->Tag, 12);
    EXPECT_EQ(window->windowTitle(), "Цифрограммы");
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
    EXPECT_FALSE(window->BitBtnStart->isEnabled());
    EXPECT_EQ(window->BitBtnStart->text(), sharedTexts().Start);
    EXPECT_EQ(window->BitBtnLoad->text(), sharedTexts().UpLoad);
    EXPECT_EQ(window->TimerTest->interval(), 100u);
    EXPECT_FALSE(window->TimerProgress->enabled());

    EXPECT_EQ(edit("LabeledEditUmaxAC")->text(), "300.00");
    EXPECT_EQ(edit("LabeledEditImaxAC")->text(), "40.000");
    EXPECT_EQ(edit("LabeledEditUtrans")->text(), "1.000");
    EXPECT_EQ(edit("LabeledEditItrans")->text(), "1.000");
    EXPECT_TRUE(edit("LabeledEditStationName")->isReadOnly());
    EXPECT_DOUBLE_EQ(window->Tick, 0.0001);
    EXPECT_EQ(window->ChNumber[0], -1);
    EXPECT_EQ(window->ChNumber[1], -1);

    EXPECT_EQ(headers(window->StringGridChannelsA),
              QStringList({"№", "Канал", "Фаза", "Цепь / Компонент", "Ед.", "Множитель", "Смещение", "Сдвиг, мкс",
                           "Min", "Max"}));
    EXPECT_EQ(headers(window->StringGridChannelsD), QStringList({"№", "Канал", "Норм. состояние"}));
    EXPECT_EQ(headers(window->StringGridFdiscr), QStringList({"Частота, Гц", "№ п.в."}));
    EXPECT_EQ(window->StringGridChannelsA->rowCount(), 1);
    EXPECT_EQ(window->StringGridChannelsD->rowCount(), 1);
    EXPECT_EQ(window->StringGridAC->item(0, 0)->text(), "U");
    EXPECT_EQ(window->StringGridAC->item(1, 0)->text(), "I");
    EXPECT_EQ(window->StringGridAC->item(0, 1)->text(), "1.0000");
    EXPECT_EQ(window->StringGridAC->item(1, 2)->text(), "0.0000");
    EXPECT_TRUE(window->ANSI_menu->isChecked());

    EXPECT_EQ(window->ChartComtrade->curveCount(), 0);
    EXPECT_EQ(window->ChartComtrade->title(), "");
    EXPECT_EQ(window->ChartComtrade->yAxis->label(), "");
    EXPECT_EQ(window->ChartU->title(), "Канал напряжения");
    EXPECT_EQ(window->ChartI->title(), "Канал тока");
    for (int output = 0; output < 2; ++output) {
        WaveformChart* chart = window->chart(output);
        ASSERT_EQ(chart->curveCount(), 2);
        EXPECT_TRUE(chart->curve(0)->visible());
        EXPECT_FALSE(chart->curve(1)->visible());
        EXPECT_EQ(chart->curve(0)->pointCount(), 0u);
    }
    // The left axes span the outputs' limits, maximum x ratio.
    EXPECT_DOUBLE_EQ(window->ChartU->yAxis->range().upper, 300.0);
    EXPECT_DOUBLE_EQ(window->ChartI->yAxis->range().lower, -40.0);
    EXPECT_TRUE(window->RadioShowSet->isChecked());
}

// ---- fields.

struct FieldCase {
    const char* name;
    const char* typed;
    const char* shown;
    std::function<double(const TFormComtrade&)> value;
    double expected;
};

class ComtradeFields : public ComtradeWindow, public ::testing::WithParamInterface<FieldCase> {};

TEST_P(ComtradeFields, LimitStoreAndShow)
{
    const FieldCase& c = GetParam();
    EXPECT_EQ(type(c.name, QString::fromLatin1(c.typed)), c.shown);
    EXPECT_DOUBLE_EQ(c.value(*window), c.expected);
}

const auto maxU = [](const TFormComtrade& w) { return double(w.Maximum[0]); };
const auto maxI = [](const TFormComtrade& w) { return double(w.Maximum[1]); };
const auto kU = [](const TFormComtrade& w) { return w.Ratio[0]; };
const auto kI = [](const TFormComtrade& w) { return w.Ratio[1]; };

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
    type("LabeledEditUtrans", QStringLiteral("2"));
    EXPECT_DOUBLE_EQ(window->ChartU->yAxis->range().upper, 600.0);
    EXPECT_DOUBLE_EQ(window->ChartU->yAxis->range().lower, -600.0);
}

// A test set that reports a smaller full scale lowers the maxima.
TEST_F(ComtradeWindow, DeviceLimitsLowerTheMaxima)
{
    deviceState().FullScale[0] = 125.0f;
    deviceState().DcRatio[0] = 1.4f;
    window->ApplyDeviceLimits();
    EXPECT_EQ(edit("LabeledEditUmaxAC")->text(), "175.00");
    EXPECT_DOUBLE_EQ(window->ChartU->yAxis->range().upper, 175.0);
}

// ---- view and colours.

TEST_F(ComtradeWindow, TheViewShowsEitherTheSetOrTheResultCurves)
{
    window->RadioGroupShowClick(1);
    EXPECT_TRUE(window->RadioShowResult->isChecked());
    EXPECT_EQ(window->viewItem(), 1);
    for (WaveformChart* chart : {window->ChartU, window->ChartI}) {
        EXPECT_FALSE(chart->curve(0)->visible());
        EXPECT_TRUE(chart->curve(1)->visible());
    }
    window->RadioGroupShowClick(0);
    EXPECT_TRUE(window->ChartU->curve(0)->visible());
    EXPECT_FALSE(window->ChartU->curve(1)->visible());
}

TEST_F(ComtradeWindow, ChartColoursGoToTheirCurves)
{
    ChartColors colors;
    colors.VectorU = Qt::darkGreen;
    colors.VectorI = Qt::darkCyan;
    colors.CurveSet = Qt::magenta;
    colors.CurveResult = Qt::yellow;
    colors.DInOn = Qt::red;
    colors.DInOff = Qt::green;
    window->ApplyChartColors(colors);
    EXPECT_EQ(window->ChartU->curve(0)->pen().color(), QColor(Qt::darkGreen));
    EXPECT_EQ(window->ChartU->curve(1)->pen().color(), QColor(Qt::darkGreen));
    EXPECT_EQ(window->ChartI->curve(1)->pen().color(), QColor(Qt::darkCyan));
}

// ---- pages.

TEST_F(ComtradeWindow, PagesChangeFreelyWhileIdle)
{
    window->PageControlMain->setCurrentWidget(window->TabSheetTest);
    EXPECT_EQ(window->PageControlMain->currentWidget(), window->TabSheetTest);
    window->PageControlMain->setCurrentWidget(window->TabSheetData);
    EXPECT_EQ(window->PageControlMain->currentWidget(), window->TabSheetData);
}

} // namespace
