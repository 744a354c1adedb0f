#include "app/ModuleRegistry.h"
#include "app/TXQ2FormMain.h"
#include "device/DeviceState.h"
#include "manual/TByHandsMod.h"
#include "simulator/VirtualTestSet.h"
#include "waveforms/TFormHarmonic.h"

#include "support/DeviceStateReset.h"
#include "support/HangGuard.h"
#include "support/QtApp.h"
#include "support/RecordingDialogs.h"
#include "support/WidgetApp.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The main window over the virtual test set with manual control and the
// harmonics window, made after it so they work through its link.
struct ModuleMenusInTheProgram : ::testing::Test {
    void SetUp() override
    {
        widgetApplication();
        moduleRegistry().clear();
        resetDeviceState();
        device = VirtualTestSet::onSystemClock(SimulatorConfig{});
        main = std::make_unique<TXQ2FormMain>(*device);
        moduleRegistry().add(main.get());
        manual = std::make_unique<TByHandsMod>();
        moduleRegistry().add(manual.get());
        harmonics = std::make_unique<TFormHarmonic>();
        moduleRegistry().add(harmonics.get());
        main->show();
    }
    void TearDown() override
    {
        if (main->link().isOpen())
            main->ActionLink->trigger();
        moduleRegistry().clear();
        harmonics.reset();
        manual.reset();
        main.reset();
        resetDeviceState();
    }
    void activateMainWindow()
    {
        main->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(main.get(), HangGuardMs));
    }

    RecordingDialogs dialogs;
    std::unique_ptr<VirtualTestSet> device;
    std::unique_ptr<TXQ2FormMain> main;
    std::unique_ptr<TByHandsMod> manual;
    std::unique_ptr<TFormHarmonic> harmonics;
};

// The harmonics window loads its waveform into the test set; the upload's
// end gives the main window back its input, but not the module menus:
// neither the menu nor Ctrl+F1 opens manual control beside it, whose Start
// would unload the waveform.
TEST_F(ModuleMenusInTheProgram, AHarmonicsLoadLeavesTheModuleMenusOff)
{
    main->ActionLink->trigger();
    ASSERT_TRUE(processEventsUntil([] { return deviceState().linkReady(); }, HangGuardMs));
    main->findChild<QAction*>(QStringLiteral("HarmonicMod"))->trigger();
    ASSERT_TRUE(harmonics->isVisible());
    harmonics->ButtonAddHarmUClick(0);
    harmonics->Harmonics[0][0] = THarmonic{false, 100, 1, 0, 0};
    harmonics->Amplitudes[0] = 50;
    harmonics->BuildChannelSeries(0);

    harmonics->BitBtnLoadClick();
    ASSERT_TRUE(processEventsUntil([&] { return harmonics->BitBtnStart->isEnabled(); }, HangGuardMs));

    EXPECT_TRUE(main->isEnabled());
    EXPECT_FALSE(main->Mods->menuAction()->isEnabled());
    EXPECT_FALSE(main->CalibrationModule->isEnabled());
    for (QAction* item : main->Mods->actions())
        EXPECT_FALSE(item->isEnabled() && !item->isSeparator()) << item->objectName().toStdString();
    activateMainWindow();
    QTest::keyClick(main.get(), Qt::Key_F1, Qt::ControlModifier);
    EXPECT_FALSE(manual->isVisible());
    EXPECT_EQ(main->CurrentModule, ModuleHarmonicsLoaded);

    // Unloaded and closed: the menus and keys work again.
    harmonics->BitBtnLoadClick();
    ASSERT_TRUE(processEventsUntil([] { return deviceState().GenerationState == genIdle; }, HangGuardMs));
    harmonics->close();
    EXPECT_TRUE(main->Mods->menuAction()->isEnabled());
    activateMainWindow();
    QTest::keyClick(main.get(), Qt::Key_F1, Qt::ControlModifier);
    EXPECT_TRUE(manual->isVisible());
    manual->close();
}

} // namespace
