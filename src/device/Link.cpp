#include "device/Link.h"

#include "device/DeviceInfo.h"
#include "device/LinkStateUpdates.h"
#include "device/DeviceState.h"
#include "device/LinkSender.h"
#include "device/MainThreadCall.h"
#include "device/OutputUpdate.h"
#include "device/ThreadLoader.h"
#include "device/ThreadRead.h"
#include "device/ThreadWrite.h"
#include "platform/QueuedCall.h"
#include "platform/WorkerThread.h"

#include <QThread>

#include <string>

// Relays the reader's events to the window after the link has done its own
// part of them. Runs on the main thread.
class Link::Events : public LinkEvents {
public:
    explicit Events(Link& link) : link_(link) {}

    void onMessage(HandlerId id, const MessageParser& fields) override
    {
        if (applyLinkStateUpdate(id, fields, link_.state_)) {
            // The record is in: the initialisation is not repeated any more.
            link_.calibrationArrived_ = true;
            link_.timerCalibr_.setEnabled(false);
        }
        link_.host_.onMessage(id, fields);
    }

    void onLinkError(FtStatus status) override
    {
        if (!link_.isOpen() || !link_.connection_)
            return;
        const LinkErrorOutcome outcome = link_.sender().onLinkError(status, link_.state_);
        if (!outcome.acted)
            return;
        if (outcome.reopened) {
            // A device opened anew knows nothing of the session: the writer
            // polls it again and sends the whole initialisation once it answers.
            link_.state_.DeviceReady = false;
            link_.wakeWriter();
        }
        link_.host_.showLinkStatus(outcome.statusText, outcome.repaint);
        if (!outcome.boxText.isEmpty() && link_.sender().admitWriteFailureBox())
            link_.host_.showErrorBox(outcome.boxText);
        link_.host_.onLinkError(status);
    }

    void showDeviceMessage(const QString& text, uint32_t flags) override { link_.host_.showDeviceMessage(text, flags); }
    void stopGenerationTimer() override { link_.host_.stopGenerationTimer(); }

private:
    Link& link_;
};

// The writer's requests, carried to the main thread without making the
// writer wait. A request of a connection that has since closed is dropped.
class WriterRequests : public WriterHost {
public:
    WriterRequests(QObject* context, std::function<void()> enableTimer, std::function<void(QString)> showBox,
                   std::function<void()> dOutSent)
        : context_(context), enableTimer_(std::move(enableTimer)), showBox_(std::move(showBox)),
          dOutSent_(std::move(dOutSent)) {}

    void enableCalibrationTimer() override
    {
        queueCall(context_, [alive = alive_, fn = enableTimer_] {
            if (*alive)
                fn();
        });
    }
    void showErrorBox(const QString& text) override
    {
        queueCall(context_, [alive = alive_, fn = showBox_, text] {
            if (*alive)
                fn(text);
        });
    }
    void dOutStatesSent() override
    {
        queueCall(context_, [alive = alive_, fn = dOutSent_] {
            if (*alive)
                fn();
        });
    }
    // Main thread, at disconnect.
    void close() { *alive_ = false; }

private:
    QObject* context_;
    std::function<void()> enableTimer_;
    std::function<void(QString)> showBox_;
    std::function<void()> dOutSent_;
    // Only touched on the main thread.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

struct Link::Connection {
    explicit Connection(Link& link)
        : caller(&link)
        , writerRequests(
              &link,
              [&link] {
                  // The record can overtake this request from the writer;
                  // then there is nothing left to retry.
                  if (!link.calibrationArrived_)
                      link.timerCalibr_.setEnabled(true);
              },
              [&link](const QString& text) { link.host_.showErrorBox(text); },
              [&link] { link.host_.onDOutStatesSent(); })
        , writer(*link.sender_, link.state_, link.discrete_, link.clock_, writerRequests)
        , readerHost(caller, *link.events_, [this] { writer.wake(); })
        , reader(link.port_, *link.sender_, link.state_, link.update_, link.clock_, readerHost)
    {
    }

    MainThreadCaller caller;
    // Cleared at disconnect: news of this connection that is still on its
    // way to the main thread is dropped. Only touched on the main thread.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
    WriterRequests writerRequests;
    ThreadWrite writer;
    SynchronizedReaderHost readerHost;
    ThreadRead reader;
    std::unique_ptr<WorkerThread> writerThread;
    std::unique_ptr<WorkerThread> readerThread;
};

// The window steps of an upload, run on the main thread while the loader
// waits; after a disconnect they are skipped.
class SynchronizedLoaderHost : public LoaderHost {
public:
    SynchronizedLoaderHost(MainThreadCaller& caller, LoaderHost& window) : caller_(caller), window_(window) {}
    void BeginUpload(uint32_t n) override { caller_.call([this, n] { window_.BeginUpload(n); }); }
    // The loader's last step, always.
    void EndUpload() override { ended_ = caller_.call([this] { window_.EndUpload(); }); }
    void EnableStartControls() override { caller_.call([this] { window_.EnableStartControls(); }); }
    void ShowWriteError() override { caller_.call([this] { window_.ShowWriteError(); }); }

    // Main thread, after the loader thread has been joined: when a
    // disconnect cut the upload short, its closing steps were skipped and
    // the main window would stay disabled; they run here instead.
    void closeSkippedSteps()
    {
        if (ended_)
            return;
        window_.EndUpload();
        window_.EnableStartControls();
        ended_ = true;
    }

private:
    MainThreadCaller& caller_;
    LoaderHost& window_;
    bool ended_ = false; // written by the loader thread, read after the join
};

struct Link::Upload {
    Upload(Link& link, int kind, const LoaderSource& source, LoaderHost& window)
        : caller(&link), host(caller, window), loader(kind, source, *link.sender_, link.state_, host) {}

    MainThreadCaller caller;
    SynchronizedLoaderHost host;
    TThreadLoader loader;
    std::unique_ptr<WorkerThread> thread;
};

Link::Link(FtdiPort& port, DeviceState& state, OutputUpdate& update, const DiscreteConfig& discrete, Clock& clock,
           LinkHost& host, QObject* parent)
    : QObject(parent)
    , port_(port)
    , state_(state)
    , update_(update)
    , discrete_(discrete)
    , clock_(clock)
    , host_(host)
    , timerCalibr_(clock, ThreadWrite::CalibrationRetryMs)
    , sender_(std::make_unique<LinkSender>(port))
    , events_(std::make_unique<Events>(*this))
{
    timerCalibr_.onTimer = [this] { TimerCalibrTimer(); };
}

Link::~Link()
{
    disconnectLink();
    // An upload started while the link was closed may still be winding up;
    // its window may already be gone, so no window step runs now.
    stopUpload(false);
}

void Link::stopUpload(bool closeWindowSteps)
{
    if (!upload_)
        return;
    // Its window steps give up at once, so the thread cannot wait for us.
    upload_->caller.close();
    upload_->thread->join();
    if (closeWindowSteps)
        upload_->host.closeSkippedSteps();
    upload_.reset();
}

bool Link::isOpen() const
{
    return state_.LinkOpen;
}

void Link::wakeWriter()
{
    if (connection_)
        connection_->writer.wake();
}

bool Link::toggle()
{
    if (isOpen())
        disconnectLink();
    else
        connectLink();
    return isOpen();
}

bool Link::connectLink()
{
    if (isOpen())
        return true;
    const FtStatus status = port_.open();
    if (status != FT_OK) {
        // A failed connect is silent: the window only shows the link closed.
        host_.onDisconnected();
        return false;
    }
    state_.LinkOpen = true;
    state_.DeviceReady = false;
    state_.ModelNotSupported = false;
    calibrationArrived_ = false;

    std::string serial, description;
    const FtStatus infoStatus = port_.deviceInfo(&serial, &description);
    if (infoStatus != FT_OK)
        host_.showErrorBox("Error: GetDeviceInfo!");
    host_.onConnected(serialNumberPanelText(serialNumberValue(serial)));

    // Each failed line setting is reported by name and the connect goes on:
    // the threads start anyway, as with a failed device-information call.
    const FtStatus baud = port_.setBaudRate();
    if (baud != FT_OK) {
        sender_->FtStatus = baud;
        host_.showErrorBox("Error: SetBaudRate!");
    }
    const FtStatus format = port_.setDataCharacteristics();
    if (format != FT_OK) {
        sender_->FtStatus = format;
        host_.showErrorBox("Error: SetDataCharacteristics!");
    }

    // The test set may still be inside a command of an earlier connection
    // (an upload broken by an unplug) and would take every poll as more of
    // it: the port is cleared before the first poll, as after a broken
    // upload. A failure here shows in the writes that follow.
    sender_->purgeAndReset();
    sender_->forgetFailures();

    connection_ = std::make_unique<Connection>(*this);
    // A failed write of any sender (a module, the main window, the upload,
    // the writer, the reader's answers) starts the same recovery as a
    // failed read. It is carried to the main thread, never run in the
    // sender's call: the sender may hold locks the recovery takes.
    sender_->setWriteFailureListener([this, alive = connection_->alive](FtStatus status) {
        queueCall(this, [this, alive, status] {
            if (*alive)
                events_->onLinkError(status);
        });
    });
    connection_->writerThread = std::make_unique<WorkerThread>([c = connection_.get()] { c->writer.run(); });
    connection_->writerThread->thread().setObjectName(connection_->writer.threadName());
    connection_->readerThread = std::make_unique<WorkerThread>([c = connection_.get()] { c->reader.run(); });
    connection_->readerThread->thread().setObjectName(connection_->reader.threadName());
    connection_->writerThread->start(QThread::HighestPriority);
    connection_->readerThread->start(QThread::TimeCriticalPriority);
    return true;
}

void Link::disconnectLink()
{
    if (!connection_ && !isOpen())
        return;
    state_.LinkOpen = false;
    state_.DeviceReady = false;
    timerCalibr_.setEnabled(false);
    // Its writes end on the closed link flags or fail, and the thread is
    // joined before the port goes.
    stopUpload(true);
    if (connection_) {
        // A reader waiting for the main thread gives up at once; then both
        // threads are told to end, the writer woken, and both joined before
        // the port goes away.
        connection_->caller.close();
        connection_->writerRequests.close();
        *connection_->alive = false;
        connection_->writer.terminate();
        connection_->writer.wake();
        connection_->reader.terminate();
        connection_->writerThread->join();
        connection_->readerThread->join();
        connection_.reset();
    }
    sender_->setWriteFailureListener({});
    port_.close();
    state_.AuxDcPresent = false;
    state_.SyncCapable = false;
    state_.SyncActive = false;
    host_.onDisconnected();
}

void Link::TimerCalibrTimer()
{
    if (!connection_ || !connection_->writer.onCalibrationTimer(calibrationArrived_))
        timerCalibr_.setEnabled(false);
}

void Link::onDeviceArrived()
{
    if (isOpen())
        return;
    if (connectLink())
        host_.beep(300, 100);
}

void Link::onDeviceRemoved()
{
    if (!isOpen())
        return;
    // The watcher cannot tell which device left; our port can: a removed
    // test set fails every call on its handle.
    size_t queued = 0;
    if (port_.queueStatus(&queued) == FT_OK)
        return;
    disconnectLink();
    host_.beep(300, 100);
}

bool Link::startUpload(int kind, const LoaderSource& source, LoaderHost& windowSteps)
{
    // One upload at a time. The windows disable their load buttons while one
    // runs, but a second request must not replace (and so destroy) a thread
    // that still runs: it is refused. A finished one not yet reaped is reaped.
    if (uploadRunning()) {
        host_.beep(100, 100);
        return false;
    }
    finishUpload();
    upload_ = std::make_unique<Upload>(*this, kind, source, windowSteps);
    upload_->thread = std::make_unique<WorkerThread>([u = upload_.get()] { u->loader.run(); });
    upload_->thread->thread().setObjectName(TThreadLoader::threadName());
    connect(&upload_->thread->thread(), &QThread::finished, this, &Link::finishUpload, Qt::QueuedConnection);
    upload_->thread->start();
    return true;
}

bool Link::uploadRunning() const
{
    return upload_ && upload_->thread->thread().isRunning();
}

void Link::finishUpload()
{
    if (!upload_ || !upload_->thread->thread().isFinished())
        return;
    upload_->thread->join();
    upload_.reset();
}
