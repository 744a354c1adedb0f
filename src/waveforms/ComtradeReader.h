#pragma once

#include "waveforms/CurveEnvelope.h"
#include "waveforms/CurveSource.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// One channel line of a COMTRADE configuration file.
struct TChannel {
    int32_t Kind = 0;   // 0 analog channel, 1 digital (status) channel
    int32_t Number = 0; // the index as written (An or Dn)
    QString Id;         // ch_id
    QString Phase;      // ph; analog only
    QString Circuit;    // ccbm; analog only
    QString Units;      // uu; analog only
    double Multiplier = 0.0; // a; analog only
    double Offset = 0.0;     // b; analog only
    double Skew = 0.0;       // microseconds; analog only
    int32_t Min = 0;         // analog only
    int32_t Max = 0;         // analog only
    bool NormalState = false; // y; digital only
};

// One recorded channel as the data chart and the playback read it: point i
// lies at times[i] + shift seconds (shift is the channel's skew; the record
// times are kept once for all channels) with values[i] in engineering units.
class RecordedSeries : public CurveSource {
public:
    RecordedSeries(std::shared_ptr<const std::vector<double>> times, double shift, std::vector<double> values);

    size_t size() const override;
    double key(size_t i) const override;
    double value(size_t i) const override;
    size_t lowerBound(double k) const override;
    void valueRange(size_t first, size_t last, double& lo, double& hi) const override;

    const std::vector<double>& values() const { return values_; }
    double shift() const { return shift_; }

private:
    std::shared_ptr<const std::vector<double>> times_;
    double shift_ = 0.0;
    std::vector<double> values_;
    CurveEnvelope envelope_;
};

// What one read of a configuration file and its data file gave. Every text is
// as read: the configuration is decoded as UTF-8 when it is valid UTF-8, else
// as code page 1251. A label's text that the read did not reach is absent.
struct ComtradeRecording {
    enum class Outcome {
        NoConfiguration, // the configuration file does not exist: nothing changes
        Read,            // read to the end
        NoDataFile,      // the configuration part only; the "Не найден файл данных!" box
        UnknownType,     // a file type other than ASCII and BINARY: no data, no message
        Stopped,         // a needed line missing or a value not a number: what was read stays, Beep(500, 500)
        Refused,         // a file the program will not read (message): nothing changes
    };
    Outcome outcome = Outcome::NoConfiguration;
    QString message; // Refused: why, for the user

    std::optional<QString> StationName; // line 1, before the first comma
    std::optional<QString> StationId;   // line 1, after the first comma
    std::optional<int32_t> ChannelCount, AnalogCount, DigitalCount; // line 2
    std::vector<TChannel> channels;     // every channel line, in file order
    std::optional<QString> frequencyLine;
    std::optional<QString> rateCountLine;
    std::vector<std::pair<QString, QString>> rates; // sampling-rate lines: before and after the first comma
    std::optional<QString> startStamp, triggerStamp, fileTypeLine;

    QString dataPath;   // the data file beside the configuration
    QString chartTitle; // the data path, " (", the file type line, ")"; empty without data
    // One per value of a data record: the analog channels first, then the
    // digital ones.
    std::vector<std::shared_ptr<const RecordedSeries>> series;
};

// The most values (records x series) a recording may hold: 2^26, 512 MB of
// doubles, far beyond the recorders' files (a few million values), yet a
// bound that a damaged count or a huge file cannot pass. The record times
// are kept once beside them.
inline constexpr size_t MaxRecordingValues = size_t(1) << 26;

// Reads a configuration file and the data file beside it. The data file has
// the configuration's name with ".dat" in any letter case, the lower-case
// name tried first.
ComtradeRecording readComtrade(const QString& configurationPath);

// The same from the files' bytes (data: nullptr when there is no data file);
// dataPath only names the data file in the chart title.
ComtradeRecording readComtradeBytes(const QByteArray& configuration, const QByteArray* data, const QString& dataPath);
