#pragma once

#include "relays/RelayFieldTables.h"
#include "relays/RelayProtocolParts.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

class SharedTexts;
class TFormSlowRelays;

// Everything the delayed relay's protocol shows, taken from the window when
// it is written.
struct SlowRelayProtocolInput : RelayProtocolCommon {
    int c = 1; // 0 DC, 1 AC
    int r = 0; // 0 voltage, 1 current, 2 frequency
    bool stages[3] = {true, true, true}; // pick-up, drop-out, surge or dip
    QString ufCaption;      // LabeledEditUF: fном, or Uном for a frequency relay
    QString nominalCaption; // LabeledEditNom
    QString pulseCaption;   // LabeledEditPike
    RelayModuleSettings settings;
};

// The printed columns of the result grid for the ticked stages: the number
// always, value and time of each ticked ramp stage, the surge/dip mark.
QList<int> slowRelayPrintedColumns(const bool stages[3]);

// The protocol document (RTF, code page 1251); it has no picture.
QByteArray buildSlowRelayProtocol(const SlowRelayProtocolInput& input, const SharedTexts& shared);

// The window's state as the protocol shows it.
SlowRelayProtocolInput slowRelayProtocolInput(const TFormSlowRelays& window, const QDateTime& when);
