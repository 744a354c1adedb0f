#pragma once

#include "relays/PowerRelayFields.h"
#include "relays/RelayProtocolParts.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

class SharedTexts;
class TFormPowerRelay;

// Everything the power relay's protocol shows, taken from the window when it
// is written. The module has no kind of current or relay: the common part's
// kind lines are not printed.
struct PowerRelayProtocolInput : RelayProtocolCommon {
    QString settingsTab = QStringLiteral("Уставки"); // caption of the TabSheetUstav tab
    // Header labels of the four settings tables, table by table: nominals,
    // angles, pick-up values, times.
    QString labels[14] = {QStringLiteral("Uном, В"),  QStringLiteral("Iном, А"),   QStringLiteral("fном, Гц"),
                          QStringLiteral("ф мч, °"),  QStringLiteral("Допуск, °"), QStringLiteral("ф min, °"),
                          QStringLiteral("ф max, °"), QStringLiteral("Uср, В"),    QStringLiteral("Iср, А"),
                          QStringLiteral("Sср, ВА"),  QStringLiteral("Kвз"),       QStringLiteral("Tср, с"),
                          QStringLiteral("Tвз, с"),   QStringLiteral("Tпер, с")};
    PowerRelaySettings settings;
};

// The protocol document (RTF, code page 1251); no picture.
QByteArray buildPowerRelayProtocol(const PowerRelayProtocolInput& input, const SharedTexts& shared);

// The window's state as the protocol shows it (grid copied row by row as
// shown, column widths as laid out).
PowerRelayProtocolInput powerRelayProtocolInput(const TFormPowerRelay& window, const QDateTime& when);
