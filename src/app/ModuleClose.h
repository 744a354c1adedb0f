#pragma once

#include <functional>

class QCloseEvent;
class QWidget;

// The close rule every module window shares: while an output of the
// module's own run goes on (GenerationState not 0, ActiveTestMode one of the
// module's run numbers) the window stays open and says so in a warning box,
// shown without a modal loop of its own so the run's events go on.

// GenerationState is not 0 and ActiveTestMode is runNumber (or, for the
// waveform windows, alsoNumber: their loaded and playing numbers).
bool moduleRunActive(int runNumber, int alsoNumber = 0);

// True when the window may close; otherwise shows the warning box ("CantCloseBox").
bool mayCloseDuringRun(QWidget* window, bool ownRunActive);

// A module window's close event: ignored unless mayClose (its
// FormCloseQuery); otherwise accepted, and formClose (its FormClose) runs.
void takeModuleClose(QCloseEvent* event, bool mayClose, const std::function<void()>& formClose);

// What a module window's FormClose does: the main window's module and
// calibration menus, which opening the window took away, are enabled again.
void giveModuleMenusBack();
