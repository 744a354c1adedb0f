/*
 * Keeps the settings file behind OptionsFile, whose typed getters and setters all come down to
 * keyed reads and writes on one Reading. reading() picks it: the open batch's, else the held one,
 * else a fresh load from disk. WriteString edits it and either marks the batch changed or goes
 * straight to save(), which replaces the file, refreshes the held copy and reports failures
 * through a callback. The counters holds_ and batches_ let HeldReading and Batch nest: the first
 * to begin takes the shared reading and the last to end drops it.
 */
#include "app/OptionsIni.h"

#include "app/AppPaths.h"
#include "common/CodePages.h"
#include "common/FileReasonTexts.h"
#include "common/FileSave.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>

namespace {

struct NamedColor {
    int value;  // 0x00BBGGRR
    const char* name;
};

// The position in this table is the index that setColorIndex stores, and the DefaultColorIndex
// constants count on it: 4 is Navy, 9 is Red. Reordering would change the colours of existing
// settings files.
constexpr std::array<NamedColor, StandardColorCount> standardColors{{
    {0x000000, "Black"},  {0x000080, "Maroon"}, {0x008000, "Green"}, {0x008080, "Olive"},
    {0x800000, "Navy"},   {0x800080, "Purple"}, {0x808000, "Teal"},  {0x808080, "Gray"},
    {0xC0C0C0, "Silver"}, {0x0000FF, "Red"},    {0x00FF00, "Lime"},  {0x00FFFF, "Yellow"},
    {0xFF0000, "Blue"},   {0xFF00FF, "Fuchsia"}, {0xFFFF00, "Aqua"}, {0xFFFFFF, "White"},
}};

// The file as written: code page 1251, which the Windows program reads,
// while every line fits it; otherwise UTF-8 with a byte order mark, so that
// a value such as a path in a folder named with letters 1251 lacks is kept
// whole instead of being saved with '?' in it (the reader takes both).
QByteArray fileBytes(const IniFile& ini)
{
    const QString text = ini.toText();
    // A character outside 1251 does not survive the trip there and back, so the comparison fails
    // and the whole text goes out as UTF-8.
    const QByteArray ansi = toCp1251(text);
    if (fromCp1251(ansi) == text)
        return ansi;
    return QByteArrayLiteral("\xEF\xBB\xBF") + text.toUtf8();
}

// Empty until OptionsIni() or setOptionsIniPath() first fills it, which lets a caller choose a
// path before the default one is asked for.
std::unique_ptr<OptionsFile>& programOptions()
{
    static std::unique_ptr<OptionsFile> options;
    return options;
}

} // namespace

const std::array<DefaultSetupModule, 11>& defaultSetupModules()
{
    static const std::array<DefaultSetupModule, 11> modules{{
        {QStringLiteral("ManualControl"), QStringLiteral("TByHandsMod")},
        {QStringLiteral("SimpleRelays"), QStringLiteral("TFormSimpleRelays")},
        {QStringLiteral("PowerRelay"), QStringLiteral("TFormPowerRelay")},
        {QStringLiteral("TimeRelay"), QStringLiteral("TFormTimeRelay")},
        {QStringLiteral("SlowRelays"), QStringLiteral("TFormSlowRelays")},
        {QStringLiteral("HoldingRelay"), QStringLiteral("TFormHoldRelay")},
        {QStringLiteral("CurrentProtection"), QStringLiteral("TFormCurPro")},
        {QStringLiteral("BistableRelay"), QStringLiteral("TFormBiRelay")},
        {QStringLiteral("Harmonics"), QStringLiteral("TFormHarmonic")},
        {QStringLiteral("Digigrams"), QStringLiteral("TFormComtrade")},
        {QStringLiteral("ComplexMode"), QStringLiteral("TFormComplexMode")},
    }};
    return modules;
}

QColor standardColor(int index)
{
    if (index < 0 || index >= StandardColorCount)
        return {};
    return colorFromStored(standardColors[static_cast<size_t>(index)].value);
}

QString standardColorName(int index)
{
    if (index < 0 || index >= StandardColorCount)
        return {};
    return QString::fromLatin1(standardColors[static_cast<size_t>(index)].name);
}

QColor colorFromStored(int value)
{
    // Red sits in the lowest byte: 0x0080FF gives red 255, green 128, blue 0.
    const auto v = static_cast<uint32_t>(value);
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

int storedFromColor(const QColor& color)
{
    // Alpha is dropped, so the high byte stays 0 and decodeStoredColor accepts the result.
    return color.red() | (color.green() << 8) | (color.blue() << 16);
}

QColor decodeStoredColor(int value)
{
    const auto v = static_cast<uint32_t>(value);
    const uint32_t high = v >> 24;
    // 0x02FF8080 loses its high byte and reads as 0xFF8080, while a value with 0xFF on top gives
    // an invalid colour.
    if (high == 0x00 || high == 0x02)
        return colorFromStored(int(v & 0xFFFFFF));
    return {};
}

OptionsFile::OptionsFile(const QString& fileName)
    : fileName_(fileName)
{
}

OptionsFile::Reading OptionsFile::readFromDisk() const
{
    Reading reading;
    reading.readable = reading.ini.loadFromFile(fileName_, &reading.failure);
    // Failed loads count too.
    ++diskReads_;
    return reading;
}

OptionsFile::Reading OptionsFile::reading() const
{
    if (batch_)
        return *batch_;
    return held_ ? *held_ : readFromDisk();
}

IniFile OptionsFile::read() const
{
    return reading().ini;
}

OptionsFile::HeldReading::HeldReading(OptionsFile& options) : options_(options)
{
    // Later holds share the first one's reading and only raise the count.
    if (options_.holds_++ == 0)
        options_.held_ = options_.readFromDisk();
}

OptionsFile::HeldReading::~HeldReading()
{
    if (--options_.holds_ == 0)
        options_.held_.reset();
}

QString OptionsFile::ReadString(const QString& section, const QString& key, const QString& defaultValue) const
{
    return read().ReadString(section, key, defaultValue);
}

int OptionsFile::ReadInteger(const QString& section, const QString& key, int defaultValue) const
{
    return read().ReadInteger(section, key, defaultValue);
}

bool OptionsFile::ReadBool(const QString& section, const QString& key, bool defaultValue) const
{
    return read().ReadBool(section, key, defaultValue);
}

bool OptionsFile::WriteString(const QString& section, const QString& key, const QString& value)
{
    std::optional<Reading> single;
    // Outside a batch the edit is made on a private copy, so a failed save leaves the held reading
    // as it was.
    Reading& file = batch_ ? *batch_ : single.emplace(reading());
    // A file that exists but cannot be read is not overwritten with only
    // the values written now.
    if (!file.readable) {
        if (file.failure.systemError == 0)
            return true;
        // Makes commit() skip the save and return false for the whole batch.
        if (batch_)
            batchFailed_ = true;
        reportFailure({file.failure.systemError, file.failure.text});
        return false;
    }
    file.ini.WriteString(section, key, value);
    if (batch_) {
        batchChanged_ = true;
        return true;
    }
    return save(file);
}

bool OptionsFile::save(const Reading& file)
{
    SaveFailure failure;
    // mkpath also succeeds when the folder is already there. Its failure carries no error code, so
    // EACCES stands in for one.
    if (!QDir().mkpath(QFileInfo(fileName_).absolutePath())) {
        failure = {EACCES, fileErrorText(EACCES)};
    } else {
        ++diskWrites_;
        if (saveWholeFile(fileName_, fileBytes(file.ini), &failure)) {
            // Arms the report again, so the next failure after this success is told.
            failureReported_ = false;
            if (held_)
                held_ = file;
            return true;
        }
    }
    reportFailure(failure);
    return false;
}

void OptionsFile::reportFailure(const SaveFailure& failure)
{
    if (!failureReported_ && reportFailure_) {
        // Set before the call, so a write that fails inside the callback does not report again.
        failureReported_ = true;
        reportFailure_(fileName_, failure);
    }
}

OptionsFile::Batch::Batch(OptionsFile& options) : options_(options)
{
    if (options_.batches_++ == 0) {
        // batch_ is still empty here, so reading() answers from the held reading if there is one
        // and from disk otherwise.
        options_.batch_ = options_.reading();
        options_.batchChanged_ = false;
        options_.batchFailed_ = false;
    }
}

OptionsFile::Batch::~Batch()
{
    commit();
}

bool OptionsFile::Batch::commit()
{
    // An explicit commit() has already closed this batch, so the destructor's call ends here
    // without lowering batches_ twice.
    if (!open_)
        return !options_.batchFailed_;
    open_ = false;
    // With two batches open, the first commit takes the count from 2 to 1 and returns; its changes
    // wait in the shared reading for the last one.
    if (--options_.batches_ > 0)
        return !options_.batchFailed_;
    // Copied out because reset() destroys the original. The batch is closed before save(), so a
    // failure callback that reads options no longer gets the unsaved values.
    const Reading file = *options_.batch_;
    const bool changed = options_.batchChanged_;
    bool ok = !options_.batchFailed_;
    options_.batch_.reset();
    if (ok && changed)
        ok = options_.save(file);
    return ok;
}

bool OptionsFile::WriteInteger(const QString& section, const QString& key, int value)
{
    return WriteString(section, key, QString::number(value));
}

bool OptionsFile::WriteBool(const QString& section, const QString& key, bool value)
{
    return WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

QString OptionsFile::language(const QString& defaultPath) const
{
    return ReadString(OptionsKeys::Options, OptionsKeys::Language, defaultPath);
}

bool OptionsFile::setLanguage(const QString& path)
{
    return WriteString(OptionsKeys::Options, OptionsKeys::Language, path);
}

int OptionsFile::colorIndex(const QString& box, int defaultIndex) const
{
    const int index = ReadInteger(OptionsKeys::Options, box, defaultIndex);
    // A stored 16 or -1 gives defaultIndex, which is itself returned unchecked.
    return index >= 0 && index < StandardColorCount ? index : defaultIndex;
}

bool OptionsFile::setColorIndex(const QString& box, int index)
{
    return WriteInteger(OptionsKeys::Options, box, index);
}

QColor OptionsFile::color(const QString& box, const QColor& defaultColor) const
{
    // A missing entry, or one that does not even read as a number, is no
    // colour either.
    constexpr int noColor = 0x7F000000;
    // The high byte of noColor is 0x7F, neither 0x00 nor 0x02, so decodeStoredColor returns an
    // invalid colour and defaultColor is used.
    const QColor c = decodeStoredColor(ReadInteger(OptionsKeys::Options, box, noColor));
    return c.isValid() ? c : defaultColor;
}

bool OptionsFile::setColor(const QString& box, const QColor& color)
{
    return WriteInteger(OptionsKeys::Options, box, storedFromColor(color));
}

bool OptionsFile::checkmark(const QString& moduleKey) const
{
    // A module with no entry counts as unchecked.
    return ReadBool(OptionsKeys::Checkmarks, moduleKey, false);
}

bool OptionsFile::setCheckmark(const QString& moduleKey, bool checked)
{
    return WriteBool(OptionsKeys::Checkmarks, moduleKey, checked);
}

QString OptionsFile::defaultPath(const QString& moduleKey) const
{
    return ReadString(OptionsKeys::Paths, moduleKey, QString());
}

bool OptionsFile::setDefaultPath(const QString& moduleKey, const QString& path)
{
    return WriteString(OptionsKeys::Paths, moduleKey, path);
}

OptionsFile& OptionsIni()
{
    std::unique_ptr<OptionsFile>& options = programOptions();
    if (!options)
        options = std::make_unique<OptionsFile>(AppPaths::optionsIniPath());
    return *options;
}

void OptionsFile::setFileName(const QString& fileName)
{
    fileName_ = fileName;
    // A failure already reported for the old path must not silence the first one at the new path.
    failureReported_ = false;
    // An active hold would otherwise go on answering with the old file's values.
    if (held_)
        held_ = readFromDisk();
}

void OptionsFile::setFailureReport(FailureReport report)
{
    reportFailure_ = std::move(report);
    failureReported_ = false;
}

void setOptionsIniPath(const QString& fileName)
{
    // The object stays the same, so references taken earlier stay valid,
    // and so does the failure report the program set on it.
    std::unique_ptr<OptionsFile>& options = programOptions();
    if (options)
        options->setFileName(fileName);
    else
        options = std::make_unique<OptionsFile>(fileName);
}
