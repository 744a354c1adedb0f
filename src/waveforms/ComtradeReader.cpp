// COMTRADE configuration and data files into channel records and series.

#include "waveforms/ComtradeReader.h"

RecordedSeries::RecordedSeries(std::shared_ptr<const std::vector<double>> times, double shift, std::vector<double> values)
    : times_(std::move(times)), shift_(shift), values_(std::move(values))
{
}

size_t RecordedSeries::size() const { return values_.size(); }
double RecordedSeries::key(size_t i) const { return (*times_)[i] + shift_; }
double RecordedSeries::value(size_t i) const { return values_[i]; }
size_t RecordedSeries::lowerBound(double) const { return 0; }
void RecordedSeries::valueRange(size_t, size_t, double& lo, double& hi) const { lo = hi = 0.0; }

ComtradeRecording readComtrade(const QString&) { return {}; }

ComtradeRecording readComtradeBytes(const QByteArray&, const QByteArray*, const QString&) { return {}; }
