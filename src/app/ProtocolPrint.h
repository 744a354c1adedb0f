#pragma once

#include "common/FileSave.h"

#include <QByteArray>
#include <QFont>
#include <QMarginsF>
#include <QObject>
#include <QSizeF>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class QPrinter;
class WorkerThread;

// What a protocol's print takes, all of it copied: the print runs on a
// thread of its own and touches nothing of the window's.
struct PrintOrder {
    QByteArray rtf;       // the protocol as its tab holds it
    QFont font;           // the editor's
    QMarginsF marginsMm;  // the page setup's, whole millimetres
    QString jobName;
    // The dots per inch the editor lays text out at (the screen's), so the
    // printed page holds what a page of the editor would.
    QSizeF layoutDpi{96.0, 96.0};
    // The turn among the saves to the file printed to, taken when the print
    // was asked; none: when the file is written.
    std::optional<SaveTurn> turn;
};

enum class PrintResult {
    Printed,
    NoRoom,      // the margins leave no room on that paper: nothing printed
    NotStarted,  // the printer (or the file printed to) took nothing
    Cancelled,   // the user stopped it: no file written; a printer may have pages
};

// A print's progress and its cancel, shared by the window's thread and the
// print's.
class PrintControl {
public:
    // Asks the print to stop. False when it is too late: the print is whole
    // and being handed to its file or printer.
    bool cancel();
    bool cancelled() const;
    // The print is whole: true unless it was cancelled first, and from now
    // on a cancel comes too late.
    bool commit();

    std::atomic<int> pages{0};      // the pages to print, once laid out
    std::atomic<int> pagesDone{0};
    // Called on the print's thread before each page is drawn (1 the
    // first); a test holds the print there.
    std::function<void(int)> beforePage;

private:
    mutable std::mutex mutex_;
    bool cancelled_ = false;
    bool committed_ = false;
};

// Prints order on printer on the calling thread: the RTF read, laid out on
// pages of the printable area (the paper and orientation the printer holds,
// the order's margins, never inside what the printer cannot reach), each
// page of the printer's range drawn, the pages counted on control (when
// given), which may stop it between two pages. A file printed to (a PDF) is
// saved as every file is: whole, or not at all with the old file left as it
// was and failure (when given) saying why; a cancelled print writes none.
PrintResult printProtocol(QPrinter& printer, const PrintOrder& order, PrintControl* control = nullptr,
                          SaveFailure* failure = nullptr);

// One print at a time on a thread of its own, so the window answers while
// a protocol of a hundred pages is laid out and drawn (seconds); what it
// made is finished on this object's thread.
class ProtocolPrint : public QObject {
    Q_OBJECT
public:
    using Finish = std::function<void(PrintResult, const SaveFailure&)>;

    explicit ProtocolPrint(QObject* parent = nullptr);
    // Cancels the print under way and waits for it; finishes nothing.
    ~ProtocolPrint() override;
    ProtocolPrint(const ProtocolPrint&) = delete;
    ProtocolPrint& operator=(const ProtocolPrint&) = delete;

    // Prints order on printer; finish runs here once it ended. Nothing
    // when a print is under way.
    void start(std::unique_ptr<QPrinter> printer, PrintOrder order, Finish finish);
    bool running() const { return job_ != nullptr; }
    // See PrintControl::cancel; false also when nothing prints.
    bool cancel();
    // Waits for the print under way and finishes it.
    void settle();
    // The pages drawn so far and the pages to print (0 until the protocol
    // is laid out) of the print under way, read on any thread.
    int pagesDone() const;
    int pages() const;
    // Called on the print's thread before each page; see PrintControl.
    std::function<void(int)> beforePage;

private:
    struct Job;
    void finishJob();

    std::unique_ptr<Job> job_;
};
