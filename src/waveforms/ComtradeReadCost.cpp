#include "waveforms/ComtradeReadCost.h"

#include "common/FileRead.h"
#include "waveforms/ComtradeReader.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace {

// Measured on the reader: a channel's line, series and envelope take one to
// four microseconds, a BINARY value one to two nanoseconds, an ASCII value
// fifteen to twenty; a configuration's bytes are parsed at some tens of
// nanoseconds each. An ASCII file's lines past the count are looked through
// to count them.
constexpr double WorkPerChannel = 3000.0;
constexpr double WorkPerBinaryValue = 2.0;
constexpr double WorkPerAsciiValue = 20.0;
constexpr double WorkPerAsciiByte = 1.0;
constexpr double WorkPerConfigurationByte = 20.0;

// A configuration looked into on the caller's thread: a recorder's few
// hundred channel lines. One larger costs more than a moment to read.
constexpr qint64 LookedIntoBytes = 64 << 10;

// More than any read may cost the window's thread.
constexpr double Unbounded = 1e18;

std::optional<double> leadingNumber(QStringView text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

} // namespace

double comtradeReadWork(QByteArrayView configuration, qint64 dataBytes)
{
    const QStringList lines = configurationLines(configuration.toByteArray());
    const auto line = [&lines](qsizetype i) { return i < lines.size() ? lines[i] : QString(); };
    // The counts line: "nA" analog, "nB" or "nD" digital.
    double analogCounted = -1.0, digitalCounted = -1.0;
    const QStringList tokens = line(1).split(u',');
    for (const QString& token : tokens) {
        const qsizetype a = std::max(token.indexOf(u'A'), token.indexOf(u'a'));
        qsizetype d = std::max(token.indexOf(u'D'), token.indexOf(u'd'));
        d = std::max({d, token.indexOf(u'B'), token.indexOf(u'b')});
        if (a >= 0)
            analogCounted = leadingNumber(token.first(a)).value_or(-1.0);
        else if (d >= 0)
            digitalCounted = leadingNumber(token.first(d)).value_or(-1.0);
    }
    // Channel lines, and how many of them are analog by their shape (more
    // than three fields).
    qsizetype i = 2;
    double channels = 0.0, analogShaped = 0.0;
    for (; i < lines.size() && lines[i].contains(u','); ++i) {
        channels += 1.0;
        if (lines[i].count(u',') > 2)
            analogShaped += 1.0;
    }
    i += 2; // the frequency and the number of rates
    std::optional<double> counted;
    for (; i < lines.size() && lines[i].contains(u',') && !lines[i].contains(u':'); ++i)
        counted = leadingNumber(QStringView(lines[i]).sliced(lines[i].indexOf(u',') + 1));
    i += 2; // the time stamps
    const QString type = line(i).trimmed().toUpper();

    double data = 0.0;
    if (channels > 0.0 && dataBytes > 0 && !type.isEmpty()) {
        const bool ascii = type.contains(u"ASCII");
        double records = 0.0;
        if (ascii) {
            // A record line holds its number, its stamp and a value per
            // channel, each at least a digit and a comma.
            records = double(dataBytes) / (2.0 * channels + 4.0);
        } else {
            const bool counts = analogCounted >= 0.0 && digitalCounted >= 0.0;
            const double analog = counts ? analogCounted : analogShaped;
            const double digital = counts ? digitalCounted : channels - analogShaped;
            const double width = type == u"BINARY32" || type == u"FLOAT32" ? 4.0 : 2.0;
            records = double(dataBytes) / (8.0 + width * analog + 2.0 * std::ceil(digital / 16.0));
        }
        // Only the counted samples and two past them are read.
        if (counted && *counted >= 1.0)
            records = std::min(records, *counted + 2.0);
        data = records * channels * (ascii ? WorkPerAsciiValue : WorkPerBinaryValue)
               + (ascii ? double(dataBytes) * WorkPerAsciiByte : 0.0);
    }
    return channels * WorkPerChannel + data + double(configuration.size()) * WorkPerConfigurationByte;
}

double comtradeReadWork(const QString& configurationPath)
{
    const QFileInfo info(configurationPath);
    // Nothing there, or no regular file: the reader gives up at once.
    if (!info.isFile())
        return 0.0;
    if (info.size() > LookedIntoBytes)
        return Unbounded;
    const std::optional<QByteArray> bytes = readWholeFile(configurationPath, LookedIntoBytes);
    if (!bytes)
        return 0.0; // refused at once
    if (info.suffix().compare(QStringLiteral("cff"), Qt::CaseInsensitive) == 0) {
        const CffSections sections = splitCff(*bytes);
        return comtradeReadWork(sections.configuration, sections.hasData ? sections.dataSize : 0);
    }
    const QFileInfo data(comtradeDataPath(configurationPath));
    return comtradeReadWork(*bytes, data.isFile() ? data.size() : 0);
}
