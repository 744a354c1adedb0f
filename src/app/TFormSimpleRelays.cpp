#include "app/TFormSimpleRelays.h"

#include "app/SharedTexts.h"

#include <QCheckBox>

TFormSimpleRelays* FormSimpleRelays = nullptr;

namespace {

RelayModuleTemplate::Config simpleRelayConfig()
{
    RelayModuleTemplate::Config config;
    config.className = "TFormSimpleRelays";
    config.moduleNumber = 3;
    config.caption = "Простые реле";
    config.section = "SimpleRelays";
    config.captionKey = "SimpleRelaysWin";
    config.table = &RelayFields::simpleRelayTable();
    config.stages = {QStringLiteral("Срабатывание"), QStringLiteral("Возврат"), QStringLiteral("T сбрабатывания"),
                     QStringLiteral("T возврата")};
    config.unitLabels = {{"LabeledEditNsr", "Label_VAHz1"},
                         {"LabeledEditNvz", "Label_VAHz2"},
                         {"LabeledEditNom", "Label_VAHz3"},
                         {"LabeledEditNstart", "Label_VAHz4"},
                         {"LabeledEditNstop", "Label_VAHz5"}};
    config.secondLabels = {{"LabeledEditTsr", "Label_s_Tsr"},
                           {"LabeledEditTvz", "Label_s_Tvz"},
                           {"LabeledEditTime", "Label_s_Time"},
                           {"LabeledEditPauza", "Label_s_Pauza"}};
    return config;
}

} // namespace

TFormSimpleRelays::TFormSimpleRelays(QWidget* parent) : RelayModuleTemplate(simpleRelayConfig(), parent)
{
    FormSimpleRelays = this;
    Settings.resetSimple(currentDeviceLimits());
    showMaximaFields();
    if (CheckBoxNom)
        connect(CheckBoxNom, &QCheckBox::clicked, this, [this] { CheckBoxNomClick(); });
    FormCreate();
    ShowOutputState(0);
}

TFormSimpleRelays::~TFormSimpleRelays()
{
    if (FormSimpleRelays == this)
        FormSimpleRelays = nullptr;
}

void TFormSimpleRelays::CheckBoxNomClick()
{
    const SharedTexts& t = sharedTexts();
    const QString L = letterText();
    const QString text = L + QStringLiteral("/") + L + (CheckBoxNom->isChecked() ? t.nom : t.sr);
    setCaption(QStringLiteral("LabeledEditK_Tsr0"), text);
    setCaption(QStringLiteral("LabeledEditK_Tvz0"), text);
}

QStringList TFormSimpleRelays::gridHeader(const QString& letter, const QString& unit) const
{
    const SharedTexts& t = sharedTexts();
    const QString percent = QStringLiteral(" (%)");
    const QString comma = QStringLiteral(", ");
    return {t.Sharp,
            letter + t.sr + comma + unit + percent,
            letter + t.vz + comma + unit + percent,
            caption(QStringLiteral("LabeledEditKvz")) + percent,
            caption(QStringLiteral("LabeledEditTsr")) + comma + t.sec + percent,
            caption(QStringLiteral("LabeledEditTvz")) + comma + t.sec + percent};
}

QString TFormSimpleRelays::ufCaption(bool frequencyRelay) const
{
    return frequencyRelay ? sharedTexts().U : sharedTexts().f;
}
