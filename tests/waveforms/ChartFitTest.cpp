// The output charts of the harmonics, digigrams and complex-mode windows
// span what they show each time that changes: the set/result switch, a
// rebuild, the end or stop of a run and a new program, whatever the user
// had zoomed to.

#include "ComplexSetups.h"
#include "ComtradeRunRig.h"
#include "HarmonicRunRig.h"

#include "app/SharedTexts.h"
#include "common/IniFile.h"
#include "waveforms/ComtradeTexts.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

// The axes span the shown curve, first to last time and lowest to highest
// value, the value axis at least over least.
void expectFittedTo(const WaveformChart& chart, const EnvelopeCurve& shown, QCPRange least = QCPRange())
{
    ASSERT_TRUE(shown.visible());
    ASSERT_GT(shown.pointCount(), 1u);
    const CurveSource& s = *shown.source();
    EXPECT_EQ(chart.xAxis->range(), QCPRange(s.key(0), s.key(s.size() - 1)));
    double lo = 0.0, hi = 0.0;
    s.valueRange(0, s.size(), lo, hi);
    if (least.lower < least.upper) {
        lo = std::min(lo, least.lower);
        hi = std::max(hi, least.upper);
    }
    EXPECT_EQ(chart.yAxis->range(), QCPRange(lo, hi));
}

// What the user does with the wheel: a part of the time shown.
void zoomIn(WaveformChart& chart, double from, double to)
{
    chart.xAxis->setRange(from, to);
    chart.replot();
}

class HarmonicChartFit : public HarmonicRunRig {
protected:
    void setTestTime(double seconds)
    {
        window->field(QStringLiteral("LabeledEditT"))->setText(QString::number(seconds));
        window->FieldAccepted(QStringLiteral("LabeledEditT"), true);
        ASSERT_EQ(window->TestTime, seconds);
    }
    // 8 A peak on the current channel.
    void eightAmperes() { sineOnI(8.0 / std::sqrt(2.0)); }
    WaveformChart& chartI() { return *window->ChartI; }
};

} // namespace

TEST_F(HarmonicChartFit, ANewTestTimeAfterARunShowsTheWholeSetCurveWhenTheSetViewComesBack)
{
    boot();
    eightAmperes();
    upload();
    play();
    ASSERT_TRUE(runUntil([&] { return state.ActiveTestMode == 10; }, 1500));
    window->BitBtnLoadClick();
    ASSERT_TRUE(runUntil([&] { return idle(); }, 500));
    // The result of the 1 s run is shown.
    expectFittedTo(chartI(), *chartI().curve(1));

    setTestTime(20);
    window->N1Click(0);
    expectFittedTo(chartI(), *chartI().curve(0));
    EXPECT_NEAR(chartI().xAxis->range().upper, 20.0, 0.001);
    EXPECT_NEAR(chartI().yAxis->range().lower, -8.0, 0.01);
    EXPECT_NEAR(chartI().yAxis->range().upper, 8.0, 0.01);
}

TEST_F(HarmonicChartFit, AStoppedRunShowsTheWholeResultWhateverTheUserHadZoomedTo)
{
    boot();
    setTestTime(5);
    eightAmperes();
    upload();
    play();
    zoomIn(chartI(), 2.5, 4.0);
    runFor(1400);
    window->BitBtnStartClick();
    ASSERT_TRUE(runUntil([&] { return idle(); }, 500));
    expectFittedTo(chartI(), *chartI().curve(1));
    EXPECT_LT(chartI().xAxis->range().upper, 1.5);
    EXPECT_NEAR(chartI().yAxis->range().upper, 8.0, 0.01);

    // Back to the set view: the whole 5 s again.
    zoomIn(chartI(), 0.2, 0.3);
    window->N1Click(0);
    expectFittedTo(chartI(), *chartI().curve(0));
    EXPECT_NEAR(chartI().xAxis->range().upper, 5.0, 0.001);
}

// The view menu of the harmonics charts also offers the way back to
// everything, for the chart it was opened on.
TEST_F(HarmonicChartFit, TheViewMenuShowsAllOfTheChartItWasOpenedOn)
{
    boot();
    eightAmperes();
    for (WaveformChart* chart : {window->ChartU, window->ChartI}) {
        emit chart->customContextMenuRequested(QPoint(10, 10));
        const QList<QAction*> items = window->PopupMenuRez->actions();
        EXPECT_TRUE(items.contains(window->N1));
        EXPECT_TRUE(items.contains(window->N2));
        EXPECT_TRUE(items.contains(chart->showAllAction()));
        EXPECT_FALSE(items.contains((chart == window->ChartU ? window->ChartI : window->ChartU)->showAllAction()));
        window->PopupMenuRez->hide();
    }
    zoomIn(chartI(), 0.2, 0.3);
    chartI().showAllAction()->trigger();
    expectFittedTo(chartI(), *chartI().curve(0));
}

class ComtradeChartFit : public ComtradeRunRig {
protected:
    QCPRange outputRange(int output) const
    {
        const double limit = double(window->Maximum[output]) * window->Ratio[output];
        return QCPRange(-limit, limit);
    }
};

TEST_F(ComtradeChartFit, TheEndOfARunAndTheViewSwitchShowWhatIsShownWhole)
{
    boot();
    openFeeder();
    chooseFeederFault();
    upload();
    play();
    for (int output = 0; output < 2; ++output)
        zoomIn(*window->chart(output), 0.1, 0.2);
    ASSERT_TRUE(runUntil([&] { return state.ActiveTestMode == 12; }, 1000));
    for (int output = 0; output < 2; ++output)
        expectFittedTo(*window->chart(output), *window->chart(output)->curve(1), outputRange(output));

    for (int output = 0; output < 2; ++output)
        zoomIn(*window->chart(output), 0.1, 0.2);
    window->RadioGroupShowClick(0);
    for (int output = 0; output < 2; ++output) {
        expectFittedTo(*window->chart(output), *window->chart(output)->curve(0), outputRange(output));
        // The output's whole range at least.
        EXPECT_LE(window->chart(output)->yAxis->range().lower, outputRange(output).lower);
    }
}

namespace {

class ComplexChartFit : public SampledRunRig<ComplexWindow> {
protected:
    QString setup(const QString& name, const QString& text) { return writeSetup(QDir(dir.path()), name, text); }
    QCPRange outputRange(int c) const
    {
        const double limit = double(window->Maxima[c]) * window->Ratios[c];
        return QCPRange(-limit, limit);
    }

    QTemporaryDir dir;
};

} // namespace

TEST_F(ComplexChartFit, AfterARunTheSetViewAndEveryNewProgramAreShownWhole)
{
    boot();
    window->AddModeFromFile(setup(QStringLiteral("level.ini"), manualAcSetup()));
    window->AddModeFromFile(setup(QStringLiteral("wave.ini"), harmonicSetup(100.0, 1.0)));
    ASSERT_EQ(window->Regimes.Count(), 2);
    // The level for 1 s (the grid reports the text twice as its editor closes).
    window->StringGridModesSetEditText(3, 1, QStringLiteral("1"));
    window->StringGridModesSetEditText(3, 1, QStringLiteral("1"));
    WaveformChart& u = *window->ChartU;
    upload();
    play();
    zoomIn(u, 0.5, 0.6);
    ASSERT_TRUE(runUntil([&] { return state.ActiveTestMode == 14 && window->BitBtnStart->text() == sharedTexts().Start; },
                         4000));
    expectFittedTo(u, *u.curve(1), outputRange(0));
    window->BitBtnLoadClick();
    ASSERT_TRUE(runUntil([&] { return idle(); }, 500));

    zoomIn(u, 0.5, 0.6);
    window->RadioGroupShowClick(0);
    expectFittedTo(u, *u.curve(0), outputRange(0));
    EXPECT_NEAR(u.xAxis->range().upper, 2.0, 0.001);

    // Another program: 3 s more.
    zoomIn(u, 0.5, 0.6);
    window->AddModeFromFile(setup(QStringLiteral("long.ini"), harmonicSetup(100.0, 3.0)));
    expectFittedTo(u, *u.curve(0), outputRange(0));
    EXPECT_NEAR(u.xAxis->range().upper, 5.0, 0.001);
    // The value axis over the output's whole range, as this window draws it.
    EXPECT_EQ(u.yAxis->range(), QCPRange(-300.0, 300.0));
}

// The way back to everything is named in the language of the program, on
// every chart of the three windows.
TEST(ChartTexts, ALanguageFileNamesTheShowAllEntryOfEveryChart)
{
    widgetApplication();
    IniFile english;
    ASSERT_TRUE(english.loadFromFile(QStringLiteral(KELVARY_SOURCE_DIR "/Languages/English.ini")));
    TFormHarmonic harmonics;
    TFormComtrade digigrams;
    TFormComplexMode complex;
    harmonics.LoadLanguage(english);
    digigrams.LoadLanguage(english);
    complex.LoadLanguage(english);
    for (const WaveformChart* chart : {harmonics.ChartU, harmonics.ChartI, digigrams.ChartU, digigrams.ChartI,
                                       digigrams.ChartComtrade, complex.ChartU, complex.ChartI})
        EXPECT_EQ(chart->showAllAction()->text(), "Show all") << chart->objectName().toStdString();

    IniFile russian;
    ASSERT_TRUE(russian.loadFromFile(QStringLiteral(KELVARY_SOURCE_DIR "/Languages/Russian.ini")));
    harmonics.LoadLanguage(russian);
    EXPECT_EQ(harmonics.ChartU->showAllAction()->text(), "Показать всё");
    // The texts the windows share go back to Russian too, for the tests after.
    digigrams.LoadLanguage(russian);
    complex.LoadLanguage(russian);
}
