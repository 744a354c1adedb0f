#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>

// Why a save failed: an error number and the reason to show the user in the
// interface's language: fileErrorText(systemError) or, for what is no
// regular file (EINVAL), the program's own (FileReasonTexts'
// NotRegularFile).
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
// folder or a file that may not be written fails. Temporaries that killed
// saves left in the folder are removed first (see removeStaleTemporaries).
bool saveWholeFile(const QString& path, const QByteArray& bytes, SaveFailure* failure = nullptr);

// A save's place among the saves to its file, taken when the user asks for
// it. Saves made later on other threads (a join written where it is read)
// would otherwise land in the order they finish: what the user asked last
// is what the file holds. The file is the one the save replaces (a symbolic
// link's target), so two names of one file share their order.
class SaveTurn {
public:
    explicit SaveTurn(const QString& path);
    const QString& path() const { return path_; }

private:
    friend bool saveWholeFile(const SaveTurn&, const QByteArray&, SaveFailure*, bool*);
    struct Order;
    QString path_;
    std::shared_ptr<Order> order_;
    uint64_t number_ = 0;
};

// Saves as above in the turn's place: saves to one file are written one at
// a time, and a save asked before one that has already been tried (written,
// or failed and reported) writes nothing, since the later one stands for
// what the user wants; it returns true with superseded set (when given).
// A later save asked while an earlier one writes waits for it.
bool saveWholeFile(const SaveTurn& turn, const QByteArray& bytes, SaveFailure* failure = nullptr,
                   bool* superseded = nullptr);

namespace FileSave {
// A save writes into a temporary file beside its target named
// "<target's name>.kelvary-save-" and sixteen lowercase letters and digits:
// twelve random ones and four that check them against the target's name,
// so that nothing a user named by hand passes for one. It is made for this
// user alone (mode 0600) and keeps that mode until its last moment, when it
// takes the mode the saved file is to have and is renamed over the target.
// What marks it as a save's is its name, its owner and its lock, never its
// mode: a save killed after the mode was taken leaves it with any mode.
constexpr int TemporaryMode = 0600;
QString temporaryPrefix(const QString& targetName);
// Whether name is the name of a save's temporary (of any target).
bool isTemporaryName(const QString& name);
// Makes a new temporary for a save of target (a path) as a save does:
// mode TemporaryMode, locked while fd stays open. Returns its descriptor
// (its path in temporary) or -1 with errno set.
int createTemporary(const QString& target, QByteArray* temporary);
// A save holds a lock on its temporary while it writes, so a temporary
// nobody holds was left by a save that was killed. One younger than
// UnlockedTemporarySeconds is kept even so: its save may have made it a
// moment ago and not yet locked it (a file server's clock may also run a
// little behind ours). Where the file system takes no locks, only one
// older than StaleTemporarySeconds goes, which no save takes as long to
// write.
constexpr int UnlockedTemporarySeconds = 60;
constexpr int StaleTemporarySeconds = 10 * 60;
// Removes, from folder (not its subfolders), the temporaries of any
// target's saves that no save holds any more. Only what a save made can
// go: a regular file of this user's, named as above (its check letters
// right), of any mode, unlocked and old enough as said above. Returns how
// many went.
int removeStaleTemporaries(const QString& folder);
} // namespace FileSave
