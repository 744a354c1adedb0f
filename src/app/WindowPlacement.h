#pragma once

class QWidget;

// A fixed dialog shows in the middle of its screen, wherever the main window
// is; called as it is shown, when its size is known.
void centreOnScreen(QWidget& window);
