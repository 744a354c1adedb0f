#include "waveforms/HarmonicSetupFile.h"

#include "common/IniFile.h"
#include "common/SetupFileFrame.h"

#include <QSet>

#include <algorithm>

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

THarmonic readComponent(const IniFile& ini, const QString& section)
{
    using SetupValue::readFloat;
    // What a component cell takes.
    const SetupRange cell{-HarmonicFields::MaxComponent, HarmonicFields::MaxComponent};
    THarmonic h;
    h.Visible = SetupValue::readBool(ini, section, QStringLiteral("Visible"), false);
    h.A = readFloat(ini, section, QStringLiteral("A"), 0.0, cell);
    h.N = readFloat(ini, section, QStringLiteral("N"), 0.0, cell);
    h.Phi = readFloat(ini, section, QStringLiteral("Phi"), 0.0, cell);
    h.k = readFloat(ini, section, QStringLiteral("k"), 0.0, cell);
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

} // namespace

void writeHarmonicSetup(IniFile& ini, const HarmonicSetup& setup)
{
    using namespace SetupValue;
    writeWaveformSetupHead(ini, SetupUnit::Harmonics, setup);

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

HarmonicSetup readHarmonicSetup(const IniFile& ini, double maxFrequency)
{
    using namespace SetupValue;
    HarmonicSetup setup;
    static_cast<WaveformSetupHead&>(setup) = readWaveformSetupHead(ini, SetupUnit::Harmonics);

    // A count beyond the sections the file holds reads hidden zero
    // components; they are known absent without a search of the file for
    // each of their keys, so a damaged count costs no more than a few.
    QSet<QString> present;
    for (const QString& name : ini.ReadSections())
        present.insert(name.toCaseFolded());

    // A negative time would give the upload a negative sample count.
    setup.TestTime = readFloat(ini, Parameters, QStringLiteral("TestTime"), 1.0,
                               {HarmonicSetupLimits::MinTestTime, HarmonicSetupLimits::MaxTestTime});
    // The amplitude fields take no minus; the frequency fields 1 Hz up to
    // the test set's highest. The phase has no field and is only kept.
    const SetupRange amplitudes{0.0, HarmonicSetupLimits::MaxAmplitude};
    const SetupRange frequencies{HarmonicFields::MinFrequency,
                                 std::max(maxFrequency, HarmonicFields::MinFrequency)};
    for (int n = 0; n < 2; ++n) {
        HarmonicSetupChannel& channel = setup.channels[n];
        channel.Amplitude = readFloat(ini, Parameters, channelKey("AC", n), 0.0, amplitudes);
        channel.Phase = readFiniteFloat(ini, Parameters, channelKey("Phi", n), 0.0);
        channel.Frequency = readFloat(ini, Parameters, channelKey("f", n), 50.0, frequencies);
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
