#pragma once

#include <QByteArray>
#include <QString>

// Single-byte Cyrillic code pages of the Windows program: 1251 (ANSI) is the
// encoding of its setup, language and options files; 866 (OEM, DOS) is what
// some texts of the test set use. Bytes below 0x80 are ASCII in both.
// Characters a code page cannot hold are written as '?', one per character.

QString fromCp1251(const QByteArray& bytes);
QByteArray toCp1251(const QString& text);

QString fromCp866(const QByteArray& bytes);
QByteArray toCp866(const QString& text);

// OemToChar / CharToOem: 866 bytes to 1251 bytes and back. Characters only one
// side has (the 866 box drawing, the 1251 typographic quotes...) become '?'.
QByteArray oemToAnsi(const QByteArray& oem);
QByteArray ansiToOem(const QByteArray& ansi);

// True when the bytes are well-formed UTF-8 (no overlong forms, surrogates
// or code points above U+10FFFF).
bool isValidUtf8(const QByteArray& bytes);

// Whether decodeFileText takes bytes without a byte order mark as UTF-8:
// they hold non-ASCII bytes and are valid UTF-8.
bool readsAsUtf8(const QByteArray& bytes);

// Text of a setup, language or options file: UTF-8 when it starts with the
// UTF-8 byte order mark or is valid UTF-8 with non-ASCII bytes, UTF-16 when it
// starts with a UTF-16 byte order mark, otherwise code page 1251. Byte order
// marks are dropped.
QString decodeFileText(const QByteArray& bytes);
