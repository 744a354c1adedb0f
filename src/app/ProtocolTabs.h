#pragma once

#include "app/ProtocolPrint.h"
#include "app/ProtocolRecovery.h"
#include "app/TMyStream.h"
#include "common/RtfWriter.h"

#include <QByteArray>
#include <QImage>
#include <QMarginsF>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QTextBrowser>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class MainWindowTexts;
class ProtocolReads;
class QAction;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QFont;
class QMimeData;
class QPageLayout;
class QPrinter;
class QProgressDialog;
class ReportPages;
class QTabBar;
class QTextDocument;
class QWidget;

// A module's new protocol as it wrote it: the RTF, and the picture for
// each marker the RTF holds where one belongs.
struct ProtocolDraft {
    struct Picture {
        QString marker;
        QImage image;  // null: the marker goes, with no picture
    };
    QByteArray rtf;
    std::vector<Picture> pictures;
};

// The report editor: read-only, shows one protocol. Every module writes its
// new protocol to it, which becomes a tab when the main window adds it. The
// editors of one tab set share the protocol written and not added yet.
//
// A document is never read while the editor shows it: the view lays its
// document out again after every change, so a protocol read into it piece
// by piece would cost the square of its length. Each protocol is read into
// a document of its own that no view lays out (off the window's thread),
// then shown whole.
class ReportEditor : public QTextBrowser {
    Q_OBJECT
public:
    using DraftSlot = std::shared_ptr<std::optional<ProtocolDraft>>;
    explicit ReportEditor(QWidget* parent = nullptr, DraftSlot draft = nullptr);
    ~ReportEditor() override;
    // A module's new protocol: its RTF, replacing any not added yet. It is
    // read with its pictures when the main window adds it as a tab; the
    // editor goes on showing what it shows.
    void writeProtocol(const QByteArray& rtf);
    // The picture for a marker of the protocol just written (a chart's,
    // drawn in memory); a null one removes the marker.
    void placePicture(const QString& marker, const QImage& picture);
    // The protocol written and not added yet, the caller's from now on.
    std::optional<ProtocolDraft> takeDraft();
    // The document of some RTF text as the editor shows it (its font, no
    // undo), laid out by nobody: its layout lays out nothing until a view
    // (or setTextWidth) gives it a width. Null when it is no RTF the reader
    // understands. Any thread may read one.
    static std::unique_ptr<QTextDocument> readDocument(const QByteArray& rtf, const QFont& font);
    // A draft's document with its pictures placed; an empty document when
    // its RTF is none the reader understands. Any thread may make one.
    static std::unique_ptr<QTextDocument> draftDocument(const ProtocolDraft& draft, const QFont& font);
    // Shows a document the caller keeps, and keeps alive while it is shown;
    // null shows an empty one.
    void showDocument(QTextDocument* document);
    // A copy of the document shown, laid out by nobody yet.
    std::unique_ptr<QTextDocument> copyDocument() const;

protected:
    bool canInsertFromMimeData(const QMimeData*) const override { return false; }
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    std::unique_ptr<QTextDocument> blank_;  // shown while there is nothing
    DraftSlot draft_;
};

// The page of the protocols: margins in hundredths of a millimetre, the
// paper (its portrait width and height) and the printer's orientation, kept
// for the run only. The protocol writers take their page from
// rtfPageSetup().
struct ProtocolPageSetup {
    int MarginLeft = 2000;
    int MarginTop = 1500;
    int MarginRight = 1500;
    int MarginBottom = 2000;
    int PaperWidth = 21000;
    int PaperHeight = 29700;
    // The orientation last chosen for the printer (page setup or print
    // dialog).
    bool Landscape = false;

    // Whole millimetres, as the printer takes them.
    QMarginsF marginsMm() const;
    QPageLayout pageLayout() const;
    // After the page-setup dialog was confirmed: margins, paper and
    // orientation.
    void takeFrom(const QPageLayout& layout);
    // After the print dialog was confirmed: the paper and orientation the
    // user chose there; the margins stay the page setup's.
    void takePaperFrom(const QPageLayout& layout);
    // The page every protocol is written with: the margins in twips as the
    // protocol frame computes them (fraction dropped), the paper as laid on
    // the printer (its long edge across when landscape) and the landscape
    // flag.
    RtfPageSetup rtfPageSetup() const;
};

// The open protocols: the tab set TabSetReport over the report editor
// RichEditReport, one TMyStream per tab, and the protocol file operations.
class ProtocolTabs : public QObject {
    Q_OBJECT
public:
    // texts gives the dialog titles and filters as the language has them.
    // The tab set and editor are made on a panel inside parent (the caller
    // places it); without a parent the panel is this object's own. The
    // boxes and dialogs are the window's that holds the panel.
    explicit ProtocolTabs(const MainWindowTexts& texts, QWidget* parent = nullptr);
    ~ProtocolTabs() override;

    // The tab set above the editor; hidden while no protocol is open.
    QWidget* widget() const { return panel_; }
    QTabBar* TabSetReport = nullptr;
    // The editor shown: the selected tab's, or one showing nothing. Each tab
    // has an editor of its own, so a switch lays nothing out again; a
    // module's protocol may be written to any of them.
    ReportEditor* RichEditReport = nullptr;
    ProtocolPageSetup PageSetup;

    // The actions whose enabled state follows the tabs (any may be null).
    void setActions(QAction* save, QAction* close, QAction* saveAsOne, QAction* print);
    // The context menu of the editor.
    void setEditActions(QAction* copy, QAction* selectAll);

    int count() const { return int(streams_.size()); }
    // The selected tab; -1 when there is none.
    int selected() const;
    TMyStream& stream(int index) { return *streams_.at(size_t(index)); }
    QString caption(int index) const;
    // Selects a tab and shows its protocol.
    void select(int index);

    // A module has just written its protocol to the editor: it becomes a
    // new modified tab "Протокол №<tabs before it + 1>" once read. A module
    // that wrote none gives a copy of what the editor shows, at once.
    void AddCreatedProtocol();
    // The open dialog, then OpenProtocolFile.
    void ActionOpenProtocolExecute();
    // A report file as a new tab once read; a file that cannot be read
    // gives the file-error box at once (false), one that holds no RTF the
    // reader understands once read; either leaves the open protocols as
    // they were.
    bool OpenProtocolFile(const QString& path);
    // Protocols being read (created, opened, joined) that are not tabs or
    // files yet.
    int reading() const;
    // Waits for every protocol being read and adds (or saves) each: the
    // tabs are then all there are.
    void settle();
    // The selected protocol to a file chosen in the save dialog. False when
    // the dialog was cancelled or the file could not be written (reported);
    // then the tab keeps its caption, name and Modified.
    bool ActionSaveProtocol();
    // All protocols joined, each on new pages, into one file once read; the
    // tabs and the editor stay as they were. A failure is reported and
    // leaves no file and no change behind.
    void ActionSaveAsOne();
    // Closes the selected tab, asking first when it has unsaved changes.
    void ActionCloseProtocolExecute();
    // Closes every tab, asking first about each unsaved one as closing the
    // window does; false (nothing closed) when a question was cancelled or
    // a save did not happen.
    bool closeAll();
    // Asks about each unsaved protocol in tab order; false when the user
    // cancelled (or a save did not happen) and the program must not end.
    bool FormCloseQuery();
    // The user's session is ending (log-off, shut-down): the same questions
    // as closing the window. True (the session may end, the window is then
    // closed) unless a question was cancelled or a save did not happen; no
    // question at all when nothing is unsaved.
    bool sessionEndQuery();
    void ActionPrintProtocolExecute();
    void ProtocolPageSetupAccept();

    // The protocols with unsaved changes, in tab order, by caption, then
    // those created and still being read: what is kept when the program is
    // ended with nobody to ask.
    std::vector<KeptProtocol> unsavedProtocols() const;
    // A kept protocol as a new modified tab named by its caption (no file),
    // as a created one is, once read; nothing when it is no RTF the editor
    // reads.
    void addRecoveredProtocol(const KeptProtocol& protocol);

    // Prints the selected protocol under the print job name, on the paper
    // and in the orientation the printer holds (the print dialog's choice)
    // with the page setup's margins, the pages the printer's range names
    // (all when it names none), on the calling thread. A file printed to
    // (a PDF) is saved as every file is: whole, or not at all with the old
    // file left as it was and failure (when given) saying why.
    using PrintResult = ::PrintResult;
    PrintResult printDocument(QPrinter& printer, const QString& jobName, SaveFailure* failure = nullptr) const;
    // A print started by ActionPrintProtocolExecute runs on a thread of its
    // own until it ends or is cancelled; settlePrint waits for it and ends
    // it as it would end.
    bool printing() const;
    void settlePrint();
    // Called on the print's thread before each page (1 the first): a test
    // holds the print there.
    std::function<void(int)> beforePrintedPage;
    // The editor's content as RTF, with the page setup.
    QByteArray editorRtf() const;
    QByteArray rtfOf(const QTextDocument& document) const;

signals:
    // The tabs changed (count, selection, a save).
    void changed();

private:
    PrintOrder printOrder(const QString& jobName) const;
    void reportPrint(PrintResult result, const QString& target, const SaveFailure& failure);
    // The tab shows document, which holds what stream's RTF reads as.
    void addTab(std::unique_ptr<TMyStream> stream, std::unique_ptr<QTextDocument> document, const QString& caption);
    // A modified tab of a protocol made here (created or recovered), its RTF
    // rtf and its name its caption.
    void addUnsavedTab(std::unique_ptr<QTextDocument> document, const QByteArray& rtf, const QString& caption);
    void showSelected();
    // A new editor, hidden, with the edit actions.
    ReportEditor* newEditor();
    void addEditActions(ReportEditor* editor);
    void updateVisibility();
    void updateActions();
    bool askAndSave(int index);  // false: cancelled
    void reportSaveError(const QString& path, const QString& reason);
    void reportSaveError(const QString& path, const SaveFailure& failure);

    QWidget* dialogParent() const;

    const MainWindowTexts& texts_;
    QPointer<QWidget> panel_;
    std::vector<std::unique_ptr<TMyStream>> streams_;
    // Each tab's document, read once, and the editor that shows it: a tab
    // switch shows that editor as it is. The editors are the panel's.
    std::vector<std::unique_ptr<QTextDocument>> documents_;
    std::vector<QPointer<ReportEditor>> editors_;
    ReportPages* pages_ = nullptr;
    ReportEditor* blankEditor_ = nullptr;  // shown while no tab is
    ReportEditor::DraftSlot draft_;
    QPointer<QAction> copy_;
    QPointer<QAction> selectAll_;
    QAction* save_ = nullptr;
    QAction* close_ = nullptr;
    QAction* saveAsOne_ = nullptr;
    QAction* print_ = nullptr;
    // The print under way and the box showing it; its end cancels the
    // print and waits for it.
    std::unique_ptr<ProtocolPrint> printJob_;
    QPointer<QProgressDialog> printProgress_;
    // Last, so it goes first: its end waits for the reads under way.
    std::unique_ptr<ProtocolReads> reads_;
};
