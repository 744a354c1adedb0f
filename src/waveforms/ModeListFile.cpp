#include "waveforms/ModeListFile.h"

#include "common/IniFile.h"
#include "common/SetupFileFrame.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

const QString Parameters = QStringLiteral("Parameters");
const QString Modes = QStringLiteral("Modes");
const QString ModesCount = QStringLiteral("ModesCount");

QString modeKey(size_t k, const char* suffix = "")
{
    return QStringLiteral("Mode") + QString::number(k) + QLatin1String(suffix);
}

QString stopKey(size_t k, int input)
{
    return modeKey(k, "_DIn") + QString::number(input);
}

// The types a regime can have; anything else in a file is damage and reads
// as 0, which the window takes as "no regime".
bool isRegimeType(int type)
{
    switch (type) {
    case 85: case 90: case 51: case 163: case 58: case 170:
        return true;
    default:
        return false;
    }
}

ModeListEntry readEntry(const IniFile& ini, size_t k)
{
    ModeListEntry entry;
    entry.Path = ini.ReadString(Modes, modeKey(k), {});
    if (ini.ValueExists(Modes, modeKey(k, "_Name")))
        entry.Name = ini.ReadString(Modes, modeKey(k, "_Name"), {}).left(ModeListLimits::NameLength);
    const int type = ini.ReadInteger(Modes, modeKey(k, "_Type"), 0);
    entry.Type = isRegimeType(type) ? uint8_t(type) : 0;
    // An infinite or NaN time would reach the regime's sample counts; the
    // window keeps the regime's own time instead.
    const double time = ini.ReadFloat(Modes, modeKey(k, "_Time"), std::numeric_limits<double>::quiet_NaN());
    if (std::isfinite(time))
        entry.Time = time;
    for (int n = 0; n < 4; ++n)
        entry.Stops[n] = SetupValue::readBool(ini, Modes, stopKey(k, n), false);
    return entry;
}

} // namespace

void writeModeList(IniFile& ini, const ModeList& list)
{
    using namespace SetupValue;
    writeWaveformSetupHead(ini, SetupUnit::ComplexMode, list);
    writeInt(ini, Parameters, ModesCount, int(list.Modes.size()));
    for (size_t k = 0; k < list.Modes.size(); ++k) {
        const ModeListEntry& entry = list.Modes[k];
        ini.WriteString(Modes, modeKey(k), entry.Path);
        // A key left from an earlier save would otherwise give this entry
        // that save's name or time.
        if (entry.Name)
            ini.WriteString(Modes, modeKey(k, "_Name"), *entry.Name);
        else
            ini.DeleteKey(Modes, modeKey(k, "_Name"));
        writeInt(ini, Modes, modeKey(k, "_Type"), entry.Type);
        if (entry.Time)
            writeFloat(ini, Modes, modeKey(k, "_Time"), *entry.Time);
        else
            ini.DeleteKey(Modes, modeKey(k, "_Time"));
        for (int n = 0; n < 4; ++n)
            writeBool(ini, Modes, stopKey(k, n), entry.Stops[n]);
    }
}

ModeList readModeList(const IniFile& ini)
{
    ModeList list;
    static_cast<WaveformSetupHead&>(list) = readWaveformSetupHead(ini, SetupUnit::ComplexMode);

    const int count = SetupValue::readInt(ini, Parameters, ModesCount, 0, 0, ModeListLimits::Modes);
    // Entries whose keys are all absent read as defaults without a search
    // of the section for each key, so a damaged count costs little.
    QSet<QString> stems;
    for (const QString& key : ini.ReadSection(Modes))
        stems.insert(key.section(QLatin1Char('_'), 0, 0).trimmed().toCaseFolded());
    list.Modes.reserve(size_t(count));
    for (size_t k = 0; k < size_t(count); ++k)
        list.Modes.push_back(stems.contains(modeKey(k).toCaseFolded()) ? readEntry(ini, k) : ModeListEntry{});
    return list;
}

QString findModeSource(const QString& stored, const QString& listFile)
{
    if (stored.isEmpty())
        return {};
    if (QFileInfo(stored).isFile())
        return stored;
    if (listFile.isEmpty())
        return {};

    // The Windows program stored paths with drive letters and backslashes:
    // the file is looked for by its name beside the list, which is where a
    // program copied from another machine usually brings its setups.
    const qsizetype cut = std::max(stored.lastIndexOf(QLatin1Char('/')), stored.lastIndexOf(QLatin1Char('\\')));
    const QString name = stored.mid(cut + 1);
    if (name.isEmpty())
        return {};
    const QDir folder = QFileInfo(listFile).absoluteDir();
    QString found;
    for (const QString& candidate : folder.entryList(QDir::Files | QDir::Hidden, QDir::Name)) {
        if (candidate == name)
            return folder.absoluteFilePath(candidate);
        if (found.isEmpty() && QString::compare(candidate, name, Qt::CaseInsensitive) == 0)
            found = candidate;
    }
    return found.isEmpty() ? QString() : folder.absoluteFilePath(found);
}
