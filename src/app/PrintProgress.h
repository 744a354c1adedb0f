#pragma once

#include <QPointer>
#include <QProgressDialog>

class MainWindowTexts;
class ProtocolPrint;
class QWidget;

// The box that shows how far a print got, with its cancel: it comes up
// when the print takes longer than a moment and keeps the user from the
// window behind it (which goes on answering) until the print ends.
QPointer<QProgressDialog> openPrintProgress(QWidget* parent, ProtocolPrint& print, const MainWindowTexts& texts);
// Closes it, once the print ended.
void closePrintProgress(QPointer<QProgressDialog>& progress);
