#pragma once

#include <QList>
#include <QString>

class IniFile;
class QAction;
class QObject;
class QWidget;

// A control's hint as the program keeps it: the whole text, of which the part
// before a '|' is the short hint (tool tip) and the part after it the long
// hint (status tip); without a '|' both are the whole text. The whole text is
// kept in the action's "hint" property, so nothing is lost to the split (the
// help item's hint is the help file's path, a language item's the path of
// its file).
void setHint(QAction* action, const QString& hint);
QString hint(const QAction* action);
QString shortHint(const QString& hint);
QString longHint(const QString& hint);

// The main window's own texts: the captions and hints of its menu items and
// actions (section [MainMenu]) and the titles and filters of its three
// protocol file dialogs (section [Strings]). The controls are found under the
// window by objectName, each a QAction or a QMenu (a submenu's text is its
// menu action's), so menu items, toolbar buttons and the status tip that show
// an action follow it.
class MainWindowTexts {
public:
    struct Entry {
        const char* objectName;
        const char* captionKey;
        const char* hintKey;  // nullptr: the control has no hint key
        QString caption;      // built-in
        QString hint;         // built-in
    };
    // Every control of the main window that has texts, with its keys.
    static const QList<Entry>& entries();

    // The control of a name under root (a QAction, or a QMenu's menu action);
    // nullptr when there is none.
    static QAction* findControl(QObject* root, const QString& objectName);

    // Puts the built-in captions and hints on the controls found under root.
    static void applyBuiltIn(QObject* root);

    // The main window's LoadLanguage, its steps in order: the captions and
    // hints of the controls (each read with the text it shows as default;
    // the help item's hint becomes the help path of the file, see
    // LanguageFiles::helpPath), the shared texts, the dialog texts. The
    // status line is shown again by the caller once every window has its
    // texts.
    void LoadLanguage(QObject* root, const IniFile& language);

    // Only the controls' captions and hints (step one of LoadLanguage).
    static void loadControls(QObject* root, const IniFile& language);

    // The protocol file dialogs: the open dialog, the save dialogs of
    // ActionSaveProtocol and ActionSaveAsOne. Filters are in the Windows form
    // "name|patterns|name|patterns", as the dialogs take them.
    QString OpenDialogTitle = QStringLiteral("Открыть протокол проверки");
    QString SaveDialogTitle = QStringLiteral("Сохранить протокол как...");
    QString SaveAsOneDialogTitle = QStringLiteral("Сохранить протокол как...");
    QString OpenDialogFilter = builtInFilter();
    QString SaveDialogFilter = builtInFilter();
    QString SaveAsOneDialogFilter = builtInFilter();

    void loadDialogs(const IniFile& language);

    // A COMTRADE file handed over that the digigrams window cannot take now:
    // the box's first line, then the file and the reason; the reasons name
    // the window in the way (%1).
    QString ComtradeNotOpened = QStringLiteral("Файл COMTRADE не открыт:");
    QString ComtradeOutputBusy = QStringLiteral("В прибор загружен сигнал, или идёт генерация.");
    // "Открыть конфигурацию" refused while the output is loaded or runs
    // (its reason: ComtradeOutputBusy).
    QString SetupNotOpened = QStringLiteral("Файл конфигурации не открыт.");
    QString ComtradeWindowBusy = QStringLiteral("Окно «%1» сейчас нельзя закрыть.");
    QString ComtradeWindowUploading = QStringLiteral("Окно «%1» загружает сигнал в прибор.");
    // Printing: the progress box (its text until the pages are known, then
    // page %1 of %2, and its button), and the boxes for margins that leave
    // no room on the paper, a printer or file that took nothing, and a
    // print stopped on a printer, which prints what it was given.
    QString Printing = QStringLiteral("Печать протокола...");
    QString PrintedPages = QStringLiteral("Печать протокола: страница %1 из %2");
    QString PrintCancel = QStringLiteral("Отмена");
    QString PrintNoRoom = QStringLiteral("Поля страницы не помещаются на выбранной бумаге.");
    QString PrintFailed = QStringLiteral("Не удалось напечатать протокол.");
    QString PrintCancelled = QStringLiteral("Печать прервана. Страницы, уже переданные принтеру, будут напечатаны.");
    void loadMessages(const IniFile& language);

    static QString builtInFilter();
};
