// The harmonics window: construction, fields, component grids, limits,
// language and colours.

#include "waveforms/TFormHarmonic.h"

#include "platform/Clock.h"

TFormHarmonic* FormHarmonic = nullptr;

const char* const TFormHarmonic::HeaderFields[5] = {"LabeledEditOrganizacia", "LabeledEditStancia",
                                                    "LabeledEditPrisojedinenie", "LabeledEditUstrojstvo",
                                                    "LabeledEditProveriajushij"};

TFormHarmonic::TFormHarmonic(QWidget* parent) : TFormHarmonic(systemClock(), parent) {}

TFormHarmonic::TFormHarmonic(Clock& clock, QWidget* parent) : QWidget(parent), clock_(clock)
{
    FormHarmonic = this;
    setObjectName(QStringLiteral("FormHarmonic"));
    setWindowTitle(QStringLiteral("Гармоники"));
}

TFormHarmonic::~TFormHarmonic()
{
    if (FormHarmonic == this)
        FormHarmonic = nullptr;
}

void TFormHarmonic::BuildChannelSeries(int) {}
void TFormHarmonic::ButtonAddHarmUClick(int) {}
void TFormHarmonic::ButtonDeleteHarmUClick(int) {}
bool TFormHarmonic::StringGridHarmUSelectCell(int, int, int) const { return false; }
void TFormHarmonic::StringGridHarmUSetEditText(int, int, int, const QString&) {}
std::optional<QChar> TFormHarmonic::StringGridHarmUKeyPress(int, QChar) { return std::nullopt; }
void TFormHarmonic::StringGridHarmUDblClick(int) {}
void TFormHarmonic::ToggleVisibility(int, int) {}
void TFormHarmonic::FormShow() {}
bool TFormHarmonic::FormCloseQuery() { return true; }
void TFormHarmonic::FormClose() {}
bool TFormHarmonic::PageControlMainChanging() { return true; }
void TFormHarmonic::TabSheetConfigShow() {}
void TFormHarmonic::TabSheetTestShow() {}
void TFormHarmonic::ApplyDeviceLimits() {}
void TFormHarmonic::OnMainsFrequency(uint32_t, bool) {}
void TFormHarmonic::OnTimeFactorChanged() {}
void TFormHarmonic::ApplyChartColors(const ChartColors&) {}
void TFormHarmonic::LoadLanguage(const IniFile&) {}
void TFormHarmonic::FieldAccepted(const QString&, bool) {}
void TFormHarmonic::N1Click(int) {}
void TFormHarmonic::showField(const QString&) {}
void TFormHarmonic::closeEvent(QCloseEvent* event) { QWidget::closeEvent(event); }
void TFormHarmonic::showEvent(QShowEvent* event) { QWidget::showEvent(event); }
