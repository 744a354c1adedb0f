#pragma once

#include "relays/RelayFieldTables.h"
#include "relays/RelayProtocolParts.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

class SharedTexts;
class TFormSimpleRelays;

// The simple-relay unit's own words in its protocol; a language file
// replaces them through [SimpleRelays] (the window's LoadLanguage only).
struct SimpleRelayTexts {
    QString Voltage = QStringLiteral("Напряжение");
    QString Frequency = QStringLiteral("Частота");
    QString For = QStringLiteral("при");
    QString TimeOfChange = QStringLiteral("Время изменения");
};
SimpleRelayTexts& simpleRelayTexts();

// Everything the protocol shows, taken from the window when it is written.
struct SimpleRelayProtocolInput : RelayProtocolCommon {
    int c = 1; // 0 DC, 1 AC
    int r = 0; // 0 voltage, 1 current, 2 frequency
    bool stages[4] = {true, true, true, true}; // pick-up, drop-out, operate time, reset time
    bool nominalChecked = false;               // CheckBoxNom
    QString operateTimeCaption;                // LabeledEditTsr
    QString resetTimeCaption;                  // LabeledEditTvz
    QString nominalCaption;                    // LabeledEditNom
    QString pickUpCaption;                     // LabeledEditNsr
    RelayModuleSettings settings;
};

// The printed columns of the result grid for the ticked stages.
QList<int> simpleRelayPrintedColumns(const bool stages[4]);

// The protocol document (RTF, code page 1251); it has no picture.
QByteArray buildSimpleRelayProtocol(const SimpleRelayProtocolInput& input, const SharedTexts& shared,
                                    const SimpleRelayTexts& texts);

// The window's state as the protocol shows it.
SimpleRelayProtocolInput simpleRelayProtocolInput(const TFormSimpleRelays& window, const QDateTime& when);
