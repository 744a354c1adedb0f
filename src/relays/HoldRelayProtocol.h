#pragma once

#include "relays/RelayFieldTables.h"
#include "relays/RelayProtocolParts.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

class SharedTexts;
class TFormHoldRelay;

// Everything the hold relay's protocol shows, taken from the window when it
// is written. The relay kind line is relayKindLabel/relayKindItem of the
// common part ("Раб./удерж. обмотки: U / I").
struct HoldRelayProtocolInput : RelayProtocolCommon {
    int q = 0;         // the work quantity (0 U, 1 I); the hold windings take the other
    int dOutCount = 1; // hold windings, 1..4
    QString dOutCountLabel = QStringLiteral("Обмоток удержания");
    bool stages[3] = {true, true, true}; // pick-up, release, hold
    RelayModuleSettings settings;
    // The module's texts: the release and hold suffixes and the table titles.
    QString ot = QStringLiteral("от");
    QString ud = QStringLiteral("уд");
    QString WorkWinding = QStringLiteral("Рабочая обмотка");
    QString HoldWinding = QStringLiteral("Обмотка удержания");
};

namespace HoldRelayReport {

// The work quantity held to the two the module knows, and the hold quantity.
int workQuantity(const HoldRelayProtocolInput& in);
int holdQuantity(const HoldRelayProtocolInput& in);
// Hold windings held to 1..4: the grid has columns for four at most.
int windings(const HoldRelayProtocolInput& in);
// The work table's grid columns: the number, then value and time of each
// ticked work stage.
QList<int> workColumns(const bool stages[3]);
// Hold winding k's grid columns: the number, its value and time; only the
// number while the grid has no columns for it yet (the run stopped before
// the winding was reached).
QList<int> holdColumns(int k, int gridColumns);

} // namespace HoldRelayReport

// The protocol document (RTF, code page 1251); it has no picture.
QByteArray buildHoldRelayProtocol(const HoldRelayProtocolInput& input, const SharedTexts& shared);

// The window's state as the protocol shows it.
HoldRelayProtocolInput holdRelayProtocolInput(const TFormHoldRelay& window, const QDateTime& when);
