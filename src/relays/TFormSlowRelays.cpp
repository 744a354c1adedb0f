#include "relays/TFormSlowRelays.h"

#include "app/SaveFailureBox.h"
#include "app/SharedTexts.h"
#include "common/FileSave.h"
#include "common/IniFile.h"
#include "common/SetupFileFrame.h"
#include "relays/SimpleRelaySetupFile.h"
#include "relays/SlowRelayProtocol.h"
#include "relays/SlowRelaySetupFile.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/ModuleTimer.h"

#include <QListWidget>
#include <QSignalBlocker>

TFormSlowRelays* FormSlowRelays = nullptr;

namespace {

RelayModuleTemplate::Config delayedRelayConfig()
{
    RelayModuleTemplate::Config config;
    config.className = "TFormSlowRelays";
    config.moduleNumber = 6;
    config.caption = "Замедленные реле";
    config.section = "SlowRelays";
    config.captionKey = "SlowRelaysWin";
    config.table = &RelayFields::delayedRelayTable();
    config.stages = {QStringLiteral("Срабатывание"), QStringLiteral("Возврат"), QStringLiteral("Всплеск/провал")};
    config.controlChars = true;
    config.unitLabels = {{"LabeledEditNsr", "Label_VAHz1"},   {"LabeledEditNvz", "Label_VAHz2"},
                         {"LabeledEditNom", "Label_VAHz3"},   {"LabeledEditNstart", "Label_VAHz4"},
                         {"LabeledEditNstop", "Label_VAHz5"}, {"LabeledEditNshag", "Label_VAHz6"}};
    config.secondLabels = {{"LabeledEditTsr", "Label_s_Tsr"},     {"LabeledEditTvz", "Label_s_Tvz"},
                           {"LabeledEditPike", "Label_s_Tpike"},  {"LabeledEditTramp", "Label_s_Tramp"},
                           {"LabeledEditTshag1", "Label_s_dTsr"}, {"LabeledEditTshag2", "Label_s_dTvz"}};
    return config;
}

} // namespace

TFormSlowRelays::TFormSlowRelays(QWidget* parent) : TFormSlowRelays(systemClock(), parent) {}

TFormSlowRelays::TFormSlowRelays(Clock& clock, QWidget* parent)
    : RelayModuleTemplate(delayedRelayConfig(), clock, parent)
{
    FormSlowRelays = this;
    Settings.resetDelayed(currentDeviceLimits());
    setCaption(QStringLiteral("LabeledEditPauza"), QStringLiteral("Пауза, с"));
    setCaption(QStringLiteral("LabeledEditUF"), ufCaption(false));
    showMaximaFields();
    // While the output returns to the start level between steps (Tсбр not
    // 0) every level goes out as an absolute set, so an unconfirmed one is
    // repeated as one too.
    using Kind = RelayUpdateSender::Kind;
    setResendRule([this](Kind last) { return last == Kind::Update && Settings.DropBackTime != 0.0 ? Kind::Set : last; });
    FormCreate();
    ShowOutputState(0);
}

TFormSlowRelays::~TFormSlowRelays()
{
    if (FormSlowRelays == this)
        FormSlowRelays = nullptr;
}

// ---- protocol and window texts.

void TFormSlowRelays::CreateProtocol()
{
    // The time is taken once, when the writer starts.
    SlowRelayProtocolInput input = slowRelayProtocolInput(*this, QDateTime::currentDateTime());
    if (RelayProtocol::takeMainWindowFrame(input))
        RelayProtocol::showInReport(buildSlowRelayProtocol(input, sharedTexts()));
}

void TFormSlowRelays::LoadLanguage(const IniFile& language)
{
    const QString own = QStringLiteral("SlowRelays");
    setWindowTitle(language.ReadString(own, QStringLiteral("SlowRelaysWin"), windowTitle()));
    showStartCaption();
    LoadConfigurationTexts(language);
    LoadTestPageTexts(language);

    // The simple relay's third stage is another one: this window's comes
    // from its own section.
    loadStageItems(language, own, 2, 2);
    loadCaption(language, QStringLiteral("PowerRelay"), "Pause_s", "LabeledEditPauza");
    loadCaption(language, own, "Tpike", "LabeledEditPike");
    loadCaption(language, own, "Tramp", "LabeledEditTramp");

    // Last, so the grid's surge/dip title follows the Tв/п caption.
    TabSheetTestShow();
}

void TFormSlowRelays::CheckListBoxEtapClick()
{
    const bool ticked[2] = {stageTicked(0), stageTicked(1)};
    RelayFields::raisePause(Settings, currentKind(), relayKind(), ticked);
    showField(QStringLiteral("LabeledEditPauza"));
}

QStringList TFormSlowRelays::gridHeader(const QString& letter, const QString& unit) const
{
    const SharedTexts& t = sharedTexts();
    const QString percent = QStringLiteral(" (%)");
    const QString comma = QStringLiteral(", ");
    return {t.Sharp,
            letter + t.sr + comma + unit + percent,
            caption(QStringLiteral("LabeledEditTsr")) + comma + t.sec + percent,
            letter + t.vz + comma + unit + percent,
            caption(QStringLiteral("LabeledEditTvz")) + comma + t.sec + percent,
            caption(QStringLiteral("LabeledEditPike"))};
}

QString TFormSlowRelays::ufCaption(bool frequencyRelay) const
{
    const SharedTexts& t = sharedTexts();
    return (frequencyRelay ? t.U : t.f) + t.nom;
}

// ---- setup file.

void TFormSlowRelays::LoadSetupFile()
{
    IniFile ini;
    // A missing file reads as empty and loads every default; one that
    // exists but cannot be read changes nothing.
    if (!SetupFileFrame::openForRead(ini, lastSetupPath()))
        return;
    const SlowRelaySetup setup = readSlowRelaySetup(ini, Settings, watchedInput(), currentDeviceLimits());
    showSetupHeader(setup.header);
    Settings = setup.settings;
    setKinds(setup.currentKind, setup.relayKind);
    {
        // The file's pause already follows its own ticks; the stage list's
        // pause rule, run at each tick changed here, would also count a
        // stage the file leaves unticked.
        const QSignalBlocker blocker(CheckListBoxEtap);
        for (int stage = 0; stage < 3; ++stage)
            setStageTicked(stage, setup.stages[stage]);
    }
    setRepetitions(setup.repetitions);
    setWatchedInput(setup.watchedInput);
    ApplyDeviceLimits();
    ComboBoxACDCSelect();
    ComboBoxRelayTypeSelect();
}

bool TFormSlowRelays::SaveSetupFileTo(const QString& path, SaveFailure* failure)
{
    IniFile ini;
    if (!SetupFileFrame::openForSave(ini, path, failure))
        return false;
    SlowRelaySetup setup;
    setup.header = setupHeader();
    setup.settings = Settings;
    setup.watchedInput = watchedInput();
    for (int stage = 0; stage < 3; ++stage)
        setup.stages[stage] = stageTicked(stage);
    setup.currentKind = currentKind();
    setup.relayKind = relayKind();
    setup.repetitions = repetitions();
    writeSlowRelaySetup(ini, setup);
    if (!SetupFileFrame::save(ini, path, failure))
        return false;
    setSetupPath(path);
    return true;
}

void TFormSlowRelays::ButtonSaveClick()
{
    // The relay windows share the dialog's texts.
    const QString path = dialogs().saveFileName(this, simpleRelaySaveDialog(lastSetupPath()));
    SaveFailure failure;
    if (path.isEmpty() || SaveSetupFileTo(path, &failure))
        return;
    openSaveFailureBox(this, path, failure, QStringLiteral("SaveSetupErrorBox"));
}
