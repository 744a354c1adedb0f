/*
 * Centres a window in the screen area that task bars leave free.
 */
#include "app/WindowPlacement.h"

#include <QScreen>
#include <QWidget>

void centreOnScreen(QWidget& window)
{
    if (QScreen* screen = window.screen())
        window.move(screen->availableGeometry().center() - window.rect().center());
}
