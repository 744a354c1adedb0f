#pragma once

#include <QByteArray>
#include <QRegularExpression>
#include <QString>

// What other programs see of a protocol, for our reader to read: pandoc and
// unrtf ignore the document's code page (\ansicpg, \fcharset, \cpg) and take
// \'hh as Latin-1; an old reader without Unicode skips \uN and shows its
// fallback. Both must still see the protocol's text.

// The RTF without its code-page words, so \'hh reads as code page 1252.
inline QByteArray withoutCodePage(const QByteArray& rtf)
{
    QString text = QString::fromLatin1(rtf);
    text.remove(QRegularExpression(QStringLiteral("\\\\(ansicpg|fcharset|cpg)-?[0-9]+ ?")));
    return text.toLatin1();
}

// The RTF without its \uN words (and their delimiting space), so only the
// fallback after each is left. An escaped backslash before "u1234" is text,
// not a word.
inline QByteArray withoutUnicode(const QByteArray& rtf)
{
    QByteArray out;
    for (qsizetype i = 0; i < rtf.size(); ++i) {
        if (rtf[i] != '\\' || i + 1 >= rtf.size()) {
            out += rtf[i];
            continue;
        }
        const char next = rtf[i + 1];
        qsizetype digits = i + 2;
        if (next == 'u' && digits < rtf.size() && rtf[digits] == '-')
            ++digits;
        const qsizetype firstDigit = digits;
        while (next == 'u' && digits < rtf.size() && rtf[digits] >= '0' && rtf[digits] <= '9')
            ++digits;
        if (digits > firstDigit) {
            i = digits < rtf.size() && rtf[digits] == ' ' ? digits : digits - 1;
            continue;
        }
        out += rtf[i];
        out += next;   // keeps "\\" whole, so the next backslash is text
        ++i;
    }
    return out;
}
