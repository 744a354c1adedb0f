// The digigrams window: construction, fields, limits, language and colours.

#include "waveforms/TFormComtrade.h"

#include "platform/Clock.h"
#include "waveforms/SampledPlayback.h"

#include <QCheckBox>

TFormComtrade* FormComtrade = nullptr;

const char* const TFormComtrade::HeaderFields[5] = {"LabeledEditOrganizacia", "LabeledEditStancia",
                                                    "LabeledEditPrisojedinenie", "LabeledEditUstrojstvo",
                                                    "LabeledEditProveriajushij"};

TFormComtrade::TFormComtrade(QWidget* parent) : TFormComtrade(systemClock(), parent) {}

TFormComtrade::TFormComtrade(Clock& clock, QWidget* parent) : QWidget(parent), clock_(clock)
{
    FormComtrade = this;
    setObjectName(QStringLiteral("FormComtrade"));
    setWindowTitle(QStringLiteral("Цифрограммы"));
    CheckBoxDef = new QCheckBox(QStringLiteral("По умолчанию"), this);
    CheckBoxDef->setObjectName(QStringLiteral("CheckBoxDef"));
}

TFormComtrade::~TFormComtrade()
{
    if (FormComtrade == this)
        FormComtrade = nullptr;
}

void TFormComtrade::FormShow() {}
void TFormComtrade::TabSheetConfigShow() {}
void TFormComtrade::TabSheetTestShow() {}
void TFormComtrade::ApplyDeviceLimits() {}
void TFormComtrade::ApplyChartColors(const ChartColors&) {}
void TFormComtrade::LoadLanguage(const IniFile&) {}
void TFormComtrade::FieldAccepted(const QString&, bool) {}
void TFormComtrade::RadioGroupShowClick(int item) { viewItem_ = item; }
void TFormComtrade::showField(const QString&) {}
void TFormComtrade::showEvent(QShowEvent* event) { QWidget::showEvent(event); }
