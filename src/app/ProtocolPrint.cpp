#include "app/ProtocolPrint.h"

#include "common/FileReasonTexts.h"

#include "app/ProtocolTabs.h"
#include "platform/QueuedCall.h"
#include "platform/WorkerThread.h"

#include <QAbstractTextDocumentLayout>
#include <QPageLayout>
#include <QPageRanges>
#include <QPainter>
#include <QPrinter>
#include <QTextDocument>
#include <QTextFrame>

#include <algorithm>
#include <cerrno>

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A file in memory that the printer writes by its name, as it writes any
// file.
class MemoryFile {
public:
    MemoryFile() : fd_(::memfd_create("kelvary-print", MFD_CLOEXEC)) {}
    ~MemoryFile()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    // Opening this name opens the same file again.
    QString path() const { return QStringLiteral("/proc/self/fd/%1").arg(fd_); }
    QByteArray readAll() const
    {
        struct stat info {};
        if (::fstat(fd_, &info) != 0)
            return {};
        QByteArray bytes(qsizetype(info.st_size), Qt::Uninitialized);
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t got = ::pread(fd_, bytes.data() + done, size_t(bytes.size() - done), done);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                return {};
            done += got;
        }
        return bytes;
    }

private:
    int fd_;
};

// Not empty, and its last line the end-of-file mark.
bool isWholePdf(const QByteArray& pdf)
{
    return pdf.right(64).trimmed().endsWith("%%EOF");
}

// The painting on whatever the printer writes to.
PrintResult paintProtocol(QPrinter& printer, const PrintOrder& order, PrintControl* control)
{
    printer.setDocName(order.jobName);
    printer.setFullPage(false);
    // The paper and orientation are those the print dialog left on the
    // printer; only the margins are the page setup's, and never inside
    // what the printer cannot reach.
    QPageLayout layout = printer.pageLayout();
    layout.setUnits(QPageLayout::Millimeter);
    const QMarginsF wanted = order.marginsMm;
    const QMarginsF least = layout.minimumMargins();
    const QMarginsF margins(std::max(wanted.left(), least.left()), std::max(wanted.top(), least.top()),
                            std::max(wanted.right(), least.right()), std::max(wanted.bottom(), least.bottom()));
    if (!layout.setMargins(margins) || layout.paintRect().isEmpty() || !printer.setPageLayout(layout))
        return PrintResult::NoRoom;

    // Read here, laid out and drawn by this thread alone: a layout keeps
    // the text shaped with the fonts of the thread that laid it out.
    const std::unique_ptr<QTextDocument> document = ReportEditor::readDocument(order.rtf, order.font);
    if (!document)
        return PrintResult::NotStarted;
    // Laid out on pages of the printable area itself: without a page size
    // the document would print with margins and page numbers of its own.
    QTextFrameFormat frame = document->rootFrame()->frameFormat();
    frame.setMargin(0);
    frame.setPadding(0);
    document->rootFrame()->setFrameFormat(frame);
    const QSizeF page(printer.width() * order.layoutDpi.width() / printer.logicalDpiX(),
                      printer.height() * order.layoutDpi.height() / printer.logicalDpiY());
    document->setPageSize(page);
    const int pages = document->pageCount();  // lays the whole document out
    const QPageRanges ranges = printer.pageRanges();
    if (control) {
        int chosen = 0;
        for (int number = 1; number <= pages; ++number)
            chosen += ranges.isEmpty() || ranges.contains(number) ? 1 : 0;
        control->pages.store(chosen);
    }

    // Painted here rather than by QTextDocument::print, which says nothing
    // when the printer cannot be opened (a file that cannot be written
    // would look printed) and cannot be stopped.
    QPainter painter;
    if (!painter.begin(&printer))
        return PrintResult::NotStarted;
    painter.scale(printer.width() / page.width(), printer.height() / page.height());
    bool first = true;
    for (int number = 1; number <= pages; ++number) {
        if (!ranges.isEmpty() && !ranges.contains(number))
            continue;
        if (control && control->beforePage)
            control->beforePage(number);
        if (control && control->cancelled()) {
            // A printer has the pages drawn so far whatever is done now; a
            // file is written only once whole.
            printer.abort();
            painter.end();
            return PrintResult::Cancelled;
        }
        if (!first && !printer.newPage())
            return PrintResult::NotStarted;
        first = false;
        const QRectF view(0, (number - 1) * page.height(), page.width(), page.height());
        painter.save();
        painter.translate(0, -view.top());
        painter.setClipRect(view);
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = view;
        // Black on paper whatever the desktop's text colour.
        context.palette.setColor(QPalette::Text, Qt::black);
        document->documentLayout()->draw(&painter, context);
        painter.restore();
        if (control)
            control->pagesDone.fetch_add(1);
    }
    // Handed to the printer (or its file) only when not cancelled by now.
    if (control && !control->commit()) {
        printer.abort();
        painter.end();
        return PrintResult::Cancelled;
    }
    return painter.end() && printer.printerState() != QPrinter::Error ? PrintResult::Printed
                                                                       : PrintResult::NotStarted;
}

} // namespace

// --- PrintControl

bool PrintControl::cancel()
{
    const std::lock_guard lock(mutex_);
    if (!committed_)
        cancelled_ = true;
    return cancelled_;
}

bool PrintControl::cancelled() const
{
    const std::lock_guard lock(mutex_);
    return cancelled_;
}

bool PrintControl::commit()
{
    const std::lock_guard lock(mutex_);
    if (!cancelled_)
        committed_ = true;
    return committed_;
}

PrintResult printProtocol(QPrinter& printer, const PrintOrder& order, PrintControl* control, SaveFailure* failure)
{
    const QString target = printer.outputFileName();
    if (target.isEmpty())
        return paintProtocol(printer, order, control);
    // The printer writes its file without saying why a write failed, and a
    // nearly full disk may refuse its writes while room for smaller ones is
    // left: nothing it leaves behind tells a full disk from any other
    // fault. It writes the PDF into memory instead, and the one save routine
    // takes it to the disk, whole or not at all, knowing why when it cannot.
    const MemoryFile pdf;
    if (!pdf.isOpen()) {
        if (failure)
            *failure = {errno, fileErrorText(errno)};
        return PrintResult::NotStarted;
    }
    printer.setOutputFileName(pdf.path());
    const PrintResult result = paintProtocol(printer, order, control);
    printer.setOutputFileName(target);
    if (result != PrintResult::Printed)
        return result;
    const QByteArray bytes = pdf.readAll();
    if (!isWholePdf(bytes)) {
        if (failure)
            *failure = {EIO, fileErrorText(EIO)};
        return PrintResult::NotStarted;
    }
    return saveWholeFile(order.turn ? *order.turn : SaveTurn(target), bytes, failure) ? PrintResult::Printed
                                                                                      : PrintResult::NotStarted;
}

// --- ProtocolPrint

struct ProtocolPrint::Job {
    std::unique_ptr<QPrinter> printer;
    PrintOrder order;
    Finish finish;
    PrintControl control;
    PrintResult result = PrintResult::NotStarted;
    SaveFailure failure;
    std::unique_ptr<WorkerThread> thread;
};

ProtocolPrint::ProtocolPrint(QObject* parent) : QObject(parent) {}

ProtocolPrint::~ProtocolPrint()
{
    if (job_) {
        job_->control.cancel();
        job_->thread->join();
    }
}

void ProtocolPrint::start(std::unique_ptr<QPrinter> printer, PrintOrder order, Finish finish)
{
    if (job_)
        return;
    job_ = std::make_unique<Job>();
    Job* job = job_.get();
    job->printer = std::move(printer);
    job->order = std::move(order);
    job->finish = std::move(finish);
    job->control.beforePage = beforePage;
    // This object outlives the thread (its end joins it), so the thread may
    // post to it; a call posted to it as it goes is dropped.
    job->thread = std::make_unique<WorkerThread>([this, job] {
        job->result = printProtocol(*job->printer, job->order, &job->control, &job->failure);
        queueCall(this, [this, job] {
            if (job_.get() == job)
                finishJob();
        });
    });
    job->thread->start();
}

int ProtocolPrint::pagesDone() const
{
    return job_ ? job_->control.pagesDone.load() : 0;
}

int ProtocolPrint::pages() const
{
    return job_ ? job_->control.pages.load() : 0;
}

bool ProtocolPrint::cancel()
{
    return job_ && job_->control.cancel();
}

void ProtocolPrint::settle()
{
    if (job_)
        finishJob();
}

void ProtocolPrint::finishJob()
{
    job_->thread->join();
    // The finish may open a box, whose event loop could come here again.
    const std::unique_ptr<Job> job = std::move(job_);
    job->finish(job->result, job->failure);
}
