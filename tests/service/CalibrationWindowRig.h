#pragma once

#include "app/SharedTexts.h"
#include "device/DeviceState.h"
#include "device/DiscreteCommands.h"
#include "device/LinkSender.h"
#include "device/OutputUpdate.h"
#include "service/TFormCalibr.h"
#include "simulator/VirtualTestSet.h"
#include "support/DeviceStateReset.h"
#include "support/LinkRig.h"
#include "support/RecordingDialogs.h"
#include "support/RecordingHosts.h"
#include "support/WidgetApp.h"

#include <QLineEdit>
#include <QLocale>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// The calibration window at work: registered as the program registers it,
// connected to the virtual test set on the virtual clock, writing through
// the link's sender. The window edits the program-wide calibration state,
// so the link runs on the program's own state too.
class CalibrationWindowRig : public ::testing::Test, public LinkRig {
protected:
    CalibrationWindowRig() : LinkRig(deviceState(), discreteConfig()) {}

    void SetUp() override
    {
        widgetApplication();
        QLocale::setDefault(QLocale::c());
        resetState();
        window = std::make_unique<TFormCalibr>();
        registry.add(window.get());
    }
    void TearDown() override
    {
        window.reset();
        resetState();
        discreteConfig().reset();
        sharedTexts().resetToBuiltIn();
    }
    static void resetState()
    {
        resetDeviceState();
        outputUpdate().clearFlags();
    }

    // Connects as the program does: the record is read at connect.
    void boot(SimulatorConfig config = {})
    {
        connectLink(std::move(config), hosts, frames, [](const QString&) {});
        if (HasFatalFailure())
            return;
        window->attachLink(*sender, update, clock);
        openLink();
        if (HasFatalFailure())
            return;
        device->clearTrace();
    }

    QLineEdit* edit(const char* name) const
    {
        QLineEdit* e = window->field(QString::fromLatin1(name));
        EXPECT_NE(e, nullptr) << name;
        return e;
    }
    // Typed and taken with Enter.
    void type(const char* name, const QString& text)
    {
        QLineEdit* e = edit(name);
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, text);
        QTest::keyClick(e, Qt::Key_Return);
    }
    // Typed, then the field is left.
    void typeAndLeave(const char* name, const QString& text)
    {
        // Focus moves only inside the active window.
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        QLineEdit* e = edit(name);
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, text);
        edit(name == QLatin1String("LabeledEditAutor") ? "LabeledEditKUa" : "LabeledEditAutor")->setFocus();
    }
    // A delay cell typed and its editor closed (row 0 is output 1).
    void typeCell(int column, int row, const QString& text)
    {
        window->StringGridDOutSetEditText(column, row, text);
        window->StringGridDOutSetEditText(column, row, text);
    }
    QString text(const char* name) const { return window->field(QString::fromLatin1(name))->text(); }

    // The commands the program wrote since the trace was last cleared.
    std::vector<std::vector<uint8_t>> commands() const
    {
        std::vector<std::vector<uint8_t>> out;
        const ByteTrace trace = device->trace();
        for (const ByteTrace::Command& c : trace.commands())
            out.push_back(c.bytes());
        return out;
    }
    std::vector<std::vector<uint8_t>> commandsOf(uint8_t code) const
    {
        std::vector<std::vector<uint8_t>> out;
        for (const auto& c : commands())
            if (!c.empty() && c[0] == code)
                out.push_back(c);
        return out;
    }
    // The writes themselves, to see what went out together.
    std::vector<std::vector<uint8_t>> hostWrites() const
    {
        std::vector<std::vector<uint8_t>> out;
        const ByteTrace trace = device->trace();
        for (const ByteTrace::Chunk& c : trace.chunks())
            if (c.direction == ByteTrace::Direction::HostToDevice)
                out.push_back(c.bytes);
        return out;
    }

    RecordingHosts hosts;
    RecordingDialogs dialogs;
    std::unique_ptr<TFormCalibr> window;
};
