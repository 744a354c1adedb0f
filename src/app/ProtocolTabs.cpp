#include "app/ProtocolTabs.h"

#include "app/MainWindowTexts.h"
#include "app/PrintProgress.h"
#include "app/ProtocolPrint.h"
#include "app/ProtocolReads.h"
#include "app/ReportPages.h"
#include "app/ReportPictures.h"
#include "app/SaveFailureBox.h"
#include "app/SharedTexts.h"
#include "common/FileRead.h"
#include "common/FileReasonTexts.h"
#include "common/RtfFrame.h"
#include "common/RtfReader.h"
#include "common/RtfWriter.h"
#include "platform/Dialogs.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageRanges>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QScreen>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTextDocument>
#include <QTextFrame>
#include <QVBoxLayout>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <memory>
#include <optional>
#include <utility>

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The bytes of a report file; nothing when it is no regular file (a FIFO or
// a device named .xq1 would block or never end) or larger than any report
// the reader takes (it would only fill the memory).
std::optional<QByteArray> readReportFile(const QString& path, ReadFailure* failure)
{
    return readWholeFile(path, RtfLimits().inputBytes, failure);
}

// A view lays a document out whole when it makes the document's layout, at
// the document's own page size, and again at the view's width: the first
// show of a large protocol would cost two layouts. A layout made at a page
// of no size lays out nothing until the view gives its width.
void readyForView(QTextDocument& document)
{
    document.setPageSize(QSizeF(0, 0));
    document.documentLayout();
}

// A document as the editor shows one: its font, no undo.
std::unique_ptr<QTextDocument> editorDocument(const QFont& font)
{
    auto document = std::make_unique<QTextDocument>();
    document->setUndoRedoEnabled(false);
    document->setDefaultFont(font);
    return document;
}

} // namespace

// --- ReportEditor

ReportEditor::ReportEditor(QWidget* parent, DraftSlot draft)
    : QTextBrowser(parent), draft_(draft ? std::move(draft) : std::make_shared<std::optional<ProtocolDraft>>())
{
    setObjectName(QStringLiteral("RichEditReport"));
    setReadOnly(true);
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setUndoRedoEnabled(false);
    setFont(QFont(QStringLiteral("Tahoma")));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Drags are taken here and refused, so they reach neither the protocol
    // nor the main window behind it (which would open a dropped file).
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
}

ReportEditor::~ReportEditor()
{
    // The view lets go of what it shows before the documents it was given go.
    setDocument(nullptr);
}

std::unique_ptr<QTextDocument> ReportEditor::readDocument(const QByteArray& rtf, const QFont& font)
{
    std::unique_ptr<QTextDocument> document = editorDocument(font);
    if (!readRtf(rtf, document.get()))
        return nullptr;
    readyForView(*document);
    return document;
}

std::unique_ptr<QTextDocument> ReportEditor::draftDocument(const ProtocolDraft& draft, const QFont& font)
{
    std::unique_ptr<QTextDocument> document = readDocument(draft.rtf, font);
    if (!document) {
        document = editorDocument(font);
        readyForView(*document);
        return document;
    }
    for (const ProtocolDraft::Picture& picture : draft.pictures)
        placeProtocolPicture(*document, picture.marker, picture.image);
    return document;
}

void ReportEditor::writeProtocol(const QByteArray& rtf)
{
    *draft_ = ProtocolDraft{rtf, {}};
}

void ReportEditor::placePicture(const QString& marker, const QImage& picture)
{
    if (*draft_)
        (*draft_)->pictures.push_back({marker, picture});
}

std::optional<ProtocolDraft> ReportEditor::takeDraft()
{
    return std::exchange(*draft_, std::nullopt);
}

void ReportEditor::showDocument(QTextDocument* document)
{
    if (!document) {
        if (!blank_) {
            blank_ = std::make_unique<QTextDocument>();
            blank_->setUndoRedoEnabled(false);
        }
        blank_->clear();
        blank_->setDefaultFont(font());
        document = blank_.get();
    }
    if (this->document() != document)
        setDocument(document);
}

std::unique_ptr<QTextDocument> ReportEditor::copyDocument() const
{
    std::unique_ptr<QTextDocument> copy(document()->clone());
    copy->setUndoRedoEnabled(false);
    readyForView(*copy);
    return copy;
}

void ReportEditor::dragEnterEvent(QDragEnterEvent* event)
{
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
}

void ReportEditor::dragMoveEvent(QDragMoveEvent* event)
{
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
}

void ReportEditor::dropEvent(QDropEvent* event)
{
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
}

// --- ProtocolPageSetup

QMarginsF ProtocolPageSetup::marginsMm() const
{
    return QMarginsF(MarginLeft / 100, MarginTop / 100, MarginRight / 100, MarginBottom / 100);
}

QPageLayout ProtocolPageSetup::pageLayout() const
{
    const QPageSize paper(QSizeF(PaperWidth / 100.0, PaperHeight / 100.0), QPageSize::Millimeter);
    QPageLayout layout(paper, Landscape ? QPageLayout::Landscape : QPageLayout::Portrait, marginsMm(),
                       QPageLayout::Millimeter);
    layout.setMinimumMargins(QMarginsF());
    layout.setMargins(marginsMm());
    return layout;
}

void ProtocolPageSetup::takeFrom(const QPageLayout& layout)
{
    const QMarginsF m = layout.margins(QPageLayout::Millimeter);
    MarginLeft = int(std::lround(m.left() * 100));
    MarginTop = int(std::lround(m.top() * 100));
    MarginRight = int(std::lround(m.right() * 100));
    MarginBottom = int(std::lround(m.bottom() * 100));
    takePaperFrom(layout);
}

void ProtocolPageSetup::takePaperFrom(const QPageLayout& layout)
{
    // The page size is the portrait definition; the orientation turns it.
    const QSizeF paper = layout.pageSize().size(QPageSize::Millimeter);
    PaperWidth = int(std::lround(paper.width() * 100));
    PaperHeight = int(std::lround(paper.height() * 100));
    Landscape = layout.orientation() == QPageLayout::Landscape;
}

RtfPageSetup ProtocolPageSetup::rtfPageSetup() const
{
    const auto paperTwips = [](int hundredths) { return int(std::lround(hundredths * 1440 / 2540.0)); };
    RtfPageSetup page;
    const int width = paperTwips(PaperWidth);
    const int height = paperTwips(PaperHeight);
    page.paperWidthTwips = Landscape ? std::max(width, height) : width;
    page.paperHeightTwips = Landscape ? std::min(width, height) : height;
    page.marginLeft = RtfFrame::marginTwips(MarginLeft);
    page.marginTop = RtfFrame::marginTwips(MarginTop);
    page.marginRight = RtfFrame::marginTwips(MarginRight);
    page.marginBottom = RtfFrame::marginTwips(MarginBottom);
    page.landscape = Landscape;
    return page;
}

// --- ProtocolTabs

namespace {

// A protocol's save dialog: a name typed without an extension takes the
// chosen filter's, the report's own for a filter of any file.
Dialogs::FileRequest saveRequest(const QString& title, const QString& filter, const QString& preset)
{
    Dialogs::FileRequest request;
    request.objectName = QStringLiteral("SaveDialogProtocol");
    request.title = title;
    request.filter = filter;
    request.fileName = preset;
    request.defaultSuffix = QStringLiteral("xq1");
    return request;
}

} // namespace

QWidget* ProtocolTabs::dialogParent() const
{
    return panel_ && panel_->parentWidget() ? panel_->window() : nullptr;
}

ProtocolTabs::ProtocolTabs(const MainWindowTexts& texts, QWidget* parent)
    : texts_(texts), draft_(std::make_shared<std::optional<ProtocolDraft>>()),
      printJob_(std::make_unique<ProtocolPrint>()), reads_(std::make_unique<ProtocolReads>())
{
    panel_ = new QWidget(parent);
    panel_->setObjectName(QStringLiteral("PanelReport"));
    auto* layout = new QVBoxLayout(panel_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    TabSetReport = new QTabBar(panel_);
    TabSetReport->setObjectName(QStringLiteral("TabSetReport"));
    TabSetReport->setShape(QTabBar::RoundedNorth);
    TabSetReport->setExpanding(false);
    TabSetReport->setMovable(true);
    TabSetReport->setSelectionBehaviorOnRemove(QTabBar::SelectRightTab);
    pages_ = new ReportPages(panel_);
    blankEditor_ = newEditor();
    RichEditReport = blankEditor_;
    pages_->showView(blankEditor_);
    layout->addWidget(TabSetReport);
    layout->addWidget(pages_, 1);

    connect(TabSetReport, &QTabBar::currentChanged, this, [this](int) { showSelected(); });
    // Dragging a tab moves its document with it.
    connect(TabSetReport, &QTabBar::tabMoved, this, [this](int from, int to) {
        auto moved = std::move(streams_[size_t(from)]);
        streams_.erase(streams_.begin() + from);
        streams_.insert(streams_.begin() + to, std::move(moved));
        auto document = std::move(documents_[size_t(from)]);
        documents_.erase(documents_.begin() + from);
        documents_.insert(documents_.begin() + to, std::move(document));
        const QPointer<ReportEditor> editor = editors_[size_t(from)];
        editors_.erase(editors_.begin() + from);
        editors_.insert(editors_.begin() + to, editor);
        emit changed();
    });
    updateVisibility();
}

ProtocolTabs::~ProtocolTabs()
{
    // A print under way is cancelled with this object; its box goes.
    closePrintProgress(printProgress_);
    if (!panel_)
        return;
    TabSetReport->disconnect(this);
    // The tabs' documents go with this object; the editors may stay a while.
    for (ReportEditor* editor : editors_)
        if (editor)
            editor->showDocument(nullptr);
    if (!panel_->parentWidget())
        delete panel_;
}

void ProtocolTabs::setActions(QAction* save, QAction* close, QAction* saveAsOne, QAction* print)
{
    save_ = save;
    close_ = close;
    saveAsOne_ = saveAsOne;
    print_ = print;
    updateActions();
}

void ProtocolTabs::setEditActions(QAction* copy, QAction* selectAll)
{
    copy_ = copy;
    selectAll_ = selectAll;
    // They act on the editor shown.
    if (copy) {
        copy->setShortcut(QKeySequence::Copy);
        copy->setShortcutContext(Qt::WidgetShortcut);
        connect(copy, &QAction::triggered, this, [this] { RichEditReport->copy(); });
    }
    if (selectAll) {
        selectAll->setShortcut(QKeySequence::SelectAll);
        selectAll->setShortcutContext(Qt::WidgetShortcut);
        connect(selectAll, &QAction::triggered, this, [this] { RichEditReport->selectAll(); });
    }
    addEditActions(blankEditor_);
    for (ReportEditor* editor : editors_)
        if (editor)
            addEditActions(editor);
}

void ProtocolTabs::addEditActions(ReportEditor* editor)
{
    editor->setContextMenuPolicy(Qt::ActionsContextMenu);
    for (QAction* action : {copy_.data(), selectAll_.data()})
        if (action && !editor->actions().contains(action))
            editor->addAction(action);
}

ReportEditor* ProtocolTabs::newEditor()
{
    auto* editor = new ReportEditor(pages_, draft_);
    editor->hide();
    addEditActions(editor);
    return editor;
}

int ProtocolTabs::selected() const
{
    return TabSetReport->currentIndex();
}

QString ProtocolTabs::caption(int index) const
{
    return TabSetReport->tabText(index);
}

void ProtocolTabs::select(int index)
{
    if (index < 0 || index >= count())
        return;
    if (TabSetReport->currentIndex() == index) {
        showSelected();
    } else {
        TabSetReport->setCurrentIndex(index);  // shows it through currentChanged
    }
}

void ProtocolTabs::showSelected()
{
    const int index = selected();
    if (count() == 0)
        blankEditor_->showDocument(nullptr);
    ReportEditor* shown = index >= 0 ? editors_[size_t(index)].data() : blankEditor_;
    if (shown && shown != RichEditReport) {
        pages_->showView(shown);
        RichEditReport = shown;
    }
    updateVisibility();
    updateActions();
    emit changed();
}

void ProtocolTabs::updateVisibility()
{
    panel_->setVisible(count() > 0);
}

void ProtocolTabs::updateActions()
{
    const bool tabSelected = selected() >= 0;
    if (save_)
        save_->setEnabled(tabSelected);
    if (close_)
        close_->setEnabled(tabSelected);
    if (saveAsOne_)
        saveAsOne_->setEnabled(count() > 0);
    if (print_)
        print_->setEnabled(count() > 0);
}

void ProtocolTabs::addTab(std::unique_ptr<TMyStream> stream, std::unique_ptr<QTextDocument> document,
                          const QString& caption)
{
    ReportEditor* editor = newEditor();
    QTextDocument* shown = document.get();
    streams_.push_back(std::move(stream));
    documents_.push_back(std::move(document));
    editors_.emplace_back(editor);
    {
        // The new tab is shown below, once it holds its document.
        const QSignalBlocker blocker(TabSetReport);
        TabSetReport->addTab(caption);
        TabSetReport->setCurrentIndex(count() - 1);
    }
    // The editor is shown at its final size before it takes the document:
    // it lays the document out at the width it has then, and again at any
    // other width it is given (the first tab's editor would otherwise lay a
    // large table out twice: at the size of the panel hidden until then,
    // then at the window's).
    updateVisibility();
    pages_->settleSize();
    pages_->showView(editor);
    RichEditReport = editor;
    editor->showDocument(shown);
    showSelected();
}

QByteArray ProtocolTabs::editorRtf() const
{
    return rtfOf(*RichEditReport->document());
}

QByteArray ProtocolTabs::rtfOf(const QTextDocument& document) const
{
    return writeRtf(document, PageSetup.rtfPageSetup());
}

namespace {

// A protocol read for a tab, on the read's thread: its document and the
// RTF written of it again; nothing when no document was read. The document
// is not laid out there: a layout keeps the text shaped with the fonts of
// the thread that laid it out, which go when that thread ends.
ReadProtocol readForTab(std::unique_ptr<QTextDocument> document, const RtfPageSetup& page)
{
    ReadProtocol made;
    if (!document)
        return made;
    made.rtf = writeRtf(*document, page);
    made.document = std::move(document);
    return made;
}

// A created protocol's caption, numbered after the tabs before it.
QString createdCaption(int tabsBefore)
{
    const SharedTexts& shared = sharedTexts();
    return shared.DefName + QLatin1Char(' ') + shared.Sharp + QString::number(tabsBefore + 1);
}

} // namespace

void ProtocolTabs::addUnsavedTab(std::unique_ptr<QTextDocument> document, const QByteArray& rtf,
                                 const QString& caption)
{
    // Its name is its caption, so a save asks where to and never writes over
    // a file it may once have come from.
    auto stream = std::make_unique<TMyStream>();
    stream->setBytes(rtf);
    stream->FileName = caption;
    stream->Modified = true;
    addTab(std::move(stream), std::move(document), caption);
}

void ProtocolTabs::AddCreatedProtocol()
{
    std::optional<ProtocolDraft> draft = RichEditReport->takeDraft();
    if (!draft) {
        std::unique_ptr<QTextDocument> document = RichEditReport->copyDocument();
        const QByteArray rtf = rtfOf(*document);
        addUnsavedTab(std::move(document), rtf, createdCaption(count()));
        return;
    }
    // Until it is read, the module's RTF and pictures stand for it should
    // the program be ended.
    KeptProtocol kept{createdCaption(count() + reads_->pending()), draft->rtf, QString(), {}};
    for (const ProtocolDraft::Picture& picture : draft->pictures)
        kept.pictures.push_back({picture.marker, picture.image});
    reads_->start(
        [draft = std::move(*draft), font = RichEditReport->font(), page = PageSetup.rtfPageSetup()] {
            return readForTab(ReportEditor::draftDocument(draft, font), page);
        },
        [this](ReadProtocol& made) {
            addUnsavedTab(std::move(made.document), made.rtf, createdCaption(count()));
        },
        kept);
    emit changed();
}

int ProtocolTabs::reading() const
{
    return reads_->pending();
}

void ProtocolTabs::settle()
{
    reads_->settle();
}

std::vector<KeptProtocol> ProtocolTabs::unsavedProtocols() const
{
    std::vector<KeptProtocol> unsaved;
    for (int i = 0; i < count(); ++i)
        if (streams_[size_t(i)]->Modified)
            unsaved.push_back({caption(i), streams_[size_t(i)]->bytes(), QString()});
    for (KeptProtocol& coming : reads_->kept())
        unsaved.push_back(std::move(coming));
    return unsaved;
}

void ProtocolTabs::addRecoveredProtocol(const KeptProtocol& protocol)
{
    // Like a protocol just created, named by its caption.
    const auto captionOf = [protocol](int tabsBefore) {
        return protocol.caption.isEmpty() ? createdCaption(tabsBefore) : protocol.caption;
    };
    const KeptProtocol kept{captionOf(count() + reads_->pending()), protocol.rtf, QString()};
    reads_->start(
        [rtf = protocol.rtf, font = RichEditReport->font()] {
            ReadProtocol made;
            made.document = ReportEditor::readDocument(rtf, font);
            return made;
        },
        [this, protocol, captionOf](ReadProtocol& made) {
            if (made.document)
                addUnsavedTab(std::move(made.document), protocol.rtf, captionOf(count()));
        },
        kept);
    emit changed();
}

void ProtocolTabs::ActionOpenProtocolExecute()
{
    Dialogs::FileRequest request;
    request.objectName = QStringLiteral("OpenDialogProtocol");
    request.title = texts_.OpenDialogTitle;
    request.filter = texts_.OpenDialogFilter;
    const QString path = dialogs().openFileName(dialogParent(), request);
    if (!path.isEmpty())
        OpenProtocolFile(path);
}

bool ProtocolTabs::OpenProtocolFile(const QString& path)
{
    // Read and understood first, so a bad file (unreadable, no whole RTF
    // document) changes nothing open.
    ReadFailure failure;
    const std::optional<QByteArray> bytes = readReportFile(path, &failure);
    if (!bytes) {
        dialogs().showError(dialogParent(), QString(), openFailureText(path, failure.text));
        return false;
    }
    reads_->start(
        // The tab holds the editor's RTF of the file, not the file's bytes.
        [bytes = *bytes, font = RichEditReport->font(), page = PageSetup.rtfPageSetup()] {
            return readForTab(ReportEditor::readDocument(bytes, font), page);
        },
        [this, path](ReadProtocol& made) {
            if (!made.document) {
                dialogs().showError(dialogParent(), QString(), openFailureText(path, sharedTexts().NotRtf));
                return;
            }
            auto stream = std::make_unique<TMyStream>();
            stream->setBytes(made.rtf);
            stream->FileName = QFileInfo(path).absoluteFilePath();
            stream->Modified = false;
            addTab(std::move(stream), std::move(made.document), QFileInfo(path).fileName());
        });
    return true;
}

void ProtocolTabs::reportSaveError(const QString& path, const QString& reason)
{
    dialogs().showError(dialogParent(), QString(), saveFailureText(path, reason));
}

void ProtocolTabs::reportSaveError(const QString& path, const SaveFailure& failure)
{
    openSaveFailureBox(dialogParent(), path, failure);
}

bool ProtocolTabs::ActionSaveProtocol()
{
    const int index = selected();
    if (index < 0)
        return false;
    TMyStream& document = *streams_[size_t(index)];
    const QString path = dialogs().saveFileName(dialogParent(), saveRequest(texts_.SaveDialogTitle,
                                                                          texts_.SaveDialogFilter, document.FileName));
    if (path.isEmpty())
        return false;
    SaveFailure failure;
    if (!document.SaveToFile(path, &failure)) {
        reportSaveError(path, failure);
        return false;
    }
    document.FileName = QFileInfo(path).absoluteFilePath();
    document.Modified = false;
    TabSetReport->setTabText(index, QFileInfo(path).fileName());
    emit changed();
    return true;
}

void ProtocolTabs::ActionSaveAsOne()
{
    if (count() == 0)
        return;
    const QString path = dialogs().saveFileName(
        dialogParent(), saveRequest(texts_.SaveAsOneDialogTitle, texts_.SaveAsOneDialogFilter, QString()));
    if (path.isEmpty())
        return;
    QList<QByteArray> documents;
    for (const auto& stream : streams_)
        documents << stream->bytes();
    // Saved where it is made: the joined file of thousands of components
    // keeps the disk a while, which the window's thread must not wait for.
    // Its turn among the saves to that file is taken now, so a save asked
    // after it (another join, a protocol saved under that name) is what the
    // file keeps, whichever is written first.
    auto saveFailure = std::make_shared<std::optional<SaveFailure>>();
    // The editor goes on showing the selected tab's protocol: a tab bar
    // always shows one tab selected, and an editor showing anything else
    // under it would be taken for that protocol.
    reads_->start(
        [documents, font = RichEditReport->font(), page = PageSetup.rtfPageSetup(), turn = SaveTurn(path),
         saveFailure] {
            ReadProtocol made;
            const QByteArray joined = joinRtfDocuments(documents, &made.failure);
            if (joined.isEmpty())
                return made;
            // Written again with the page set up now, as each tab is.
            if (const std::unique_ptr<QTextDocument> document = ReportEditor::readDocument(joined, font))
                made.rtf = writeRtf(*document, page);
            SaveFailure failure;
            if (!made.rtf.isEmpty() && !saveWholeFile(turn, made.rtf, &failure))
                *saveFailure = failure;
            return made;
        },
        [this, path, saveFailure](ReadProtocol& made) {
            if (made.rtf.isEmpty())
                reportSaveError(path, made.failure);
            else if (*saveFailure)
                reportSaveError(path, **saveFailure);
        });
}

bool ProtocolTabs::askAndSave(int index)
{
    select(index);
    switch (dialogs().askYesNoCancel(dialogParent(), caption(index), sharedTexts().Ask_SaveProtocol)) {
    case Dialogs::Answer::Yes:
        // A save that did not happen counts as Cancel: nothing unsaved is lost.
        return ActionSaveProtocol();
    case Dialogs::Answer::No:
        return true;
    case Dialogs::Answer::Cancel:
        break;
    }
    return false;
}

void ProtocolTabs::ActionCloseProtocolExecute()
{
    const int index = selected();
    if (index < 0)
        return;
    if (streams_[size_t(index)]->Modified && !askAndSave(index))
        return;
    streams_.erase(streams_.begin() + index);
    // Let go once the editor shows the neighbour instead: the editor goes
    // before its document.
    const std::unique_ptr<QTextDocument> closed = std::move(documents_[size_t(index)]);
    const std::unique_ptr<ReportEditor> closedEditor(editors_[size_t(index)].data());
    documents_.erase(documents_.begin() + index);
    editors_.erase(editors_.begin() + index);
    {
        // The neighbour is shown below, once the streams match the tabs.
        const QSignalBlocker blocker(TabSetReport);
        TabSetReport->removeTab(index);
    }
    showSelected();
}

bool ProtocolTabs::closeAll()
{
    // FormCloseQuery settles the reads first: no protocol being read is
    // left out of the questions or the close.
    if (!FormCloseQuery())
        return false;
    {
        const QSignalBlocker blocker(TabSetReport);
        while (TabSetReport->count() > 0)
            TabSetReport->removeTab(TabSetReport->count() - 1);
    }
    streams_.clear();
    const std::vector<std::unique_ptr<QTextDocument>> closed = std::move(documents_);
    documents_.clear();
    showSelected();
    // The editors go before their documents.
    for (ReportEditor* editor : editors_)
        delete editor;
    editors_.clear();
    return true;
}

bool ProtocolTabs::FormCloseQuery()
{
    settle();
    for (int index = 0; index < count(); ++index)
        if (streams_[size_t(index)]->Modified && !askAndSave(index))
            return false;
    return true;
}

bool ProtocolTabs::sessionEndQuery()
{
    return FormCloseQuery();
}

PrintOrder ProtocolTabs::printOrder(const QString& jobName) const
{
    PrintOrder order;
    // The tab's RTF is what its document reads from: the print reads it
    // again on its own thread rather than copy the document here.
    const int index = selected();
    order.rtf = index >= 0 ? streams_[size_t(index)]->bytes() : editorRtf();
    order.font = RichEditReport->font();
    order.marginsMm = PageSetup.marginsMm();
    order.jobName = jobName;
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen)
        order.layoutDpi = QSizeF(screen->logicalDotsPerInchX(), screen->logicalDotsPerInchY());
    return order;
}

ProtocolTabs::PrintResult ProtocolTabs::printDocument(QPrinter& printer, const QString& jobName,
                                                     SaveFailure* failure) const
{
    return printProtocol(printer, printOrder(jobName), nullptr, failure);
}

bool ProtocolTabs::printing() const
{
    return printJob_->running();
}

void ProtocolTabs::settlePrint()
{
    printJob_->settle();
}

void ProtocolTabs::ActionPrintProtocolExecute()
{
    if (printing())
        return;
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setPageLayout(PageSetup.pageLayout());
    if (!dialogs().printDialog(dialogParent(), *printer))
        return;
    // The paper and orientation chosen for printing stay the printer's for
    // the protocols written later, as the page setup's would.
    PageSetup.takePaperFrom(printer->pageLayout());
    // The job is named with the application title, the main window's caption.
    const QString title = panel_->window()->windowTitle();
    const QString target = printer->outputFileName();
    PrintOrder order = printOrder(title.isEmpty() ? QGuiApplication::applicationDisplayName() : title);
    // A file printed to takes its turn among the saves to it now: a save to
    // that name asked while the pages are drawn stays.
    if (!target.isEmpty())
        order.turn = SaveTurn(target);
    // Laying out and drawing a hundred pages takes seconds: they are made on
    // the print's thread while the window answers and shows how far it got.
    printProgress_ = openPrintProgress(dialogParent(), *printJob_, texts_);
    printJob_->beforePage = beforePrintedPage;
    printJob_->start(std::move(printer), order, [this, target](PrintResult result, const SaveFailure& failure) {
        closePrintProgress(printProgress_);
        reportPrint(result, target, failure);
    });
}

void ProtocolTabs::reportPrint(PrintResult result, const QString& target, const SaveFailure& failure)
{
    switch (result) {
    case PrintResult::Printed:
        break;
    case PrintResult::Cancelled:
        // A file is not written at all; a printer keeps what it was given.
        if (target.isEmpty())
            dialogs().showError(dialogParent(), QString(), texts_.PrintCancelled);
        break;
    case PrintResult::NoRoom:
        dialogs().showError(dialogParent(), QString(), texts_.PrintNoRoom);
        break;
    case PrintResult::NotStarted: {
        QString text = texts_.PrintFailed;
        if (!target.isEmpty())
            text += QLatin1Char('\n') + QDir::toNativeSeparators(target);
        if (failure.diskFull())
            text += QLatin1Char('\n') + sharedTexts().DiskFull;
        dialogs().showError(dialogParent(), QString(), text);
        break;
    }
    }
}

void ProtocolTabs::ProtocolPageSetupAccept()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(PageSetup.pageLayout());
    if (dialogs().pageSetupDialog(dialogParent(), printer))
        PageSetup.takeFrom(printer.pageLayout());
}
