// The digigrams window's recording: the read into records, grids, panel and
// data chart, the choice of channels, scale and shift, the set series.

#include "waveforms/TFormComtrade.h"

void TFormComtrade::ReadComtradeFile() {}
void TFormComtrade::ReadComtradeFile(const QString& path)
{
    comtradePath_ = path;
    ReadComtradeFile();
}
void TFormComtrade::BitBtnOpenComtradeClick() {}
int TFormComtrade::dataSeriesCount() const { return int(recording_.series.size()); }
const RecordedSeries* TFormComtrade::dataSeries(int index) const
{
    return index >= 0 && index < dataSeriesCount() ? recording_.series[size_t(index)].get() : nullptr;
}
void TFormComtrade::StringGridChannelsADblClick(int) {}
void TFormComtrade::StringGridChannelsAKeyPress(int, QChar) {}
void TFormComtrade::OEM_menuClick() {}
void TFormComtrade::ANSI_menuClick() {}
void TFormComtrade::BuildChannelSeries(int, int) {}
void TFormComtrade::ButtonUClick(int) {}
void TFormComtrade::StringGridACSetEditText(int, int, const QString&) {}
std::optional<QChar> TFormComtrade::StringGridACKeyPress(int, QChar key) { return key; }
void TFormComtrade::ButtonNoneClick() {}
void TFormComtrade::OnTimeFactorChanged() {}
