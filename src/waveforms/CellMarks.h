#pragma once

#include <QPixmap>

// The mark a grid cell shows for a yes-or-no setting: a box with a check
// mark when set, with a cross when not. The Windows program drew them from
// a symbol font that Linux does not have, so they are drawn.
QPixmap checkBoxMark(bool set);
