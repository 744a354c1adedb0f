#pragma once

#include "app/ProtocolRecovery.h"

#include <QString>

#include <memory>
#include <mutex>
#include <vector>

// The unsaved protocols as the window's thread last saw them, for whichever
// end of the program comes first to keep them in the recovery folder: the
// main window's own unattended close, or, when the window's thread does not
// answer a termination signal in time, the thread that ends the program
// without it. Any thread may keep them; they are written once, by the first
// to ask, and one that asks while they are being written waits for that
// write and writes nothing, so no end adds a second or half a copy.
class UnsavedProtocolSnapshot {
public:
    // The window's thread, whenever its protocols change: the folder they
    // would be kept in and the unsaved ones as they are now.
    void update(const QString& folder, std::vector<KeptProtocol> unsaved);
    std::vector<KeptProtocol> protocols() const;

    // The end is settled without keeping anything (the user answered the
    // close's questions): a later keep writes nothing.
    void settle();
    // Keeps the protocols of the last update, unless the end was settled or
    // they were kept already; the log says what was kept or why not. True
    // when the end fell to this call (whether or not there was anything to
    // write).
    bool keep();

    // The snapshot of the program's main window, for the thread that ends
    // the program when the window does not answer; none while there is no
    // main window. Shared, so a main window that goes meanwhile cannot take
    // it from under that thread.
    static std::shared_ptr<UnsavedProtocolSnapshot> ofMainWindow();
    static void setOfMainWindow(std::shared_ptr<UnsavedProtocolSnapshot> snapshot);

private:
    mutable std::mutex mutex_;
    QString folder_;
    std::vector<KeptProtocol> unsaved_;
    // Held for a whole keep, so a second waits for the first's write.
    std::mutex endMutex_;
    bool settled_ = false;
};
