#include "waveforms/DigigramSetupFile.h"

#include "common/IniFile.h"
#include "common/SetupFileFrame.h"

#include <limits>

namespace {

const QString Parameters = QStringLiteral("Parameters");
const QString FilePathKey = QStringLiteral("FilePath");

// The outputs' keys count from 1: ChNumber1 is the voltage output's.
QString outputKey(const char* name, int output)
{
    return QLatin1String(name) + QString::number(output + 1);
}

} // namespace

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
    static_cast<WaveformSetupHead&>(setup) = readWaveformSetupHead(ini, SetupUnit::Comtrade);
    const SetupRange skew{-DigigramSetupLimits::MaxSkew, DigigramSetupLimits::MaxSkew};
    for (int n = 0; n < 2; ++n) {
        DigigramSetupChannel& channel = setup.channels[n];
        channel.ChNumber =
            readInt(ini, Parameters, outputKey("ChNumber", n), -1, -1, std::numeric_limits<int>::max());
        channel.Scale = readFiniteFloat(ini, Parameters, outputKey("Scale", n), 1.0);
        channel.Skew = readFloat(ini, Parameters, outputKey("Skew", n), 0.0, skew);
    }
    setup.FilePath = ini.ReadString(Parameters, FilePathKey, filePath);
    return setup;
}
