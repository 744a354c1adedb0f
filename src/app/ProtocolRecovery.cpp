/*
 * Writes unsaved documents to disk when a run ends and finds them again in a later one. The folder
 * on disk is the only link between the two: keep puts the caption into each file name, and kept
 * parses it back out and records the path. discard deletes by that path, so it needs the entries
 * kept returned.
 */
#include "app/ProtocolRecovery.h"

#include "common/FileRead.h"
#include "common/FileReasonTexts.h"
#include "common/RtfFrame.h"
#include "common/RtfReader.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <optional>

namespace {

const QString Extension = QStringLiteral(".xq1");

// Has to match the names keep builds: "01 Report.xq1" gives "Report" as its second capture, and
// the place may run past two digits.
const QRegularExpression& keptName()
{
    static const QRegularExpression pattern(QStringLiteral("^(\\d{2,}) (.*)\\.xq1$"));
    return pattern;
}

// A subfolder of this run's end that no earlier end has taken.
QString newSubfolder(const QDir& folder)
{
    // Year first and fixed widths make name order the order of time, which kept relies on for
    // oldest first.
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
    QString name = stamp;
    for (int n = 2; folder.exists(name); ++n)
        name = stamp + QLatin1Char('-') + QString::number(n);
    return name;
}

} // namespace

// The replacement is one-way: "A/B" is stored as "A_B" and comes back from kept as "A_B".
QString ProtocolRecovery::fileNamePart(const QString& caption)
{
    QString part = caption;
    part.replace(QLatin1Char('/'), QLatin1Char('_'));
    part.replace(QChar(0), QLatin1Char('_'));
    return part;
}

QByteArray KeptProtocol::keptBytes() const
{
    // Each picture is placed in the result of the one before, and rtf itself keeps its markers.
    QByteArray bytes = rtf;
    for (const Picture& picture : pictures)
        bytes = RtfFrame::placePicture(bytes, picture.marker, picture.image);
    return bytes;
}

bool ProtocolRecovery::keep(const std::vector<KeptProtocol>& protocols, SaveFailure* failure,
                            QString* failedFile) const
{
    if (protocols.empty())
        return true;
    QDir folder(folder_);
    const QString subfolder = newSubfolder(folder);
    if (!folder.mkpath(subfolder)) {
        if (failure)
            *failure = {EACCES, fileErrorText(EACCES)};
        if (failedFile)
            *failedFile = folder.filePath(subfolder);
        return false;
    }
    const QDir target(folder.filePath(subfolder));
    int place = 0;
    for (const KeptProtocol& protocol : protocols) {
        // The place keeps two protocols with the same caption apart. Caption and extension go in
        // with one arg call, so a caption holding "%3" is not taken for a place marker.
        const QString name = QStringLiteral("%1 %2%3")
                                 .arg(++place, 2, 10, QLatin1Char('0'))
                                 .arg(fileNamePart(protocol.caption), Extension);
        const QString path = target.filePath(name);
        if (!saveWholeFile(path, protocol.keptBytes(), failure)) {
            if (failedFile)
                *failedFile = path;
            return false;
        }
    }
    return true;
}

std::vector<KeptProtocol> ProtocolRecovery::kept() const
{
    std::vector<KeptProtocol> result;
    const QDir folder(folder_);
    const QStringList subfolders = folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& subfolder : subfolders) {
        const QDir dir(folder.filePath(subfolder));
        const QStringList files = dir.entryList(QDir::Files, QDir::Name);
        for (const QString& name : files) {
            const QRegularExpressionMatch match = keptName().match(name);
            if (!match.hasMatch())
                continue;
            const QString path = dir.filePath(name);
            // What is no file under the name (a FIFO would hold the start
            // for ever) or larger than a protocol is passed over.
            const std::optional<QByteArray> rtf = readWholeFile(path, RtfLimits().inputBytes);
            if (!rtf)
                continue;
            // pictures stays empty, since keep already placed them in the bytes.
            result.push_back({match.captured(2), *rtf, path});
        }
    }
    return result;
}

void ProtocolRecovery::discard(const std::vector<KeptProtocol>& protocols) const
{
    // An entry with no file was never written, so there is nothing to delete.
    for (const KeptProtocol& protocol : protocols)
        if (!protocol.file.isEmpty())
            QFile::remove(protocol.file);
    QDir folder(folder_);
    // rmdir removes only what is empty: anything else in there stays.
    for (const QString& subfolder : folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        folder.rmdir(subfolder);
    if (folder.exists() && folder.isEmpty())
        QDir().rmdir(folder_);
}
