#pragma once

#include "device/MessageParser.h"

#include <QString>

#include <functional>

class DeviceReplies;
class InputEvents;
class RunSupervision;

// Where each message of the test set goes on the main thread: the discrete
// inputs and outputs first, then the configuration and service replies, then
// the run's reports; the status line text goes to the window's status bar.
// Kept apart from the main window so a scenario runs the same routing
// against recording windows and hosts.
class LinkMessageRouter {
public:
    using StatusTextFn = std::function<void(const QString&)>;

    LinkMessageRouter(RunSupervision& run, InputEvents& inputs, DeviceReplies& replies, StatusTextFn showStatusText);

    void route(HandlerId id, const MessageParser& fields);

private:
    RunSupervision& run_;
    InputEvents& inputs_;
    DeviceReplies& replies_;
    StatusTextFn showStatusText_;
};
