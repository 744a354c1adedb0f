#pragma once

#include <QString>
#include <QStringList>

// Where the program finds its own files. A copy unpacked into a folder the
// user owns keeps everything beside the executable, as the Windows program
// did; an installed copy (a read-only folder such as /usr/bin) keeps the
// settings in the user's configuration folder and takes the language files
// from the installed data folder.
//
// Each rule comes in two forms: one that takes its folders (and whether the
// executable's folder is writable) as parameters, so it can be checked
// against temporary folders, and one for the running program.
namespace AppPaths {

// The folder of the running executable.
QString executableDir();
// The user's configuration folder for the program (it may not exist yet).
QString configDir();
// The installed data folders in search order: the user's and the system's
// application data folders, then <prefix>/share/kelvary beside the
// executable's <prefix>/bin.
QStringList installedDataDirs(const QString& exeDir);

// A folder that exists and that this process may create files in.
bool isWritableDir(const QString& dir);

// "options.ini" beside the executable when its folder is writable,
// otherwise in the configuration folder.
QString optionsIniPath(const QString& exeDir, bool exeDirWritable, const QString& configDir);
QString optionsIniPath();

// The Languages folder beside the executable when that folder is writable
// and holds one; otherwise the first installed data folder's Languages
// folder that exists; failing all, the one beside the executable.
QString languagesDir(const QString& exeDir, bool exeDirWritable, const QStringList& dataDirs);
QString languagesDir();

// The folder where protocols left unsaved at an unattended end are kept
// until the next start offers them: "Recovered" beside the settings file,
// so it is as writable and as private as that.
QString recoveryDir(const QString& optionsIniPath);

} // namespace AppPaths
