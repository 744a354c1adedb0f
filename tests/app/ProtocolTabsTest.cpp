#include "app/ProtocolTabs.h"
#include "app/MainWindowTexts.h"
#include "app/ModuleRegistry.h"
#include "app/SharedTexts.h"
#include "app/TXQ2FormMain.h"
#include "common/RtfReader.h"
#include "device/DeviceState.h"
#include "support/TestPorts.h"
#include "support/WidgetApp.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QPageLayout>
#include <QPrinter>
#include <QRegularExpression>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QUrl>

#include <deque>
#include <functional>

namespace {

const QString Fixtures = QStringLiteral(KELVARY_TEST_DATA "/app/protocols");

// Answers every question and dialog as a test tells it, and records them.
class ScriptedDialogs : public ProtocolDialogs {
public:
    struct Question {
        QString text;
        QString caption;
        bool operator==(const Question&) const = default;
    };
    std::deque<Answer> answers;
    std::deque<QString> files;  // empty: the dialog is cancelled
    std::function<bool(QPrinter&)> onPrinter;

    std::vector<Question> questions;
    QStringList presets;
    QStringList titles;
    QStringList errors;

    Answer askYesNoCancel(const QString& text, const QString& caption) override
    {
        questions.push_back({text, caption});
        return next(answers, Answer::Cancel);
    }
    QString openFileName(const QString& title, const QString&) override
    {
        titles << title;
        return next(files, QString());
    }
    QString saveFileName(const QString& title, const QString&, const QString& preset) override
    {
        titles << title;
        presets << preset;
        return next(files, QString());
    }
    void showError(const QString& text, const QString&) override { errors << text; }
    bool printDialog(QPrinter& printer) override { return onPrinter && onPrinter(printer); }
    bool pageSetupDialog(QPrinter& printer) override { return onPrinter && onPrinter(printer); }

private:
    template <class T>
    static T next(std::deque<T>& queue, T none)
    {
        if (queue.empty())
            return none;
        T value = queue.front();
        queue.pop_front();
        return value;
    }
};

QByteArray rtfText(const QString& text)
{
    return "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Tahoma;}}\\pard\\f0\\fs20 " + text.toLatin1() + "\\par}";
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Pages of a PDF file: its page objects (not the page tree).
int pdfPages(const QString& path)
{
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?![A-Za-z])"));
    return int(QString::fromLatin1(readAll(path)).count(page));
}

QString documentText(const QByteArray& rtf)
{
    QTextDocument document;
    return readRtf(rtf, &document) ? document.toPlainText() : QStringLiteral("<no RTF>");
}

struct ProtocolTabsTest : ::testing::Test {
    void SetUp() override
    {
        sharedTexts().resetToBuiltIn();
        tabs.setActions(&save, &close, &saveAsOne, &print);
    }
    void TearDown() override { sharedTexts().resetToBuiltIn(); }

    // A module writes its protocol into the editor, then "Создать протокол".
    void create(const QString& text)
    {
        ASSERT_TRUE(tabs.RichEditReport->setReportRtf(rtfText(text)));
        tabs.AddCreatedProtocol();
    }
    QStringList captions() const
    {
        QStringList list;
        for (int i = 0; i < tabs.count(); ++i)
            list << tabs.caption(i);
        return list;
    }
    QString shown() const { return tabs.RichEditReport->toPlainText().trimmed(); }
    QString path(const QString& name) const { return dir.filePath(name); }
    QStringList folder() const { return QDir(dir.path()).entryList(QDir::Files); }

    // Widgets below need the application first.
    QApplication& app = widgetApplication();
    QTemporaryDir dir;
    MainWindowTexts texts;
    ScriptedDialogs dialogs;
    QAction save, close, saveAsOne, print;
    ProtocolTabs tabs{texts, dialogs};
};

} // namespace

TEST_F(ProtocolTabsTest, CaptionsCountTheTabsBeforeTheNewOne)
{
    EXPECT_FALSE(!tabs.widget()->isHidden());
    create(QStringLiteral("one"));
    create(QStringLiteral("two"));
    create(QStringLiteral("three"));
    EXPECT_EQ(captions(), (QStringList{"Протокол №1", "Протокол №2", "Протокол №3"}));
    EXPECT_EQ(tabs.selected(), 2);
    EXPECT_EQ(shown(), QStringLiteral("three"));

    tabs.select(1);
    dialogs.answers = {ProtocolDialogs::Answer::No};
    tabs.ActionCloseProtocolExecute();
    // The tab that took the closed one's place is shown.
    EXPECT_EQ(tabs.selected(), 1);
    EXPECT_EQ(shown(), QStringLiteral("three"));

    // The number is no identity: it repeats the third tab's.
    sharedTexts().Sharp = QStringLiteral("#");
    create(QStringLiteral("four"));
    EXPECT_EQ(captions(), (QStringList{"Протокол №1", "Протокол №3", "Протокол #3"}));
    for (int i = 0; i < tabs.count(); ++i) {
        EXPECT_EQ(tabs.stream(i).FileName, tabs.caption(i));
        EXPECT_TRUE(tabs.stream(i).Modified);
    }
    EXPECT_EQ(documentText(tabs.stream(2).bytes()).trimmed(), QStringLiteral("four"));
}

TEST_F(ProtocolTabsTest, ModifiedThroughCreateSaveAndOpen)
{
    create(QStringLiteral("relay"));
    dialogs.files = {path(QStringLiteral("first.xq1")), path(QStringLiteral("second.rtf"))};
    ASSERT_TRUE(tabs.ActionSaveProtocol());
    // A created protocol offers its caption, a saved one its full path.
    ASSERT_TRUE(tabs.ActionSaveProtocol());
    EXPECT_EQ(dialogs.presets, (QStringList{"Протокол №1", path(QStringLiteral("first.xq1"))}));
    EXPECT_EQ(dialogs.titles, (QStringList{"Сохранить протокол как...", "Сохранить протокол как..."}));
    EXPECT_FALSE(tabs.stream(0).Modified);
    EXPECT_EQ(tabs.stream(0).FileName, path(QStringLiteral("second.rtf")));
    EXPECT_EQ(captions(), QStringList{"second.rtf"});
    EXPECT_EQ(readAll(path(QStringLiteral("second.rtf"))), tabs.stream(0).bytes());

    ASSERT_TRUE(tabs.OpenProtocolFile(Fixtures + "/relay-k1.rtf"));
    EXPECT_EQ(captions(), (QStringList{"second.rtf", "relay-k1.rtf"}));
    EXPECT_EQ(tabs.selected(), 1);
    EXPECT_FALSE(tabs.stream(1).Modified);
    EXPECT_EQ(tabs.stream(1).FileName, QDir(Fixtures).absoluteFilePath(QStringLiteral("relay-k1.rtf")));
    EXPECT_EQ(shown(), QStringLiteral("Протокол проверки\nRelay K1"));
    // The document is the editor's RTF of the file, which reads the same.
    EXPECT_EQ(documentText(tabs.stream(1).bytes()).trimmed(), shown());
    EXPECT_TRUE(dialogs.errors.isEmpty());
}

TEST_F(ProtocolTabsTest, SaveThatDidNotHappenKeepsTheProtocol)
{
    using Answer = ProtocolDialogs::Answer;
    struct Case {
        const char* name;
        QString file;  // empty: the dialog is cancelled
        int errors;
    };
    const Case cases[] = {{"dialog cancelled", QString(), 0},
                          {"unwritable", path(QStringLiteral("missing/report.xq1")), 1},
                          {"a folder", dir.path(), 1}};
    // The ways to a save: the action itself, "Yes" on closing the tab,
    // "Yes" on closing the window.
    const std::function<bool()> ways[] = {
        [&] { return tabs.ActionSaveProtocol(); },
        [&] {
            dialogs.answers = {Answer::Yes};
            tabs.ActionCloseProtocolExecute();
            return tabs.count() == 2 ? false : true;
        },
        [&] {
            dialogs.answers = {Answer::No, Answer::Yes};
            return tabs.FormCloseQuery();
        },
    };
    for (const Case& c : cases)
        for (size_t way = 0; way < std::size(ways); ++way) {
            SCOPED_TRACE(std::string(c.name) + ", way " + std::to_string(way));
            tabs.closeAll();
            dialogs = ScriptedDialogs();
            create(QStringLiteral("a"));
            create(QStringLiteral("b"));
            dialogs.files = {c.file};

            EXPECT_FALSE(ways[way]());

            EXPECT_EQ(captions(), (QStringList{"Протокол №1", "Протокол №2"}));
            EXPECT_EQ(tabs.stream(1).FileName, QStringLiteral("Протокол №2"));
            EXPECT_TRUE(tabs.stream(0).Modified);
            EXPECT_TRUE(tabs.stream(1).Modified);
            EXPECT_EQ(tabs.selected(), 1);
            EXPECT_EQ(dialogs.errors.size(), c.errors);
            EXPECT_EQ(folder(), QStringList());
            EXPECT_EQ(dialogs.questions.size(), way);
        }
}

TEST_F(ProtocolTabsTest, QuestionsBeforeTheEnd)
{
    using Answer = ProtocolDialogs::Answer;
    struct Case {
        const char* name;
        std::deque<Answer> answers;
        bool mayClose;
        int questions;
    };
    const Case cases[] = {
        {"no, cancel", {Answer::No, Answer::Cancel}, false, 2},
        {"cancel at once", {Answer::Cancel}, false, 1},
        {"no, no", {Answer::No, Answer::No}, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tabs.closeAll();
        dialogs = ScriptedDialogs();
        create(QStringLiteral("a"));
        ASSERT_TRUE(tabs.OpenProtocolFile(Fixtures + "/relay-k1.rtf"));  // saved: never asked about
        create(QStringLiteral("b"));
        dialogs.answers = c.answers;

        EXPECT_EQ(tabs.FormCloseQuery(), c.mayClose);

        const std::vector<ScriptedDialogs::Question> asked{{"Сохранить текущий отчёт?", "Протокол №1"},
                                                           {"Сохранить текущий отчёт?", "Протокол №3"}};
        EXPECT_EQ(dialogs.questions, std::vector(asked.begin(), asked.begin() + c.questions));
        EXPECT_TRUE(tabs.stream(0).Modified);
        EXPECT_TRUE(tabs.stream(2).Modified);
        EXPECT_EQ(tabs.count(), 3);
    }
    // Nothing unsaved: no question at all.
    tabs.closeAll();
    dialogs = ScriptedDialogs();
    ASSERT_TRUE(tabs.OpenProtocolFile(Fixtures + "/relay-k1.rtf"));
    EXPECT_TRUE(tabs.FormCloseQuery());
    EXPECT_TRUE(dialogs.questions.empty());
}

TEST_F(ProtocolTabsTest, ClosingTheLastTabEmptiesAndHides)
{
    create(QStringLiteral("only"));
    EXPECT_TRUE(!tabs.widget()->isHidden());
    EXPECT_TRUE(save.isEnabled() && close.isEnabled() && saveAsOne.isEnabled() && print.isEnabled());
    dialogs.answers = {ProtocolDialogs::Answer::Cancel};
    tabs.ActionCloseProtocolExecute();
    EXPECT_EQ(tabs.count(), 1);
    dialogs.answers = {ProtocolDialogs::Answer::No};
    tabs.ActionCloseProtocolExecute();
    EXPECT_EQ(tabs.count(), 0);
    EXPECT_EQ(tabs.selected(), -1);
    EXPECT_TRUE(shown().isEmpty());
    EXPECT_FALSE(!tabs.widget()->isHidden());
    EXPECT_FALSE(save.isEnabled() || close.isEnabled() || saveAsOne.isEnabled() || print.isEnabled());
}

TEST_F(ProtocolTabsTest, FileThatIsNoProtocolChangesNothingOpen)
{
    create(QStringLiteral("kept"));
    const QByteArray before = tabs.stream(0).bytes();
    const QString files[] = {Fixtures + "/not-rtf.xq1", path(QStringLiteral("missing.xq1"))};
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        dialogs.files = {file};
        tabs.ActionOpenProtocolExecute();
        EXPECT_EQ(dialogs.errors.takeLast(), QStringLiteral("Ошибка при открытии файла!"));
        EXPECT_EQ(captions(), QStringList{"Протокол №1"});
        EXPECT_EQ(tabs.stream(0).bytes(), before);
        EXPECT_TRUE(tabs.stream(0).Modified);
        EXPECT_EQ(shown(), QStringLiteral("kept"));
    }
    EXPECT_EQ(dialogs.titles.first(), QStringLiteral("Открыть протокол проверки"));
}

TEST_F(ProtocolTabsTest, DraggedTabsTakeTheirDocumentsAlong)
{
    create(QStringLiteral("A"));
    create(QStringLiteral("B"));
    create(QStringLiteral("C"));
    ASSERT_TRUE(tabs.OpenProtocolFile(Fixtures + "/relay-k1.rtf"));
    tabs.TabSetReport->moveTab(0, 3);
    tabs.TabSetReport->moveTab(3, 1);
    EXPECT_EQ(captions(), (QStringList{"Протокол №2", "Протокол №1", "Протокол №3", "relay-k1.rtf"}));
    const QString expected[] = {"B", "A", "C", "Протокол проверки\nRelay K1"};
    for (int i = 0; i < tabs.count(); ++i) {
        tabs.select(i);
        EXPECT_EQ(shown(), expected[i]);
        EXPECT_EQ(tabs.stream(i).Modified, i < 3);
    }
}

TEST_F(ProtocolTabsTest, SaveAllInOneGivesEachProtocolItsPages)
{
    for (const int documents : {1, 3}) {
        SCOPED_TRACE(documents);
        tabs.closeAll();
        for (int i = 1; i <= documents; ++i)
            create(QStringLiteral("Document %1").arg(i));
        const QString joined = path(QStringLiteral("joined-%1.xq1").arg(documents));
        dialogs.files = {joined};
        tabs.ActionSaveAsOne();
        ASSERT_TRUE(QFile::exists(joined));
        EXPECT_TRUE(dialogs.errors.isEmpty());

        // No tab is selected; the editor shows the joined protocols.
        EXPECT_EQ(tabs.selected(), -1);
        EXPECT_FALSE(save.isEnabled() || close.isEnabled());
        EXPECT_TRUE(saveAsOne.isEnabled() && print.isEnabled());
        EXPECT_TRUE(tabs.stream(0).Modified);
        QStringList lines;
        for (int i = 1; i <= documents; ++i)
            lines << QStringLiteral("Document %1").arg(i);
        EXPECT_EQ(documentText(readAll(joined)).split('\n', Qt::SkipEmptyParts), lines);
        EXPECT_EQ(shown().split('\n', Qt::SkipEmptyParts), lines);

        // What is printed is the joined document, a page per protocol.
        const QString pdf = path(QStringLiteral("joined-%1.pdf").arg(documents));
        dialogs.onPrinter = [&](QPrinter& printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            return true;
        };
        tabs.ActionPrintProtocolExecute();
        EXPECT_EQ(pdfPages(pdf), documents);

        // Clicking the current tab shows it again.
        emit tabs.TabSetReport->tabBarClicked(tabs.TabSetReport->currentIndex());
        EXPECT_EQ(tabs.selected(), documents - 1);
        EXPECT_EQ(shown(), lines.last());
    }
}

TEST_F(ProtocolTabsTest, SaveAllInOneThatFailsLeavesNoFile)
{
    create(QStringLiteral("first"));
    create(QStringLiteral("second"));
    // An existing file is not touched when the join fails.
    const QString existing = path(QStringLiteral("old.xq1"));
    {
        QFile old(existing);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old protocol");
    }
    tabs.stream(1).setBytes("damaged");
    dialogs.files = {existing};
    tabs.ActionSaveAsOne();
    EXPECT_EQ(readAll(existing), QByteArray("old protocol"));

    tabs.stream(1).setBytes(rtfText(QStringLiteral("second")));
    dialogs.files = {path(QStringLiteral("missing/joined.xq1")), QString()};
    tabs.ActionSaveAsOne();
    tabs.ActionSaveAsOne();  // cancelled: nothing at all

    EXPECT_EQ(dialogs.errors.size(), 2);
    EXPECT_EQ(folder(), QStringList{"old.xq1"});
    EXPECT_EQ(tabs.selected(), 1);
    EXPECT_EQ(shown(), QStringLiteral("second"));
}

TEST_F(ProtocolTabsTest, PrintingUsesThePageSetupMargins)
{
    QString text;
    for (int line = 1; line <= 120; ++line)
        text += QStringLiteral("Line %1\\par ").arg(line);
    create(text);

    const auto printedPages = [&](const QString& name) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path(name));
        tabs.printDocument(printer, QStringLiteral("Kelvary"));
        EXPECT_EQ(printer.docName(), QStringLiteral("Kelvary"));
        EXPECT_EQ(printer.pageLayout().margins(QPageLayout::Millimeter),
                  QMarginsF(tabs.PageSetup.MarginLeft / 100, tabs.PageSetup.MarginTop / 100,
                            tabs.PageSetup.MarginRight / 100, tabs.PageSetup.MarginBottom / 100));
        EXPECT_EQ(printer.pageLayout().pageSize().id(), QPageSize::A4);
        return pdfPages(path(name));
    };
    const int usual = printedPages(QStringLiteral("usual.pdf"));
    EXPECT_GE(usual, 2);
    // Margins are whole millimetres: 85.99 mm prints as 85 mm.
    tabs.PageSetup.MarginTop = 8599;
    tabs.PageSetup.MarginBottom = 8599;
    EXPECT_GT(printedPages(QStringLiteral("narrow.pdf")), usual);
}

TEST_F(ProtocolTabsTest, PageSetupDialogSetsTheProtocolsMargins)
{
    // The built-in margins are those of the RTF writer's page.
    const RtfPageSetup builtIn;
    const RtfPageSetup ours = tabs.PageSetup.rtfPageSetup();
    EXPECT_EQ(std::tie(ours.marginLeft, ours.marginTop, ours.marginRight, ours.marginBottom, ours.paperWidthTwips,
                       ours.paperHeightTwips),
              std::tie(builtIn.marginLeft, builtIn.marginTop, builtIn.marginRight, builtIn.marginBottom,
                       builtIn.paperWidthTwips, builtIn.paperHeightTwips));

    QMarginsF offered;
    dialogs.onPrinter = [&](QPrinter& printer) {
        offered = printer.pageLayout().margins(QPageLayout::Millimeter);
        return false;
    };
    tabs.ProtocolPageSetupAccept();
    EXPECT_EQ(offered, QMarginsF(20, 15, 15, 20));
    EXPECT_EQ(tabs.PageSetup.MarginLeft, 2000);

    dialogs.onPrinter = [&](QPrinter& printer) {
        printer.setPageMargins(QMarginsF(25, 10, 12.5, 30), QPageLayout::Millimeter);
        return true;
    };
    tabs.ProtocolPageSetupAccept();
    EXPECT_EQ(std::tie(tabs.PageSetup.MarginLeft, tabs.PageSetup.MarginTop, tabs.PageSetup.MarginRight,
                       tabs.PageSetup.MarginBottom),
              std::make_tuple(2500, 1000, 1250, 3000));
    // 25 mm = 1417 twips, 12.5 mm is printed as 12 mm = 680 twips.
    const RtfPageSetup page = tabs.PageSetup.rtfPageSetup();
    EXPECT_EQ(page.marginLeft, 1417);
    EXPECT_EQ(page.marginRight, 680);
    create(QStringLiteral("margins"));
    EXPECT_TRUE(tabs.stream(0).bytes().contains("\\margl1417"));
}

TEST_F(ProtocolTabsTest, EditorCopiesButTakesNoDrop)
{
    create(QStringLiteral("copy me"));
    QAction copy, selectAll;
    tabs.setEditActions(&copy, &selectAll);
    EXPECT_TRUE(tabs.RichEditReport->isReadOnly());
    EXPECT_EQ(tabs.RichEditReport->actions(), (QList<QAction*>{&copy, &selectAll}));
    selectAll.trigger();
    copy.trigger();
    EXPECT_EQ(QApplication::clipboard()->text().trimmed(), QStringLiteral("copy me"));

    QMimeData mime;
    mime.setText(QStringLiteral("dropped"));
    mime.setUrls({QUrl::fromLocalFile(Fixtures + "/relay-k1.rtf")});
    QWidget* viewport = tabs.RichEditReport->viewport();
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &enter);
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &drop);
    EXPECT_EQ(drop.dropAction(), Qt::IgnoreAction);
    EXPECT_EQ(shown(), QStringLiteral("copy me"));
    EXPECT_EQ(tabs.count(), 1);
}

// --- In the main window

namespace {

// The manual-control window writing its protocol into the report editor.
class WritingModule : public QWidget, public ModuleWindow {
public:
    QString className() const override { return QStringLiteral("TByHandsMod"); }
    int moduleNumber() const override { return 1; }
    QWidget* widget() override { return this; }
    void CreateProtocol() override
    {
        XQ2FormMain->RichEditReport->setReportRtf(rtfText(QStringLiteral("manual %1").arg(++written)));
    }
    int written = 0;
};

} // namespace

TEST(ProtocolTabsMainWindowTest, ActionsFileOpeningAndClosing)
{
    widgetApplication();
    sharedTexts().resetToBuiltIn();
    moduleRegistry().clear();
    deviceState().GenerationState = 0;
    AbsentPort port;
    auto window = std::make_unique<TXQ2FormMain>(port);
    WritingModule manual;
    moduleRegistry().add(window.get());
    moduleRegistry().add(&manual);
    ScriptedDialogs dialogs;
    window->protocols().setDialogs(dialogs);
    ProtocolTabs& tabs = window->protocols();

    EXPECT_FALSE(window->ActionSaveProtocol->isEnabled());
    EXPECT_FALSE(window->ActionPrintProtocol->isEnabled());
    manual.show();
    window->CurrentModule = 1;
    window->ActionCreateProtocolExecute();
    ASSERT_EQ(tabs.count(), 1);
    EXPECT_EQ(window->RichEditReport->toPlainText().trimmed(), QStringLiteral("manual 1"));
    EXPECT_TRUE(window->ActionSaveProtocol->isEnabled());
    EXPECT_TRUE(window->ActionPrintProtocol->isEnabled());

    window->OpenDocumentFile(Fixtures + "/relay-k1.rtf");
    EXPECT_EQ(tabs.count(), 2);
    EXPECT_EQ(window->TabSetReport->tabText(1), QStringLiteral("relay-k1.rtf"));

    dialogs.answers = {ProtocolDialogs::Answer::Cancel};
    EXPECT_FALSE(window->close());
    EXPECT_EQ(dialogs.questions.size(), 1u);
    EXPECT_EQ(tabs.count(), 2);

    // The question selected the created protocol; the opened file is
    // closed without a question.
    EXPECT_EQ(tabs.selected(), 0);
    tabs.select(1);
    window->ActionCloseProtocol->trigger();
    EXPECT_EQ(tabs.count(), 1);
    EXPECT_EQ(dialogs.questions.size(), 1u);

    moduleRegistry().clear();
    window.reset();
}
