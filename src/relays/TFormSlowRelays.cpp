#include "relays/TFormSlowRelays.h"

#include "app/SharedTexts.h"
#include "common/IniFile.h"
#include "common/SetupFileFrame.h"
#include "relays/SlowRelayProtocol.h"
#include "platform/Clock.h"
#include "platform/ModuleTimer.h"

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

void TFormSlowRelays::LoadSetupFile()
{
    IniFile ini;
    // A missing file reads as empty (the frame's defaults); one that
    // exists but cannot be read changes nothing.
    if (!SetupFileFrame::openForRead(ini, lastSetupPath()))
        return;
    const SetupFileFrame frame(setupFrameLayout(SetupUnit::SlowRelays));
    showSetupHeader(frame.readHeader(ini));
    RelayFields::takeMaximumsFromFile(Settings, RelayFields::delayedRelayTable(), frame.readMaximums(ini),
                                      currentDeviceLimits());
    ApplyDeviceLimits();
    ComboBoxACDCSelect();
    ComboBoxRelayTypeSelect();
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
