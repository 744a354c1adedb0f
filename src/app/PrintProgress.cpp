#include "app/PrintProgress.h"

#include "app/MainWindowTexts.h"
#include "app/ProtocolPrint.h"

#include <QObject>
#include <QTimer>

#include <algorithm>

namespace {

// A print of a page or two ends before the box would be seen.
constexpr int ShownAfterMs = 300;
constexpr int PollMs = 200;
const QString PollName = QStringLiteral("PrintProgressPoll");

} // namespace

QPointer<QProgressDialog> openPrintProgress(QWidget* parent, ProtocolPrint& print, const MainWindowTexts& texts)
{
    auto* progress = new QProgressDialog(texts.Printing, texts.PrintCancel, 0, 0, parent);
    progress->setObjectName(QStringLiteral("PrintProgress"));
    progress->setAttribute(Qt::WA_DeleteOnClose);
    progress->setWindowModality(Qt::WindowModal);
    progress->setAutoClose(false);
    progress->setAutoReset(false);
    progress->setMinimumDuration(ShownAfterMs);
    // Until the pages are known (the layout) it shows only that it works.
    progress->setValue(0);
    // Read a few times a second rather than told of every page: a page
    // takes milliseconds, and each showing of it a paint.
    auto* poll = new QTimer(progress);
    poll->setObjectName(PollName);
    QObject::connect(poll, &QTimer::timeout, &print, [progress, &print, pagesText = texts.PrintedPages] {
        // A cancelled box stays hidden: showing the pages would show it.
        if (progress->wasCanceled())
            return;
        const int pages = print.pages();
        const int done = print.pagesDone();
        if (pages <= 0 || (progress->maximum() == pages && progress->value() == done))
            return;
        progress->setMaximum(pages);
        progress->setValue(done);
        progress->setLabelText(pagesText.arg(std::min(done + 1, pages)).arg(pages));
    });
    poll->start(PollMs);
    // Too late once the print is whole: it is then handed over as it is.
    QObject::connect(progress, &QProgressDialog::canceled, &print, [&print] { print.cancel(); });
    return progress;
}

void closePrintProgress(QPointer<QProgressDialog>& progress)
{
    if (progress) {
        // Stopped, not deleted: this may run inside the poll's own showing.
        if (QTimer* poll = progress->findChild<QTimer*>(PollName)) {
            poll->stop();
            poll->disconnect();
        }
        progress->close();
    }
    progress = nullptr;
}
