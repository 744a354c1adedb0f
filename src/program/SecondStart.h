#pragma once

#include <QString>

#include <optional>

class SingleInstance;

// The single-instance step of a start, with what the user is told. Nothing
// when this process is to run the program; otherwise the exit code of this
// start: 0 when the running program took the file (or, without one, the
// call to come to the front), 1 when it never took the call, so the file
// was not opened; the user then reads so on standard error and in a box.
// What the guard met on its way (a lock file it had to leave alone) goes to
// standard error either way.
std::optional<int> handOverOrRun(SingleInstance& instance, const QString& commandLineFile);
