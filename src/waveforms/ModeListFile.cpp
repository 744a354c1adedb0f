#include "waveforms/ModeListFile.h"

#include "common/IniFile.h"

void writeModeList(IniFile&, const ModeList&) {}

ModeList readModeList(const IniFile&)
{
    return {};
}

QString findModeSource(const QString&, const QString&)
{
    return {};
}
