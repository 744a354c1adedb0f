/*
 * Lets several threads settle who keeps the unsaved protocols. mutex_ guards the folder and the
 * list, and is held just long enough to copy or replace them; endMutex_ guards settled_ and is
 * held through the whole write. settle and keep both set settled_, so a keep that comes after
 * either returns false.
 */
#include "app/UnsavedProtocolSnapshot.h"

#include <QDir>

#include <cstdio>

namespace {

std::mutex mainWindowMutex;
std::shared_ptr<UnsavedProtocolSnapshot> mainWindowSnapshot;

} // namespace

void UnsavedProtocolSnapshot::update(const QString& folder, std::vector<KeptProtocol> unsaved)
{
    std::lock_guard lock(mutex_);
    folder_ = folder;
    unsaved_ = std::move(unsaved);
}

std::vector<KeptProtocol> UnsavedProtocolSnapshot::protocols() const
{
    std::lock_guard lock(mutex_);
    return unsaved_;
}

void UnsavedProtocolSnapshot::settle()
{
    std::lock_guard end(endMutex_);
    settled_ = true;
}

bool UnsavedProtocolSnapshot::keep()
{
    std::lock_guard end(endMutex_);
    if (settled_)
        return false;
    // Set before the write, so a write that fails is not tried again by a later call.
    settled_ = true;
    QString folder;
    std::vector<KeptProtocol> unsaved;
    {
        // Copying under the short lock lets update go on during the disk write. mutex_ is taken
        // inside endMutex_ here; taking them the other way round elsewhere could deadlock.
        std::lock_guard lock(mutex_);
        folder = folder_;
        unsaved = unsaved_;
    }
    if (unsaved.empty())
        return true;
    const ProtocolRecovery recovery(folder);
    SaveFailure failure;
    QString file;
    // Nobody can be told but the log: the program is ending either way. Its
    // words are the log's own, not the interface's, which only the window's
    // thread may read.
    if (recovery.keep(unsaved, &failure, &file))
        std::fprintf(stderr, "kelvary: %zu unsaved report(s) kept in %s\n", unsaved.size(),
                     qPrintable(QDir::toNativeSeparators(recovery.folder())));
    else
        std::fprintf(stderr, "kelvary: unsaved reports could not be kept: %s: %s\n",
                     qPrintable(QDir::toNativeSeparators(file)), qPrintable(failure.text));
    return true;
}

std::shared_ptr<UnsavedProtocolSnapshot> UnsavedProtocolSnapshot::ofMainWindow()
{
    std::lock_guard lock(mainWindowMutex);
    return mainWindowSnapshot;
}

void UnsavedProtocolSnapshot::setOfMainWindow(std::shared_ptr<UnsavedProtocolSnapshot> snapshot)
{
    std::lock_guard lock(mainWindowMutex);
    mainWindowSnapshot = std::move(snapshot);
}
