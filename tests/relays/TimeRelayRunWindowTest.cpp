// The time-relay window's run on its own, against a recording link: the
// levels it starts and ends with, the live value, the timers and the grid's
// colours.

#include "common/ByteOrder.h"
#include "common/OutputCodes.h"
#include "device/DInTiming.h"
#include "device/DeviceState.h"
#include "device/OutputUpdate.h"
#include "device/Protocol.h"
#include "platform/VirtualClock.h"
#include "relays/TFormTimeRelay.h"

#include "support/RecordingDialogs.h"
#include "support/RecordingSender.h"
#include "support/WidgetApp.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QScrollBar>
#include <QPainter>
#include <QStyleOptionViewItem>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>

#include "RelayWindowRig.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class TimeRelayRun : public RelayWindowRig<TFormTimeRelay> {
protected:
    void kinds(int c, int r)
    {
        window->setKinds(c, r);
        window->ComboBoxACDCSelect();
        window->ComboBoxRelayTypeSelect();
    }

    // Start, and the test set's report that the output runs.
    void startRun(uint8_t generation)
    {
        window->BitBtnStartClick();
        // The module's own output program goes first; the rest of a test
        // looks at the output commands after it.
        ASSERT_EQ(link.sent.size(), 2u);
        ASSERT_EQ(link.sent[0].size(), 67u);
        EXPECT_EQ(link.sent[0][0], cmdSetDOutProgram);
        link.sent.erase(link.sent.begin());
        deviceState().GenerationState = generation;
        deviceState().GenerationStartTick = clock.tickCount();
        window->ShowOutputState(1);
    }

    QString live() const { return window->field(QStringLiteral("LabeledEditUreal"))->text(); }
};

} // namespace

TEST_F(TimeRelayRun, StartSetsThePhaseAndDebounceIntervals)
{
    kinds(1, 0);
    window->Settings.PhaseTime[0] = 1.5;
    window->Settings.PhaseTime[1] = 2.0;
    window->Settings.Debounce = 0.05;
    window->BitBtnStartClick();
    EXPECT_EQ(window->TimerT1->interval(), 1500u);
    EXPECT_EQ(window->TimerT2->interval(), 2000u);
    EXPECT_EQ(window->TimerDIn->interval(), 50u);
    EXPECT_EQ(window->ProgressBarTest->maximum(), 3500);
    EXPECT_FALSE(window->BitBtnStart->isEnabled());
    EXPECT_FALSE(window->PanelLeft->isEnabled());
    EXPECT_EQ(int(deviceState().ActiveTestMode), 5);
    EXPECT_EQ(window->StringGridTests->rowCount(), 2);
}

// An AC current relay of 10 A through a ratio of 2: 5 A on the current
// channel, both frequencies; the live value is the primary 10 A.
TEST_F(TimeRelayRun, AcCurrentRelayStartsWithTheSecondaryLevel)
{
    kinds(1, 1);
    RelayModuleSettings& set = window->Settings;
    set.Ratio[1] = 2.0;
    set.AcLevel[0][1] = 10.0;
    set.Freq[0] = 50.0;
    set.Freq[1] = 60.0;
    startRun(genAc);
    ASSERT_FALSE(HasFatalFailure());
    const std::vector<uint8_t>& start = link.sent[0];
    ASSERT_EQ(start.size(), 25u);
    EXPECT_EQ(start[0], cmdStartAc);
    const TOutputBlock block = TOutputBlock::decode(start.data() + 1);
    const DeviceState& st = deviceState();
    EXPECT_EQ(block.Amplitude[0], 0u);
    EXPECT_EQ(block.Amplitude[1], amplitudeCode(5.0, st.FullScale[1], 1.0, st.AmplitudeCoef[1]));
    EXPECT_EQ(block.Frequency[0], frequencyCode(50.0, 1.0));
    EXPECT_EQ(block.Frequency[1], frequencyCode(60.0, 1.0));
    EXPECT_EQ(block.Phase[0], 0u);
    EXPECT_EQ(block.Phase[1], 0u);
    EXPECT_EQ(live(), "10.000");
}

// A frequency relay from 50 to 45 Hz: its test voltage on U, the start
// frequency in the start command and the end frequency in the update.
TEST_F(TimeRelayRun, FrequencyRelayChangesItsFrequencyAtTheEndOfTheStartPhase)
{
    kinds(1, 2);
    RelayModuleSettings& set = window->Settings;
    set.Ratio[0] = 1.0;
    set.AcLevel[0][0] = 57.7;
    set.Freq[0] = 50.0;
    set.Freq[1] = 50.0;
    set.Freq[2] = 45.0;
    startRun(genAc);
    ASSERT_FALSE(HasFatalFailure());
    const TOutputBlock start = TOutputBlock::decode(link.sent[0].data() + 1);
    EXPECT_EQ(start.Amplitude[0], amplitudeCode(57.7, deviceState().FullScale[0], 1.0, 1.0));
    EXPECT_EQ(start.Frequency[0], frequencyCode(50.0, 1.0));
    EXPECT_EQ(live(), "50.00");

    window->TimerT1Timer();
    EXPECT_FALSE(window->TimerT1->enabled());
    ASSERT_EQ(link.sent.size(), 3u); // the update header, then the update
    EXPECT_EQ(link.sent[1][0], cmdUpdateHeader);
    ASSERT_EQ(link.sent[2][0], cmdUpdateAc);
    const TOutputBlock end = TOutputBlock::decode(link.sent[2].data() + 1);
    EXPECT_EQ(end.Frequency[0], frequencyCode(45.0, 1.0));
    EXPECT_EQ(end.Phase[0], 0u);
    window->ShowOutputState(1);
    EXPECT_EQ(live(), "45.00");
}

TEST_F(TimeRelayRun, DcVoltageRelayStartsWithTheDcBlock)
{
    kinds(0, 0);
    window->Settings.DcLevel[0][0] = 110.0;
    window->Settings.DcLevel[1][0] = 50.0;
    startRun(genDc);
    ASSERT_FALSE(HasFatalFailure());
    const std::vector<uint8_t>& start = link.sent[0];
    ASSERT_EQ(start.size(), 5u);
    EXPECT_EQ(start[0], cmdStartDc);
    const DeviceState& st = deviceState();
    EXPECT_EQ(getU16(start.data() + 1), dcWord(110.0, st.PeakValue[0], st.AmplitudeCoef[0]));
    EXPECT_EQ(getU16(start.data() + 3), 0x8000);
    EXPECT_EQ(live(), "110.00");
    window->ShowOutputState(0);
    EXPECT_EQ(live(), "0.00");
}

// The end phase runs from the first confirmation: a second one (the update
// repeated and confirmed twice) leaves the running timer alone.
TEST_F(TimeRelayRun, ASecondConfirmationDoesNotRestartTheEndPhase)
{
    kinds(1, 0);
    window->Settings.PhaseTime[1] = 1.0;
    startRun(genAc);
    ASSERT_FALSE(HasFatalFailure());
    window->TimerT1Timer();
    window->OnOutputStarted(0);
    clock.advanceMs(600);
    window->OnOutputStarted(0);
    EXPECT_TRUE(window->TimerT2->enabled());
    clock.advanceMs(400);
    EXPECT_FALSE(window->TimerT2->enabled());
    EXPECT_EQ(link.sent.back(), (std::vector<uint8_t>{cmdStop}));
}

TEST_F(TimeRelayRun, ProgressFollowsTheMillisecondsSinceTheOutputStarted)
{
    kinds(1, 0);
    window->Settings.PhaseTime[0] = 1.0;
    window->Settings.PhaseTime[1] = 1.0;
    startRun(genAc);
    ASSERT_FALSE(HasFatalFailure());
    clock.advanceMs(1234);
    window->TimerTestTimer();
    EXPECT_EQ(window->ProgressBarTest->value(), 1234);
}

TEST_F(TimeRelayRun, AFailedStartIsReportedAndGivesTheWindowBack)
{
    kinds(1, 0);
    RecordingDialogs dialogs;
    link.failCode = cmdStartAc;
    window->BitBtnStartClick();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "Error: FT_Write 0x01/0x02");
    EXPECT_TRUE(window->BitBtnStart->isEnabled());
    EXPECT_TRUE(window->PanelLeft->isEnabled());
}

// The test set keeps its previous program; the output starts all the same.
TEST_F(TimeRelayRun, AFailedProgramIsReportedAndTheOutputStartsAllTheSame)
{
    kinds(1, 0);
    RecordingDialogs dialogs;
    link.failCode = cmdSetDOutProgram;
    window->BitBtnStartClick();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "Writing (0x22) - failed!");
    ASSERT_EQ(link.sent.size(), 1u);
    EXPECT_EQ(link.sent[0][0], cmdStartAc);
}

TEST_F(TimeRelayRun, StartWithoutTheLinkDoesNothing)
{
    deviceState().DeviceReady = false;
    window->BitBtnStartClick();
    EXPECT_TRUE(link.sent.empty());
    EXPECT_TRUE(window->BitBtnStart->isEnabled());
}

// The debounce timer runs while anything is pending, also after the stop.
TEST_F(TimeRelayRun, DebounceTimerRunsUntilNothingIsPending)
{
    kinds(1, 0);
    window->Settings.Debounce = 0.05;
    startRun(genAc);
    ASSERT_FALSE(HasFatalFailure());
    clock.advanceMs(200);
    timing.DInTick[0] = 2000; // 0.2 s
    deviceState().DInState[0] = true;
    window->OnDInChangedIndex(0);
    window->OnDInChangedIndex(6); // not this module's
    EXPECT_TRUE(window->TimerDIn->enabled());
    deviceState().GenerationState = genIdle;
    clock.advanceMs(100);
    EXPECT_FALSE(window->TimerDIn->enabled());
    EXPECT_EQ(cell(0, 1), "+");
    EXPECT_EQ(cell(1, 1), "0.2000");
    EXPECT_EQ(window->StringGridTests->rowCount(), 3);
}

// A long run's times fit their columns, and a grid too narrow for all of them
// scrolls sideways to its last column rather than cut it.
TEST_F(TimeRelayRun, EveryTimeOfTheGridIsShownWhole)
{
    kinds(1, 0);
    window->Settings.Debounce = 0.05;
    window->PageControlMain->setCurrentIndex(1);
    window->resize(700, 500);
    window->show();
    startRun(genAc);
    ASSERT_FALSE(HasFatalFailure());
    // Inputs 1 to 4 change at 1.1628 s, 10 s, 10.5 s and 11.25 s.
    const uint32_t ticks[4] = {11628, 100000, 105000, 112500};
    int now = 0; // ms since the start
    for (int input = 0; input < 4; ++input) {
        const int at = int(ticks[input] / 10) + 20;
        clock.advanceMs(at - now);
        timing.DInTick[input] = ticks[input];
        deviceState().DInState[input] = true;
        window->OnDInChangedIndex(input);
        clock.advanceMs(100);
        now = at + 100;
    }
    QTableWidget* grid = window->StringGridTests;
    ASSERT_EQ(cell(1, 1), "1.1628");
    ASSERT_EQ(cell(3, 2), "10.0000");
    ASSERT_EQ(cell(7, 4), "11.2500");

    const QFontMetrics metrics = grid->fontMetrics();
    // From a window narrower than the grid's columns need to a wide one.
    for (const int width : {300, 700, 1200}) {
        SCOPED_TRACE(width);
        window->resize(width, 500);
        QApplication::processEvents();
        int total = 0;
        for (int col = 0; col < grid->columnCount(); ++col) {
            for (int row = 0; row < grid->rowCount(); ++row)
                if (const QTableWidgetItem* item = grid->item(row, col))
                    EXPECT_GE(grid->columnWidth(col), metrics.horizontalAdvance(item->text()) + 6)
                        << item->text().toStdString();
            total += grid->columnWidth(col);
        }
        if (width == 300) {
            ASSERT_GT(total, grid->viewport()->width());
        }
        EXPECT_EQ(grid->horizontalScrollBar()->isVisible(), total > grid->viewport()->width());
    }
    window->hide();
}

// The state cells are filled in the settings window's input colours.
TEST_F(TimeRelayRun, StateCellsArePaintedInTheInputColours)
{
    ChartColors colors;
    colors.DInOn = QColor(0, 0, 255);
    colors.DInOff = QColor(255, 255, 0);
    window->ApplyChartColors(colors);
    window->SetTestGridCell(0, 1, "+");
    window->SetTestGridCell(2, 1, QString::fromUtf8("\u2014"));
    window->SetTestGridCell(1, 1, "0.5000");
    QTableWidget* grid = window->StringGridTests;
    // Each cell as the grid's painting draws it, into an image of its own.
    const auto colourAt = [&](int col) {
        QImage image(40, 16, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        QStyleOptionViewItem option;
        option.rect = image.rect();
        option.font = grid->font();
        option.fontMetrics = grid->fontMetrics();
        grid->itemDelegate()->paint(&painter, option, grid->model()->index(1, col));
        painter.end();
        return image.pixelColor(2, 8);
    };
    EXPECT_EQ(colourAt(0), QColor(0, 0, 255));
    EXPECT_EQ(colourAt(2), QColor(255, 255, 0));
    EXPECT_NE(colourAt(1), QColor(0, 0, 255));
    EXPECT_NE(colourAt(1), QColor(255, 255, 0));
}
