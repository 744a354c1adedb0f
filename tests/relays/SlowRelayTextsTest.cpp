// The delayed-relay window's texts from a language file: every key it
// reads, its own section missing, the start button during a run, the input
// items in the number sign.

#include "app/SharedTexts.h"
#include "common/IniFile.h"
#include "relays/SimpleRelaySetupFile.h"
#include "relays/TFormSlowRelays.h"

#include "support/DeviceStateReset.h"
#include "support/WidgetApp.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>

namespace {

class SlowRelayTexts : public ::testing::Test {
protected:
    SlowRelayTexts()
    {
        widgetApplication();
        resetDeviceState();
        sharedTexts().resetToBuiltIn();
        window = std::make_unique<TFormSlowRelays>();
    }
    ~SlowRelayTexts() override
    {
        window.reset();
        sharedTexts().resetToBuiltIn();
        simpleRelayDialogTexts() = SimpleRelayDialogTexts();
        resetDeviceState();
    }

    // The main window's order: the shared texts first, then the window.
    void apply(const QByteArray& file)
    {
        IniFile language;
        language.loadFromBytes(file);
        sharedTexts().loadLanguage(language);
        window->LoadLanguage(language);
    }

    QString caption(const char* name) const { return window->caption(QString::fromLatin1(name)); }

    std::unique_ptr<TFormSlowRelays> window;
};

// One key of the language file and where the window shows it.
struct TextTarget {
    const char* section;
    const char* key;
    std::function<QString(const TFormSlowRelays&)> shown;
};

QString groupOf(const TFormSlowRelays& w, const char* name)
{
    return w.findChild<QGroupBox*>(QString::fromLatin1(name))->title();
}

QString labelOf(const TFormSlowRelays& w, const char* name)
{
    return w.findChild<QLabel*>(QString::fromLatin1(name))->text();
}

QString captionOf(const TFormSlowRelays& w, const char* name)
{
    return w.caption(QString::fromLatin1(name));
}

// Every key the window reads, in the order it reads them.
const std::vector<TextTarget>& textTargets()
{
    using W = const TFormSlowRelays&;
    static const std::vector<TextTarget> targets{
        {"SlowRelays", "SlowRelaysWin", [](W w) { return w.windowTitle(); }},
        {"ByHandsMode", "Configuration", [](W w) { return w.PageControlMain->tabText(0); }},
        {"ByHandsMode", "DeviceInfo", [](W w) { return groupOf(w, "GroupBoxUstrojstvo"); }},
        {"ByHandsMode", "Device", [](W w) { return captionOf(w, "LabeledEditUstrojstvo"); }},
        {"ByHandsMode", "Organization", [](W w) { return captionOf(w, "LabeledEditOrganizacia"); }},
        {"ByHandsMode", "Sub_Station", [](W w) { return captionOf(w, "LabeledEditStancia"); }},
        {"ByHandsMode", "Attachment", [](W w) { return captionOf(w, "LabeledEditPrisojedinenie"); }},
        {"ByHandsMode", "Checker", [](W w) { return captionOf(w, "LabeledEditProveriajushij"); }},
        {"ByHandsMode", "ACmax", [](W w) { return groupOf(w, "GroupBoxPeremennijTok"); }},
        {"ByHandsMode", "DCmax", [](W w) { return groupOf(w, "GroupBoxPostojannijTok"); }},
        {"ByHandsMode", "TransRatio", [](W w) { return groupOf(w, "GroupBoxKoeffTrans"); }},
        {"ByHandsMode", "Umax_V", [](W w) { return captionOf(w, "LabeledEditUmaxDC"); }},
        {"ByHandsMode", "Umax_V", [](W w) { return captionOf(w, "LabeledEditUmaxAC"); }},
        {"ByHandsMode", "Imax_A", [](W w) { return captionOf(w, "LabeledEditImaxDC"); }},
        {"ByHandsMode", "Imax_A", [](W w) { return captionOf(w, "LabeledEditImaxAC"); }},
        {"ByHandsMode", "Parameters", [](W w) { return groupOf(w, "GroupBoxLoadSave"); }},
        {"SimpleRelays", "Default", [](W w) { return w.CheckBoxDef->text(); }},
        {"ByHandsMode", "LoadFile", [](W w) { return w.ButtonLoad->text(); }},
        {"ByHandsMode", "SaveFile", [](W w) { return w.ButtonSave->text(); }},
        {"Strings", "OpenIniDialog", [](W) { return simpleRelayDialogTexts().OpenIniDialog; }},
        {"Strings", "SaveIniDialog", [](W) { return simpleRelayDialogTexts().SaveIniDialog; }},
        // The window's own save dialog names the delayed relays.
        {"SlowRelays", "SaveIniDialog", [](W w) { return w.SaveIniDialogTitle; }},
        {"Strings", "IniDialogFilter", [](W) { return simpleRelayDialogTexts().OpenIniFilter; }},
        {"Strings", "IniDialogFilter", [](W) { return simpleRelayDialogTexts().SaveIniFilter; }},
        {"SimpleRelays", "RelayCharacteristics", [](W w) { return groupOf(w, "GroupBoxCharacteristics"); }},
        {"SimpleRelays", "RelayType", [](W w) { return captionOf(w, "LabeledEditRelayType"); }},
        {"SimpleRelays", "OnScheme", [](W w) { return captionOf(w, "LabeledEdit_On_Scheme"); }},
        {"SimpleRelays", "Place", [](W w) { return captionOf(w, "LabeledEdit_Place"); }},
        {"SimpleRelays", "Nominal", [](W w) { return captionOf(w, "LabeledEditNominal"); }},
        {"SimpleRelays", "RelayConnection", [](W w) { return groupOf(w, "GroupBoxConnection"); }},
        {"SimpleRelays", "CurrentKind", [](W w) { return w.LabelType1->text(); }},
        {"SimpleRelays", "RelayKind", [](W w) { return labelOf(w, "LabelType2"); }},
        {"SimpleRelays", "DIn", [](W w) { return labelOf(w, "LabelDIn"); }},
        {"SimpleRelays", "CurrentKind0", [](W w) { return w.ComboBoxACDC->itemText(0); }},
        {"SimpleRelays", "CurrentKind1", [](W w) { return w.ComboBoxACDC->itemText(1); }},
        {"SimpleRelays", "RelayKind0", [](W w) { return w.ComboBoxRelayType->itemText(0); }},
        {"SimpleRelays", "RelayKind1", [](W w) { return w.ComboBoxRelayType->itemText(1); }},
        {"SimpleRelays", "RelayKind2", [](W w) { return w.ComboBoxRelayType->itemText(2); }},
        {"SimpleRelays", "Test", [](W w) { return w.PageControlMain->tabText(1); }},
        {"SimpleRelays", "Ustavki", [](W w) { return groupOf(w, "GroupBoxUstav"); }},
        {"SimpleRelays", "TestParameters", [](W w) { return groupOf(w, "GroupBoxParam"); }},
        {"SimpleRelays", "Characteristics", [](W w) { return labelOf(w, "LabelTested"); }},
        {"SimpleRelays", "Characteristics0", [](W w) { return w.CheckListBoxEtap->item(0)->text(); }},
        {"SimpleRelays", "Characteristics1", [](W w) { return w.CheckListBoxEtap->item(1)->text(); }},
        {"SlowRelays", "Characteristics2", [](W w) { return w.CheckListBoxEtap->item(2)->text(); }},
        {"SimpleRelays", "TestsNumber", [](W w) { return captionOf(w, "LabeledEditCount"); }},
        {"PowerRelay", "Pause_s", [](W w) { return captionOf(w, "LabeledEditPauza"); }},
        {"SimpleRelays", "Etap", [](W w) { return captionOf(w, "LabeledEditEtap"); }},
        {"SlowRelays", "Tpike", [](W w) { return captionOf(w, "LabeledEditPike"); }},
        {"SlowRelays", "Tramp", [](W w) { return captionOf(w, "LabeledEditTramp"); }},
    };
    return targets;
}

// The text a file gives a key: its section and name, so each target shows
// which key it took.
QString textOf(const TextTarget& t)
{
    return QStringLiteral("%1/%2").arg(QLatin1String(t.section), QLatin1String(t.key));
}

// A language file with every key the window reads, plus keys of the other
// windows that this one must not take.
QByteArray everyKey()
{
    // The simple relay's third stage, pause and time, manual control's
    // default mark.
    const std::map<QByteArray, QByteArray> others{
        {"SimpleRelays", "Characteristics2=Operate time\nPause=Pause\nTime=Time\n"},
        {"ByHandsMode", "Default=Use by default\n"}};
    QByteArray file;
    for (const char* name : {"SlowRelays", "ByHandsMode", "SimpleRelays", "Strings", "PowerRelay"}) {
        file += QByteArray("[") + name + "]\n";
        QByteArrayList keys;
        for (const TextTarget& t : textTargets())
            if (qstrcmp(t.section, name) == 0 && !keys.contains(t.key)) {
                keys.append(t.key);
                file += QByteArray(t.key) + '=' + textOf(t).toUtf8() + '\n';
            }
        if (const auto other = others.find(name); other != others.end())
            file += other->second;
    }
    return file;
}

} // namespace

// Every key reaches its control; the simple relay's own keys do not.
TEST_F(SlowRelayTexts, EveryKeyReachesItsControl)
{
    window->setStageTicked(1, false);
    window->setWatchedInput(3);
    window->setKinds(1, 1);
    window->ComboBoxRelayTypeSelect();
    apply(everyKey());
    for (const TextTarget& t : textTargets())
        EXPECT_EQ(t.shown(*window), textOf(t)) << t.section << ' ' << t.key;
    // Renaming changes neither a tick nor a selection.
    EXPECT_TRUE(window->stageTicked(0));
    EXPECT_FALSE(window->stageTicked(1));
    EXPECT_TRUE(window->stageTicked(2));
    EXPECT_EQ(window->watchedInput(), 3);
    EXPECT_EQ(window->currentKind(), 1);
    EXPECT_EQ(window->relayKind(), 1);
    // The test page filled last: the surge/dip title is the new Tв/п caption.
    EXPECT_EQ(window->StringGridTests->item(0, 5)->text(), QStringLiteral("SlowRelays/Tpike"));
}

// Without [SlowRelays] the caption, the surge/dip stage and the Tв/п and
// Tсбр labels stay Russian; the shared sections still apply, and the
// simple relay's third stage is not taken for this window's.
TEST_F(SlowRelayTexts, WithoutItsOwnSectionTheSharedTextsStillApply)
{
    QByteArray file = everyKey();
    file.replace("[SlowRelays]", "[Other]");
    apply(file);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Замедленные реле"));
    EXPECT_EQ(window->CheckListBoxEtap->item(2)->text(), QStringLiteral("Всплеск/провал"));
    EXPECT_EQ(caption("LabeledEditPike"), QStringLiteral("Tв/п"));
    EXPECT_EQ(caption("LabeledEditTramp"), QStringLiteral("Tсбр"));
    for (const TextTarget& t : textTargets())
        if (qstrcmp(t.section, "SlowRelays") != 0) {
            EXPECT_EQ(t.shown(*window), textOf(t)) << t.section << ' ' << t.key;
        }
}

// A file without any text leaves every text as built.
TEST_F(SlowRelayTexts, AnEmptyFileChangesNothing)
{
    std::vector<QString> before;
    for (const TextTarget& t : textTargets())
        before.push_back(t.shown(*window));
    apply(QByteArray());
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(textTargets()[i].shown(*window), before[i]) << textTargets()[i].key;
    EXPECT_EQ(caption("LabeledEditPauza"), QStringLiteral("Пауза, с"));
}

namespace {

// Whose output runs when the language changes, and the start button's text.
struct RunCase {
    const char* name;
    uint8_t generation;
    uint8_t module;
    const char* caption;
};

void PrintTo(const RunCase& c, std::ostream* os)
{
    *os << c.name;
}

class SlowRelayStartCaption : public SlowRelayTexts, public ::testing::WithParamInterface<RunCase> {};

const RunCase runCases[] = {
    {"OwnOutputRuns", 1, 6, "Halt"},
    {"OwnDcOutputRuns", 2, 6, "Halt"},
    {"SimpleRelayRuns", 1, 3, "Go"},
    {"NothingRuns", 0, 6, "Go"},
};

} // namespace

TEST_P(SlowRelayStartCaption, FollowsWhoseOutputRuns)
{
    const RunCase& k = GetParam();
    deviceState().GenerationState = k.generation;
    deviceState().ActiveTestMode = k.module;
    apply("[Strings]\nStart=Go\nStop=Halt\n");
    EXPECT_EQ(window->BitBtnStart->text(), QString::fromLatin1(k.caption));
}

INSTANTIATE_TEST_SUITE_P(Runs, SlowRelayStartCaption, ::testing::ValuesIn(runCases),
                         [](const ::testing::TestParamInfo<RunCase>& info) { return std::string(info.param.name); });

// The number sign of the language: "#1" to "#4", the selection kept.
TEST_F(SlowRelayTexts, InputItemsTakeTheLanguagesNumberSign)
{
    window->setWatchedInput(1);
    apply("[Protocol]\nSharp=1\n");
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(window->ComboBoxDIn->itemText(i), QStringLiteral("#") + QString::number(i + 1));
    EXPECT_EQ(window->watchedInput(), 1);
    EXPECT_EQ(window->StringGridTests->item(0, 0)->text(), QStringLiteral("#"));
}

// The frequency field's caption and unit follow the kind of relay in the
// language's shared words.
TEST_F(SlowRelayTexts, FrequencyFieldFollowsTheKindOfRelay)
{
    struct Case {
        int r;
        const char* caption;
        const char* unit;
    };
    for (const Case k : {Case{2, "Vnom", "V"}, Case{0, "Fnom", "Hz"}}) {
        window->setKinds(1, k.r);
        window->ComboBoxRelayTypeSelect();
        apply("[Protocol]\nU=V\nf=F\nnom=nom\nV=V\nHz=Hz\n");
        EXPECT_EQ(caption("LabeledEditUF"), QString::fromLatin1(k.caption)) << k.r;
        EXPECT_EQ(window->Label_HzV->text(), QString::fromLatin1(k.unit)) << k.r;
        sharedTexts().resetToBuiltIn();
    }
}
