#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

class SingleInstance;

// The single-instance step of a start, with what the user is told. Nothing
// when this process is to run the program; otherwise the exit code of this
// start: 0 when the running program took the file (or, without one, the
// call to come to the front), 1 when it never took the call, so the file
// was not opened; the user then reads so on standard error and in a box.
// What the guard met on its way (a lock file it had to leave alone) goes to
// standard error either way. The file is made absolute in the file
// system's bytes of this start's folder; where that name is not whole (the
// folder's name holds bytes that are no UTF-8), the start is refused as
// refuseArgumentsNotWhole refuses an argument, before anything is handed
// over.
std::optional<int> handOverOrRun(SingleInstance& instance, const QString& commandLineFile);

// The start's refusal of arguments the system cannot give the program
// whole: a name whose bytes are no UTF-8 (a CP1251 name from a Windows
// archive, a folder named with a stray byte) reaches Qt with each such byte
// turned into U+FFFD, and that name opens nothing. Such a start opens and
// hands over nothing; it names the argument as well as it can be shown,
// with why, on standard error and in a box in the saved language, and
// ends with 1. Nothing when every argument is whole.
std::optional<int> refuseArgumentsNotWhole(const QList<QByteArray>& rawArguments);
