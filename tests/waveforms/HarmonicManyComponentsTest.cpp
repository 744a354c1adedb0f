// The harmonics window with many components and long channels: the grids a
// file of a thousand components fills, a component shown or hidden without
// a rebuild, its envelope made off the chart, and builds cancelled before
// they end.

#include "common/IniFile.h"
#include "common/Numbers.h"
#include "device/DeviceState.h"
#include "waveforms/FunctionCurve.h"
#include "waveforms/HarmonicSetupFile.h"
#include "waveforms/TFormHarmonic.h"
#include "waveforms/WaveformChart.h"

#include "support/DeviceStateReset.h"
#include "support/HangGuard.h"
#include "support/RecordingDialogs.h"
#include "support/WidgetApp.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTableWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

// Components of every kind a file may hold: orders up to 40, fractional
// ones, phases, decays; every third one shown.
std::vector<THarmonic> manyComponents(int count, bool shown)
{
    std::vector<THarmonic> many;
    for (int h = 0; h < count; ++h)
        many.push_back(THarmonic{shown && h % 3 == 0, 0.5 + h % 9, 1.0 + h % 40 + (h % 7 == 0 ? 0.5 : 0.0),
                                 double(h % 360) - 180.0, h % 5 == 0 ? 0.25 : (h % 11 == 0 ? -0.125 : 0.0)});
    return many;
}

const FunctionCurve* functionCurve(const EnvelopeCurve* curve)
{
    return dynamic_cast<const FunctionCurve*>(curve->source().get());
}

class HarmonicManyComponents : public ::testing::Test {
protected:
    HarmonicManyComponents()
    {
        widgetApplication();
        QLocale::setDefault(QLocale::c());
        resetDeviceState();
        window = std::make_unique<TFormHarmonic>();
        window->resize(1000, 700);
        window->PageControlMain->setCurrentWidget(window->TabSheetTest);
        window->show();
    }
    ~HarmonicManyComponents() override
    {
        window.reset();
        resetDeviceState();
        QLocale::setDefault(QLocale::system());
    }

    // The setup written to a file of the test's folder; empty when it could
    // not be saved.
    QString saved(const HarmonicSetup& setup, const QString& name)
    {
        const QString path = dir.filePath(name);
        IniFile ini;
        writeHarmonicSetup(ini, setup);
        return ini.saveToFile(path) ? path : QString();
    }
    // A setup file of a voltage channel of components at a test time,
    // loaded, built and handed over.
    void loadVoltage(std::vector<THarmonic> components, double testTime)
    {
        HarmonicSetup setup;
        setup.TestTime = testTime;
        setup.channels[0] = {100.0, 0.0, 50.0, std::move(components)};
        const QString path = saved(setup, QStringLiteral("voltage.ini"));
        ASSERT_FALSE(path.isEmpty());
        window->LoadSetupFileFrom(path);
        window->waitForBuilds();
    }
    // The values a pixel column of the chart shows: the range of its points.
    static std::pair<double, double> column(const WaveformChart& chart, const CurveSource& source, int c)
    {
        const int left = chart.axisRect()->rect().left();
        const size_t a = source.lowerBound(chart.xAxis->pixelToCoord(left + c));
        const size_t b = source.lowerBound(chart.xAxis->pixelToCoord(left + c + 1));
        double lo = 0.0, hi = 0.0;
        source.valueRange(a, std::max(b, a + 1), lo, hi);
        return {lo, hi};
    }

    QTemporaryDir dir;
    RecordingDialogs dialogs;
    std::unique_ptr<TFormHarmonic> window;
};

TEST_F(HarmonicManyComponents, AFileOfAThousandComponentsFillsBothGridsWhole)
{
    HarmonicSetup setup;
    setup.TestTime = 1.0;
    setup.channels[0] = {100.0, 0.0, 50.0, manyComponents(1000, true)};
    setup.channels[1] = {5.0, 0.0, 50.0, manyComponents(999, false)};
    const QString path = saved(setup, QStringLiteral("many.ini"));
    ASSERT_FALSE(path.isEmpty());
    // A grid that showed more rows before is filled anew.
    window->Harmonics[1] = manyComponents(1000, true);
    window->LoadSetupFileFrom(path);
    // A file this large is read off the window's thread: until it has been
    // read whole, the window keeps what it had.
    EXPECT_TRUE(window->buildsBusy());
    EXPECT_TRUE(window->Harmonics[0].empty());
    EXPECT_EQ(window->Harmonics[1].size(), 1000u);
    window->waitForBuilds();
    QApplication::processEvents();

    const QImage shownMark = window->grid(0)->item(0, 0)->data(Qt::DecorationRole).value<QPixmap>().toImage();
    const QImage hiddenMark = window->grid(0)->item(1, 0)->data(Qt::DecorationRole).value<QPixmap>().toImage();
    EXPECT_NE(shownMark, hiddenMark);
    for (int c = 0; c < 2; ++c) {
        const std::vector<THarmonic>& list = setup.channels[c].Harmonics;
        QTableWidget* g = window->grid(c);
        ASSERT_EQ(g->rowCount(), int(list.size()));
        for (const int row : {1, 2, 3, 500, int(list.size()) - 1, int(list.size())}) {
            const THarmonic& h = list[size_t(row - 1)];
            const double values[4] = {h.A, h.N, h.Phi, h.k};
            for (int column = 1; column <= 4; ++column)
                EXPECT_EQ(g->item(row - 1, column)->text(), FormatFixed(values[column - 1], 5, 2))
                    << c << " " << row << " " << column;
            EXPECT_EQ(g->item(row - 1, 0)->data(Qt::DecorationRole).value<QPixmap>().toImage(),
                      h.Visible ? shownMark : hiddenMark)
                << c << " " << row;
        }
        EXPECT_EQ(window->chart(c)->curveCount(), 2 + int(list.size()));
    }
    // The view shows what the model holds: the first row's order.
    const QRect cell = window->grid(0)->visualItemRect(window->grid(0)->item(0, 2));
    EXPECT_FALSE(cell.isEmpty());
}

// A component hidden at the synthesis and shown later gets its envelope
// from a build of its own: the chart never makes it while it draws, and
// shows the curve once it is there, with the values the chart would have
// worked out itself.
TEST_F(HarmonicManyComponents, AComponentShownLaterGetsItsEnvelopeOffTheChart)
{
    // 2,500,000 points: a build off the window's thread.
    loadVoltage({THarmonic{true, 50, 1, 0, 0}, THarmonic{false, 30, 3, 45, 0.01}, THarmonic{true, 10, 7, 0, 0}},
                250.0);
    WaveformChart& chart = *window->ChartU;
    EnvelopeCurve* curve = chart.curve(3);
    const auto hidden = std::dynamic_pointer_cast<const FunctionCurve>(curve->source());
    ASSERT_TRUE(hidden);
    ASSERT_FALSE(hidden->hasEnvelope());
    const auto setCurve = window->series(0).setCurve;

    window->ToggleVisibility(0, 2);
    EXPECT_TRUE(window->Harmonics[0][1].Visible);
    EXPECT_FALSE(curve->visible());
    chart.replot(QCustomPlot::rpImmediateRefresh);
    EXPECT_FALSE(functionCurve(curve)->hasEnvelope());

    ASSERT_TRUE(QTest::qWaitFor([&] { return curve->visible(); }, HangGuardMs));
    EXPECT_TRUE(functionCurve(curve)->hasEnvelope());
    EXPECT_EQ(curve->source(), window->series(0).components[1]);
    EXPECT_EQ(window->series(0).setCurve, setCurve);
    chart.replot(QCustomPlot::rpImmediateRefresh);
    for (const int c : {0, 1, 250, 517, chart.axisRect()->rect().width() - 1})
        EXPECT_EQ(column(chart, *curve->source(), c), column(chart, *hidden, c)) << c;
}

TEST_F(HarmonicManyComponents, HidingOneOfManyShownLeavesTheOthersAndTheSum)
{
    std::vector<THarmonic> shown = manyComponents(60, true);
    for (THarmonic& h : shown)
        h.Visible = true;
    loadVoltage(shown, 1.0);
    WaveformChart& chart = *window->ChartU;
    std::vector<const CurveSource*> sources;
    for (int p = 2; p < chart.curveCount(); ++p)
        sources.push_back(chart.curve(p)->source().get());
    const auto setCurve = window->series(0).setCurve;
    const QString order = window->grid(0)->item(9, 2)->text();

    window->ToggleVisibility(0, 10);
    EXPECT_FALSE(window->Harmonics[0][9].Visible);
    EXPECT_FALSE(chart.curve(11)->visible());
    for (int p = 2; p < chart.curveCount(); ++p) {
        EXPECT_EQ(chart.curve(p)->source().get(), sources[size_t(p - 2)]) << p;
        EXPECT_EQ(chart.curve(p)->visible(), p != 11) << p;
    }
    EXPECT_EQ(window->series(0).setCurve, setCurve);
    EXPECT_EQ(window->grid(0)->item(9, 2)->text(), order);
    EXPECT_EQ(order, FormatFixed(shown[9].N, 5, 2));
    EXPECT_TRUE(QTest::qWaitFor([&] { return chart.asideImageCurrent(); }, HangGuardMs));

    window->ToggleVisibility(0, 10);
    EXPECT_TRUE(chart.curve(11)->visible());
    EXPECT_EQ(chart.curve(11)->source().get(), sources[9]);
}

// A rebuild that supersedes an envelope under way drops it: the window
// shows the rebuild's curves, the component shown with its envelope made
// by the synthesis. A rebuild cancelled by closing the window leaves what
// it showed.
TEST_F(HarmonicManyComponents, BuildsCancelledMidwayLeaveTheWindowAsItWas)
{
    loadVoltage({THarmonic{true, 50, 1, 0, 0}, THarmonic{false, 30, 3, 45, 0.01}}, 250.0);
    WaveformChart& chart = *window->ChartU;
    window->ToggleVisibility(0, 2);
    window->Amplitudes[0] = 80.0;
    window->BuildChannelSeries(0);
    window->waitForBuilds();
    ASSERT_TRUE(QTest::qWaitFor([&] { return chart.curve(3)->visible(); }, HangGuardMs));
    EXPECT_EQ(chart.curve(3)->source(), window->series(0).components[1]);
    double lo = 0.0, hi = 0.0;
    chart.curve(3)->source()->valueRange(0, 200, lo, hi);
    // 30 % of 80 V rms at its peak within the first 20 ms.
    EXPECT_NEAR(hi, 0.3 * 80.0 * std::sqrt(2.0), 0.5);

    const auto setCurve = window->series(0).setCurve;
    const auto component = window->series(0).components[1];
    window->Amplitudes[0] = 60.0;
    window->BuildChannelSeries(0);
    ASSERT_TRUE(window->buildsBusy());
    ASSERT_TRUE(window->close());
    window->waitForBuilds();
    QApplication::processEvents();
    EXPECT_EQ(window->series(0).setCurve, setCurve);
    EXPECT_EQ(window->series(0).components[1], component);
    EXPECT_EQ(chart.curve(3)->source(), component);
    EXPECT_TRUE(chart.curve(3)->visible());
}

// A file of a thousand components on both channels fills the grids a part
// at a time: no pass of the window's event loop makes the cells of more than
// a small part of either grid, and in the end both are whole.
TEST_F(HarmonicManyComponents, AThousandComponentsFillTheGridsAPartAtATime)
{
    HarmonicSetup setup;
    setup.TestTime = 1.0;
    setup.channels[0] = {100.0, 0.0, 50.0, manyComponents(1000, true)};
    setup.channels[1] = {5.0, 0.0, 50.0, manyComponents(1000, false)};
    const QString path = saved(setup, QStringLiteral("many.ini"));
    ASSERT_FALSE(path.isEmpty());

    // Rows whose cells each pass of the event loop made, per grid.
    int madeThisPass[2] = {0, 0};
    int mostInAPass[2] = {0, 0};
    QObject watch;
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake, &watch,
                     [&] { madeThisPass[0] = madeThisPass[1] = 0; });
    for (int c = 0; c < 2; ++c)
        QObject::connect(window->grid(c)->model(), &QAbstractItemModel::dataChanged, &watch,
                         [&, c](const QModelIndex& from, const QModelIndex& to) {
                             madeThisPass[c] += to.row() - from.row() + 1;
                             mostInAPass[c] = std::max(mostInAPass[c], madeThisPass[c]);
                         });
    window->LoadSetupFileFrom(path);
    window->waitForBuilds();
    EXPECT_FALSE(window->gridsFilling());

    for (int c = 0; c < 2; ++c) {
        EXPECT_LE(mostInAPass[c], 250) << c;
        QTableWidget* grid = window->grid(c);
        ASSERT_EQ(grid->rowCount(), 1000) << c;
        for (int row = 0; row < 1000; ++row) {
            ASSERT_TRUE(grid->item(row, 0)) << c << " " << row;
            EXPECT_EQ(grid->item(row, 2)->text(), FormatFixed(setup.channels[c].Harmonics[size_t(row)].N, 5, 2))
                << c << " " << row;
        }
    }
}

// A row added, removed or edited while the grid is still being filled
// works on the whole grid: the rows after it keep their components.
TEST_F(HarmonicManyComponents, AnEditDuringTheFillWorksOnTheWholeGrid)
{
    std::vector<THarmonic> components = manyComponents(1000, false);
    HarmonicSetup setup;
    setup.TestTime = 1.0;
    setup.channels[0] = {100.0, 0.0, 50.0, components};
    const QString path = saved(setup, QStringLiteral("many.ini"));
    ASSERT_FALSE(path.isEmpty());
    window->LoadSetupFileFrom(path);
    // One pass of the event loop at a time, until the read is handed over:
    // the grid's first part is made then, the rest is still to come.
    const QDeadlineTimer guard(20000);
    while (window->Harmonics[0].size() != 1000 && !guard.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    ASSERT_EQ(window->Harmonics[0].size(), 1000u);
    EXPECT_TRUE(window->gridsFilling());
    window->grid(0)->setCurrentCell(0, 1);
    window->ButtonDeleteHarmUClick(0);
    window->ButtonAddHarmUClick(0);
    window->waitForBuilds();
    QTableWidget* grid = window->grid(0);
    ASSERT_EQ(grid->rowCount(), 1000);
    ASSERT_EQ(window->Harmonics[0].size(), 1000u);
    for (int row = 0; row < 999; ++row)
        ASSERT_EQ(grid->item(row, 2)->text(), FormatFixed(components[size_t(row + 1)].N, 5, 2)) << row;
    EXPECT_EQ(grid->item(999, 2)->text(), FormatFixed(0.0, 5, 2));
}

// Showing or hiding a component sets the axes as a new build does: a
// component shown into the axes of what was shown before (a flat sum, or an
// empty result curve's 0..1 s by -1..1) would be drawn clipped.
struct AxesCase {
    const char* name;
    int view; // 0 set curves, 1 result curves
};

class HarmonicComponentAxes : public HarmonicManyComponents, public ::testing::WithParamInterface<AxesCase> {};

TEST_P(HarmonicComponentAxes, ShowingOrHidingAComponentSpansTheAxesAsANewBuild)
{
    // Two hidden components that cancel: the sum is flat, each alone is
    // 85 V rms over the whole 10 s.
    loadVoltage({THarmonic{false, 85, 1, 0, 0}, THarmonic{false, 85, 1, 180, 0}}, 10.0);
    window->N1Click(GetParam().view);
    WaveformChart& chart = *window->ChartU;
    const double peak = 0.85 * 100.0 * std::sqrt(2.0);
    ASSERT_LT(chart.yAxis->range().upper, peak / 2);

    window->ToggleVisibility(0, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return chart.curve(2)->visible(); }, HangGuardMs));
    EXPECT_NEAR(chart.xAxis->range().lower, 0.0, 1e-9);
    EXPECT_NEAR(chart.xAxis->range().upper, 10.0, 0.001);
    EXPECT_NEAR(chart.yAxis->range().upper, peak, 0.5);
    EXPECT_NEAR(chart.yAxis->range().lower, -peak, 0.5);
    const QCPRange shownValues = chart.yAxis->range();

    // Hidden again: the axes are those before it was shown, as a new build
    // of the same values gives them.
    window->ToggleVisibility(0, 1);
    EXPECT_FALSE(chart.curve(2)->visible());
    const QCPRange hiddenKeys = chart.xAxis->range(), hiddenValues = chart.yAxis->range();
    EXPECT_LT(hiddenValues.upper, peak / 2);
    window->BuildChannelSeries(0);
    window->waitForBuilds();
    EXPECT_EQ(chart.xAxis->range(), hiddenKeys);
    EXPECT_EQ(chart.yAxis->range(), hiddenValues);
    EXPECT_NE(chart.yAxis->range(), shownValues);
}

INSTANTIATE_TEST_SUITE_P(Views, HarmonicComponentAxes,
                         ::testing::Values(AxesCase{"SetCurves", 0}, AxesCase{"ResultCurves", 1}),
                         [](const ::testing::TestParamInfo<AxesCase>& info) { return std::string(info.param.name); });

} // namespace
