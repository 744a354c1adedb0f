#pragma once

#include "device/MessageParser.h"
#include "platform/FtdiPort.h"

#include <QString>

#include <cstdint>

// What the main window does for the link threads, always on the main thread.
// The reader reaches it through SynchronizedReaderHost; a test implements it
// to record what the window would have done.
class LinkEvents {
public:
    virtual ~LinkEvents() = default;
    // The handler of one message; the fields are the parser's members, which
    // stay unchanged until this returns.
    virtual void onMessage(HandlerId id, const MessageParser& fields) = 0;
    // A link call of the reader failed (status bar, port recovery).
    virtual void onLinkError(FtStatus status) = 0;
    // Shows a box for the reader (MessageBox flags); must not wait for the
    // user, as the reader has already gone on.
    virtual void showDeviceMessage(const QString& text, uint32_t flags) = 0;
    // Time protection: the generation timer stops.
    virtual void stopGenerationTimer() = 0;
};
