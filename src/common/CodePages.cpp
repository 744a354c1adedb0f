/*
 * Converts text between Unicode and the code pages 1251 and 866, and guesses the encoding of a
 * file's bytes. Bytes below 0x80 are ASCII in both code pages and pass straight through; the upper
 * half goes through a 128-entry table for decoding and a sorted copy of it for encoding. Recoding
 * between the two pages goes byte by byte by way of the Unicode value. decodeFileText tries the
 * byte order marks first, then UTF-8, and falls back to 1251.
 */
#include "common/CodePages.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

// Unicode of the bytes 0x80..0xFF. Code page 1251 leaves 0x98 undefined;
// Windows passes it through as U+0098, which keeps every byte round-tripping.
constexpr char16_t kCp1251High[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // B8
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,  // C0
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,  // C8
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,  // D0
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,  // D8
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,  // E0
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,  // E8
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,  // F0
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,  // F8
};

// The Microsoft variant of 866 (0xF0..0xF7: Ё ё Є є Ї ї Ў ў).
constexpr char16_t kCp866High[128] = {
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,  // 80
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,  // 88
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,  // 90
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,  // 98
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,  // A0
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,  // E0
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,  // E8
    0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457, 0x040E, 0x045E,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x2116, 0x00A4, 0x25A0, 0x00A0,  // F8
};

using ReverseTable = std::array<std::pair<char16_t, char>, 128>;

// Turns a decoding table round into pairs of Unicode value and byte. They are sorted by the
// Unicode value because encodeUnit finds them by binary search.
ReverseTable makeReverse(const char16_t* high)
{
    ReverseTable table;
    for (int i = 0; i < 128; ++i)
        table[i] = {high[i], static_cast<char>(0x80 + i)};
    std::sort(table.begin(), table.end());
    return table;
}

// Built on the first call and shared afterwards; C++ makes the initialisation of a local static
// thread-safe.
const ReverseTable& reverse1251()
{
    static const ReverseTable table = makeReverse(kCp1251High);
    return table;
}

const ReverseTable& reverse866()
{
    static const ReverseTable table = makeReverse(kCp866High);
    return table;
}

// The byte for a UTF-16 unit, or '?' when the code page has none.
char encodeUnit(char32_t code, const ReverseTable& table)
{
    if (code < 0x80)
        return static_cast<char>(code);
    // U+0410, for example, is found with byte 0xC0 in the 1251 table and 0x80 in the 866 one.
    auto it = std::lower_bound(table.begin(), table.end(), code,
                               [](const std::pair<char16_t, char>& entry, char32_t c) { return entry.first < c; });
    if (it != table.end() && it->first == code)
        return it->second;
    return '?';
}

// Each byte gives exactly one UTF-16 unit. With the 1251 table, byte 0xC0 reads entry 0x40, which
// is U+0410.
QString decode(const QByteArray& bytes, const char16_t* high)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        out[i] = QChar(b < 0x80 ? char16_t(b) : high[b - 0x80]);
    }
    return text;
}

// The result has at most one byte per UTF-16 unit. Characters the page lacks become '?', so
// encoding can lose text. Half a surrogate pair on its own also ends as '?', through encodeUnit.
QByteArray encode(const QString& text, const ReverseTable& table)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A character outside the basic plane is one '?', not one per half.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            bytes.append('?');
            ++i;
            continue;
        }
        bytes.append(encodeUnit(c.unicode(), table));
    }
    return bytes;
}

// The length stays the same. Byte 0x80 of 866 becomes U+0410 and then 0xC0 of 1251, but the
// box-drawing byte 0xB0 is U+2591, which 1251 lacks, and becomes '?'; such bytes do not survive a
// round trip.
QByteArray recode(const QByteArray& bytes, const char16_t* fromHigh, const ReverseTable& to)
{
    QByteArray out(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        out[i] = b < 0x80 ? char(b) : encodeUnit(fromHigh[b - 0x80], to);
    }
    return out;
}

QString decodeUtf16(const QByteArray& bytes, qsizetype start, bool bigEndian)
{
    QString text;
    text.reserve((bytes.size() - start) / 2);
    // Starts after the byte order mark and takes whole pairs only, so an odd last byte is dropped.
    // Surrogate halves are appended one after the other and form a pair again.
    for (qsizetype i = start; i + 1 < bytes.size(); i += 2) {
        const auto b0 = static_cast<unsigned char>(bytes[i]);
        const auto b1 = static_cast<unsigned char>(bytes[i + 1]);
        text.append(QChar(bigEndian ? char16_t(b0 << 8 | b1) : char16_t(b1 << 8 | b0)));
    }
    return text;
}

bool hasNonAscii(const QByteArray& bytes)
{
    // The cast is needed because char may be signed, in which case no value would reach 0x80.
    return std::any_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

} // namespace

QString fromCp1251(const QByteArray& bytes) { return decode(bytes, kCp1251High); }
QByteArray toCp1251(const QString& text) { return encode(text, reverse1251()); }
QString fromCp866(const QByteArray& bytes) { return decode(bytes, kCp866High); }
QByteArray toCp866(const QString& text) { return encode(text, reverse866()); }
QByteArray oemToAnsi(const QByteArray& oem) { return recode(oem, kCp866High, reverse1251()); }
QByteArray ansiToOem(const QByteArray& ansi) { return recode(ansi, kCp1251High, reverse866()); }

// Checks one whole sequence per turn; empty input and plain ASCII are valid.
bool isValidUtf8(const QByteArray& bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        const unsigned char b = p[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        int length = 0;
        char32_t code = 0;
        char32_t minimum = 0;
        // The lead byte sets the length, its own payload bits and the smallest code that needs
        // that length. 0xC0 and 0xC1 could only start overlong forms, so they fall to the last
        // branch along with stray continuation bytes.
        if (b >= 0xC2 && b <= 0xDF) {
            length = 2; code = b & 0x1F; minimum = 0x80;
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3; code = b & 0x0F; minimum = 0x800;
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4; code = b & 0x07; minimum = 0x10000;
        } else {
            return false;
        }
        // Rejects a sequence cut off by the end, and keeps the reads of p[i + k] below within the
        // data.
        if (n - i < length)
            return false;
        for (int k = 1; k < length; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
            // Each continuation byte adds six bits: D0 96 starts as 0x10 and becomes 0x400 | 0x16
            // = 0x416.
            code = code << 6 | (p[i + k] & 0x3F);
        }
        // Catches what the byte patterns let through: E0 80 80 is an overlong 0, F4 90 80 80 gives
        // 0x110000, and ED A0 80 gives the surrogate 0xD800.
        if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

// Pure ASCII gives false, since it says nothing about the encoding; decodeFileText gets the same
// text from it through 1251.
bool readsAsUtf8(const QByteArray& bytes)
{
    return hasNonAscii(bytes) && isValidUtf8(bytes);
}

QString decodeFileText(const QByteArray& bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
    if (bytes.startsWith("\xFF\xFE"))
        return decodeUtf16(bytes, 2, false);
    if (bytes.startsWith("\xFE\xFF"))
        return decodeUtf16(bytes, 2, true);
    if (readsAsUtf8(bytes))
        return QString::fromUtf8(bytes);
    // Comes last because 1251 gives a character for every byte and so can never fail.
    return fromCp1251(bytes);
}
