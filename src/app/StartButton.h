#pragma once

class QIcon;
class QPushButton;

// The two glyphs of the start buttons (the image list ImageListBitBtns):
// index 0 the idle "start" look, index 1 the running "stop" look.
const QIcon& startButtonGlyph(int index);

// Shows a module's start button as idle (Start) or running (Stop): caption
// from the shared texts, glyph, enabled. While running the button is also
// the window's cancel button: Esc clicks it, so Esc stops the output.
void showStartButton(QPushButton* button, bool running);
