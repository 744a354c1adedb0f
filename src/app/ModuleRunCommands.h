#pragma once

#include <cstdint>

class CommandSender;
class DInTiming;
class OutputUpdate;

// The start and stop commands of a module's run, alike in the relay windows
// and the current-protection window.

enum class RunWrite { NotSent, Sent, Failed };

// A start forgets the run clocks, which live in the main window; without one
// (a window test) the inputs' first-change times are forgotten still.
void clearRunClocks(DInTiming& inputs);

// The run's bookkeeping (this module runs, its watched input, the inputs'
// times and the run clocks forgotten), then the start command with the block
// in force in one write: cmdStartDc with the DC block, else cmdStartAc with
// the AC block. The caller has checked the link.
RunWrite writeStartCommand(CommandSender& sender, const OutputUpdate& update, DInTiming& inputs, bool dc,
                           int module, int watchedInput);

// cmdStop in one write, when the link is ready (NotSent without it).
RunWrite writeStopCommand(CommandSender* sender);
