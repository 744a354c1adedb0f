#include "app/ProtocolTabs.h"
#include "app/ProtocolRecovery.h"
#include "app/MainWindowTexts.h"
#include "app/ModuleRegistry.h"
#include "app/ReportPictures.h"
#include "app/SharedTexts.h"
#include "app/TXQ2FormMain.h"
#include "common/FileReasonTexts.h"
#include "common/IniFile.h"
#include "common/RtfFrame.h"
#include "common/RtfReader.h"
#include "common/RtfWriter.h"
#include "device/DeviceState.h"
#include "support/DocumentPictures.h"
#include "support/FullDisk.h"
#include "support/RecordingDialogs.h"
#include "support/TestPorts.h"
#include "support/WidgetApp.h"

#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QMimeData>
#include <QPageLayout>
#include <QPointer>
#include <QPrinter>
#include <QProgressDialog>
#include <QPushButton>
#include <QResizeEvent>
#include <QSemaphore>
#include <QTest>
#include <QToolBar>
#include <QMenu>
#include <QVBoxLayout>
#include <QRegularExpression>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <QTextLayout>
#include <QTransform>
#include <QUrl>

#include <deque>
#include <functional>
#include <optional>
#include <set>
#include <ostream>
#include <string>
#include <vector>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString Fixtures = QStringLiteral(KELVARY_TEST_DATA "/app/protocols");

// The recording dialogs, read the way the protocol tests ask about them.
class ScriptedDialogs : public RecordingDialogs {
public:
    struct Asked {
        QString text;
        QString caption;
        bool operator==(const Asked&) const = default;
    };
    std::vector<Asked> asked() const
    {
        std::vector<Asked> list;
        for (const Question& q : questions)
            list.push_back({q.text, q.caption});
        return list;
    }
    // The names the save dialogs proposed.
    QStringList presets() const
    {
        QStringList list;
        for (const File& f : fileDialogs)
            if (f.save)
                list << f.request.fileName;
        return list;
    }
    QStringList titles() const
    {
        QStringList list;
        for (const File& f : fileDialogs)
            list << f.request.title;
        return list;
    }
    QStringList errors() const { return errorTexts(); }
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

// A page of a PDF file as Qt writes it: its size (the media box) and, read
// from its content stream, where its first glyph stands (points from the
// page's top-left corner; none when the page has no text) and how many
// pictures it draws.
struct PdfPage {
    QSizeF size;
    std::optional<QPointF> firstGlyph;
    int pictures = 0;
};

QByteArray pdfStream(const QByteArray& pdf, const QByteArray& object)
{
    const qsizetype at = pdf.indexOf("\n" + object + " 0 obj");
    const qsizetype start = pdf.indexOf("stream\n", at);
    const qsizetype end = pdf.indexOf("endstream", start);
    if (at < 0 || start < 0 || end < 0)
        return {};
    QByteArray data = pdf.mid(start + 7, end - start - 7);
    if (!pdf.mid(at, start - at).contains("/FlateDecode"))
        return data;
    // qUncompress wants the size first; it grows its buffer when that is short.
    return qUncompress(QByteArray("\0\1\0\0", 4) + data);
}

// Follows the transformations of a content stream far enough to place the
// first glyph: q/Q, cm, BT, Tm, Td and the text-showing operators.
void readContent(const QByteArray& content, PdfPage& page)
{
    QTransform ctm;
    QList<QTransform> saved;
    QTransform line;
    QList<double> operands;
    for (const QByteArray& token : content.simplified().split(' ')) {
        bool number = false;
        const double value = token.toDouble(&number);
        if (number) {
            operands << value;
            continue;
        }
        const auto matrix = [&] {
            const qsizetype n = operands.size();
            return n < 6 ? QTransform() : QTransform(operands[n - 6], operands[n - 5], operands[n - 4], operands[n - 3],
                                                     operands[n - 2], operands[n - 1]);
        };
        if (token == "q") {
            saved << ctm;
        } else if (token == "Q" && !saved.isEmpty()) {
            ctm = saved.takeLast();
        } else if (token == "cm") {
            ctm = matrix() * ctm;
        } else if (token == "BT") {
            line = QTransform();
        } else if (token == "Tm") {
            line = matrix();
        } else if (token == "Td" && operands.size() >= 2) {
            line = QTransform::fromTranslate(operands[operands.size() - 2], operands.last()) * line;
        } else if ((token == "Tj" || token == "TJ" || token == "'" || token == "\"") && !page.firstGlyph) {
            const QPointF at = (line * ctm).map(QPointF(0, 0));
            page.firstGlyph = QPointF(at.x(), page.size.height() - at.y());
        } else if (token == "Do") {
            ++page.pictures;
        }
        if (!token.startsWith('/') && !token.startsWith('<') && !token.startsWith('[') && !token.startsWith('('))
            operands.clear();
    }
}

QList<PdfPage> pdfPageList(const QString& path)
{
    const QByteArray pdf = readAll(path);
    static const QRegularExpression pageObject(
        QStringLiteral("/Type /Page\\n(?:.(?!endobj))*?/Contents (\\d+) 0 R(?:.(?!endobj))*?"
                       "/MediaBox \\[0 0 ([0-9.]+) ([0-9.]+)\\]"),
        QRegularExpression::DotMatchesEverythingOption);
    QList<PdfPage> pages;
    auto it = pageObject.globalMatch(QString::fromLatin1(pdf));
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        PdfPage page;
        page.size = QSizeF(m.captured(2).toDouble(), m.captured(3).toDouble());
        readContent(pdfStream(pdf, m.captured(1).toLatin1()), page);
        pages << page;
    }
    return pages;
}

constexpr double PointsPerMm = 72 / 25.4;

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
    void create(const QString& text) { createRtf(rtfText(text)); }
    // The same with the module's own RTF and the pictures for its markers.
    void createRtf(const QByteArray& rtf, const QImage& picture = QImage())
    {
        tabs.RichEditReport->writeProtocol(rtf);
        if (!picture.isNull())
            tabs.RichEditReport->placePicture(QStringLiteral("#Pic"), picture);
        tabs.AddCreatedProtocol();
        tabs.settle();
    }
    // "Открыть протокол" on a file, until its tab is there (or refused).
    bool open(const QString& file)
    {
        const bool started = tabs.OpenProtocolFile(file);
        tabs.settle();
        return started;
    }
    // "Печать протокола", until the print on its own thread has ended.
    void printAndWait()
    {
        tabs.ActionPrintProtocolExecute();
        tabs.settlePrint();
    }
    // A protocol of several printed pages.
    void createPages()
    {
        QString text;
        for (int line = 1; line <= 400; ++line)
            text += QStringLiteral("Line %1\\par ").arg(line);
        create(text);
    }
    // The print dialog answers with a PDF printer writing to pdf.
    void printTo(const QString& pdf)
    {
        dialogs.onPrinter = [pdf](QPrinter& printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            return true;
        };
    }
    // "Печать протокола", the print held before its second page until
    // goOnPrinting(): that print's progress box (nullptr, a failure, when
    // the print or its box never came).
    QProgressDialog* printHeldAtSecondPage()
    {
        tabs.beforePrintedPage = [this](int page) {
            if (page == 2) {
                atSecondPage_.release();
                goOn_.acquire();
            }
        };
        const QWidgetList boxesBefore = QApplication::topLevelWidgets();
        tabs.ActionPrintProtocolExecute();
        if (!atSecondPage_.tryAcquire(1, 60000)) {
            ADD_FAILURE() << "the print never reached its second page";
            return nullptr;
        }
        // The window answers meanwhile; the box shows the print's pages.
        QCoreApplication::processEvents();
        // This print's box: one closed before may not have gone yet.
        QProgressDialog* progress = nullptr;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->objectName() == QStringLiteral("PrintProgress") && !boxesBefore.contains(widget))
                progress = qobject_cast<QProgressDialog*>(widget);
        EXPECT_NE(progress, nullptr);
        return progress;
    }
    // The held print goes on, until it has ended.
    void goOnPrinting()
    {
        goOn_.release();
        tabs.settlePrint();
        tabs.beforePrintedPage = nullptr;
        QCoreApplication::processEvents();
    }
    // "Сохранить все в один", until the joined file is written (or refused).
    void saveAllInOne()
    {
        tabs.ActionSaveAsOne();
        tabs.settle();
    }
    QStringList captions() const
    {
        QStringList list;
        for (int i = 0; i < tabs.count(); ++i)
            list << tabs.caption(i);
        return list;
    }
    // Starts over: every open protocol closed without saving, the dialogs
    // fresh.
    void closeWithoutSaving()
    {
        dialogs.reset();
        dialogs.answers.assign(size_t(tabs.count()), Dialogs::Answer::No);
        EXPECT_TRUE(tabs.closeAll());
        dialogs.reset();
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
    ProtocolTabs tabs{texts};
    QSemaphore atSecondPage_, goOn_;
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
    dialogs.answers = {Dialogs::Answer::No};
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
    EXPECT_EQ(dialogs.presets(), (QStringList{"Протокол №1", path(QStringLiteral("first.xq1"))}));
    EXPECT_EQ(dialogs.titles(), (QStringList{"Сохранить протокол как...", "Сохранить протокол как..."}));
    EXPECT_FALSE(tabs.stream(0).Modified);
    EXPECT_EQ(tabs.stream(0).FileName, path(QStringLiteral("second.rtf")));
    EXPECT_EQ(captions(), QStringList{"second.rtf"});
    EXPECT_EQ(readAll(path(QStringLiteral("second.rtf"))), tabs.stream(0).bytes());

    ASSERT_TRUE(open(Fixtures + "/relay-k1.rtf"));
    EXPECT_EQ(captions(), (QStringList{"second.rtf", "relay-k1.rtf"}));
    EXPECT_EQ(tabs.selected(), 1);
    EXPECT_FALSE(tabs.stream(1).Modified);
    EXPECT_EQ(tabs.stream(1).FileName, QDir(Fixtures).absoluteFilePath(QStringLiteral("relay-k1.rtf")));
    EXPECT_EQ(shown(), QStringLiteral("Протокол проверки\nRelay K1"));
    // The document is the editor's RTF of the file, which reads the same.
    EXPECT_EQ(documentText(tabs.stream(1).bytes()).trimmed(), shown());
    EXPECT_TRUE(dialogs.errors().isEmpty());
}

TEST_F(ProtocolTabsTest, SaveThatDidNotHappenKeepsTheProtocol)
{
    using Answer = Dialogs::Answer;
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
            closeWithoutSaving();
            create(QStringLiteral("a"));
            create(QStringLiteral("b"));
            dialogs.files = {c.file};

            EXPECT_FALSE(ways[way]());

            EXPECT_EQ(captions(), (QStringList{"Протокол №1", "Протокол №2"}));
            EXPECT_EQ(tabs.stream(1).FileName, QStringLiteral("Протокол №2"));
            EXPECT_TRUE(tabs.stream(0).Modified);
            EXPECT_TRUE(tabs.stream(1).Modified);
            EXPECT_EQ(tabs.selected(), 1);
            EXPECT_EQ(dialogs.errors().size(), c.errors);
            EXPECT_EQ(folder(), QStringList());
            EXPECT_EQ(dialogs.questions.size(), way);
        }
}

// Closing the window and the end of the user's session ask the same
// questions, about the unsaved protocols only, in tab order.
TEST_F(ProtocolTabsTest, QuestionsBeforeTheEnd)
{
    using Answer = Dialogs::Answer;
    struct Case {
        const char* name;
        std::deque<Answer> answers;
        std::deque<QString> files;  // for the saves
        bool mayEnd;
        int questions;
        bool firstStaysModified;
    };
    const Case cases[] = {
        {"no, cancel", {Answer::No, Answer::Cancel}, {}, false, 2, true},
        {"cancel at once", {Answer::Cancel}, {}, false, 1, true},
        {"no, no", {Answer::No, Answer::No}, {}, true, 2, true},
        {"yes, no", {Answer::Yes, Answer::No}, {path(QStringLiteral("saved.xq1"))}, true, 2, false},
        {"yes, save dialog cancelled", {Answer::Yes}, {QString()}, false, 1, true},
        {"yes, save failed", {Answer::Yes}, {path(QStringLiteral("missing/saved.xq1"))}, false, 1, true},
    };
    // Closing all tabs asks the same, and closes them only when it may.
    const struct {
        const char* name;
        std::function<bool()> ask;
        bool closes;
    } ends[] = {{"window closing", [&] { return tabs.FormCloseQuery(); }, false},
                {"session ending", [&] { return tabs.sessionEndQuery(); }, false},
                {"all tabs closing", [&] { return tabs.closeAll(); }, true}};
    for (const auto& end : ends)
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(end.name) + ": " + c.name);
            closeWithoutSaving();
            QFile::remove(path(QStringLiteral("saved.xq1")));
            create(QStringLiteral("a"));
            ASSERT_TRUE(open(Fixtures + "/relay-k1.rtf"));  // saved: never asked about
            create(QStringLiteral("b"));
            dialogs.answers = c.answers;
            dialogs.files = c.files;

            EXPECT_EQ(end.ask(), c.mayEnd);

            const std::vector<ScriptedDialogs::Asked> asked{{"Сохранить текущий отчёт?", "Протокол №1"},
                                                               {"Сохранить текущий отчёт?", "Протокол №3"}};
            EXPECT_EQ(dialogs.asked(), std::vector(asked.begin(), asked.begin() + c.questions));
            EXPECT_EQ(QFile::exists(path(QStringLiteral("saved.xq1"))), !c.firstStaysModified);
            if (end.closes && c.mayEnd) {
                EXPECT_EQ(tabs.count(), 0);
                EXPECT_TRUE(tabs.widget()->isHidden());
                continue;
            }
            ASSERT_EQ(tabs.count(), 3);
            EXPECT_EQ(tabs.stream(0).Modified, c.firstStaysModified);
            EXPECT_TRUE(tabs.stream(2).Modified);
        }
    // Nothing unsaved, or nothing open: no question at all.
    for (const auto& end : ends) {
        SCOPED_TRACE(end.name);
        closeWithoutSaving();
        EXPECT_TRUE(end.ask());
        ASSERT_TRUE(open(Fixtures + "/relay-k1.rtf"));
        EXPECT_TRUE(end.ask());
        EXPECT_EQ(tabs.count(), end.closes ? 0 : 1);
        EXPECT_TRUE(dialogs.questions.empty());
    }
}

TEST_F(ProtocolTabsTest, ClosingTheLastTabEmptiesAndHides)
{
    create(QStringLiteral("only"));
    EXPECT_TRUE(!tabs.widget()->isHidden());
    EXPECT_TRUE(save.isEnabled() && close.isEnabled() && saveAsOne.isEnabled() && print.isEnabled());
    dialogs.answers = {Dialogs::Answer::Cancel};
    tabs.ActionCloseProtocolExecute();
    EXPECT_EQ(tabs.count(), 1);
    dialogs.answers = {Dialogs::Answer::No};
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
    // A FIFO would block the read for ever, a huge (sparse) file fill the
    // memory: neither is read at all.
    const QString fifo = path(QStringLiteral("pipe.xq1"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString huge = path(QStringLiteral("huge.xq1"));
    {
        QFile file(huge);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("{\\rtf1 ");
        ASSERT_TRUE(file.resize(RtfLimits().inputBytes + 1));
    }
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.xq1")));
    const QString files[] = {Fixtures + "/not-rtf.xq1",
                             path(QStringLiteral("missing.xq1")),
                             QStringLiteral(KELVARY_TEST_DATA "/rtf/damaged/truncated-protocol.rtf"),
                             QStringLiteral(KELVARY_TEST_DATA "/rtf/damaged/unbalanced-groups.rtf"),
                             fifo,
                             huge,
                             path(QStringLiteral("folder.xq1"))};
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        dialogs.files = {file};
        tabs.ActionOpenProtocolExecute();
        tabs.settle();
        EXPECT_TRUE(dialogs.errors().last().startsWith(QStringLiteral("Ошибка при открытии файла!\n") + file));
        EXPECT_EQ(captions(), QStringList{"Протокол №1"});
        EXPECT_EQ(tabs.stream(0).bytes(), before);
        EXPECT_TRUE(tabs.stream(0).Modified);
        EXPECT_EQ(shown(), QStringLiteral("kept"));
    }
    EXPECT_EQ(dialogs.titles().first(), QStringLiteral("Открыть протокол проверки"));
}

// A protocol that is not opened is named in the box, with the system
// error's reason (or the program's own: no RTF document, no regular file,
// too large), each in the language in force.
TEST_F(ProtocolTabsTest, AProtocolNotOpenedIsNamedWithTheReason)
{
    const QString fifo = path(QStringLiteral("pipe.rtf"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), path(QStringLiteral("zero.xq1"))));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.xq1")));
    const QString huge = path(QStringLiteral("huge.xq1"));
    {
        QFile file(huge);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(RtfLimits().inputBytes + 1));
    }
    ASSERT_TRUE(QFile::link(path(QStringLiteral("loop-b.xq1")), path(QStringLiteral("loop-a.xq1"))));
    ASSERT_TRUE(QFile::link(path(QStringLiteral("loop-a.xq1")), path(QStringLiteral("loop-b.xq1"))));
    ASSERT_TRUE(QFile::copy(Fixtures + "/relay-k1.rtf", path(QStringLiteral("locked.xq1"))));
    ASSERT_TRUE(QFile::setPermissions(path(QStringLiteral("locked.xq1")), QFileDevice::Permissions()));
    struct Case {
        QString file;
        QString reason;
    };
    std::vector<Case> cases = {
        {path(QStringLiteral("missing.xq1")), fileErrorText(ENOENT)},
        {path(QStringLiteral("loop-a.xq1")), fileErrorText(ELOOP)},
        {Fixtures + "/not-rtf.xq1", QStringLiteral("Файл не является документом RTF.")},
        {fifo, QStringLiteral("Это не обычный файл (папка, канал или устройство).")},
        {path(QStringLiteral("zero.xq1")), QStringLiteral("Это не обычный файл (папка, канал или устройство).")},
        {path(QStringLiteral("folder.xq1")), QStringLiteral("Это не обычный файл (папка, канал или устройство).")},
        {huge, QStringLiteral("Файл больше, чем программа может прочитать.")},
    };
    // Permissions do not bind root.
    if (::geteuid() != 0)
        cases.push_back({path(QStringLiteral("locked.xq1")), fileErrorText(EACCES)});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        dialogs.reset();
        open(c.file);
        EXPECT_EQ(tabs.count(), 0);
        EXPECT_EQ(dialogs.errors(), QStringList{QStringLiteral("Ошибка при открытии файла!\n%1\n%2")
                                                    .arg(QDir::toNativeSeparators(c.file), c.reason)});
    }

    IniFile english;
    english.loadFromText(QStringLiteral("[Strings]\nFileError=The file cannot be opened!\n"
                                        "NotRtf=The file is not an RTF document.\n"
                                        "NotRegularFile=Not a regular file.\n"
                                        "FileTooLarge=Too large.\n"
                                        "NoSuchFile=No such file.\n"));
    sharedTexts().loadLanguage(english);
    const Case englishCases[] = {
        {Fixtures + "/not-rtf.xq1", QStringLiteral("The file is not an RTF document.")},
        {fifo, QStringLiteral("Not a regular file.")},
        {huge, QStringLiteral("Too large.")},
        {path(QStringLiteral("missing.xq1")), QStringLiteral("No such file.")},
    };
    for (const Case& c : englishCases) {
        SCOPED_TRACE(c.file.toStdString());
        dialogs.reset();
        open(c.file);
        EXPECT_EQ(tabs.count(), 0);
        EXPECT_EQ(dialogs.errors(), QStringList{QStringLiteral("The file cannot be opened!\n%1\n%2")
                                                    .arg(QDir::toNativeSeparators(c.file), c.reason)});
    }
    QFile::setPermissions(path(QStringLiteral("locked.xq1")), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

TEST_F(ProtocolTabsTest, DraggedTabsTakeTheirDocumentsAlong)
{
    create(QStringLiteral("A"));
    create(QStringLiteral("B"));
    create(QStringLiteral("C"));
    ASSERT_TRUE(open(Fixtures + "/relay-k1.rtf"));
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
        closeWithoutSaving();
        for (int i = 1; i <= documents; ++i)
            create(QStringLiteral("Document %1").arg(i));
        const QString joined = path(QStringLiteral("joined-%1.xq1").arg(documents));
        dialogs.files = {joined};
        saveAllInOne();
        ASSERT_TRUE(QFile::exists(joined));
        EXPECT_TRUE(dialogs.errors().isEmpty());

        // The selected tab stays selected and the editor shows its protocol,
        // as the tab says; the joined protocols are in the file.
        EXPECT_EQ(tabs.selected(), documents - 1);
        EXPECT_TRUE(save.isEnabled() && close.isEnabled());
        EXPECT_TRUE(saveAsOne.isEnabled() && print.isEnabled());
        EXPECT_TRUE(tabs.stream(0).Modified);
        QStringList lines;
        for (int i = 1; i <= documents; ++i)
            lines << QStringLiteral("Document %1").arg(i);
        EXPECT_EQ(documentText(readAll(joined)).split('\n', Qt::SkipEmptyParts), lines);
        EXPECT_EQ(shown(), lines.last());

        // A page per protocol when the joined file is printed.
        ASSERT_TRUE(open(joined));
        const QString pdf = path(QStringLiteral("joined-%1.pdf").arg(documents));
        printTo(pdf);
        printAndWait();
        EXPECT_EQ(pdfPages(pdf), documents);
    }
}

// A protocol that does not fit on the disk stays unsaved: the user is told
// the disk is full, the tab keeps its caption, name and mark, and the file
// it was to replace stays as it was. Small protocols too, which a buffered
// write used to report as saved while the file was left empty.
TEST_F(ProtocolTabsTest, ASaveOnAFullDiskIsReportedAndKeepsTheProtocolUnsaved)
{
    FullDisk disk;
    if (!disk.isMounted())
        GTEST_SKIP() << disk.skipReason().toStdString();
    ASSERT_TRUE(disk.writeFile(QStringLiteral("old.xq1"), "old protocol"));
    ASSERT_TRUE(disk.fill());
    const QString target = disk.path(QStringLiteral("old.xq1"));
    const QString told = QStringLiteral("Ошибка при сохранении файла!\n") + target
                         + QStringLiteral("\nНедостаточно места на диске.");
    create(QStringLiteral("small"));
    create(QString(40000, QLatin1Char('L')));
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        tabs.select(i);
        dialogs.files = {target};
        EXPECT_FALSE(tabs.ActionSaveProtocol());
        EXPECT_EQ(dialogs.errors(), QStringList{told});
        dialogs.boxes.clear();
        EXPECT_TRUE(tabs.stream(i).Modified);
        EXPECT_EQ(tabs.caption(i), QStringLiteral("Протокол №%1").arg(i + 1));
        EXPECT_EQ(tabs.stream(i).FileName, tabs.caption(i));
    }
    dialogs.files = {target};
    saveAllInOne();
    EXPECT_EQ(dialogs.errors(), QStringList{told});
    EXPECT_EQ(disk.readFile(QStringLiteral("old.xq1")), QByteArray("old protocol"));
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
    saveAllInOne();
    EXPECT_EQ(readAll(existing), QByteArray("old protocol"));

    tabs.stream(1).setBytes(rtfText(QStringLiteral("second")));
    dialogs.files = {path(QStringLiteral("missing/joined.xq1")), QString()};
    saveAllInOne();
    saveAllInOne();  // cancelled: nothing at all

    EXPECT_EQ(dialogs.errors().size(), 2);
    EXPECT_EQ(folder(), QStringList{"old.xq1"});
    EXPECT_EQ(tabs.selected(), 1);
    EXPECT_EQ(shown(), QStringLiteral("second"));
}

// Each printed page's text starts at the page setup's margins, in whole
// millimetres: its first glyph stands on the left margin, its first line's
// baseline just below the top margin.
TEST_F(ProtocolTabsTest, PrintingUsesThePageSetupMargins)
{
    QString text;
    for (int line = 1; line <= 120; ++line)
        text += QStringLiteral("Line %1\\par ").arg(line);
    create(text);

    const auto print = [&](const QString& name) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path(name));
        printer.setPageLayout(tabs.PageSetup.pageLayout());  // as the print action offers it
        EXPECT_EQ(tabs.printDocument(printer, QStringLiteral("Kelvary")), ProtocolTabs::PrintResult::Printed);
        EXPECT_EQ(printer.docName(), QStringLiteral("Kelvary"));
        EXPECT_EQ(printer.pageLayout().margins(QPageLayout::Millimeter),
                  QMarginsF(tabs.PageSetup.MarginLeft / 100, tabs.PageSetup.MarginTop / 100,
                            tabs.PageSetup.MarginRight / 100, tabs.PageSetup.MarginBottom / 100));
        EXPECT_EQ(printer.pageLayout().pageSize().id(), QPageSize::A4);
        const QList<PdfPage> pages = pdfPageList(path(name));
        EXPECT_EQ(pages.size(), pdfPages(path(name)));
        return pages;
    };
    // Where the first glyph of every page stands, against the margins.
    const auto expectTextAtMargins = [&](const QList<PdfPage>& pages, double leftMm, double topMm) {
        for (const PdfPage& page : pages) {
            EXPECT_NEAR(page.size.width(), 210 * PointsPerMm, 1.0);
            ASSERT_TRUE(page.firstGlyph);
            EXPECT_NEAR(page.firstGlyph->x(), leftMm * PointsPerMm, 1.5);
            // The baseline of a 10-point line lies within its height below
            // the margin.
            EXPECT_GT(page.firstGlyph->y(), topMm * PointsPerMm + 5);
            EXPECT_LT(page.firstGlyph->y(), topMm * PointsPerMm + 13);
        }
    };
    const QList<PdfPage> usual = print(QStringLiteral("usual.pdf"));
    ASSERT_GE(usual.size(), 2);
    expectTextAtMargins(usual, 20, 15);

    // Margins are whole millimetres: 30.5 mm prints as 30 mm, 85.99 mm as 85.
    tabs.PageSetup.MarginLeft = 3050;
    tabs.PageSetup.MarginTop = 8599;
    tabs.PageSetup.MarginBottom = 8599;
    const QList<PdfPage> narrow = print(QStringLiteral("narrow.pdf"));
    EXPECT_GT(narrow.size(), usual.size());
    expectTextAtMargins(narrow, 30, 85);
    ASSERT_TRUE(narrow[0].firstGlyph && usual[0].firstGlyph);
    EXPECT_NEAR(narrow[0].firstGlyph->y() - usual[0].firstGlyph->y(), 70 * PointsPerMm, 0.5);
}

// A protocol with a picture, as a module makes it, prints its picture.
TEST_F(ProtocolTabsTest, PrintedProtocolShowsItsPicture)
{
    QImage diagram(120, 80, QImage::Format_RGB32);
    diagram.fill(QColor(0, 90, 200));
    createRtf("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Tahoma;}}\\pard before\\par\\qc #Pic\\par\\pard after\\par}",
              diagram);
    EXPECT_EQ(shown(), QStringLiteral("before\n\uFFFC\nafter"));

    const QString pdf = path(QStringLiteral("picture.pdf"));
    printTo(pdf);
    printAndWait();
    const QList<PdfPage> pages = pdfPageList(pdf);
    ASSERT_EQ(pages.size(), 1);
    EXPECT_EQ(pages[0].pictures, 1);
    static const QRegularExpression image(QStringLiteral("/Subtype /Image\\s*/Width 120\\s*/Height 80"));
    EXPECT_TRUE(QString::fromLatin1(readAll(pdf)).contains(image));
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
        printer.setPageOrientation(QPageLayout::Landscape);
        return true;
    };
    tabs.ProtocolPageSetupAccept();
    EXPECT_EQ(std::tie(tabs.PageSetup.MarginLeft, tabs.PageSetup.MarginTop, tabs.PageSetup.MarginRight,
                       tabs.PageSetup.MarginBottom),
              std::make_tuple(2500, 1000, 1250, 3000));
    EXPECT_TRUE(tabs.PageSetup.Landscape);
    EXPECT_EQ(std::tie(tabs.PageSetup.PaperWidth, tabs.PageSetup.PaperHeight), std::make_tuple(21000, 29700));
    // The protocols take the margins in twips with the fraction dropped, as
    // the protocol frame computes them (12.5 mm is 708 twips, not the 680 of
    // the whole 12 mm the printer is given), and the landscape page.
    const RtfPageSetup page = tabs.PageSetup.rtfPageSetup();
    EXPECT_EQ(std::tie(page.marginLeft, page.marginTop, page.marginRight, page.marginBottom),
              std::make_tuple(1417, 566, 708, 1700));
    EXPECT_TRUE(page.landscape);
    EXPECT_EQ(std::tie(page.paperWidthTwips, page.paperHeightTwips), std::make_tuple(16838, 11906));
    create(QStringLiteral("margins"));
    EXPECT_TRUE(tabs.stream(0).bytes().contains("\\paperw16838\\paperh11906\\margl1417\\margr708\\margt566"
                                                "\\margb1700\\landscape\n"))
        << tabs.stream(0).bytes().constData();

    // Back to portrait: no landscape flag any more, the dialog is offered
    // the landscape page it left.
    QPageLayout::Orientation offeredOrientation = QPageLayout::Portrait;
    dialogs.onPrinter = [&](QPrinter& printer) {
        offeredOrientation = printer.pageLayout().orientation();
        printer.setPageOrientation(QPageLayout::Portrait);
        return true;
    };
    tabs.ProtocolPageSetupAccept();
    EXPECT_EQ(offeredOrientation, QPageLayout::Landscape);
    EXPECT_FALSE(tabs.PageSetup.rtfPageSetup().landscape);
    create(QStringLiteral("portrait"));
    EXPECT_FALSE(tabs.stream(1).bytes().contains("\\landscape"));
    EXPECT_TRUE(tabs.stream(1).bytes().contains("\\paperw11906\\paperh16838"));
}

// The print dialog's paper and orientation are printed on, with the page
// setup's margins, and the printer keeps them for the protocols after.
TEST_F(ProtocolTabsTest, PrintingKeepsThePaperAndOrientationChosenForIt)
{
    create(QStringLiteral("landscape"));
    const QString pdf = path(QStringLiteral("a5.pdf"));
    dialogs.onPrinter = [&](QPrinter& printer) {
        EXPECT_EQ(printer.pageLayout().pageSize().id(), QPageSize::A4);
        EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Portrait);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printer.setPageSize(QPageSize(QPageSize::A5));
        printer.setPageOrientation(QPageLayout::Landscape);
        printer.setPageMargins(QMarginsF(1, 1, 1, 1), QPageLayout::Millimeter);
        return true;
    };
    printAndWait();
    const QList<PdfPage> pages = pdfPageList(pdf);
    ASSERT_EQ(pages.size(), 1);
    EXPECT_NEAR(pages[0].size.width(), 210 * PointsPerMm, 1.0);
    EXPECT_NEAR(pages[0].size.height(), 148 * PointsPerMm, 1.0);
    ASSERT_TRUE(pages[0].firstGlyph);
    EXPECT_NEAR(pages[0].firstGlyph->x(), 20 * PointsPerMm, 1.5);
    EXPECT_TRUE(dialogs.errors().isEmpty());

    EXPECT_TRUE(tabs.PageSetup.Landscape);
    EXPECT_EQ(std::tie(tabs.PageSetup.PaperWidth, tabs.PageSetup.PaperHeight), std::make_tuple(14800, 21000));
    EXPECT_EQ(tabs.PageSetup.MarginLeft, 2000);
    EXPECT_TRUE(tabs.PageSetup.rtfPageSetup().landscape);

    // Margins that leave no room on the paper print nothing and say so.
    tabs.PageSetup.MarginTop = 8000;
    tabs.PageSetup.MarginBottom = 8000;
    const QString none = path(QStringLiteral("none.pdf"));
    printTo(none);
    printAndWait();
    EXPECT_FALSE(QFile::exists(none));
    EXPECT_EQ(dialogs.errors(), QStringList{"Поля страницы не помещаются на выбранной бумаге."});
}

// Printing to a file that cannot be written is reported, naming the file,
// and is not taken for printed.
TEST_F(ProtocolTabsTest, PrintingToAnUnwritableFileIsReported)
{
    create(QStringLiteral("to print"));
    const QString unwritable = path(QStringLiteral("no-such-folder/protocol.pdf"));
    printTo(unwritable);
    printAndWait();
    EXPECT_FALSE(QFile::exists(unwritable));
    EXPECT_EQ(dialogs.errors(),
              QStringList{"Не удалось напечатать протокол.\n" + QDir::toNativeSeparators(unwritable)});

    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(unwritable);
    EXPECT_EQ(tabs.printDocument(printer, QStringLiteral("Kelvary")), ProtocolTabs::PrintResult::NotStarted);
}

// A disk's file system and its size for a test on a full disk.
struct DiskKind {
    const char* name;
    FullDisk::Kind kind;
    int sizeKiB;
};

void PrintTo(const DiskKind& disk, std::ostream* os)
{
    *os << disk.name;
}

struct ProtocolTabsOnAFullDisk : ProtocolTabsTest, ::testing::WithParamInterface<DiskKind> {};

// Printing to a PDF on a disk without room for it is reported, naming the
// file and the full disk, whether no byte fits or only a part, however
// small; the PDF it was to replace stays as it was and nothing else is left
// beside it. With room again, a whole PDF replaces it.
TEST_P(ProtocolTabsOnAFullDisk, PrintingToAPdfIsReportedAndKeepsTheOldPdf)
{
    FullDisk disk(GetParam().sizeKiB, GetParam().kind);
    if (!disk.isMounted())
        GTEST_SKIP() << disk.skipReason().toStdString();
    const QByteArray old("%PDF-1.4\n% the protocol printed before\n%%EOF\n");
    ASSERT_TRUE(disk.writeFile(QStringLiteral("protocol.pdf"), old));
    const QString target = disk.path(QStringLiteral("protocol.pdf"));
    printTo(target);

    // A picture of noise, which no compression makes smaller than the disk.
    QImage noise(600, 600, QImage::Format_RGB32);
    quint32 seed = 12345;
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            noise.setPixel(x, y, seed >> 8);
        }
    createRtf("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Tahoma;}}\\pard noise\\par\\qc #Pic\\par}", noise);

    const QString told = QStringLiteral("Не удалось напечатать протокол.\n") + target
                         + QStringLiteral("\nНедостаточно места на диске.");
    // The free room in KiB (-1: all there is beside the old PDF).
    const int freeKiB[] = {0, 4, 8, 12, 16, 32, -1};
    for (const int kib : freeKiB) {
        SCOPED_TRACE(kib);
        if (kib == 0)
            ASSERT_TRUE(disk.fill());
        else if (kib > 0)
            ASSERT_TRUE(disk.leaveFree(kib * 1024));
        else
            disk.unfill();
        dialogs.boxes.clear();
        printAndWait();
        EXPECT_EQ(dialogs.errors(), QStringList{told});
        EXPECT_EQ(disk.readFile(QStringLiteral("protocol.pdf")), old);
        const QStringList left = kib < 0 ? QStringList{"protocol.pdf"} : QStringList{"filler", "protocol.pdf"};
        EXPECT_EQ(QDir(disk.path(QString())).entryList(QDir::Files | QDir::Hidden), left);
    }

    dialogs.boxes.clear();
    create(QStringLiteral("small"));
    printAndWait();
    EXPECT_TRUE(dialogs.errors().isEmpty());
    EXPECT_EQ(pdfPages(target), 1);
    EXPECT_TRUE(disk.readFile(QStringLiteral("protocol.pdf")).trimmed().endsWith("%%EOF"));
    EXPECT_EQ(QDir(disk.path(QString())).entryList(QDir::Files | QDir::Hidden), QStringList{"protocol.pdf"});
}

INSTANTIATE_TEST_SUITE_P(Disks, ProtocolTabsOnAFullDisk,
                         ::testing::Values(DiskKind{"tmpfs", FullDisk::Kind::Tmpfs, 64},
                                           DiskKind{"ext4", FullDisk::Kind::Ext4, 256}),
                         [](const ::testing::TestParamInfo<DiskKind>& info) { return std::string(info.param.name); });

// The print dialog's page range is printed, and only it.
TEST_F(ProtocolTabsTest, PrintsThePageRangeChosen)
{
    create(QStringLiteral("first"));
    const QByteArray three = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Tahoma;}}\\pard\\f0\\fs20 one\\par\\page two\\par\\page three\\par}";
    createRtf(three);
    const struct {
        int from, to, pages;
    } cases[] = {{0, 0, 3}, {2, 3, 2}, {2, 2, 1}, {3, 9, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from * 10 + c.to);
        const QString pdf = path(QStringLiteral("range-%1-%2.pdf").arg(c.from).arg(c.to));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printer.setPrintRange(c.from ? QPrinter::PageRange : QPrinter::AllPages);
        if (c.from)
            printer.setFromTo(c.from, c.to);
        EXPECT_EQ(tabs.printDocument(printer, QStringLiteral("Kelvary")), ProtocolTabs::PrintResult::Printed);
        EXPECT_EQ(pdfPages(pdf), c.pages);
    }
}

// The header lines "label:<tab>value" of a protocol show their values in
// one column, on the frame's default tab stop (3000 twips, 200 pixels),
// and still do after the protocol was saved and opened again.
TEST_F(ProtocolTabsTest, EditorLinesUpTheHeaderValues)
{
    const auto valueColumns = [&] {
        QApplication::processEvents();
        QTextDocument& document = *tabs.RichEditReport->document();
        EXPECT_GT(document.textWidth(), 600);
        document.documentLayout()->documentSize();  // lays the document out
        QTextBlock block = document.begin();
        while (block.isValid() && !block.text().startsWith(QStringLiteral("Организация")))
            block = block.next();
        QList<qreal> xs;
        const QString text = block.text();
        // From where the line's label starts: the stops count from there.
        for (qsizetype at = text.indexOf(u'\t'); at >= 0; at = text.indexOf(u'\t', at + 1)) {
            const QTextLine line = block.layout()->lineForTextPosition(int(at + 1));
            xs << line.cursorToX(int(at + 1)) - line.cursorToX(line.textStart());
        }
        return xs;
    };
    // An editor as wide as a window's, so no line wraps.
    tabs.widget()->resize(1000, 700);
    tabs.widget()->show();
    const QByteArray frame = readAll(QStringLiteral(KELVARY_TEST_DATA "/rtf/frame.rtf"));
    createRtf(frame);
    const QList<qreal> created = valueColumns();
    ASSERT_EQ(created.size(), 2);
    EXPECT_DOUBLE_EQ(created[0], created[1]);
    EXPECT_NEAR(created[0], 200.0, 1.0);  // the labels are shorter than one stop

    dialogs.files = {path(QStringLiteral("header.xq1"))};
    ASSERT_TRUE(tabs.ActionSaveProtocol());
    ASSERT_TRUE(open(path(QStringLiteral("header.xq1"))));
    EXPECT_EQ(valueColumns(), created);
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

// A name typed without an extension takes the chosen filter's.
TEST_F(ProtocolTabsTest, SaveDialogSuffixFollowsTheChosenFilter)
{
    // The real dialog: the user picks a filter and types a bare name.
    create(QStringLiteral("a"));
    for (const int filter : {0, 1, 2}) {
        SCOPED_TRACE(filter);
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            answer.stop();
            dialog->setDirectory(dir.path());
            auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            ASSERT_TRUE(types);
            types->setCurrentIndex(filter);
            emit types->activated(filter);
            emit types->textActivated(types->currentText());
            dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QStringLiteral("report%1").arg(filter));
            QMetaObject::invokeMethod(dialog, "accept");
        });
        answer.start(10);
        setDialogs(nullptr);
        EXPECT_TRUE(tabs.ActionSaveProtocol());
        setDialogs(&dialogs);
        EXPECT_EQ(tabs.caption(0), QStringLiteral("report%1.%2").arg(filter).arg(filter == 1 ? "rtf" : "xq1"));
    }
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
        XQ2FormMain->RichEditReport->writeProtocol(rtfText(QStringLiteral("manual %1").arg(++written)));
    }
    int written = 0;
};

// The main window over a test set that is not there, with a manual-control
// window that writes protocols registered beside it.
struct MainWindowAndModule {
    MainWindowAndModule()
    {
        moduleRegistry().add(window.get());
        moduleRegistry().add(&manual);
    }
    ~MainWindowAndModule() { moduleRegistry().clear(); }
    // Before the window: the application, the built-in texts, nothing
    // registered and no output.
    static bool freshProgram()
    {
        widgetApplication();
        sharedTexts().resetToBuiltIn();
        moduleRegistry().clear();
        deviceState().GenerationState = 0;
        return true;
    }
    bool fresh = freshProgram();
    AbsentPort port;
    std::unique_ptr<TXQ2FormMain> window = std::make_unique<TXQ2FormMain>(port);
    WritingModule manual;
};

} // namespace

// What the view shows is never read into or rewritten: each step shows a
// document read where no view lays it out, and a tab's document is what
// the reader gives for its RTF.
TEST_F(ProtocolTabsTest, NoStepReadsIntoTheDocumentShown)
{
    create(QStringLiteral("one"));
    struct Step {
        const char* name;
        std::function<void()> run;
        QString shows;
    };
    const std::vector<Step> steps = {
        {"create", [&] { create(QStringLiteral("two")); }, QStringLiteral("two")},
        {"open", [&] { ASSERT_TRUE(open(Fixtures + "/relay-k1.rtf")); },
         QStringLiteral("Протокол проверки\nRelay K1")},
        {"switch", [&] { tabs.select(0); }, QStringLiteral("one")},
        {"recover", [&] {
             tabs.addRecoveredProtocol({QStringLiteral("kept"), rtfText("kept"), {}});
             tabs.settle();
         },
         QStringLiteral("kept")},
        {"close", [&] {
             dialogs.answers = {Dialogs::Answer::No};
             tabs.ActionCloseProtocolExecute();
         }, QStringLiteral("Протокол проверки\nRelay K1")},
        // What a module writes is shown once it is a tab, not before.
        {"module writes", [&] { tabs.RichEditReport->writeProtocol(rtfText("written")); },
         QStringLiteral("Протокол проверки\nRelay K1")},
        {"added", [&] {
             tabs.AddCreatedProtocol();
             tabs.settle();
         }, QStringLiteral("written")},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        QTextDocument* before = tabs.RichEditReport->document();
        int changes = 0;
        const QMetaObject::Connection counting =
            QObject::connect(before, &QTextDocument::contentsChange, [&changes](int, int, int) { ++changes; });
        step.run();
        QObject::disconnect(counting);
        EXPECT_EQ(changes, 0);
        EXPECT_EQ(shown(), step.shows);
    }
    // Every tab shows what its RTF reads as.
    for (int i = 0; i < tabs.count(); ++i) {
        SCOPED_TRACE(i);
        tabs.select(i);
        const auto read = ReportEditor::readDocument(tabs.stream(i).bytes(), tabs.RichEditReport->font());
        ASSERT_TRUE(read);
        EXPECT_EQ(tabs.rtfOf(*tabs.RichEditReport->document()), tabs.rtfOf(*read));
        EXPECT_EQ(tabs.RichEditReport->toHtml(), read->toHtml());
    }
}

TEST_F(ProtocolTabsTest, EachTabKeepsItsDocumentAcrossSwitches)
{
    std::vector<QTextDocument*> documents;
    for (const char* text : {"one", "two", "three"}) {
        create(QString::fromLatin1(text));
        documents.push_back(tabs.RichEditReport->document());
    }
    // One document a tab, shown again as it is, not read again into one.
    EXPECT_EQ(std::set<QTextDocument*>(documents.begin(), documents.end()).size(), 3u);
    for (const int index : {0, 2, 1, 0}) {
        tabs.select(index);
        EXPECT_EQ(tabs.RichEditReport->document(), documents[size_t(index)]) << index;
    }
    EXPECT_EQ(shown(), QStringLiteral("one"));
    // A protocol a module writes meanwhile leaves the tabs' documents alone.
    tabs.RichEditReport->writeProtocol(rtfText("new"));
    EXPECT_EQ(tabs.RichEditReport->document(), documents[0]);
    tabs.select(1);
    EXPECT_EQ(tabs.RichEditReport->document(), documents[1]);
    EXPECT_EQ(shown(), QStringLiteral("two"));
}

namespace {

// A protocol of many paragraphs, which takes its read a while.
QByteArray longProtocol()
{
    QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Tahoma;}}";
    for (int i = 0; i < 20000; ++i)
        rtf += "\\pard\\f0\\fs20 long " + QByteArray::number(i) + "\\par\n";
    return rtf + "}";
}

// The window's thread handles its events until no protocol is being read,
// at most a minute.
void untilRead(const ProtocolTabs& tabs)
{
    QTimer wake;
    wake.start(100);
    QDeadlineTimer guard(60000);
    while (tabs.reading() > 0 && !guard.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

} // namespace

// Protocols are read on threads of their own while the window goes on.
// Until read none is a tab, and a created one's RTF stands for it should
// the program end; each becomes a tab in the order asked for, whichever
// read ends first.
TEST_F(ProtocolTabsTest, ProtocolsBeingReadBecomeTabsInTheOrderAsked)
{
    const QByteArray first = longProtocol();
    tabs.RichEditReport->writeProtocol(first);
    tabs.AddCreatedProtocol();
    ASSERT_TRUE(tabs.OpenProtocolFile(Fixtures + "/relay-k1.rtf"));
    tabs.RichEditReport->writeProtocol(rtfText("third"));
    tabs.AddCreatedProtocol();

    EXPECT_EQ(tabs.count(), 0);
    EXPECT_EQ(tabs.reading(), 3);
    const std::vector<KeptProtocol> kept = tabs.unsavedProtocols();
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].caption, QStringLiteral("Протокол №1"));
    EXPECT_EQ(kept[0].rtf, first);
    EXPECT_EQ(kept[1].caption, QStringLiteral("Протокол №3"));
    EXPECT_EQ(kept[1].rtf, rtfText("third"));

    untilRead(tabs);
    ASSERT_EQ(tabs.reading(), 0);
    EXPECT_EQ(captions(), (QStringList{"Протокол №1", "relay-k1.rtf", "Протокол №3"}));
    EXPECT_EQ(tabs.selected(), 2);
    EXPECT_EQ(shown(), QStringLiteral("third"));
    EXPECT_TRUE(tabs.stream(0).Modified && tabs.stream(2).Modified);
    EXPECT_FALSE(tabs.stream(1).Modified);
    EXPECT_TRUE(documentText(tabs.stream(0).bytes()).startsWith(QStringLiteral("long 0\nlong 1\n")));
}

// Closing every tab, as the program's end does, first waits for the
// protocols being read: each is asked about, none is lost or left behind.
// A join being written is finished too.
TEST_F(ProtocolTabsTest, ClosingWaitsForTheProtocolsBeingRead)
{
    create(QStringLiteral("saved one"));
    const QString joined = path(QStringLiteral("joined.xq1"));
    dialogs.files = {joined};
    tabs.ActionSaveAsOne();
    tabs.RichEditReport->writeProtocol(longProtocol());
    tabs.AddCreatedProtocol();
    tabs.RichEditReport->writeProtocol(rtfText("last"));
    tabs.AddCreatedProtocol();

    dialogs.answers = {Dialogs::Answer::No, Dialogs::Answer::No, Dialogs::Answer::No};
    EXPECT_TRUE(tabs.closeAll());
    const std::vector<ScriptedDialogs::Asked> asked = dialogs.asked();
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[1].caption, QStringLiteral("Протокол №2"));
    EXPECT_EQ(asked[2].caption, QStringLiteral("Протокол №3"));
    EXPECT_EQ(tabs.count(), 0);
    EXPECT_EQ(tabs.reading(), 0);
    EXPECT_TRUE(tabs.unsavedProtocols().empty());
    EXPECT_EQ(documentText(readAll(joined)).trimmed(), QStringLiteral("saved one"));
}

// Saves to one file keep what was asked last, whichever is written first:
// a join of a long protocol asked before a quick join, or before a save of
// a protocol to the same name, is not written over it once its read ends.
TEST_F(ProtocolTabsTest, SavesToOneFileKeepWhatWasAskedLast)
{
    const QString file = path(QStringLiteral("one.xq1"));
    tabs.RichEditReport->writeProtocol(longProtocol());
    tabs.AddCreatedProtocol();
    create(QStringLiteral("short"));
    ASSERT_EQ(tabs.count(), 2);

    // A join of both, slow; then a join of one short protocol.
    dialogs.files = {file, file};
    tabs.ActionSaveAsOne();
    const QByteArray longBytes = tabs.stream(0).bytes();
    tabs.stream(0).setBytes(rtfText("quick"));
    tabs.ActionSaveAsOne();
    untilRead(tabs);
    EXPECT_EQ(documentText(readAll(file)).trimmed(), QStringLiteral("quick\n\nshort"));

    // A slow join, then the short protocol saved under that name.
    tabs.stream(0).setBytes(longBytes);
    dialogs.files = {file, file};
    tabs.ActionSaveAsOne();
    tabs.select(1);
    ASSERT_TRUE(tabs.ActionSaveProtocol());
    untilRead(tabs);
    EXPECT_EQ(readAll(file), tabs.stream(1).bytes());
    EXPECT_TRUE(dialogs.errors().isEmpty());
}

// The join is written with the page set up when it is asked, not the one
// its protocols were made with.
TEST_F(ProtocolTabsTest, TheJoinTakesThePageSetUpWhenItIsAsked)
{
    create(QStringLiteral("one"));
    create(QStringLiteral("two"));
    tabs.PageSetup.MarginLeft = 3000;
    tabs.PageSetup.MarginTop = 2500;
    tabs.PageSetup.Landscape = true;
    dialogs.files = {path(QStringLiteral("joined.xq1"))};
    saveAllInOne();
    const RtfPageSetup page = readRtfPageSetup(readAll(path(QStringLiteral("joined.xq1"))));
    EXPECT_EQ(page.marginLeft, RtfFrame::marginTwips(3000));
    EXPECT_EQ(page.marginTop, RtfFrame::marginTwips(2500));
    EXPECT_TRUE(page.landscape);
}

// A protocol created and still being read when the program is ended is kept
// with its pictures in place of their markers, as its tab would have shown
// it, not with the markers as text.
TEST_F(ProtocolTabsTest, AProtocolStillBeingReadIsKeptWithItsPictures)
{
    QByteArray rtf = longProtocol();
    rtf.chop(1);
    rtf += "\\qc#Pic1\\par\\pard\\par\\qc#Pic2\\par\\pard\\par\\pard end\\par}";
    QImage chart(40, 30, QImage::Format_RGB32);
    chart.fill(Qt::darkGreen);
    tabs.RichEditReport->writeProtocol(rtf);
    tabs.RichEditReport->placePicture(QStringLiteral("#Pic1"), chart);
    // A chart with no area: its marker goes.
    tabs.RichEditReport->placePicture(QStringLiteral("#Pic2"), QImage());
    tabs.AddCreatedProtocol();
    const std::vector<KeptProtocol> unsaved = tabs.unsavedProtocols();
    ASSERT_EQ(tabs.count(), 0);
    ASSERT_EQ(unsaved.size(), 1u);

    const ProtocolRecovery recovery(path(QStringLiteral("Recovered")));
    ASSERT_TRUE(recovery.keep(unsaved));
    const std::vector<KeptProtocol> kept = recovery.kept();
    ASSERT_EQ(kept.size(), 1u);
    QTextDocument document;
    ASSERT_TRUE(readRtf(kept[0].rtf, &document));
    const QList<QImage> shown = pictures(document);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].size(), chart.size());
    EXPECT_EQ(shown[0].pixel(5, 5), chart.pixel(5, 5));
    EXPECT_FALSE(document.toPlainText().contains(QStringLiteral("#Pic")));
    EXPECT_TRUE(document.toPlainText().trimmed().endsWith(QStringLiteral("end")));
    untilRead(tabs);
}

// Tabs that go while protocols are being read wait for the reads and take
// nothing of them: nothing shown, nothing leaked, no late box.
TEST_F(ProtocolTabsTest, TabsThatGoWhileReadingTakeNothingOfTheReads)
{
    auto owned = std::make_unique<ProtocolTabs>(texts);
    owned->RichEditReport->writeProtocol(longProtocol());
    owned->AddCreatedProtocol();
    ASSERT_TRUE(owned->OpenProtocolFile(Fixtures + "/not-rtf.xq1"));
    owned.reset();
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialogs.errors().isEmpty());
}

TEST_F(ProtocolTabsTest, ClosedProtocolsLetTheirDocumentsGo)
{
    create(QStringLiteral("one"));
    create(QStringLiteral("two"));
    const QPointer<QTextDocument> second = tabs.RichEditReport->document();
    dialogs.answers = {Dialogs::Answer::No};
    tabs.ActionCloseProtocolExecute();
    EXPECT_TRUE(second.isNull());
    EXPECT_EQ(shown(), QStringLiteral("one"));
    const QPointer<QTextDocument> first = tabs.RichEditReport->document();
    closeWithoutSaving();
    EXPECT_TRUE(first.isNull());
    EXPECT_TRUE(shown().isEmpty());

    // The tabs of a window go before its editor: the editor shows nothing
    // of theirs any more, and paints.
    QWidget window;
    auto owned = std::make_unique<ProtocolTabs>(texts, &window);
    owned->RichEditReport->writeProtocol(rtfText("kept"));
    owned->AddCreatedProtocol();
    owned->settle();
    const QPointer<QTextDocument> kept = owned->RichEditReport->document();
    ReportEditor* editor = owned->RichEditReport;
    owned.reset();
    EXPECT_TRUE(kept.isNull());
    EXPECT_TRUE(editor->toPlainText().isEmpty());
    EXPECT_FALSE(window.grab().isNull());
}

TEST(ProtocolTabsMainWindowTest, ActionsFileOpeningAndClosing)
{
    MainWindowAndModule program;
    std::unique_ptr<TXQ2FormMain>& window = program.window;
    WritingModule& manual = program.manual;
    ScriptedDialogs dialogs;
    ProtocolTabs& tabs = window->protocols();

    EXPECT_FALSE(window->ActionSaveProtocol->isEnabled());
    EXPECT_FALSE(window->ActionPrintProtocol->isEnabled());
    manual.show();
    window->CurrentModule = 1;
    window->ActionCreateProtocolExecute();
    tabs.settle();
    ASSERT_EQ(tabs.count(), 1);
    EXPECT_EQ(window->RichEditReport->toPlainText().trimmed(), QStringLiteral("manual 1"));
    EXPECT_TRUE(window->ActionSaveProtocol->isEnabled());
    EXPECT_TRUE(window->ActionPrintProtocol->isEnabled());

    window->OpenDocumentFile(Fixtures + "/relay-k1.rtf");
    tabs.settle();
    EXPECT_EQ(tabs.count(), 2);
    EXPECT_EQ(window->TabSetReport->tabText(1), QStringLiteral("relay-k1.rtf"));

    dialogs.answers = {Dialogs::Answer::Cancel};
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

namespace {

// A protocol of one table of as many rows, as the harmonics protocols are.
QByteArray tableRtf(const QString& caption, int rows)
{
    QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Tahoma;}}\\pard\\f0\\fs20 " + caption.toLatin1() + "\\par\n";
    for (int r = 0; r < rows; ++r)
        rtf += "\\trowd\\trgaph50\\cellx1500\\cellx3000\\cellx4500\n\\pard\\intbl " + QByteArray::number(r)
               + "\\cell " + QByteArray::number(r * 7) + ",5\\cell " + QByteArray::number(r % 360) + "\\cell\\row\n";
    return rtf + "\\pard end\\par}";
}

// Handles what comes until the views have laid out all they lay out.
void untilLaidOut()
{
    for (int i = 0; i < 50; ++i)
        QCoreApplication::processEvents();
}

// The editors that lay out a protocol they show again at another width,
// named by what they show, in order: each such layout of a large table
// holds the window a quarter of a second.
class RelayoutWatch : public QObject {
public:
    RelayoutWatch() { QCoreApplication::instance()->installEventFilter(this); }
    ~RelayoutWatch() override { QCoreApplication::instance()->removeEventFilter(this); }
    QStringList relaidOut;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* editor = qobject_cast<ReportEditor*>(watched);
        if (editor && event->type() == QEvent::Resize) {
            const auto* resize = static_cast<QResizeEvent*>(event);
            if (resize->oldSize().width() != resize->size().width() && !editor->document()->isEmpty())
                relaidOut << editor->document()->firstBlock().text();
        }
        return false;
    }
};

} // namespace

// A tab switch shows the protocol as its editor laid it out: no document
// is laid out again. The first protocol of an empty window is laid out
// once, at the window's width, not first at the size of the panel hidden
// until then.
TEST_F(ProtocolTabsTest, ProtocolsAreLaidOutOnceAndNeverAgainOnASwitch)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    ProtocolTabs shown(texts, &window);
    layout->addWidget(shown.widget());
    window.resize(900, 600);
    window.show();
    untilLaidOut();

    RelayoutWatch watch;
    std::vector<QTextDocument*> documents;
    for (const char* caption : {"first", "second", "third"}) {
        shown.RichEditReport->writeProtocol(tableRtf(QString::fromLatin1(caption), 200));
        shown.AddCreatedProtocol();
        shown.settle();
        untilLaidOut();
        documents.push_back(shown.RichEditReport->document());
        EXPECT_NEAR(documents.back()->pageSize().width(), shown.RichEditReport->viewport()->width(), 1.0);
    }
    EXPECT_EQ(watch.relaidOut, QStringList());

    // A layout made again tells its views what to draw again.
    int layoutsMadeAgain = 0;
    for (QTextDocument* document : documents)
        QObject::connect(document->documentLayout(), &QAbstractTextDocumentLayout::update, &watch,
                         [&layoutsMadeAgain] { ++layoutsMadeAgain; });
    for (const int index : {0, 2, 1, 0, 1}) {
        shown.select(index);
        untilLaidOut();
        EXPECT_EQ(shown.RichEditReport->document(), documents[size_t(index)]);
        EXPECT_TRUE(shown.RichEditReport->isVisible());
    }
    EXPECT_EQ(layoutsMadeAgain, 0);
    EXPECT_EQ(watch.relaidOut, QStringList());
    EXPECT_EQ(shown.RichEditReport->toPlainText().section('\n', 0, 0), QStringLiteral("second"));

    // Only a new width lays a protocol out again, the one shown at once and
    // each other once it is shown.
    window.resize(700, 600);
    untilLaidOut();
    shown.select(0);
    untilLaidOut();
    shown.select(1);
    untilLaidOut();
    EXPECT_EQ(watch.relaidOut, (QStringList{"second", "first"}));
    dialogs.answers.assign(3, Dialogs::Answer::No);
    EXPECT_TRUE(shown.closeAll());
}

// A print runs on its own thread with a box that shows how far it got: a
// cancel there writes no file, leaves an old one as it was, says nothing,
// and leaves the protocols as they were; the next print writes it whole.
TEST_F(ProtocolTabsTest, ACancelledPrintWritesNoFile)
{
    createPages();
    const QByteArray before = tabs.stream(0).bytes();
    const QString pdf = path(QStringLiteral("protocol.pdf"));
    const QByteArray old("%PDF-1.4\n% printed before\n%%EOF\n");
    {
        QFile file(pdf);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(old);
    }
    printTo(pdf);
    // The print waits before its second page until the test has cancelled.
    QProgressDialog* progress = printHeldAtSecondPage();
    EXPECT_TRUE(tabs.printing());
    ASSERT_NE(progress, nullptr);
    const QPointer<QProgressDialog> box = progress;
    auto* cancel = progress->findChild<QPushButton*>();
    ASSERT_NE(cancel, nullptr);
    cancel->click();
    goOnPrinting();
    EXPECT_FALSE(tabs.printing());
    EXPECT_TRUE(box.isNull() || !box->isVisible());
    EXPECT_EQ(readAll(pdf), old);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"protocol.pdf"});
    EXPECT_TRUE(dialogs.errors().isEmpty());
    EXPECT_EQ(tabs.count(), 1);
    EXPECT_EQ(tabs.stream(0).bytes(), before);
    EXPECT_TRUE(tabs.stream(0).Modified);

    printAndWait();
    EXPECT_GE(pdfPages(pdf), 5);
    EXPECT_TRUE(dialogs.errors().isEmpty());
}

// Under the English language file the print speaks English: its progress
// box and its messages come from the language files as every other text.
TEST_F(ProtocolTabsTest, ThePrintsTextsFollowTheLanguageFile)
{
    texts.loadMessages(IniFile(QStringLiteral(KELVARY_SOURCE_DIR "/Languages/English.ini")));
    createPages();
    printTo(path(QStringLiteral("protocol.pdf")));
    QProgressDialog* progress = printHeldAtSecondPage();
    ASSERT_NE(progress, nullptr);
    EXPECT_TRUE(progress->labelText().startsWith(QStringLiteral("Printing the report")))
        << progress->labelText().toStdString();
    auto* cancel = progress->findChild<QPushButton*>();
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->text(), QStringLiteral("Cancel"));
    goOnPrinting();
    EXPECT_TRUE(dialogs.errors().isEmpty());

    // A4 portrait is 297 mm high.
    tabs.PageSetup.MarginTop = 16000;
    tabs.PageSetup.MarginBottom = 16000;
    printAndWait();
    EXPECT_EQ(dialogs.errors(), QStringList{"The page margins leave no room on the chosen paper."});
}

// The print's menu item, toolbar button and shortcut each print the
// protocol shown, on the print's thread.
TEST(ProtocolTabsMainWindowTest, MenuToolbarAndShortcutPrint)
{
    MainWindowAndModule program;
    std::unique_ptr<TXQ2FormMain>& window = program.window;
    WritingModule& manual = program.manual;
    ScriptedDialogs dialogs;
    QTemporaryDir dir;
    ProtocolTabs& tabs = window->protocols();
    manual.show();
    window->CurrentModule = 1;
    window->ActionCreateProtocolExecute();
    tabs.settle();
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), 60000));

    int asked = 0;
    QString pdf;
    dialogs.onPrinter = [&](QPrinter& printer) {
        ++asked;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    };
    QAction* print = window->ActionPrintProtocol;
    const struct {
        const char* name;
        std::function<void()> ask;
    } entries[] = {
        {"menu",
         [&] {
             QMenu* file = nullptr;
             for (QMenu* menu : window->findChildren<QMenu*>())
                 if (menu->actions().contains(print))
                     file = menu;
             ASSERT_NE(file, nullptr);
             file->popup(QPoint(0, 0));
             ASSERT_TRUE(QTest::qWaitForWindowExposed(file, 60000));
             file->setActiveAction(print);
             QTest::keyClick(file, Qt::Key_Return);
         }},
        {"toolbar",
         [&] {
             QWidget* button = nullptr;
             for (QToolBar* bar : window->findChildren<QToolBar*>())
                 if (QWidget* w = bar->widgetForAction(print))
                     button = w;
             ASSERT_NE(button, nullptr);
             QTest::mouseClick(button, Qt::LeftButton);
         }},
        {"shortcut", [&] { QTest::keyClick(window.get(), Qt::Key_P, Qt::ControlModifier); }},
    };
    for (const auto& entry : entries) {
        SCOPED_TRACE(entry.name);
        pdf = dir.filePath(QString::fromLatin1(entry.name) + QStringLiteral(".pdf"));
        asked = 0;
        entry.ask();
        EXPECT_EQ(asked, 1);
        tabs.settlePrint();
        EXPECT_EQ(pdfPages(pdf), 1);
    }
    EXPECT_TRUE(dialogs.errorTexts().isEmpty());
    moduleRegistry().clear();
    dialogs.answers = {Dialogs::Answer::No};
    window.reset();
}
