#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class IniFile;
class QAction;
class QMenu;

// One entry of the language menu.
struct LanguageItem {
    QString caption;  // [MainMenu] LangName, else the file name up to its first '.'
    QString path;     // the full path of the file (the item's hint)
    bool stored = false;  // the path is the saved choice: clicked at start-up (the item's Tag 1)
};

// The language files of one folder and the rules around them. The folder is
// given by the caller (beside the executable when there is one, else the
// installed data folder).
class LanguageFiles {
public:
    explicit LanguageFiles(const QString& folder);

    const QString& folder() const { return folder_; }

    // The full path of a file of the folder, as items and the saved choice
    // spell it.
    QString pathOf(const QString& fileName) const;
    // The saved choice when none is stored: "Russian.ini" of the folder.
    QString defaultLanguagePath() const { return pathOf(QStringLiteral("Russian.ini")); }

    // The *.ini files of the folder (the extension in any letter case), by
    // name; an item is stored when its path equals savedPath exactly, case
    // included. A missing folder has none.
    QList<LanguageItem> items(const QString& savedPath) const;

    // The caption of a language file's item.
    static QString captionOf(const IniFile& language, const QString& fileName);

    // The windows whose LoadLanguage a switch calls, in this order: the main
    // window first, since every other window reads the shared texts it
    // reloads.
    static const QStringList& loadLanguageOrder();

    // The help file a language names: [MainMenu] HelpMenu_Manual_Hint, else
    // [MainMenu] HelpPath, else the built-in file.
    static QString helpPath(const IniFile& language);
    static QString builtInHelpPath() { return QStringLiteral("RE1_Daduro.duv"); }

private:
    QString folder_;
};

// Applies the language file at path: reads it whole (a missing file reads as
// an empty language, which keeps every text); once it has been read, stores
// path as [Options] Language in options and has saveOptions write them out,
// calls LoadLanguage of every registered window in loadLanguageOrder() with
// the file, and last calls redrawStatus (the main window shows its status
// line again in the new language). A file that exists but cannot be read
// changes nothing, stores nothing and gives the text of the message box to
// show; success gives an empty text.
QString applyLanguageFile(const QString& path, IniFile& options, const std::function<void()>& saveOptions = {},
                          const std::function<void()>& redrawStatus = {});

struct ReadFailure;

// The language the program speaks, as far as a start without windows can
// tell: the saved language file (none read: the built-in texts).
IniFile savedLanguageFile();

// The text of the box for a language file that cannot be read, in the
// interface's language: the path and the reason.
QString languageNotReadText(const QString& path, const ReadFailure& failure);
// Start-up with no item of the menu the saved choice: the box's text when
// savedPath names something that exists but cannot be read; empty when it
// is gone or readable.
QString storedLanguageUnreadable(const QString& savedPath);

// The language menu: one checkable item per file, in one radio group, its
// text the caption, its hint (see setHint) the path, its "Tag" property 1 for
// the stored item. Items built before are removed first. No item starts
// checked: an item is checked only once its file has been applied.
void buildLanguageMenu(QMenu* menu, const QList<LanguageItem>& items,
                       const std::function<void(QAction*)>& onClick);

// The click on a language item: applies the file its hint names; only then
// is it the one checked item. When the file cannot be read the item checked
// before stays checked (none, if none was) and the message text is returned
// for the caller to show.
QString ActionLangExecute(QAction* item, IniFile& options, const std::function<void()>& saveOptions = {},
                          const std::function<void()>& redrawStatus = {});

// Start-up: triggers, in menu order, every item whose Tag is 1 (the click
// handler connected by buildLanguageMenu runs). False when there was none,
// so the built-in texts stay.
bool clickStoredLanguage(QMenu* menu);
