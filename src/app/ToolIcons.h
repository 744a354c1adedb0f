#pragma once

#include <QIcon>

// An action's icon whose disabled state is unmistakable: the picture as it
// is while enabled, a faint grey copy while disabled. The style's own
// disabled pixmaps of its monochrome standard icons look as dark as the
// enabled ones (and its coloured ones look grey even when enabled), so a
// toolbar read the other way round.
QIcon toolIcon(const QIcon& source);
