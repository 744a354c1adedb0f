#include "platform/VirtualClock.h"
#include "relays/TFormBiRelay.h"
#include "relays/TFormHoldRelay.h"
#include "relays/TFormPowerRelay.h"
#include "relays/TFormSimpleRelays.h"
#include "relays/TFormSlowRelays.h"
#include "relays/TFormTimeRelay.h"

#include "support/DeviceStateReset.h"
#include "support/WidgetApp.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

class RelayModuleDescriptionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        widgetApplication();
        resetDeviceState();
    }
    void TearDown() override { resetDeviceState(); }
    VirtualClock clock;
};

// The row of a widget in the grid layout that holds it (directly or in a
// box laid into it); -1 where the grid does not hold it.
int gridRowOf(QGridLayout* grid, QWidget* widget)
{
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        const int index = grid->indexOf(w);
        if (index >= 0) {
            int row = 0, column = 0, rows = 0, columns = 0;
            grid->getItemPosition(index, &row, &column, &rows, &columns);
            return row;
        }
    }
    return -1;
}

} // namespace

// Each module's description says which selectors and live values its window
// has; the template builds exactly those.
TEST_F(RelayModuleDescriptionTest, WindowsHaveWhatTheirModulesDescribe)
{
    struct Case {
        const char* module;
        std::function<std::unique_ptr<RelayModuleTemplate>(Clock&)> make;
        bool currentKindChoice;
        bool watchedInput;
        bool stageField;
        bool currentField;
        bool phaseField;
    };
    const Case cases[] = {
        {"Simple", [](Clock& c) { return std::make_unique<TFormSimpleRelays>(c); }, true, true, true, false, false},
        {"Delayed", [](Clock& c) { return std::make_unique<TFormSlowRelays>(c); }, true, true, true, false, false},
        {"Hold", [](Clock& c) { return std::make_unique<TFormHoldRelay>(c); }, false, true, true, true, false},
        {"Bistable", [](Clock& c) { return std::make_unique<TFormBiRelay>(c); }, true, true, true, false, false},
        {"Time", [](Clock& c) { return std::make_unique<TFormTimeRelay>(c); }, true, false, false, false, false},
        {"Power", [](Clock& c) { return std::make_unique<TFormPowerRelay>(c); }, false, true, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.module);
        const std::unique_ptr<RelayModuleTemplate> window = c.make(clock);
        EXPECT_EQ(!window->ComboBoxACDC->isHidden(), c.currentKindChoice);
        EXPECT_EQ(window->ComboBoxDIn != nullptr, c.watchedInput);
        EXPECT_EQ(window->field(QStringLiteral("LabeledEditEtap")) != nullptr, c.stageField);
        EXPECT_EQ(window->field(QStringLiteral("LabeledEditIreal")) != nullptr, c.currentField);
        EXPECT_EQ(window->field(QStringLiteral("LabeledEditFreal")) != nullptr, c.phaseField);
        EXPECT_NE(window->field(QStringLiteral("LabeledEditUreal")), nullptr);
    }
}

// The hold relay's two columns of ramps stand above the template's own test
// parameters, and its settings fill the settings group, as built at once.
TEST_F(RelayModuleDescriptionTest, HoldRelayRampsStandAboveTheTestParameters)
{
    TFormHoldRelay window(clock);
    auto* params = window.PanelLeft->findChild<QGroupBox*>(QStringLiteral("GroupBoxParam"));
    auto* grid = qobject_cast<QGridLayout*>(params->layout());
    ASSERT_NE(grid, nullptr);
    for (const char* ramp : {"LabeledEditNstart1", "LabeledEditNstart2", "LabeledEditTshag2"})
        EXPECT_EQ(gridRowOf(grid, window.field(QString::fromLatin1(ramp))), 0) << ramp;
    EXPECT_GT(gridRowOf(grid, window.field(QStringLiteral("LabeledEditTramp"))), 0);
    EXPECT_GT(gridRowOf(grid, window.field(QStringLiteral("LabeledEditPauza"))),
              gridRowOf(grid, window.field(QStringLiteral("LabeledEditTramp"))));
    auto* settings = window.PanelLeft->findChild<QGroupBox*>(QStringLiteral("GroupBoxUstav"));
    EXPECT_FALSE(settings->isHidden());
    EXPECT_EQ(window.field(QStringLiteral("LabeledEditTud"))->parentWidget(), settings);
}

// The time relay's inputs stand beside its test parameters in the row the
// template built for them.
TEST_F(RelayModuleDescriptionTest, TimeRelayInputsShareTheParametersRow)
{
    TFormTimeRelay window(clock);
    ASSERT_NE(window.ParametersRow, nullptr);
    EXPECT_EQ(window.ParametersRow->indexOf(window.PanelLeft->findChild<QGroupBox*>(QStringLiteral("GroupBoxParam"))),
              0);
    EXPECT_EQ(window.ParametersRow->indexOf(window.GroupBoxDIn), 1);
    TFormSimpleRelays simple(clock);
    EXPECT_EQ(simple.ParametersRow, nullptr);
}
