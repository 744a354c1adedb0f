#pragma once

#include "device/LinkEvents.h"
#include "platform/FtdiPort.h"
#include "platform/ModuleTimer.h"

#include <QObject>
#include <QString>

#include <memory>

class Clock;
class LinkSender;
class LoaderHost;
class LoaderSource;
class DiscreteConfig;
class OutputUpdate;
struct DeviceState;

// What the link asks of the main window beyond the reader's events.
class LinkHost : public LinkEvents {
public:
    // An error box owned by the main window (error icon, no caption); the
    // asking thread does not wait for it.
    virtual void showErrorBox(const QString& text) = 0;
    // The link opened: status panel 1 shows the serial number text, panel 2
    // is emptied and the link icon repainted.
    virtual void onConnected(const QString& serialText) = 0;
    // The link closed: the window clears its panels and menus and ends a
    // run on its side (OnGenerationStopped, BroadcastSyncState,
    // UpdateDeviceMenus) and unchecks the link action.
    virtual void onDisconnected() = 0;
    // The name of a failed link call for status panel 2 ("IO ERROR").
    virtual void showLinkStatus(const QString& text, bool repaint) = 0;
    // Plug-and-play arrival and removal.
    virtual void beep(int frequency, int durationMs) = 0;
    // The initialisation has sent the output states (cmdSetDOut):
    // DOutShownState := DOutState.
    virtual void onDOutStatesSent() {}
};

// One USB link to the test set, owned by the main window: connect and
// disconnect, the writer and reader threads of each connection, the
// calibration retry timer, the port recovery after an I/O error and plug
// and play. Lives on the main thread.
class Link : public QObject {
    Q_OBJECT
public:
    Link(FtdiPort& port, DeviceState& state, OutputUpdate& update, const DiscreteConfig& discrete, Clock& clock,
         LinkHost& host, QObject* parent = nullptr);
    ~Link() override;

    // ActionLinkExecute: connects when closed, disconnects when open.
    // Returns LinkOpen afterwards.
    bool toggle();
    // Opens the port and starts both threads; false (and nothing reported)
    // when the test set cannot be opened.
    bool connectLink();
    // Ends both threads, waits for them, then closes the port. The order
    // matters: closing the port under a running thread frees what it uses.
    void disconnectLink();
    bool isOpen() const;

    // Plug and play: an arrival connects, a removal of our test set
    // disconnects; each beeps at 300 Hz when it acted.
    void onDeviceArrived();
    void onDeviceRemoved();

    // The calibration retry timer (TimerCalibr): its tick, and its Tag,
    // set once the calibration record has been decoded.
    ModuleTimer& calibrationTimer() { return timerCalibr_; }
    bool calibrationArrived() const { return calibrationArrived_; }

    // The one send path to the test set, for every thread's commands.
    LinkSender& sender() { return *sender_; }

    // Starts an upload (harmonics 0, digigrams 1, complex mode 2) on a
    // thread of its own. The source is copied here, on the main thread; the
    // window steps run on the main thread while the upload waits for them.
    // While another upload runs, nothing starts: Beep(100, 100) and false.
    // A disconnect waits for the upload before it closes the port, then runs
    // the closing window steps (EndUpload, EnableStartControls) that the
    // cut-short upload could not.
    bool startUpload(int kind, const LoaderSource& source, LoaderHost& windowSteps);
    bool uploadRunning() const;
    // Wakes the writer (disconnect, device off, calibration retry).
    void wakeWriter();

private:
    struct Connection;
    struct Upload;
    void finishUpload();
    // Joins the upload thread; closeWindowSteps: then runs the closing
    // window steps that a cut-short upload skipped.
    void stopUpload(bool closeWindowSteps);

    void TimerCalibrTimer();
    // The reader's events pass through here on the main thread: the link
    // keeps its own part (the calibration mark, the port recovery) and hands
    // the rest to the window.
    class Events;

    FtdiPort& port_;
    DeviceState& state_;
    OutputUpdate& update_;
    const DiscreteConfig& discrete_;
    Clock& clock_;
    LinkHost& host_;
    ModuleTimer timerCalibr_;
    bool calibrationArrived_ = false;
    std::unique_ptr<LinkSender> sender_;
    std::unique_ptr<Events> events_;
    std::unique_ptr<Connection> connection_;
    std::unique_ptr<Upload> upload_;
};
