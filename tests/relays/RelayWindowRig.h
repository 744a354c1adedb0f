#pragma once

#include "device/DInTiming.h"
#include "device/DeviceState.h"
#include "device/OutputUpdate.h"
#include "platform/VirtualClock.h"

#include "support/DeviceStateReset.h"
#include "support/RecordingSender.h"
#include "support/WidgetApp.h"

#include <QString>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <memory>

// A relay window on a recording link and a virtual clock, with the test set
// linked and ready: the run's commands are in link.sent, one entry per
// write, and the window's timers tick only when the test moves the clock.
template <typename Window>
class RelayWindowRig : public ::testing::Test {
protected:
    RelayWindowRig()
    {
        widgetApplication();
        resetDeviceState();
        window = std::make_unique<Window>(clock);
        window->attachLink(link, update, timing);
        DeviceState& st = deviceState();
        st.LinkOpen = true;
        st.DeviceReady = true;
    }
    ~RelayWindowRig() override
    {
        window.reset();
        resetDeviceState();
    }

    QString cell(int col, int row) const
    {
        QTableWidgetItem* item = window->StringGridTests->item(row, col);
        return item ? item->text() : QString();
    }

    VirtualClock clock;
    RecordingSender link;
    OutputUpdate update;
    DInTiming timing;
    std::unique_ptr<Window> window;
};
