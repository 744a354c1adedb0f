#pragma once

#include "relays/RelayFieldTables.h"
#include "relays/RelayProtocolParts.h"
#include "relays/TimeRelayResults.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <array>

class SharedTexts;
class TFormTimeRelay;

// One of the four watched inputs or programmed outputs as the protocol and
// the timing diagram show it.
struct TimeRelayChannel {
    bool ticked = true;     // shown in the input table and the diagram
    QString name;           // the name field, may be empty
    bool startState = false; // its state when Start was clicked (time 0)
};

// Everything the time relay's protocol and timing diagram show, taken from
// the window when they are written.
struct TimeRelayProtocolInput : RelayProtocolCommon {
    int c = 1; // 0 DC, 1 AC
    int r = 0; // 0 voltage, 1 current, 2 frequency
    RelayModuleSettings settings;
    QString nominalCaption; // LabeledEditUFnom: fном, or Uном for a frequency relay

    std::array<TimeRelayChannel, 4> outputs;
    std::array<TimeRelayChannel, 4> inputs;
    // The confirmed transitions of inputs 1 to 4.
    DInResultLists results;

    // Captions of the output group, its name, Tср and Tвз columns, and the
    // title of the input table (manual control's input group).
    QString outputsCaption = QStringLiteral("Дискретные выходы");
    QString nameCaption = QStringLiteral("Название");
    QString tsrCaption = QStringLiteral("Tср, с");
    QString tvzCaption = QStringLiteral("Tвз, с");
    QString inputsCaption = QStringLiteral("Дискретные входы");
    // Prefixes of an unnamed input or output in the diagram.
    QString inputNo = QStringLiteral("Вход №");
    QString outputNo = QStringLiteral("Выход №");
};

namespace TimeRelayReport {

// The frequency relay is tested on AC whatever the kind selector held.
int kindOfCurrent(const TimeRelayProtocolInput& in);
// The level of phase p (0 start, 1 end) of the relay tested.
double level(const TimeRelayProtocolInput& in, int p);
// The printed grid columns: state and time of every ticked input.
QList<int> inputColumns(const TimeRelayProtocolInput& in);

} // namespace TimeRelayReport

// The protocol document (RTF, code page 1251) with the "#Pic" marker where
// the timing diagram belongs.
QByteArray buildTimeRelayProtocol(const TimeRelayProtocolInput& input, const SharedTexts& shared);

// The window's state as the protocol shows it; the input table's title is
// manual control's input group's caption when that window exists, else the
// same words in the language in force.
TimeRelayProtocolInput timeRelayProtocolInput(const TFormTimeRelay& window, const QDateTime& when);
