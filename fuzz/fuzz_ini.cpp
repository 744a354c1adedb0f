// Profile files come from users, other tools and older versions of the
// program, so the reader must take any bytes, and what it writes must read
// back as what it held.

#include "FuzzCheck.h"

#include "common/CodePages.h"
#include "common/IniFile.h"

#include <cstdint>

namespace {

// Every key of `a` reads the same in `b`.
void checkSameValues(const IniFile& a, const IniFile& b)
{
    CHECK(a.ReadSections() == b.ReadSections());
    for (const QString& section : a.ReadSections()) {
        CHECK(a.ReadSection(section) == b.ReadSection(section));
        for (const QString& key : a.ReadSection(section))
            CHECK(a.ReadString(section, key, QString()) == b.ReadString(section, key, QString()));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    IniFile ini;
    ini.loadFromBytes(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));

    // Every listed key is there, and writing back the value it holds changes
    // nothing at all.
    IniFile same = ini;
    for (const QString& section : ini.ReadSections()) {
        const QStringList keys = ini.ReadSection(section);
        CHECK(ini.SectionExists(section) == !keys.isEmpty());
        for (const QString& key : keys) {
            CHECK(ini.ValueExists(section, key));
            const QString value = ini.ReadString(section, key, QStringLiteral("\n"));
            CHECK(!value.contains(u'\n'));
            ini.ReadInteger(section, key, 0);
            ini.ReadFloat(section, key, 0);
            same.WriteString(section, key, value);
        }
    }
    CHECK(same.toText() == ini.toText());

    // Rewritten lines and a new section read back as written.
    IniFile edited = ini;
    QString last;
    for (const QString& section : ini.ReadSections()) {
        for (const QString& key : ini.ReadSection(section)) {
            last = ini.ReadString(section, key, QString());
            edited.WriteString(section, key, u'[' + last + u']');
            CHECK(edited.ReadString(section, key, QString()) == u'[' + last + u']');
        }
    }
    edited.WriteString(QStringLiteral("Fuzz"), QStringLiteral("Last"), last);
    edited.WriteFloat(QStringLiteral("Fuzz"), QStringLiteral("Size"), double(size) / 7);

    IniFile reread;
    reread.loadFromText(edited.toText());
    CHECK(reread.toText() == edited.toText());
    checkSameValues(edited, reread);

    // In code page 1251 the bytes are a fixed point, unless they happen to
    // look like UTF-8 or start with a byte order mark, which the reader
    // prefers.
    const QByteArray bytes = edited.toBytes();
    if (decodeFileText(bytes) == fromCp1251(bytes)) {
        IniFile fromBytes;
        fromBytes.loadFromBytes(bytes);
        CHECK(fromBytes.toBytes() == bytes);
    }

    // Removing keys and sections.
    const QStringList sections = edited.ReadSections();
    if (!sections.isEmpty()) {
        for (const QString& key : edited.ReadSection(sections.first()))
            edited.DeleteKey(sections.first(), key);
        CHECK(!edited.SectionExists(sections.first()));
        edited.EraseSection(sections.first());
        CHECK(!edited.ReadSections().contains(sections.first(), Qt::CaseInsensitive));
    }
    return 0;
}
