#include "relays/TimeRelaySetupFile.h"

#include "common/IniFile.h"
#include "relays/RelaySetupFields.h"

namespace {

const QString Parameters = QStringLiteral("Parameters");
const QString Discrete = QStringLiteral("Discrete");

QString outputKey(const char* stem, int i)
{
    return QLatin1String(stem) + QString::number(i);
}

// The start (k 0) and end (k 1) level fields; slot 4 and 5 (k 2) belong to
// no field and are held like a start level.
const char* levelField(int k)
{
    return k == 1 ? "LabeledEditN2" : "LabeledEditN1";
}

} // namespace

SetupFileFrame timeRelaySetupFrame()
{
    return SetupFileFrame(setupFrameLayout(SetupUnit::TimeRelay));
}

void writeTimeRelaySetup(IniFile& ini, const TimeRelaySetup& setup)
{
    using namespace SetupValue;
    const RelayModuleSettings& s = setup.settings;
    timeRelaySetupFrame().write(ini, setup.header, s.maximums());

    for (int n = 0; n < 4; ++n)
        writeFloat(ini, Parameters, relaySetupKey("f", n), s.Freq[n]);
    for (int j = 0; j < 2; ++j) {
        writeFloat(ini, Parameters, relaySetupKey("f", 4 + j), s.Freq[4 + j]);
        writeFloat(ini, Parameters, relaySetupKey("T", j), s.PhaseTime[j]);
    }
    for (int n = 0; n < 6; ++n) {
        writeFloat(ini, Parameters, relaySetupKey("DC", n), s.DcLevel[n / 2][n % 2]);
        writeFloat(ini, Parameters, relaySetupKey("AC", n), s.AcLevel[n / 2][n % 2]);
    }
    writeFloat(ini, Parameters, QStringLiteral("Td"), s.Debounce);
    writeInt(ini, Parameters, QStringLiteral("Type1"), setup.currentKind);
    writeInt(ini, Parameters, QStringLiteral("Type2"), setup.relayKind);

    for (int i = 0; i < 8; ++i) {
        writeFloat(ini, Discrete, outputKey("FixTime2_", i), s.OutputDelay[i]);
        writeFloat(ini, Discrete, outputKey("FixTime3_", i), s.OutputLength[i]);
        writeBool(ini, Discrete, outputKey("BoolTime1_", i), s.OutputEdge1[i]);
        writeBool(ini, Discrete, outputKey("BoolTime2_", i), s.OutputEdge2[i]);
        writeBool(ini, Discrete, outputKey("DOut", i), setup.outputStates[size_t(i)]);
    }
    for (int n = 1; n <= 4; ++n) {
        const size_t x = size_t(n - 1);
        writeBool(ini, Discrete, outputKey("CheckDIn", n), setup.inputTicked[x]);
        writeBool(ini, Discrete, outputKey("CheckDOut", n), setup.outputTicked[x]);
        ini.WriteString(Discrete, outputKey("NameDIn", n), setup.inputNames[x]);
        ini.WriteString(Discrete, outputKey("NameDOut", n), setup.outputNames[x]);
    }
}

TimeRelaySetup readTimeRelaySetup(const IniFile& ini, const RelayDeviceLimits& device)
{
    using namespace SetupValue;
    const std::vector<RelayFieldRow>& table = RelayFields::timeRelayTable();
    TimeRelaySetup setup;
    RelayModuleSettings& s = setup.settings;

    const SetupFileFrame frame = timeRelaySetupFrame();
    setup.header = frame.readHeader(ini);
    RelayFields::takeMaximumsFromFile(s, table, frame.readMaximums(ini), device);

    const RelaySetupFieldReader field(ini, table, s, device);
    // f0 is the U channel's frequency (the nominal field's of a voltage
    // relay) and a frequency relay's start, so it passes both fields' rules;
    // f1 the I channel's frequency, f2 a frequency relay's end; f3 to f5
    // belong to no field and are only kept within the frequencies the test
    // set gives (a new window holds 0 in f4 and f5).
    s.Freq[0] = field.alsoHold(field.read(Parameters, QStringLiteral("f0"), 50.0, "LabeledEditN1", 1, 2),
                               "LabeledEditUFnom", 1, 0);
    s.Freq[1] = field.read(Parameters, QStringLiteral("f1"), 50.0, "LabeledEditUFnom", 1, 1);
    s.Freq[2] = field.read(Parameters, QStringLiteral("f2"), 50.0, "LabeledEditN2", 1, 2);
    const SetupRange frequencies{0.0, double(device.maxFrequency > 0 ? device.maxFrequency : 1)};
    for (const int n : {3, 4, 5})
        s.Freq[n] = readFloat(ini, Parameters, relaySetupKey("f", n), 50.0, frequencies);
    s.PhaseTime[0] = field.read(Parameters, QStringLiteral("T0"), 0.0, "LabeledEditT1", 1, 0);
    s.PhaseTime[1] = field.read(Parameters, QStringLiteral("T1"), 0.0, "LabeledEditT2", 1, 0);
    for (int n = 0; n < 6; ++n) {
        const int k = n / 2;
        const int q = n % 2;
        s.DcLevel[k][q] = field.read(Parameters, relaySetupKey("DC", n), 0.0, levelField(k), 0, q);
        s.AcLevel[k][q] = field.read(Parameters, relaySetupKey("AC", n), 0.0, levelField(k), 1, q);
    }
    s.Debounce = field.read(Parameters, QStringLiteral("Td"), 0.05, "LabeledEditTdrebezg", 1, 0);
    setup.currentKind = readChoice(ini, Parameters, QStringLiteral("Type1"), 1, 2);
    setup.relayKind = readChoice(ini, Parameters, QStringLiteral("Type2"), 0, 3);
    if (setup.relayKind == 2 && setup.currentKind == 0)
        setup.relayKind = 0;

    // One row per time field serves all eight outputs: the rows differ by
    // output only in the member they edit.
    for (int i = 0; i < 8; ++i) {
        s.OutputEdge1[i] = readBool(ini, Discrete, outputKey("BoolTime1_", i), false);
        s.OutputEdge2[i] = readBool(ini, Discrete, outputKey("BoolTime2_", i), false);
        s.OutputDelay[i] = field.read(Discrete, outputKey("FixTime2_", i), 0.0, "EditT1DOut1", 1, 0);
        s.OutputLength[i] = field.read(Discrete, outputKey("FixTime3_", i), 0.0, "EditT2DOut1", 1, 0);
    }
    for (int n = 1; n <= 4; ++n) {
        const size_t x = size_t(n - 1);
        setup.inputTicked[x] = readBool(ini, Discrete, outputKey("CheckDIn", n), true);
        setup.outputTicked[x] = readBool(ini, Discrete, outputKey("CheckDOut", n), true);
        setup.inputNames[x] = ini.ReadString(Discrete, outputKey("NameDIn", n), QString());
        setup.outputNames[x] = ini.ReadString(Discrete, outputKey("NameDOut", n), QString());
    }
    return setup;
}
