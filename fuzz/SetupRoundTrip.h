#pragma once

#include "FuzzCheck.h"

#include "common/IniFile.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

// The most any count key of a fuzz input may declare. A count (CharCount,
// Points_Count, HarmonicsCount1, ModesCount...) makes the reader build that
// many entries and the round trip write them twice, so a few bytes
// declaring a thousand cost a second and the fuzzer would spend its time on
// repeats of one default entry. Four entries still meet each other (a
// characteristic's defaults come from the one before it). The readers' own
// bounds, and the clamping of the other counts (TestCount, DOutCount) above
// four, are tested beside the readers.
inline constexpr int FuzzMaxCount = 4;

// Lowers every key of the file that names a count and reads as an integer
// above FuzzMaxCount to FuzzMaxCount; everything else stays as it is.
inline void holdCounts(IniFile& file)
{
    for (const QString& section : file.ReadSections())
        for (const QString& key : file.ReadSection(section))
            if (key.contains(QLatin1String("count"), Qt::CaseInsensitive)
                && file.ReadInteger(section, key, 0) > FuzzMaxCount)
                file.WriteInteger(section, key, FuzzMaxCount);
}

// Setup files come from users, other tools and the Windows program: reading
// one must take any bytes and hold every value within its field's range, and
// what was read saves as a file that reads back the same. read(ini) gives
// the setup, check(setup) aborts on a value out of range, save(setup) gives
// the bytes of the file written from it.
template <typename Read, typename Check, typename Save>
int checkSetupRoundTrip(const uint8_t* data, size_t size, Read read, Check check, Save save)
{
    if (size > 64 * 1024)
        return 0;
    IniFile file;
    file.loadFromBytes(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    holdCounts(file);
    const auto setup = read(file);
    check(setup);

    const QByteArray once = save(setup);
    IniFile reread;
    reread.loadFromBytes(once);
    const auto again = read(reread);
    check(again);
    CHECK(save(again) == once);
    return 0;
}
