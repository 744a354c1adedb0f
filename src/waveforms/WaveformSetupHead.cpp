/*
 * Converts between the windows' array form of the shared setup head and the named fields of
 * SetupFileFrame, which does the reading and writing for the given unit.
 */
#include "waveforms/WaveformSetupHead.h"

#include "common/SetupFileFrame.h"

void writeWaveformSetupHead(IniFile& ini, const QString& unit, const WaveformSetupHead& head)
{
    // Filled by position: header[0] to header[4] must keep the order in which
    // readWaveformSetupHead assigns them, or fields swap places on a round trip.
    const SetupHeader header{head.header[0], head.header[1], head.header[2], head.header[3], head.header[4],
                             {}, {}, {}, {}};
    SetupMaximums maximums;
    maximums.DC_Umax = head.Maxima[0];
    maximums.DC_Imax = head.Maxima[1];
    maximums.kU = head.Ratios[0];
    maximums.kI = head.Ratios[1];
    SetupFileFrame(setupFrameLayout(unit)).write(ini, header, maximums);
}

WaveformSetupHead readWaveformSetupHead(const IniFile& ini, const QString& unit)
{
    const SetupFileFrame frame(setupFrameLayout(unit));
    const SetupHeader header = frame.readHeader(ini);
    const SetupMaximums maximums = frame.readMaximums(ini);
    WaveformSetupHead head;
    head.header[0] = header.Organization;
    head.header[1] = header.Station;
    head.header[2] = header.Connection;
    head.header[3] = header.Device;
    head.header[4] = header.Tester;
    // Narrowed to the single precision in which the windows hold maxima.
    head.Maxima[0] = static_cast<float>(maximums.DC_Umax);
    head.Maxima[1] = static_cast<float>(maximums.DC_Imax);
    head.Ratios[0] = maximums.kU;
    head.Ratios[1] = maximums.kI;
    return head;
}
