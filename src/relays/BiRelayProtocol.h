#pragma once

#include "relays/RelayFieldTables.h"
#include "relays/RelayProtocolParts.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

class SharedTexts;
class TFormBiRelay;

// Everything the bistable relay's protocol shows, taken from the window when
// it is written. The window has no relay kind selector: relayKindLabel and
// relayKindItem of the common part are not printed.
struct BiRelayProtocolInput : RelayProtocolCommon {
    int c = 1; // the selected kind of current: 0 DC, 1 AC
    // The settings of both kinds as the window keeps them (see BiRelaySetup).
    RelayModuleSettings settings;
    QString fnomCaption = QStringLiteral("fном"); // LabeledEditFnom
    QString unomCaption = QStringLiteral("Uном"); // LabeledEditUnom
};

// The protocol document (RTF, code page 1251); it has no picture. The result
// table holds every row and column of the grid as shown, closed by the
// settings row of the selected kind under the columns of the coils.
QByteArray buildBiRelayProtocol(const BiRelayProtocolInput& input, const SharedTexts& shared);

// The window's state as the protocol shows it.
BiRelayProtocolInput biRelayProtocolInput(const TFormBiRelay& window, const QDateTime& when);
