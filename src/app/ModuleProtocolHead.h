#pragma once

#include "common/RtfFrame.h"

#include <QLabel>
#include <QLineEdit>
#include <QString>

// The parts of a module protocol's head that belong to the program, not to
// the window: the shared protocol word and the auxiliary supply with its
// label and unit, as they stand now.
void readSharedProtocolHead(ProtocolHead& head);

// The main window's title and the page setup of all protocols; nothing
// without a main window.
void readMainWindowProtocolHead(ProtocolHead& head);

// The shared parts, then the window's caption and its five header fields
// (label and text) named in the order the protocol prints them. The window
// gives its labelled fields by name (field, fieldLabel).
template <class Window>
void readModuleProtocolHead(ProtocolHead& head, const Window& window, const char* const (&fields)[5])
{
    readSharedProtocolHead(head);
    head.caption = window.windowTitle();
    for (int i = 0; i < 5; ++i) {
        const QString name = QString::fromLatin1(fields[i]);
        head.headerLabels[i] = window.fieldLabel(name)->text();
        head.headerValues[i] = window.field(name)->text();
    }
}
