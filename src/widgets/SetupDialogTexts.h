#pragma once

#include "platform/Dialogs.h"

#include <QString>

class IniFile;

// A module's setup-file dialog texts; every module reads them from the same
// keys of [Strings] and only their built-in texts differ.
struct SetupDialogTexts {
    QString OpenIniDialog;
    QString SaveIniDialog;
    QString OpenIniFilter;
    QString SaveIniFilter;

    // OpenIniDialog, SaveIniDialog and IniDialogFilter (both filters), each
    // keeping its text where the file lacks the key.
    void load(const IniFile& language);
    // A module whose save title names it: the same, but the save title from
    // ownSection's SaveIniDialog (its text kept where that key is missing),
    // never from [Strings]', which names the simple relays.
    void load(const IniFile& language, const QString& ownSection);
    // The open dialog "OpenIniDialog" and the save dialog "SaveIniDialog"
    // (a bare name saved as .ini), proposing fileName.
    Dialogs::FileRequest openDialog(const QString& fileName) const;
    Dialogs::FileRequest saveDialog(const QString& fileName) const;
};
