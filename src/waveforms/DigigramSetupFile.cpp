/*
 * Saves and restores a digigram setup through an IniFile, and turns the text of table cells into
 * values within the same ranges. The writer and the reader take their keys from the same constants
 * and outputKey, so both must change together. The writer passes values on unclamped; ranges are
 * applied on reading and in cellValue.
 */
#include "waveforms/DigigramSetupFile.h"

#include "common/IniFile.h"
#include "common/SetupFileFrame.h"
#include "widgets/NumericField.h"

#include <limits>

namespace {

const QString Parameters = QStringLiteral("Parameters");
const QString FilePathKey = QStringLiteral("FilePath");

// The outputs' keys count from 1: ChNumber1 is the voltage output's.
QString outputKey(const char* name, int output)
{
    // Output 1 with "Scale" gives "Scale2".
    return QLatin1String(name) + QString::number(output + 1);
}

const SetupRange ScaleRange{0.0, DigigramSetupLimits::MaxScale};
const SetupRange SkewRange{-DigigramSetupLimits::MaxSkew, DigigramSetupLimits::MaxSkew};

} // namespace

namespace DigigramSetupLimits {

double held(int column, double value)
{
    // Any column but 2 gets the scale's range, so -5 becomes 0 in column 1 but stays -5 in column
    // 2.
    return (column == 2 ? SkewRange : ScaleRange).clamp(value);
}

std::optional<double> cellValue(int column, const QString& text)
{
    const std::optional<double> value = NumericRules::parseAdmitted(text, column == 2);
    if (!value)
        return std::nullopt;
    return held(column, *value);
}

} // namespace DigigramSetupLimits

void writeDigigramSetup(IniFile& ini, const DigigramSetup& setup)
{
    using namespace SetupValue;
    writeWaveformSetupHead(ini, SetupUnit::Comtrade, setup);
    for (int n = 0; n < 2; ++n) {
        const DigigramSetupChannel& channel = setup.channels[n];
        writeInt(ini, Parameters, outputKey("ChNumber", n), channel.ChNumber);
        writeFloat(ini, Parameters, outputKey("Scale", n), channel.Scale);
        writeFloat(ini, Parameters, outputKey("Skew", n), channel.Skew);
    }
    ini.WriteString(Parameters, FilePathKey, setup.FilePath);
}

DigigramSetup readDigigramSetup(const IniFile& ini, const QString& filePath)
{
    using namespace SetupValue;
    DigigramSetup setup;
    // Assigns the base part alone; the channels and FilePath are filled below.
    static_cast<WaveformSetupHead&>(setup) = readWaveformSetupHead(ini, SetupUnit::Comtrade);
    for (int n = 0; n < 2; ++n) {
        DigigramSetupChannel& channel = setup.channels[n];
        // -1 is both default and lower bound, so a missing key reads as no channel.
        channel.ChNumber =
            readInt(ini, Parameters, outputKey("ChNumber", n), -1, -1, std::numeric_limits<int>::max());
        channel.Scale = readFloat(ini, Parameters, outputKey("Scale", n), 1.0, ScaleRange);
        channel.Skew = readFloat(ini, Parameters, outputKey("Skew", n), 0.0, SkewRange);
    }
    setup.FilePath = ini.ReadString(Parameters, FilePathKey, filePath);
    return setup;
}
