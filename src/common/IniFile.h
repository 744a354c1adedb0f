#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// A profile (INI) file with the Windows program's semantics, held in memory
// and written back explicitly, like its in-memory profile class.
//
// - Section and key names compare case-insensitively and are trimmed.
// - A key's value is the text after the first '=' with surrounding white
//   space trimmed; an existing key with an empty value reads as "".
// - Lookups use the first section of a name and the first key of a name in
//   it; lines before the first section are kept but hold no keys.
// - Everything not touched by a write stays byte for byte: comments (';'),
//   lines without '=', foreign sections and keys, their order and spacing.
// - Reading accepts UTF-8 (byte order mark, or valid UTF-8 with non-ASCII
//   bytes), UTF-16 with a byte order mark, otherwise code page 1251, and
//   CR LF, LF or CR line ends. Writing is code page 1251 with CR LF, so the
//   Windows program can read the file; characters outside 1251 become '?'.
struct ReadFailure;
struct SaveFailure;

class IniFile {
public:
    IniFile() = default;
    // Loads the file as loadFromFile does; UpdateFile() writes it back.
    explicit IniFile(const QString& fileName);

    // The largest file loadFromFile reads, and so the largest saveToFile
    // writes. The largest any module writes is a complex-mode list of 256
    // regimes, each with the system's longest path (4095 bytes) and the
    // longest name the mode grid takes (4096 characters): some 2.3 MB; a
    // harmonics setup with 1000 components a channel is some 52 KB. The room
    // left is for sections other programs added to a shared file; anything
    // larger is no setup of ours and would only fill the memory, and a file
    // this size still loads in well under a second.
    static constexpr qint64 MaxFileBytes = 4 * 1024 * 1024;

    // Replaces the contents with the file's and makes it the file UpdateFile()
    // writes. A missing file reads as empty (true); false when it exists but
    // cannot be read, leaving the contents empty. What is no regular file (a
    // FIFO, a device) or is larger than MaxFileBytes is not read, at once.
    // A file not read gives a warning that names it and the reason; failure
    // (when given) says why too.
    bool loadFromFile(const QString& fileName, ReadFailure* failure = nullptr);
    void loadFromBytes(const QByteArray& bytes);
    void loadFromText(const QString& text);

    // The file as it would be written (code page 1251, CR LF) / as text.
    QByteArray toBytes() const;
    QString toText() const;

    // All or nothing (saveWholeFile): a failure (false, failure says why)
    // leaves any previous file as it was. Contents larger than MaxFileBytes
    // are not written (EFBIG): the program would not read them back.
    bool saveToFile(const QString& fileName, SaveFailure* failure = nullptr) const;
    bool UpdateFile(SaveFailure* failure = nullptr) const
    {
        return !fileName_.isEmpty() && saveToFile(fileName_, failure);
    }
    const QString& FileName() const { return fileName_; }
    // Names the file UpdateFile() writes, without reading it.
    void setFileName(const QString& fileName) { fileName_ = fileName; }

    // Empties the contents (the file name stays).
    void Clear();

    QString ReadString(const QString& section, const QString& key, const QString& defaultValue) const;
    // Line breaks in the value become spaces: a value is one line.
    void WriteString(const QString& section, const QString& key, const QString& value);
    // Decimal or "0x" hex; anything else, or a missing key, gives the default.
    int ReadInteger(const QString& section, const QString& key, int defaultValue) const;
    void WriteInteger(const QString& section, const QString& key, int value);
    // '.' or ',' as decimal separator; garbage gives the default.
    double ReadFloat(const QString& section, const QString& key, double defaultValue) const;
    // 15 significant digits in the user's decimal separator.
    void WriteFloat(const QString& section, const QString& key, double value);
    // An integer other than 0 is true.
    bool ReadBool(const QString& section, const QString& key, bool defaultValue) const;
    void WriteBool(const QString& section, const QString& key, bool value);

    // As in the original: a section exists when it holds at least one key.
    bool SectionExists(const QString& section) const;
    bool ValueExists(const QString& section, const QString& key) const;
    // Key names of the section, in file order, each once.
    QStringList ReadSection(const QString& section) const;
    // Section names in file order, each once (empty sections included).
    QStringList ReadSections() const;
    // Removes every section of the name with all its lines.
    void EraseSection(const QString& section);
    void DeleteKey(const QString& section, const QString& key);

private:
    struct Line {
        QString text;  // the line as read, or "key=value" once written
        QString key;   // empty unless a key line
        QString value;
        // Deleted: neither written nor read, kept until the section is
        // compacted so the positions in its index stay valid.
        bool removed = false;
    };
    struct Section {
        QString name;
        QString header;
        QList<Line> lines;
        // A program's file holds thousands of keys in one section: each is
        // found by its case-folded name, not by a walk over the lines. The
        // positions of the name's key lines, in file order.
        QHash<QString, QList<qsizetype>> keys;
        qsizetype removed = 0; // lines marked removed
    };

    const Section* findSection(const QString& name) const;
    Section* findSection(const QString& name);
    Section& addSection(const QString& name);
    const Line* findKey(const QString& section, const QString& key) const;
    // Appends a line read from the file to the last section (or the preamble).
    void appendLine(Line line);
    // The section's lines without the removed ones, its index built again.
    static void compact(Section& section);
    void indexSection(const QString& name, qsizetype at);
    void indexSections();

    QList<Line> preamble_;
    QList<Section> sections_;
    // Case-folded section name to its first section's position.
    QHash<QString, qsizetype> sectionIndex_;
    QString fileName_;
};
