/*
 * Opens a window-modal box without blocking; the returned pointer must not be used after closing,
 * which deletes the box.
 */
#include "app/OpenBox.h"

QMessageBox* openBox(QWidget* parent, QMessageBox::Icon icon, const QString& caption, const QString& text,
                     const QString& objectName)
{
    auto* box = new QMessageBox(icon, caption, text, QMessageBox::Ok, parent);
    if (!objectName.isEmpty())
        box->setObjectName(objectName);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
    return box;
}
