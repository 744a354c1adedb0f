#pragma once

#include "app/DeviceReplies.h"
#include "app/RunSupervision.h"
#include "manual/TByHandsMod.h"
#include "device/DeviceState.h"
#include "device/DiscreteCommands.h"
#include "device/LinkSender.h"
#include "simulator/VirtualTestSet.h"
#include "support/DeviceStateReset.h"
#include "support/LinkRig.h"
#include "support/RecordingHosts.h"
#include "support/WidgetApp.h"

#include <QLineEdit>
#include <QLocale>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// The manual-control window at work: registered as the program registers
// it, connected to the virtual test set on the virtual clock, its output and
// ramp going through the link's sender. The window reads the program-wide
// state and discrete setup, so the link runs on those too.
class ManualWindowRig : public ::testing::Test, public LinkRig {
protected:
    ManualWindowRig() : LinkRig(deviceState(), discreteConfig()) {}

    void SetUp() override
    {
        widgetApplication();
        QLocale::setDefault(QLocale::c());
        resetState();
    }
    void TearDown() override
    {
        window.reset();
        resetState();
        discreteConfig().reset();
    }
    static void resetState()
    {
        resetDeviceState();
        outputUpdate().clearFlags();
    }

    // The window, registered as the program registers it before it connects.
    void makeWindow()
    {
        window = std::make_unique<TByHandsMod>();
        registry.add(window.get());
    }
    // Connects as the program does; the window's output and ramp go through
    // the same sender and read the same clock as the link.
    void boot(SimulatorConfig config = {})
    {
        makeWindow();
        connectTo(std::move(config));
    }
    void connectTo(SimulatorConfig config)
    {
        connectLink(std::move(config), hosts, frames, [](const QString&) {});
        if (HasFatalFailure())
            return;
        window->attachRampLink(sender.get(), &clock);
        window->Output.setSender(sender.get());
        window->Output.setUpdate(update);
        openLink();
        if (HasFatalFailure())
            return;
        device->clearTrace();
    }

    void type(const char* name, const QString& text)
    {
        QLineEdit* edit = window->field(QString::fromLatin1(name));
        ASSERT_NE(edit, nullptr) << name;
        edit->setText(text);
        QTest::keyClick(edit, Qt::Key_Return);
    }
    QString text(const char* name) const { return window->field(QString::fromLatin1(name))->text(); }
    // What the program wrote, write by write.
    std::vector<ByteTrace::Chunk> hostWrites() const
    {
        std::vector<ByteTrace::Chunk> out;
        const ByteTrace trace = device->trace();
        for (const ByteTrace::Chunk& c : trace.chunks())
            if (c.direction == ByteTrace::Direction::HostToDevice)
                out.push_back(c);
        return out;
    }
    // A command of the program's own, as a window of another part would send it.
    void send(std::vector<uint8_t> bytes) { ASSERT_EQ(sender->send(bytes.data(), bytes.size()), FT_OK); }


    RecordingHosts hosts;
    std::unique_ptr<TByHandsMod> window;
};
