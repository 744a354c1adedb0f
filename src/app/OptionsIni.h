#pragma once

#include "common/FileRead.h"
#include "common/FileSave.h"
#include "common/IniFile.h"

#include <QColor>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <optional>

// The program's own settings file, "options.ini": the language in use, the
// six chart colours and, per module, whether its default setup file is
// loaded at start-up and which file that is.
//
// Every read takes the file as it is on disk and every write goes to disk
// at once (a temporary file renamed over the old one), so a value is saved
// the moment it is written and a crash never leaves half a file. Start-up
// alone reads it once for all its windows (HeldReading), and the close-down
// writes it once for all its values (Batch). The file is
// written in code page 1251 while everything in it fits, else as UTF-8 with
// a byte order mark.

namespace OptionsKeys {
inline const QString Options = QStringLiteral("Options");
inline const QString Language = QStringLiteral("Language");
inline const QString Checkmarks = QStringLiteral("DefaultPathCheckmarks");
inline const QString Paths = QStringLiteral("DefaultPaths");

// The colour entries are named after the settings window's boxes.
inline const QString ColorBoxU = QStringLiteral("ColorBoxU");
inline const QString ColorBoxI = QStringLiteral("ColorBoxI");
inline const QString ColorBoxDInON = QStringLiteral("ColorBoxDInON");
inline const QString ColorBoxDInOff = QStringLiteral("ColorBoxDInOff");
inline const QString ColorBoxMainLine = QStringLiteral("ColorBoxMainLine");
inline const QString ColorBoxErrorLine = QStringLiteral("ColorBoxErrorLine");
} // namespace OptionsKeys

// A module with a default setup file: its key in [DefaultPathCheckmarks]
// and [DefaultPaths] and its window's class.
struct DefaultSetupModule {
    QString key;
    QString className;
};
// In the order in which start-up loads and close-down stores them; complex
// mode, which builds on the other modules' setups, comes last.
const std::array<DefaultSetupModule, 11>& defaultSetupModules();

// The sixteen standard colours by list index (black, maroon, ... white) and
// their names as the colour lists show them.
constexpr int StandardColorCount = 16;
QColor standardColor(int index);
QString standardColorName(int index);

// Default list indexes of the four index-stored colours and the default
// pen colours of the current-protection chart's lines (0x00BBGGRR).
constexpr int DefaultColorIndexU = 1;       // maroon
constexpr int DefaultColorIndexI = 4;       // navy
constexpr int DefaultColorIndexDInON = 9;   // red
constexpr int DefaultColorIndexDInOff = 2;  // green
constexpr int DefaultMainLineColorValue = 0xFF8080;
constexpr int DefaultErrorLineColorValue = 0x0080FF;

// Colours are stored as the Windows program stored them: 0x00BBGGRR.
QColor colorFromStored(int value);
int storedFromColor(const QColor& color);
// A stored colour value as a colour, or an invalid QColor when the value is
// no plain colour: the Windows system colours (high byte 0xFF), the "default"
// and "none" colours, or anything else with stray high bits. Palette-relative
// values (high byte 0x02) carry a plain colour in their low bytes.
QColor decodeStoredColor(int value);

class OptionsFile {
public:
    explicit OptionsFile(const QString& fileName);

    const QString& FileName() const { return fileName_; }
    void setFileName(const QString& fileName);

    // Told about a write that failed, once: the failures that follow stay
    // quiet until a write succeeds again (a full disk during a colour drag
    // or at close gives one box, not one per value).
    using FailureReport = std::function<void(const QString& fileName, const SaveFailure& failure)>;
    void setFailureReport(FailureReport report);

    // The file as it is on disk now, or the held reading (empty when
    // missing or unreadable).
    IniFile read() const;
    // How many times the file was read from disk, and written to it.
    int diskReads() const { return diskReads_; }
    int diskWrites() const { return diskWrites_; }

    // While one lives, every read answers from the one reading of the file
    // taken when the first began, and every write changes that reading as
    // well as the file: start-up's many windows each read their settings,
    // and one read of the file serves them all.
    class HeldReading {
    public:
        explicit HeldReading(OptionsFile& options);
        ~HeldReading();
        HeldReading(const HeldReading&) = delete;
        HeldReading& operator=(const HeldReading&) = delete;

    private:
        OptionsFile& options_;
    };

    // While one lives, writes change one reading of the file, taken when
    // the first began, and the file is written once when the last ends (or
    // at commit): the close-down stores a mark and a path per module, and a
    // save each, with its syncs, would hold the program's end for them.
    // Reads meanwhile answer from that reading.
    class Batch {
    public:
        explicit Batch(OptionsFile& options);
        // Commits.
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;
        // Writes what the writes changed, if anything, when this is the last
        // batch: false when the file could not be written (it then stays as
        // it was) or a write before failed.
        bool commit();

    private:
        OptionsFile& options_;
        bool open_ = true;
    };

    // Profile-style access, each call on the file as it is on disk (or on
    // the held reading, or the batch's).
    QString ReadString(const QString& section, const QString& key, const QString& defaultValue) const;
    int ReadInteger(const QString& section, const QString& key, int defaultValue) const;
    bool ReadBool(const QString& section, const QString& key, bool defaultValue) const;
    // false when the file could not be written (it then stays as it was).
    bool WriteString(const QString& section, const QString& key, const QString& value);
    bool WriteInteger(const QString& section, const QString& key, int value);
    bool WriteBool(const QString& section, const QString& key, bool value);

    QString language(const QString& defaultPath) const;
    bool setLanguage(const QString& path);

    // A colour stored as a standard-list index; an index outside the list
    // gives the default.
    int colorIndex(const QString& box, int defaultIndex) const;
    bool setColorIndex(const QString& box, int index);
    // A colour stored as its value; a value that is no plain colour gives
    // the default.
    QColor color(const QString& box, const QColor& defaultColor) const;
    bool setColor(const QString& box, const QColor& color);

    bool checkmark(const QString& moduleKey) const;
    bool setCheckmark(const QString& moduleKey, bool checked);
    QString defaultPath(const QString& moduleKey) const;
    bool setDefaultPath(const QString& moduleKey, const QString& path);

private:
    struct Reading {
        IniFile ini;
        bool readable = true;  // false: the file exists but cannot be read
        ReadFailure failure;   // why not
    };
    Reading reading() const;
    Reading readFromDisk() const;
    // The reading saved over the file: false (reported) when it cannot be.
    bool save(const Reading& file);
    void reportFailure(const SaveFailure& failure);

    QString fileName_;
    FailureReport reportFailure_;
    bool failureReported_ = false;
    mutable int diskReads_ = 0;
    int diskWrites_ = 0;
    int holds_ = 0;
    std::optional<Reading> held_;
    int batches_ = 0;
    std::optional<Reading> batch_;
    bool batchChanged_ = false;
    bool batchFailed_ = false;
};

// The program's one settings file, made on first use at the place
// AppPaths::optionsIniPath() gives, unless setOptionsIniPath chose another.
OptionsFile& OptionsIni();
// Makes the program's settings file the one at this path (start-up, tests).
void setOptionsIniPath(const QString& fileName);
