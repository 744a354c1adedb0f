#pragma once

#include <QMessageBox>

class QString;
class QWidget;

// A message box with an OK button, shown without waiting for the user: the
// caller, and a link thread behind it, go on while the box is open, and the
// box deletes itself when closed. objectName lets tests find it.
QMessageBox* openBox(QWidget* parent, QMessageBox::Icon icon, const QString& caption, const QString& text,
                     const QString& objectName = QString());
