// The harmonics window: its fields and limits, the component grids, the
// mains frequency, the close and page rules and the texts.

#include "device/DeviceState.h"
#include "waveforms/TFormHarmonic.h"
#include "waveforms/WaveformChart.h"

#include "support/DeviceStateReset.h"
#include "support/WidgetApp.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

class HarmonicWindow : public ::testing::Test {
protected:
    HarmonicWindow()
    {
        widgetApplication();
        QLocale::setDefault(QLocale::c());
        resetDeviceState();
        window = std::make_unique<TFormHarmonic>();
    }
    ~HarmonicWindow() override
    {
        window.reset();
        resetDeviceState();
        QLocale::setDefault(QLocale::system());
    }

    std::unique_ptr<TFormHarmonic> window;
};

TEST_F(HarmonicWindow, IsBuiltIdle)
{
    EXPECT_EQ(window->findChild<QPushButton*>(QStringLiteral("BitBtnStart")), window->BitBtnStart);
    EXPECT_FALSE(window->BitBtnStart->isEnabled());
    EXPECT_EQ(window->StringGridHarmU->rowCount(), 1);
    EXPECT_EQ(window->ChartU->curveCount(), 2);
    EXPECT_EQ(window->series(0).setPoints(), 10000u);
    EXPECT_EQ(window->field(QStringLiteral("LabeledEditUmaxAC"))->text(), QStringLiteral("300.00"));
}

} // namespace
