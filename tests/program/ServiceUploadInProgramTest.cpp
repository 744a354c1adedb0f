#include "app/ModuleRegistry.h"
#include "app/TXQ2FormMain.h"
#include "device/DeviceState.h"
#include "service/TFormPass.h"
#include "simulator/VirtualTestSet.h"

#include "support/DeviceStateReset.h"
#include "support/HangGuard.h"
#include "support/QtApp.h"
#include "support/RecordingDialogs.h"
#include "support/TestFiles.h"
#include "support/WidgetApp.h"

#include <QAction>
#include <QEvent>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Counts the times a widget was disabled.
class DisableCounter : public QObject {
public:
    explicit DisableCounter(QWidget& watched) : watched_(watched) { watched.installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (object == &watched_ && event->type() == QEvent::EnabledChange && !watched_.isEnabled())
            ++count;
        return false;
    }

private:
    QWidget& watched_;
};

// The service window as the program wires it: a password and a file upload
// through the main window's link, on the link's and the upload's own
// threads. While the upload runs the main window takes no input; the test
// set's verdict comes back as the main window's box.
TEST(ServiceWindowInTheProgram, PasswordThenUploadThroughTheMainWindowsLink)
{
    widgetApplication();
    moduleRegistry().clear();
    resetDeviceState();
    RecordingDialogs dialogs;
    SimulatorConfig config;
    config.passwords = {QStringLiteral("1234")};
    auto device = VirtualTestSet::onSystemClock(config);
    auto main = std::make_unique<TXQ2FormMain>(*device);
    moduleRegistry().add(main.get());
    // Made after the main window, so it writes through the main window's link.
    auto pass = std::make_unique<TFormPass>();
    moduleRegistry().add(pass.get());

    main->ActionLink->trigger();
    ASSERT_TRUE(processEventsUntil([&] { return main->AdminF->isEnabled(); }, HangGuardMs));
    pass->MaskEditPass->setText(QStringLiteral("1234"));
    pass->ButtonOKClick();
    ASSERT_TRUE(processEventsUntil([&] { return pass->GroupBoxCom->isVisibleTo(pass.get()); }, HangGuardMs));

    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("PROG.HEX"));
    ASSERT_TRUE(writeFileBytes(path, QByteArray("\xFF\x01\x02", 3)));
    dialogs.files.push_back(path);
    pass->ListBoxCom->setCurrentRow(0);
    DisableCounter disabled(*main);
    pass->ButtonComClick();
    const auto verdictShown = [&] {
        for (const RecordingDialogs::Box& box : dialogs.boxes)
            if (box.text == QStringLiteral("Файл успешно загружен."))
                return main->isEnabled();
        return false;
    };
    ASSERT_TRUE(processEventsUntil(verdictShown, HangGuardMs));
    EXPECT_EQ(disabled.count, 1);
    const auto files = device->uploadedFiles();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].name, "PROG.HEX");
    EXPECT_EQ(files[0].data, (std::vector<uint8_t>{0xFF, 0x01, 0x02}));

    main->ActionLink->trigger();
    moduleRegistry().clear();
    pass.reset();
    main.reset();
    resetDeviceState();
}

} // namespace
