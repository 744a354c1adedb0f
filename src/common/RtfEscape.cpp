#include "common/RtfEscape.h"

#include "common/CodePages.h"

#include <array>

namespace {

// Unicode -> code page 1251 byte for the upper half; built once from the
// decoder so both directions agree.
struct Cp1251Upper {
    std::array<char16_t, 128> chars{};
    Cp1251Upper()
    {
        QByteArray all(128, '\0');
        for (int i = 0; i < 128; ++i)
            all[i] = char(0x80 + i);
        const QString decoded = fromCp1251(all);
        for (int i = 0; i < 128 && i < decoded.size(); ++i)
            chars[size_t(i)] = decoded.at(i).unicode();
    }
    int byteFor(char16_t c) const
    {
        for (int i = 0; i < 128; ++i)
            if (chars[size_t(i)] == c && c != u'\uFFFD' && c != u'?')
                return 0x80 + i;
        return -1;
    }
};

const Cp1251Upper& cp1251Upper()
{
    static const Cp1251Upper table;
    return table;
}

const char hexDigits[] = "0123456789abcdef";

} // namespace

QByteArray rtfEscapeBytes(const QString& userText)
{
    QByteArray out;
    out.reserve(userText.size() + 16);
    for (const QChar qc : userText) {
        const char16_t c = qc.unicode();
        if (c == u'\\' || c == u'{' || c == u'}') {
            out += '\\';
            out += char(c);
        } else if (c == u'\t') {
            out += "\\tab ";
        } else if (c == u'\n' || c == u'\u2028' || c == u'\u2029') {
            // A paragraph separator in a field would start a paragraph of its
            // own when read, so "ООО<PS>#Pic<PS>Реле" could pass for the
            // program's marker paragraph: it breaks the line instead.
            out += "\\line ";
        } else if (c < 0x20 || c == 0x7F || c == 0xFDD0 || c == 0xFDD1) {
            // CR and other control characters carry nothing a protocol shows;
            // U+FDD0/U+FDD1 are the editor's own frame marks, never text.
        } else if (c < 0x80) {
            out += char(c);
        } else {
            out += rtfUnicodeChar(c);
        }
    }
    return out;
}

QByteArray rtfUnicodeChar(char16_t c)
{
    QByteArray out = "\\u" + QByteArray::number(int(qint16(c)));
    const int b = cp1251Upper().byteFor(c);
    const int fallback = b >= 0 ? b : '?';
    out += "\\'";
    out += hexDigits[fallback >> 4];
    out += hexDigits[fallback & 15];
    return out;
}

QString rtfEscape(const QString& userText)
{
    return QString::fromLatin1(rtfEscapeBytes(userText));
}
