#include "waveforms/HarmonicSetupFile.h"

#include "common/IniFile.h"
#include "common/SetupFileFrame.h"

#include <QSet>

#include <cmath>

namespace {

const QString Parameters = QStringLiteral("Parameters");

QString channelKey(const char* name, int channel)
{
    return QLatin1String(name) + QString::number(channel);
}

QString componentSection(int channel, size_t k)
{
    return QStringLiteral("Harmonica") + QString::number(channel) + QLatin1Char('_') + QString::number(k);
}

// Infinity or NaN would make every sample of the channel NaN or saturated;
// such a value is damage and reads as the key's default.
double finiteFloat(const IniFile& ini, const QString& section, const QString& key, double def)
{
    const double value = ini.ReadFloat(section, key, def);
    return std::isfinite(value) ? value : def;
}

THarmonic readComponent(const IniFile& ini, const QString& section)
{
    THarmonic h;
    h.Visible = SetupValue::readBool(ini, section, QStringLiteral("Visible"), false);
    h.A = finiteFloat(ini, section, QStringLiteral("A"), 0.0);
    h.N = finiteFloat(ini, section, QStringLiteral("N"), 0.0);
    h.Phi = finiteFloat(ini, section, QStringLiteral("Phi"), 0.0);
    h.k = finiteFloat(ini, section, QStringLiteral("k"), 0.0);
    return h;
}

void writeComponent(IniFile& ini, const QString& section, const THarmonic& h)
{
    using namespace SetupValue;
    writeBool(ini, section, QStringLiteral("Visible"), h.Visible);
    writeFloat(ini, section, QStringLiteral("A"), h.A);
    writeFloat(ini, section, QStringLiteral("N"), h.N);
    writeFloat(ini, section, QStringLiteral("Phi"), h.Phi);
    writeFloat(ini, section, QStringLiteral("k"), h.k);
}

SetupFileFrame frame()
{
    return SetupFileFrame(setupFrameLayout(SetupUnit::Harmonics));
}

} // namespace

void writeHarmonicSetup(IniFile& ini, const HarmonicSetup& setup)
{
    using namespace SetupValue;
    const SetupHeader header{setup.header[0], setup.header[1], setup.header[2], setup.header[3], setup.header[4],
                             {}, {}, {}, {}};
    // The window has one maximum per channel; the Windows program kept it
    // under the DC key names, and complex mode reads it from there.
    SetupMaximums maximums;
    maximums.DC_Umax = setup.Maxima[0];
    maximums.DC_Imax = setup.Maxima[1];
    maximums.kU = setup.Ratios[0];
    maximums.kI = setup.Ratios[1];
    frame().write(ini, header, maximums);

    writeFloat(ini, Parameters, QStringLiteral("TestTime"), setup.TestTime);
    for (int n = 0; n < 2; ++n) {
        const HarmonicSetupChannel& channel = setup.channels[n];
        writeFloat(ini, Parameters, channelKey("AC", n), channel.Amplitude);
        writeFloat(ini, Parameters, channelKey("Phi", n), channel.Phase);
        writeFloat(ini, Parameters, channelKey("f", n), channel.Frequency);
        writeInt(ini, Parameters, channelKey("HarmonicsCount", n), int(channel.Harmonics.size()));
        for (size_t k = 0; k < channel.Harmonics.size(); ++k)
            writeComponent(ini, componentSection(n, k), channel.Harmonics[k]);
    }
}

HarmonicSetup readHarmonicSetup(const IniFile& ini)
{
    using namespace SetupValue;
    HarmonicSetup setup;
    const SetupFileFrame f = frame();
    const SetupHeader header = f.readHeader(ini);
    setup.header[0] = header.Organization;
    setup.header[1] = header.Station;
    setup.header[2] = header.Connection;
    setup.header[3] = header.Device;
    setup.header[4] = header.Tester;

    const SetupMaximums maximums = f.readMaximums(ini);
    setup.Maxima[0] = static_cast<float>(maximums.DC_Umax);
    setup.Maxima[1] = static_cast<float>(maximums.DC_Imax);
    setup.Ratios[0] = maximums.kU;
    setup.Ratios[1] = maximums.kI;

    // A count beyond the sections the file holds reads hidden zero
    // components; they are known absent without a search of the file for
    // each of their keys, so a damaged count costs no more than a few.
    QSet<QString> present;
    for (const QString& name : ini.ReadSections())
        present.insert(name.toCaseFolded());

    // A negative time would give the upload a negative sample count.
    setup.TestTime = readFloat(ini, Parameters, QStringLiteral("TestTime"), 1.0,
                               {HarmonicSetupLimits::MinTestTime, HarmonicSetupLimits::MaxTestTime});
    for (int n = 0; n < 2; ++n) {
        HarmonicSetupChannel& channel = setup.channels[n];
        channel.Amplitude = finiteFloat(ini, Parameters, channelKey("AC", n), 0.0);
        channel.Phase = finiteFloat(ini, Parameters, channelKey("Phi", n), 0.0);
        channel.Frequency = finiteFloat(ini, Parameters, channelKey("f", n), 50.0);
        const int count =
            readInt(ini, Parameters, channelKey("HarmonicsCount", n), 0, 0, HarmonicSetupLimits::Components);
        channel.Harmonics.reserve(size_t(count));
        for (size_t k = 0; k < size_t(count); ++k) {
            const QString section = componentSection(n, k);
            channel.Harmonics.push_back(present.contains(section.toCaseFolded()) ? readComponent(ini, section)
                                                                                  : THarmonic{});
        }
    }
    return setup;
}
