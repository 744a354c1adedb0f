// Every relay window's result grid lets the user see each of its columns
// and rows after a run that filled it with the widest figures its cells
// take: a column is wholly in view, or the grid's scroll bar shows and
// brings it wholly in. With KELVARY_GRID_PICTURES naming a folder, each
// window's test page is also saved there as a picture to look at.

#include "RelayModuleScenario.h"

#include "app/SharedTexts.h"
#include "relays/RelayCellFormats.h"
#include "relays/TFormBiRelay.h"
#include "relays/TFormHoldRelay.h"
#include "relays/TFormPowerRelay.h"
#include "relays/TFormSimpleRelays.h"
#include "relays/TFormSlowRelays.h"
#include "relays/TFormTimeRelay.h"
#include "platform/VirtualClock.h"

#include "support/WidgetApp.h"

#include <QApplication>
#include <QDir>
#include <QScrollBar>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// The widest result a relay's cell shows: a value of five significant digits
// with a deviation of five digits before its decimals.
QString widestFigure()
{
    return RelayCellFormats::cell(3000.0, 99999.0, RelayCellFormats::value(0));
}

// Ten repetitions and their averages under the header row.
constexpr int ResultRows = 11;

// Every result row holds the widest figure in each of its value columns;
// the number column names the averages row.
void fillWithWidestFigures(RelayModuleTemplate& window, const QString& figure = widestFigure())
{
    for (int row = 1; row <= ResultRows; ++row) {
        window.SetTestGridCell(0, row, row == ResultRows ? sharedTexts().AverageValue : QString::number(row));
        for (int col = 1; col < window.StringGridTests->columnCount(); ++col)
            window.SetTestGridCell(col, row, figure);
    }
}

// The window shown on its test page, with the grid laid out as the user
// sees it (column widths and scroll bars follow on posted events).
void showTestPage(RelayModuleTemplate& window)
{
    window.show();
    window.PageControlMain->setCurrentWidget(window.TabSheetTest);
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

// Whether the last column (or row) lies wholly in the grid's viewport, or
// the scroll bar that way is shown and its far end brings it wholly in.
testing::AssertionResult lastReachable(QTableWidget& grid, Qt::Orientation orientation)
{
    const bool across = orientation == Qt::Horizontal;
    const int last = across ? grid.columnCount() - 1 : grid.rowCount() - 1;
    const auto inView = [&] {
        const int at = across ? grid.columnViewportPosition(last) : grid.rowViewportPosition(last);
        const int size = across ? grid.columnWidth(last) : grid.rowHeight(last);
        const int room = across ? grid.viewport()->width() : grid.viewport()->height();
        return at >= 0 && at + size <= room;
    };
    if (inView())
        return testing::AssertionSuccess();
    QScrollBar* bar = across ? grid.horizontalScrollBar() : grid.verticalScrollBar();
    if (!bar->isVisible())
        return testing::AssertionFailure() << (across ? "column " : "row ") << last
                                           << " is out of view and there is no scroll bar to reach it";
    bar->setValue(bar->maximum());
    QApplication::processEvents();
    const bool reached = inView();
    bar->setValue(bar->minimum());
    if (!reached)
        return testing::AssertionFailure() << (across ? "column " : "row ") << last
                                           << " stays out of view at the scroll bar's end";
    return testing::AssertionSuccess();
}

// Whether every text of the grid fits its column between the margins the
// item delegate keeps, so none is cut short with an ellipsis.
testing::AssertionResult everyTextFits(QTableWidget& grid)
{
    const int margins = 2 * (grid.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &grid) + 1);
    for (int row = 0; row < grid.rowCount(); ++row)
        for (int col = 0; col < grid.columnCount(); ++col)
            if (const QTableWidgetItem* cell = grid.item(row, col)) {
                const int needed = grid.fontMetrics().horizontalAdvance(cell->text()) + margins;
                if (needed > grid.columnWidth(col))
                    return testing::AssertionFailure() << "cell (" << col << ", " << row << ") needs " << needed
                                                       << " pixels, its column has " << grid.columnWidth(col);
            }
    return testing::AssertionSuccess();
}

// The test page as shown, and with the grid scrolled to its far corner.
void saveTestPage(RelayModuleTemplate& window, const char* name)
{
    const QString folder = qEnvironmentVariable("KELVARY_GRID_PICTURES");
    if (folder.isEmpty())
        return;
    const QString path = QDir(folder).filePath(QString::fromLatin1(name));
    window.grab().save(path + QStringLiteral(".png"));
    QTableWidget& grid = *window.StringGridTests;
    for (QScrollBar* bar : {grid.horizontalScrollBar(), grid.verticalScrollBar()})
        bar->setValue(bar->maximum());
    QApplication::processEvents();
    window.grab().save(path + QStringLiteral("-far-corner.png"));
    for (QScrollBar* bar : {grid.horizontalScrollBar(), grid.verticalScrollBar()})
        bar->setValue(bar->minimum());
}

void expectEveryCellReachable(RelayModuleTemplate& window, const char* name)
{
    showTestPage(window);
    saveTestPage(window, name);
    EXPECT_TRUE(lastReachable(*window.StringGridTests, Qt::Horizontal)) << name;
    EXPECT_TRUE(lastReachable(*window.StringGridTests, Qt::Vertical)) << name;
    EXPECT_TRUE(everyTextFits(*window.StringGridTests)) << name;
}

struct GridCase {
    const char* name;
    std::function<std::unique_ptr<RelayModuleTemplate>(Clock&)> make;
    QString widest = widestFigure();
};

void PrintTo(const GridCase& c, std::ostream* os)
{
    *os << c.name;
}

template <typename Window>
GridCase gridCase(const char* name, const QString& widest = widestFigure())
{
    return {name, [](Clock& clock) { return std::make_unique<Window>(clock); }, widest};
}

class RelayResultGrid : public ::testing::TestWithParam<GridCase> {
protected:
    RelayResultGrid() { widgetApplication(); }
    VirtualClock clock;
};

} // namespace

TEST_P(RelayResultGrid, EveryColumnAndRowCanBeSeenWithTheWidestFigures)
{
    std::unique_ptr<RelayModuleTemplate> window = GetParam().make(clock);
    fillWithWidestFigures(*window, GetParam().widest);
    expectEveryCellReachable(*window, GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(, RelayResultGrid,
                         ::testing::Values(gridCase<TFormSimpleRelays>("SimpleRelays"),
                                           gridCase<TFormSlowRelays>("DelayedRelays"),
                                           gridCase<TFormTimeRelay>("TimeRelay"),
                                           // A power with its unit and a deviation in percent.
                                           gridCase<TFormPowerRelay>("PowerRelay",
                                                                     QStringLiteral("30000.00 ВА (99999.00%)")),
                                           gridCase<TFormBiRelay>("BistableRelay"),
                                           gridCase<TFormHoldRelay>("HoldRelay")),
                         [](const testing::TestParamInfo<GridCase>& info) { return std::string(info.param.name); });

// The hold relay's grid grows by two columns per hold winding during the
// run; with all four the last is still within reach.
class HoldRelayResultGrid : public RelayModuleScenario {};

TEST_F(HoldRelayResultGrid, FourHoldWindingsLeaveTheirLastColumnWithinReach)
{
    bootHold(voltageWorkRelay());
    ASSERT_FALSE(HasFatalFailure());
    voltageWork(4, 1);
    holdWindow->BitBtnStartClick();
    runFor(120000);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(holdWindow->StringGridTests->columnCount(), 13);
    fillWithWidestFigures(*holdWindow);
    expectEveryCellReachable(*holdWindow, "HoldRelayFourWindings");
}
