/*
 * Puts a relay window's visible texts into the language of the IniFile handed to LoadLanguage,
 * which does the title and start button, then the configuration page, then the test page. Nearly
 * every read passes the text now shown as its default, so a missing key leaves that text standing,
 * even one from the language before. Units, input numbers and the start caption come from
 * sharedTexts(), which is read here but not loaded, so the shared texts must already be in the new
 * language when LoadLanguage runs.
 */
#include "relays/RelayModuleTemplate.h"

// A relay window's texts from a language file.

#include "app/SharedTexts.h"
#include "app/WindowTexts.h"
#include "common/IniFile.h"
#include "widgets/SetupFileBox.h"
#include "relays/RelayModuleTexts.h"
#include "relays/SimpleRelaySetupFile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>

void RelayModuleTemplate::LoadLanguage(const IniFile& language)
{
    // An empty section string marks a window whose title no language file changes. The pointer is
    // dereferenced, so it must not be null.
    if (*description_.section != '\0')
        setWindowTitle(language.ReadString(QString::fromLatin1(description_.section),
                                           QString::fromLatin1(description_.captionKey), windowTitle()));
    showStartCaption();
    LoadConfigurationTexts(language);
    LoadTestPageTexts(language);
    TabSheetTestShow();
}

namespace {

// A text from the language file, the one shown where the key is missing.
QString readText(const IniFile& language, const QString& section, const char* key, const QString& current)
{
    return language.ReadString(section, QString::fromLatin1(key), current);
}

// Null when the window has no child of this type under this object name, so the result has to be
// tested before use.
template <typename Widget>
Widget* named(const QWidget& window, const char* name)
{
    return window.findChild<Widget*>(QString::fromLatin1(name));
}

void loadGroup(const QWidget& window, const IniFile& language, const QString& section, const char* key,
               const char* name)
{
    if (auto* box = named<QGroupBox>(window, name))
        box->setTitle(readText(language, section, key, box->title()));
}

void loadLabel(const QWidget& window, const IniFile& language, const QString& section, const char* key,
               const char* name)
{
    if (auto* l = named<QLabel>(window, name))
        l->setText(readText(language, section, key, l->text()));
}

// Item i of the box from section/<key><i>; the selection stays.
void loadItems(QComboBox* box, const IniFile& language, const QString& section, const QString& key)
{
    // Renaming the selected item makes a combo box report a changed current text, which a handler
    // could take for a user's choice.
    const QSignalBlocker blocker(box);
    for (int i = 0; i < box->count(); ++i)
        box->setItemText(i, language.ReadString(section, key + QString::number(i), box->itemText(i)));
}

const QString RelaySection = QStringLiteral("SimpleRelays");

} // namespace

// Depends on this window's own run, so a language change in the middle of a run keeps the button
// on Stop.
void RelayModuleTemplate::showStartCaption()
{
    BitBtnStart->setText(ownRunActive() ? sharedTexts().Stop : sharedTexts().Start);
}

// A field without a label is skipped, so callers may name fields that only some relay windows
// have.
void RelayModuleTemplate::loadCaption(const IniFile& language, const QString& section, const char* key,
                                      const char* field)
{
    const QString name = QString::fromLatin1(field);
    if (fieldLabel(name))
        setCaption(name, readText(language, section, key, caption(name)));
}

// Both first and last are included, and the loop also ends at the list's end, so last may lie
// beyond it; first must not be negative. With 0 and 1 the keys are Characteristics0 and
// Characteristics1.
void RelayModuleTemplate::loadStageItems(const IniFile& language, const QString& section, int first, int last)
{
    if (!CheckListBoxEtap)
        return;
    // QListWidget reports a new text through the same itemChanged signal as a new tick, so without
    // the blocker a rename could run the rule meant for ticks.
    const QSignalBlocker blocker(CheckListBoxEtap);
    for (int i = first; i <= last && i < CheckListBoxEtap->count(); ++i) {
        QListWidgetItem* item = CheckListBoxEtap->item(i);
        item->setText(
            language.ReadString(section, QStringLiteral("Characteristics") + QString::number(i), item->text()));
    }
}

// The table rows carry their own section because some texts are manual control's. LabelType1 and
// the two kind boxes are used without a null test, so they must exist before this runs.
void RelayModuleTemplate::LoadConfigurationTexts(const IniFile& language)
{
    const QString& own = RelaySection;
    loadConfigPageTexts(WindowTexts(language), named<QGroupBox>(*this, "GroupBoxUstrojstvo"),
                        description_.defaultSection);
    for (const RelayModuleTexts::LanguageKey& group : RelayModuleTexts::configurationGroupKeys())
        loadGroup(*this, language, QString::fromLatin1(group.section), group.key, group.widget);
    for (const RelayModuleTexts::LanguageKey& caption : RelayModuleTexts::configurationCaptionKeys())
        loadCaption(language, QString::fromLatin1(caption.section), caption.key, caption.widget);
    loadRelayDialogTexts(language);
    LabelType1->setText(readText(language, own, "CurrentKind", LabelType1->text()));
    // The section and label of the relay kinds come from the window's description, so windows can
    // name their kinds differently.
    const QString kinds = QString::fromLatin1(description_.relayKinds.section);
    loadLabel(*this, language, kinds, "RelayKind", description_.relayKinds.labelName);
    loadLabel(*this, language, own, "DIn", "LabelDIn");
    renameInputItems();
    // One key stem serves twice: CurrentKind alone is the label's text, CurrentKind0, CurrentKind1
    // and so on are the items'.
    loadItems(ComboBoxACDC, language, own, QStringLiteral("CurrentKind"));
    loadItems(ComboBoxRelayType, language, kinds, QStringLiteral("RelayKind"));
}

void RelayModuleTemplate::LoadTestPageTexts(const IniFile& language)
{
    const QString& own = RelaySection;
    const SharedTexts& t = sharedTexts();
    loadGroup(*this, language, own, "Ustavki", "GroupBoxUstav");
    loadGroup(*this, language, own, "TestParameters", "GroupBoxParam");
    if (auto* tested = named<QLabel>(*this, "LabelTested")) {
        // Replaced while right-aligned, so the label keeps its right edge.
        tested->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        tested->setText(readText(language, own, "Characteristics", tested->text()));
        tested->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
    // Pick-up and drop-out are the same stages in every relay window.
    loadStageItems(language, QString::fromLatin1(description_.stageSection), 0, 1);
    loadCaption(language, own, "TestsNumber", "LabeledEditCount");
    // Caption and unit of this field hang on the same flag: kind 2 shows V, kinds 0 and 1 show Hz.
    // Change them together.
    const bool frequencyRelay = relayKind() == 2;
    setCaption(ufFieldName(), ufCaption(frequencyRelay));
    if (Label_HzV)
        Label_HzV->setText(frequencyRelay ? t.V : t.Hz);
    loadCaption(language, own, "Etap", "LabeledEditEtap");
}

void RelayModuleTemplate::renameInputItems()
{
    // The shared number sign directly followed by the input's number ("#1");
    // renaming keeps the selection.
    if (!ComboBoxDIn)
        return;
    const QSignalBlocker blocker(ComboBoxDIn);
    // The name is built from the index and not from the old text, so repeated language changes do
    // not pile up signs.
    for (int i = 0; i < ComboBoxDIn->count(); ++i)
        ComboBoxDIn->setItemText(i, sharedTexts().Sharp + QString::number(i + 1));
}
