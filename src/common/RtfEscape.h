#pragma once

#include <QByteArray>
#include <QString>

// User text (a field, a label from a language file) goes into a protocol's
// RTF through these, so a brace or a backslash typed by the user cannot end a
// group or start a control word. The text stays text: '#' is not touched, so
// a user who types "#Pic" gets those four characters; the picture step only
// replaces a marker that fills a whole paragraph written by the program.
//
// Encoding: ASCII as is, '\' '{' '}' escaped, every other character as
// rtfUnicodeChar writes it. A tab becomes \tab, a line break (LF, U+2028 or
// U+2029) \line; CR, other control characters and the noncharacters
// U+FDD0/U+FDD1 are dropped.

QByteArray rtfEscapeBytes(const QString& userText);
// The same as a string (all of it ASCII), for building RTF as QString.
QString rtfEscape(const QString& userText);

// One UTF-16 unit outside ASCII: \uN (N signed), then one fallback
// character for readers without Unicode, as \uc1 (the RTF default) counts
// it: the code page 1251 byte as \'hh, or \'3f ('?') where the code page has
// no such character. The fallback is always written as \'hh: a bare '?'
// after \uN makes pandoc skip the character that follows it ("\u8710?U"
// reads as a lone "∆"). Readers that take \uN (Word, LibreOffice, pandoc,
// unrtf --html) show the text right whatever \ansicpg says; readers without
// Unicode take the byte. unrtf's --text mode shows neither \uN nor code
// page bytes, so Cyrillic does not reach its plain text at all.
QByteArray rtfUnicodeChar(char16_t c);
