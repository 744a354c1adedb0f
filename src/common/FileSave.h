#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// Why a save failed: the system's error number and its description.
struct SaveFailure {
    int systemError = 0;
    QString text;

    // No room left on the file system (or in the user's quota).
    bool diskFull() const;
};

// The one way every file of the program is saved: all of bytes reach path,
// or path stays as it was.
//
// The bytes go into a temporary file beside the target, every write is
// checked, the file is synced to the disk and closed with its result
// checked, and only then renamed over the target. A full disk, a quota, an
// I/O error or a failing close therefore ends in false with the old file
// untouched, never in an emptied or cut file reported as saved.
//
// The target keeps its permissions; a symbolic link is kept and the file it
// names is replaced. A folder or another non-file under the name, a missing
// folder or a file that may not be written fails. Temporaries that an
// earlier save of the same target left behind when it was killed are
// removed first (only our own, only when they are old enough not to belong
// to a save still running).
bool saveWholeFile(const QString& path, const QByteArray& bytes, SaveFailure* failure = nullptr);

// The same for a file that another writer fills (the printer writing a
// PDF): write gets the temporary file, open as fd and by its path, fills
// it through either, and returns 0 once it is whole, else the system error
// that stopped it. Everything else is saveWholeFile's: the checks before,
// the sync and close, the rename, or the temporary removed and the target
// left as it was.
using WholeFileWriter = std::function<int(int fd, const QString& temporary)>;
bool saveWholeFileBy(const QString& path, const WholeFileWriter& write, SaveFailure* failure = nullptr);

namespace FileSave {
// The name a save of target gives its temporary file, less its six random
// letters: "<target's name>.kelvary-save-". Nothing else of ours or of the
// user's is named so.
QString temporaryPrefix(const QString& targetName);
// How old a leftover temporary must be before a later save removes it.
constexpr int StaleTemporarySeconds = 10 * 60;
// Removes the stale temporaries of target's saves; returns how many.
int removeStaleTemporaries(const QString& target);
} // namespace FileSave
