#include "platform/Dialogs.h"
#include "support/RecordingDialogs.h"
#include "support/WidgetApp.h"

#include <gtest/gtest.h>

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

namespace {

TEST(Dialogs, WindowsFilterToQt)
{
    // Names and patterns alternate between bars. Patterns are appended in parentheses unless the
    // name already shows them, so "Report (new)" keeps its own parentheses and still gains
    // "(*.xq1)". Semicolons between patterns become spaces, and a name without a pattern passes
    // through unchanged.
    struct Case {
        const char* windows;
        const char* qt;
    } cases[] = {
        {"Kelvary Report File (*.xq1)|*.xq1|Rich Text Format (*.rtf)|*.rtf|Все файлы (*.*)|*.*",
         "Kelvary Report File (*.xq1);;Rich Text Format (*.rtf);;Все файлы (*.*)"},
        {"Файл конфигурации (*.ini)|*.ini|Все файлы (*.*)|*.*", "Файл конфигурации (*.ini);;Все файлы (*.*)"},
        {"Параметры конфигурации|*.ini|Все файлы|*.*", "Параметры конфигурации (*.ini);;Все файлы (*.*)"},
        {"Reports|*.xq1;*.rtf", "Reports (*.xq1 *.rtf)"},
        {"Report (new)|*.xq1", "Report (new) (*.xq1)"},
        {"Only a name", "Only a name"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QtDialogs::qtFilter(QString::fromUtf8(c.windows)), QString::fromUtf8(c.qt)) << c.windows;
}

// A name typed without an extension takes the chosen filter's; a filter of
// any file gives the request's own.
TEST(Dialogs, DefaultSuffixOfAFilter)
{
    // Where a filter lists several patterns the first one decides: "(*.rtf *.xq1)" gives "rtf". An
    // empty filter gives the fallback, like "*.*".
    const struct {
        const char* filter;
        const char* suffix;
    } cases[] = {{"Kelvary Report File (*.xq1)", "xq1"},
                 {"Rich Text Format (*.rtf)", "rtf"},
                 {"Все файлы (*.*)", "fallback"},
                 {"Отчёт (*.rtf *.xq1)", "rtf"},
                 {"", "fallback"}};
    for (const auto& c : cases)
        EXPECT_EQ(QtDialogs::defaultSuffix(QString::fromUtf8(c.filter), QStringLiteral("fallback")),
                  QLatin1String(c.suffix))
            << c.filter;
}

// Qt's box is owned by the window that asked for it, returns at once, and
// goes when closed.
TEST(Dialogs, BoxBelongsToItsWindowAndDoesNotWait)
{
    widgetApplication();
    QWidget window;
    QtDialogs qt;
    qt.showError(&window, QStringLiteral("Kelvary"), QStringLiteral("Ошибка"), QStringLiteral("SomeErrorBox"));
    // QPointer turns null when the box is destroyed, so the last check can detect the deletion
    // without touching a dangling pointer.
    QPointer<QMessageBox> box = window.findChild<QMessageBox*>(QStringLiteral("SomeErrorBox"));
    ASSERT_TRUE(box);
    EXPECT_EQ(box->parentWidget(), &window);
    EXPECT_EQ(box->icon(), QMessageBox::Critical);
    EXPECT_EQ(box->text(), QStringLiteral("Ошибка"));
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Kelvary"));
    EXPECT_TRUE(box->isVisible());
    box->close();
    // No event loop runs here, so the deletion deferred by closing has to be delivered by hand
    // before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(box);
}

// A test's dialogs stand in while they live, nested ones too, and Qt's come
// back after.
TEST(Dialogs, RecordingDialogsStandInWhileTheyLive)
{
    Dialogs* const qt = &dialogs();
    {
        RecordingDialogs outer;
        EXPECT_EQ(&dialogs(), &outer);
        {
            RecordingDialogs inner;
            EXPECT_EQ(&dialogs(), &inner);
            // One answer is queued for two questions: the first takes No, and the second finds
            // none left and gets Cancel.
            inner.answers = {Dialogs::Answer::No};
            EXPECT_EQ(dialogs().askYesNoCancel(nullptr, QStringLiteral("c"), QStringLiteral("t")), Dialogs::Answer::No);
            EXPECT_EQ(dialogs().askYesNoCancel(nullptr, QStringLiteral("c"), QStringLiteral("t")),
                      Dialogs::Answer::Cancel);
        }
        EXPECT_EQ(&dialogs(), &outer);
        EXPECT_TRUE(outer.questions.empty());
    }
    EXPECT_EQ(&dialogs(), qt);
}

} // namespace
