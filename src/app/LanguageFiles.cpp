#include "app/LanguageFiles.h"

#include "app/AppPaths.h"
#include "app/MainWindowTexts.h"
#include "app/ModuleRegistry.h"
#include "app/OptionsIni.h"
#include "app/QtTranslations.h"
#include "app/SharedTexts.h"
#include "common/FileRead.h"
#include "common/IniFile.h"

#include <QAction>
#include <QActionGroup>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QVariant>

namespace {

const QString mainMenu = QStringLiteral("MainMenu");
const char* const tagProperty = "Tag";
const char* const appliedProperty = "appliedLanguage";
const QString groupName = QStringLiteral("LanguageGroup");

QActionGroup* languageGroup(QMenu* menu)
{
    return menu->findChild<QActionGroup*>(groupName, Qt::FindDirectChildrenOnly);
}

// Checks the item of the applied path and no other; the path is kept on the
// group so that a failed switch can go back to it.
void showApplied(QActionGroup* group, const QString& path)
{
    group->setProperty(appliedProperty, path);
    for (QAction* a : group->actions())
        a->setChecked(!path.isEmpty() && hint(a) == path);
}

} // namespace

LanguageFiles::LanguageFiles(const QString& folder)
    : folder_(folder)
{
}

QString LanguageFiles::pathOf(const QString& fileName) const
{
    return QDir::cleanPath(QDir(folder_).absoluteFilePath(fileName));
}

QList<LanguageItem> LanguageFiles::items(const QString& savedPath) const
{
    QList<LanguageItem> result;
    const QDir dir(folder_);
    if (folder_.isEmpty() || !dir.exists())
        return result;
    const QStringList names = dir.entryList({QStringLiteral("*.ini")}, QDir::Files | QDir::NoDotAndDotDot,
                                            QDir::Name);
    for (const QString& name : names) {
        const QString path = pathOf(name);
        IniFile language;
        language.loadFromFile(path);
        result.append({captionOf(language, name), path, path == savedPath});
    }
    return result;
}

QString LanguageFiles::captionOf(const IniFile& language, const QString& fileName)
{
    // "English.v2.ini" without LangName is listed as "English".
    const QString name = QFileInfo(fileName).fileName();
    return language.ReadString(mainMenu, QStringLiteral("LangName"), name.left(name.indexOf(u'.')));
}

const QStringList& LanguageFiles::loadLanguageOrder()
{
    static const QStringList order{
        "TXQ2FormMain",  "TFormAUX",       "TBlockZashitForm",  "TAboutBox",       "TFormPass",
        "TFormOptions",  "TByHandsMod",    "TFormCalibr",       "TFormSimpleRelays", "TFormPowerRelay",
        "TFormTimeRelay", "TFormSlowRelays", "TFormHoldRelay",  "TFormCurPro",     "TFormBiRelay",
        "TFormHarmonic", "TFormComtrade",  "TFormComplexMode",
    };
    return order;
}

QString LanguageFiles::helpPath(const IniFile& language)
{
    const QString fromPath = language.ReadString(mainMenu, QStringLiteral("HelpPath"), builtInHelpPath());
    return language.ReadString(mainMenu, QStringLiteral("HelpMenu_Manual_Hint"), fromPath);
}

IniFile savedLanguageFile()
{
    IniFile language;
    const QString defaultPath = LanguageFiles(AppPaths::languagesDir()).defaultLanguagePath();
    language.loadFromFile(OptionsIni().language(defaultPath));
    return language;
}

QString languageNotReadText(const QString& path, const ReadFailure& failure)
{
    return sharedTexts().LanguageNotRead.arg(QDir::toNativeSeparators(path)) + QLatin1Char('\n') + failure.text;
}

QString storedLanguageUnreadable(const QString& savedPath)
{
    // One that is gone leaves the built-in texts without a word; one that
    // is there but no file the program reads (a FIFO, a folder, no
    // permission) is told, or the user would never learn why the language
    // chosen did not come back.
    if (savedPath.isEmpty() || !QFileInfo::exists(savedPath))
        return {};
    IniFile language;
    ReadFailure failure;
    return language.loadFromFile(savedPath, &failure) ? QString() : languageNotReadText(savedPath, failure);
}

QString applyLanguageFile(const QString& path, IniFile& options, const std::function<void()>& saveOptions,
                          const std::function<void()>& redrawStatus)
{
    // Read first: a file that cannot be read must leave the saved choice and
    // every text as they were.
    IniFile language;
    ReadFailure failure;
    if (!language.loadFromFile(path, &failure))
        return languageNotReadText(path, failure);

    options.WriteString(QStringLiteral("Options"), QStringLiteral("Language"), path);
    if (saveOptions)
        saveOptions();

    // Qt's own texts (box buttons, file and print dialogs) follow.
    useQtTranslations(languageOfFile(path));
    moduleRegistry().broadcast(LanguageFiles::loadLanguageOrder(),
                               [&language](ModuleWindow& window) { window.LoadLanguage(language); });

    if (redrawStatus)
        redrawStatus();
    return {};
}

void buildLanguageMenu(QMenu* menu, const QList<LanguageItem>& items, const std::function<void(QAction*)>& onClick)
{
    // A rebuilt menu still shows the language in force.
    QString applied;
    if (QActionGroup* old = languageGroup(menu)) {
        applied = old->property(appliedProperty).toString();
        for (QAction* a : old->actions())
            delete a;
        delete old;
    }
    auto* group = new QActionGroup(menu);
    group->setObjectName(groupName);
    // Radio items, yet none checked until a file has been applied.
    group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    for (const LanguageItem& item : items) {
        auto* action = new QAction(item.caption, menu);
        action->setCheckable(true);
        setHint(action, item.path);
        action->setProperty(tagProperty, item.stored ? 1 : 0);
        group->addAction(action);
        menu->addAction(action);
        if (onClick)
            QObject::connect(action, &QAction::triggered, menu, [action, onClick] { onClick(action); });
    }
    showApplied(group, applied);
}

QString ActionLangExecute(QAction* item, IniFile& options, const std::function<void()>& saveOptions,
                          const std::function<void()>& redrawStatus)
{
    QActionGroup* group = item->actionGroup();
    const QString before = group ? group->property(appliedProperty).toString() : QString();
    const QString path = hint(item);
    const QString error = applyLanguageFile(path, options, saveOptions, redrawStatus);
    // Qt has already toggled the clicked item; put the checks where the
    // outcome says.
    if (group)
        showApplied(group, error.isEmpty() ? path : before);
    else
        item->setChecked(error.isEmpty());
    return error;
}

bool clickStoredLanguage(QMenu* menu)
{
    bool clicked = false;
    const QActionGroup* group = languageGroup(menu);
    if (!group)
        return false;
    for (QAction* a : group->actions()) {
        if (a->property(tagProperty).toInt() == 1) {
            a->trigger();
            clicked = true;
        }
    }
    return clicked;
}
