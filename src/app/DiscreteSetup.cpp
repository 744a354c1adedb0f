/*
 * Moves the discrete input and output settings between the [Discrete] section of a setup file and
 * a TDiscreteConfig, with the names and output states that the configuration does not hold.
 * Reading starts from a base configuration, overwrites the shown channels and limits the result at
 * the end. Writing uses the same key builders, so both directions must keep the same names and
 * numbering.
 */
#include "app/DiscreteSetup.h"

#include "common/IniFile.h"

namespace {

const QString Section = QStringLiteral("Discrete");

QString key(const char* name, int number)
{
    return QLatin1String(name) + QString::number(number);
}

// Both numbers count from 0, input first: input 0 and output 2 give DOutDIn02.
QString linkKey(int input, int output)
{
    return QStringLiteral("DOutDIn") + QString::number(input) + QString::number(output);
}

} // namespace

DiscreteSection readDiscreteSection(const IniFile& ini, const TDiscreteConfig& base)
{
    DiscreteSection section;
    section.config = base;
    TDiscreteConfig& c = section.config;

    // The names and CheckDIn are numbered from 1 in the file, all other keys from 0: the first
    // channel has NameDIn1 but DInMode0.
    for (int n = 1; n <= ShownDiscreteChannels; ++n) {
        section.names.DIn[n - 1] = ini.ReadString(Section, key("NameDIn", n), QString());
        section.names.DOut[n - 1] = ini.ReadString(Section, key("NameDOut", n), QString());
        c.DInEnabled[n - 1] = ini.ReadBool(Section, key("CheckDIn", n), false);
    }
    for (int i = 0; i < ShownDiscreteChannels; ++i) {
        section.DOut[i] = ini.ReadBool(Section, key("DOut", i), false);

        // Checked before the fixed time is read: a reference that cannot be
        // one counts as none, and then the file's fixed time applies.
        int reference = ini.ReadInteger(Section, key("DInDIn", i), -1);
        // An input cannot be timed against itself: for i = 2 a stored 2 becomes -1, as does -4,
        // while 0 stays.
        if (reference < 0 || reference >= DiscreteChannels || reference == i)
            reference = -1;
        c.DInReference[i] = reference;
        c.DInFixedTime[i] = reference < 0 ? ini.ReadFloat(Section, key("FixTime1_", i), 0.0) : 0.0;

        c.DInMode[i] = ini.ReadInteger(Section, key("DInMode", i), 0);

        c.DOutEdge1Enabled[i] = ini.ReadBool(Section, key("BoolTime1_", i), false);
        c.DOutDelay[i] = c.DOutEdge1Enabled[i] ? ini.ReadFloat(Section, key("FixTime2_", i), 0.0) : 0.0;

        // The first index is the input, the second the output. Links from inputs beyond the shown
        // ones are not touched and keep the base's values.
        for (int k = 0; k < ShownDiscreteChannels; ++k)
            c.DOutLinks[k][i] = ini.ReadBool(Section, linkKey(k, i), false);

        c.DOutEdge2Enabled[i] = ini.ReadBool(Section, key("BoolTime2_", i), false);
        c.DOutDuration[i] = c.DOutEdge2Enabled[i] ? ini.ReadFloat(Section, key("FixTime3_", i), 0.0) : 0.0;
    }
    // Has to come last, because modes and times were taken from the file unchecked.
    c.sanitize();
    return section;
}

void writeDiscreteSection(IniFile& ini, const TDiscreteConfig& c, const DiscreteNames& names,
                          const std::array<bool, 4>& dOut)
{
    for (int i = 0; i < ShownDiscreteChannels; ++i) {
        const int n = i + 1;
        ini.WriteString(Section, key("NameDIn", n), names.DIn[i]);
        ini.WriteString(Section, key("NameDOut", n), names.DOut[i]);
        ini.WriteBool(Section, key("CheckDIn", n), c.DInEnabled[i]);
        ini.WriteBool(Section, key("DOut", i), dOut[i]);
        ini.WriteInteger(Section, key("DInDIn", i), c.DInReference[i]);
        ini.WriteFloat(Section, key("FixTime1_", i), c.DInFixedTime[i]);
        for (int k = 0; k < ShownDiscreteChannels; ++k)
            ini.WriteBool(Section, linkKey(k, i), c.DOutLinks[k][i]);
        ini.WriteInteger(Section, key("DInMode", i), c.DInMode[i]);
        // Times are written even when their enable is off, but reading then ignores them: a delay
        // of 5 with BoolTime1_ off comes back as 0.
        ini.WriteFloat(Section, key("FixTime2_", i), c.DOutDelay[i]);
        ini.WriteFloat(Section, key("FixTime3_", i), c.DOutDuration[i]);
        ini.WriteBool(Section, key("BoolTime1_", i), c.DOutEdge1Enabled[i]);
        ini.WriteBool(Section, key("BoolTime2_", i), c.DOutEdge2Enabled[i]);
    }
}
