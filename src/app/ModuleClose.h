#pragma once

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
