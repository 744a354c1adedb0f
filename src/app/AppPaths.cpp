/*
 * Works out the paths of the settings, language and recovery folders by joining strings and
 * probing the disk; no folder is created here. The parameterless forms gather the running
 * program's folders and pass them to the overloads that decide. Nothing is cached, so each call
 * probes again.
 */
#include "app/AppPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace AppPaths {

namespace {

const QString languagesFolder = QStringLiteral("Languages");

QString join(const QString& dir, const QString& name)
{
    return QDir(dir).filePath(name);
}

} // namespace

QString executableDir()
{
    // Qt needs the application object to exist before this call.
    return QCoreApplication::applicationDirPath();
}

QString configDir()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
}

QStringList installedDataDirs(const QString& exeDir)
{
    QStringList dirs = QStandardPaths::standardLocations(QStandardPaths::AppDataLocation);
    // cleanPath folds the ".." textually, so /usr/bin gives /usr/share/kelvary, a form the string
    // comparison below can match against Qt's own entries and so avoid a duplicate.
    const QString prefixData = QDir::cleanPath(join(exeDir, QStringLiteral("../share/kelvary")));
    if (!dirs.contains(prefixData))
        dirs.append(prefixData);
    return dirs;
}

bool isWritableDir(const QString& dir)
{
    const QFileInfo info(dir);
    return info.isDir() && info.isWritable();
}

QString optionsIniPath(const QString& exeDir, bool exeDirWritable, const QString& configDir)
{
    return join(exeDirWritable ? exeDir : configDir, QStringLiteral("options.ini"));
}

QString optionsIniPath()
{
    const QString exe = executableDir();
    return optionsIniPath(exe, isWritableDir(exe), configDir());
}

QString languagesDir(const QString& exeDir, bool exeDirWritable, const QStringList& dataDirs)
{
    const QString besideExe = join(exeDir, languagesFolder);
    if (exeDirWritable && QFileInfo(besideExe).isDir())
        return besideExe;
    for (const QString& data : dataDirs) {
        const QString candidate = join(data, languagesFolder);
        if (QFileInfo(candidate).isDir())
            return candidate;
    }
    // This path may not exist, so callers must cope with a missing folder.
    return besideExe;
}

QString languagesDir()
{
    const QString exe = executableDir();
    return languagesDir(exe, isWritableDir(exe), installedDataDirs(exe));
}

QString recoveryDir(const QString& optionsIniPath)
{
    return join(QFileInfo(optionsIniPath).absolutePath(), QStringLiteral("Recovered"));
}

} // namespace AppPaths
