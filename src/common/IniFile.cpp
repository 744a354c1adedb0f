#include "common/IniFile.h"

#include "common/CodePages.h"
#include "common/FileRead.h"
#include "common/FileReasonTexts.h"
#include "common/FileSave.h"
#include "common/Numbers.h"

#include <QSet>

#include <algorithm>
#include <cerrno>

namespace {

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

void appendFolded(QString& out, char32_t c)
{
    const char32_t folded = QChar::toCaseFolded(c);
    if (QChar::requiresSurrogates(folded)) {
        out += QChar(QChar::highSurrogate(folded));
        out += QChar(QChar::lowSurrogate(folded));
    } else {
        out += QChar(char16_t(folded));
    }
}

// The name as the index keeps it: every code point folded the way a
// case-insensitive comparison folds it, so two names are equal here exactly
// when sameName says so. A lone surrogate stays as it is.
QString foldedName(const QString& name)
{
    QString out;
    out.reserve(name.size());
    const qsizetype n = name.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = name[i].unicode();
        if (u < 0x80) {
            out += QChar(u >= u'A' && u <= u'Z' ? char16_t(u + 32) : u);
        } else if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(name[i + 1].unicode())) {
            appendFolded(out, QChar::surrogateToUcs4(u, name[i + 1].unicode()));
            ++i;
        } else {
            appendFolded(out, char32_t(u));
        }
    }
    return out;
}

bool isBlank(const QString& line)
{
    return line.trimmed().isEmpty();
}

// A value is one line of the file: a line break in it would start a new line
// that reads back as something else.
QString oneLine(const QString& value)
{
    QString v = value;
    v.replace(u'\r', u' ');
    v.replace(u'\n', u' ');
    return v.trimmed();
}

} // namespace

IniFile::IniFile(const QString& fileName)
{
    loadFromFile(fileName);
}

bool IniFile::loadFromFile(const QString& fileName, ReadFailure* failure)
{
    fileName_ = fileName;
    Clear();
    ReadFailure why;
    const std::optional<QByteArray> bytes = readWholeFile(fileName, MaxFileBytes, &why);
    // As missing: no file, or no folder for it.
    if (why.systemError == ENOENT || why.systemError == ENOTDIR)
        return true;
    if (!bytes) {
        // Whoever reads it (the settings, a language, a setup) the standard
        // error says which file and why.
        qWarning("kelvary: %s: %s; not read", qPrintable(fileName), qPrintable(why.text));
        if (failure)
            *failure = why;
        return false;
    }
    loadFromBytes(*bytes);
    return true;
}

void IniFile::loadFromBytes(const QByteArray& bytes)
{
    loadFromText(decodeFileText(bytes));
}

void IniFile::loadFromText(const QString& text)
{
    Clear();
    const qsizetype n = text.size();
    qsizetype start = 0;
    while (start < n) {
        qsizetype end = start;
        while (end < n && text[end] != u'\r' && text[end] != u'\n')
            ++end;
        const QString raw = text.mid(start, end - start);
        start = end;
        if (start < n)
            start += (text[start] == u'\r' && start + 1 < n && text[start + 1] == u'\n') ? 2 : 1;

        const QString trimmed = raw.trimmed();
        if (trimmed.startsWith(u'[')) {
            // "[name]" with anything after the ']' ignored; a '[' line without
            // ']' is kept as it is and means nothing.
            const qsizetype close = trimmed.indexOf(u']');
            if (close > 0) {
                const QString name = trimmed.mid(1, close - 1).trimmed();
                indexSection(name, sections_.size());
                sections_.append({name, raw, {}, {}, 0});
            } else {
                appendLine({raw, {}, {}});
            }
            continue;
        }
        const qsizetype equals = trimmed.startsWith(u';') ? -1 : raw.indexOf(u'=');
        const QString key = equals > 0 ? raw.left(equals).trimmed() : QString();
        if (!key.isEmpty())
            appendLine({raw, key, raw.mid(equals + 1).trimmed()});
        else
            appendLine({raw, {}, {}});
    }
}

void IniFile::appendLine(Line line)
{
    if (sections_.isEmpty()) {
        preamble_.append(std::move(line));
        return;
    }
    Section& section = sections_.last();
    if (!line.key.isEmpty())
        section.keys[foldedName(line.key)].append(section.lines.size());
    section.lines.append(std::move(line));
}

void IniFile::compact(Section& section)
{
    section.lines.removeIf([](const Line& line) { return line.removed; });
    section.removed = 0;
    section.keys.clear();
    for (qsizetype i = 0; i < section.lines.size(); ++i)
        if (!section.lines[i].key.isEmpty())
            section.keys[foldedName(section.lines[i].key)].append(i);
}

void IniFile::indexSection(const QString& name, qsizetype at)
{
    // The first section of a name is the one read and written.
    const QString folded = foldedName(name);
    if (!sectionIndex_.contains(folded))
        sectionIndex_.insert(folded, at);
}

void IniFile::indexSections()
{
    sectionIndex_.clear();
    for (qsizetype i = 0; i < sections_.size(); ++i)
        indexSection(sections_[i].name, i);
}

QString IniFile::toText() const
{
    const QString crlf = QStringLiteral("\r\n");
    QString text;
    for (const Line& line : preamble_)
        text += line.text + crlf;
    for (const Section& section : sections_) {
        text += section.header + crlf;
        for (const Line& line : section.lines)
            if (!line.removed)
                text += line.text + crlf;
    }
    return text;
}

QByteArray IniFile::toBytes() const
{
    QByteArray bytes = toCp1251(toText());
    // Text in 1251 whose bytes happen to form valid UTF-8 ("Рё" is the UTF-8
    // of "и") would be read back as UTF-8, by this program and by editors.
    // A comment in 1251 that is no UTF-8 tells them apart; every reader of
    // INI files, the Windows program's included, passes over it.
    if (readsAsUtf8(bytes))
        bytes += toCp1251(QStringLiteral("; Кодировка: Windows-1251\r\n"));
    return bytes;
}

bool IniFile::saveToFile(const QString& fileName, SaveFailure* failure) const
{
    const QByteArray bytes = toBytes();
    if (bytes.size() > MaxFileBytes) {
        if (failure)
            *failure = {EFBIG, fileReasonTexts()->FileTooLarge};
        return false;
    }
    return saveWholeFile(fileName, bytes, failure);
}

void IniFile::Clear()
{
    preamble_.clear();
    sections_.clear();
    sectionIndex_.clear();
}

const IniFile::Section* IniFile::findSection(const QString& name) const
{
    const auto found = sectionIndex_.constFind(foldedName(name.trimmed()));
    return found == sectionIndex_.cend() ? nullptr : &sections_[*found];
}

IniFile::Section* IniFile::findSection(const QString& name)
{
    // Through the list's own access, so a copy of the file that shares its
    // lines is not written through.
    const auto found = sectionIndex_.constFind(foldedName(name.trimmed()));
    return found == sectionIndex_.cend() ? nullptr : &sections_[*found];
}

IniFile::Section& IniFile::addSection(const QString& name)
{
    // A blank line between the last line of the file and the new section.
    QList<Line>& tail = sections_.isEmpty() ? preamble_ : sections_.last().lines;
    qsizetype last = tail.size() - 1;
    while (last >= 0 && tail[last].removed)
        --last;
    const bool gap = last < 0 ? !sections_.isEmpty() : !isBlank(tail[last].text);
    if (gap)
        tail.append({QString(), {}, {}});
    const QString trimmed = name.trimmed();
    indexSection(trimmed, sections_.size());
    sections_.append({trimmed, u'[' + trimmed + u']', {}, {}, 0});
    return sections_.last();
}

const IniFile::Line* IniFile::findKey(const QString& section, const QString& key) const
{
    const Section* s = findSection(section);
    if (!s)
        return nullptr;
    // A line "=value" has no key, and no name finds it.
    const auto found = s->keys.constFind(foldedName(key.trimmed()));
    return found == s->keys.cend() ? nullptr : &s->lines[found->first()];
}

QString IniFile::ReadString(const QString& section, const QString& key, const QString& defaultValue) const
{
    const Line* line = findKey(section, key);
    return line ? line->value : defaultValue;
}

void IniFile::WriteString(const QString& section, const QString& key, const QString& value)
{
    const QString name = key.trimmed();
    const QString v = oneLine(value);
    Section* s = findSection(section);
    if (!s)
        s = &addSection(section);
    const QString folded = foldedName(name);
    if (const auto found = s->keys.constFind(folded); found != s->keys.cend()) {
        Line& line = s->lines[found->first()];
        // An unchanged value keeps its line exactly as it was.
        if (line.value != v) {
            line.value = v;
            line.text = line.key + u'=' + v;
        }
        return;
    }
    // A new key goes after the last non-blank line of the section, ahead of
    // the blank lines that separate it from the next one. What lies after
    // it holds no key, so no position in the index moves.
    qsizetype at = s->lines.size();
    while (at > 0 && (s->lines[at - 1].removed || isBlank(s->lines[at - 1].text)))
        --at;
    s->lines.insert(at, {name + u'=' + v, name, v});
    if (!name.isEmpty())
        s->keys[folded].append(at);
}

int IniFile::ReadInteger(const QString& section, const QString& key, int defaultValue) const
{
    int value = 0;
    return ReadIntegerOrHex(ReadString(section, key, QString()), &value) ? value : defaultValue;
}

void IniFile::WriteInteger(const QString& section, const QString& key, int value)
{
    WriteString(section, key, QString::number(value));
}

double IniFile::ReadFloat(const QString& section, const QString& key, double defaultValue) const
{
    double value = 0;
    return ReadNumber(ReadString(section, key, QString()), &value) ? value : defaultValue;
}

void IniFile::WriteFloat(const QString& section, const QString& key, double value)
{
    WriteString(section, key, FormatGeneral(value));
}

bool IniFile::ReadBool(const QString& section, const QString& key, bool defaultValue) const
{
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void IniFile::WriteBool(const QString& section, const QString& key, bool value)
{
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool IniFile::SectionExists(const QString& section) const
{
    const Section* s = findSection(section);
    return s && !s->keys.isEmpty();
}

bool IniFile::ValueExists(const QString& section, const QString& key) const
{
    return findKey(section, key) != nullptr;
}

QStringList IniFile::ReadSection(const QString& section) const
{
    QStringList keys;
    QSet<QString> seen;
    if (const Section* s = findSection(section)) {
        for (const Line& line : s->lines) {
            if (!line.removed && !line.key.isEmpty() && !seen.contains(line.key.toCaseFolded())) {
                seen.insert(line.key.toCaseFolded());
                keys.append(line.key);
            }
        }
    }
    return keys;
}

QStringList IniFile::ReadSections() const
{
    QStringList names;
    QSet<QString> seen;
    for (const Section& section : sections_) {
        if (!seen.contains(section.name.toCaseFolded())) {
            seen.insert(section.name.toCaseFolded());
            names.append(section.name);
        }
    }
    return names;
}

void IniFile::EraseSection(const QString& section)
{
    const QString wanted = section.trimmed();
    if (sections_.removeIf([&](const Section& s) { return sameName(s.name, wanted); }) > 0)
        indexSections();
}

void IniFile::DeleteKey(const QString& section, const QString& key)
{
    Section* s = findSection(section);
    if (!s)
        return;
    const auto found = s->keys.find(foldedName(key.trimmed()));
    if (found == s->keys.end())
        return;
    for (const qsizetype at : *found)
        s->lines[at].removed = true;
    s->removed += found->size();
    s->keys.erase(found);
    // Removed lines are let go of once they are as many as the rest, so
    // deleting costs no walk over the section but on average.
    if (s->removed > 32 && s->removed * 2 > s->lines.size())
        compact(*s);
}
