#pragma once

#include "FuzzCheck.h"

#include "common/IniFile.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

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
