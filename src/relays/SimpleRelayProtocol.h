#pragma once

#include "relays/RelayFieldTables.h"
#include "common/RtfWriter.h"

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
struct SimpleRelayProtocolInput {
    QString appTitle;
    QString caption; // the window's caption
    // Organization, station, attachment, device, tester.
    QString objectLabels[5];
    QString objectValues[5];
    // Relay type, designation on the scheme, place, nominal.
    QString relayLabels[4];
    QString relayValues[4];

    int c = 1; // 0 DC, 1 AC
    int r = 0; // 0 voltage, 1 current, 2 frequency
    QString currentKindLabel; // LabelType1
    QString currentKindItem;  // ComboBoxACDC's selected item
    QString relayKindLabel;   // LabelType2
    QString relayKindItem;    // ComboBoxRelayType's selected item
    bool stages[4] = {true, true, true, true}; // pick-up, drop-out, operate time, reset time
    bool nominalChecked = false;               // CheckBoxNom
    QString operateTimeCaption;                // LabeledEditTsr
    QString resetTimeCaption;                  // LabeledEditTvz
    QString nominalCaption;                    // LabeledEditNom
    QString pickUpCaption;                     // LabeledEditNsr
    RelayModuleSettings settings;

    bool auxPresent = false;
    int auxVoltage = 0;
    QString auxLabel;

    // The result grid as shown: rows of six cells and the six column widths
    // in pixels.
    QList<QStringList> grid;
    QList<int> columnWidths;

    QDateTime when; // taken once when the writer starts
    RtfPageSetup page;
};

// The printed columns of the result grid for the ticked stages.
QList<int> simpleRelayPrintedColumns(const bool stages[4]);

// The protocol document (RTF, code page 1251); it has no picture.
QByteArray buildSimpleRelayProtocol(const SimpleRelayProtocolInput& input, const SharedTexts& shared,
                                    const SimpleRelayTexts& texts);

// The window's state as the protocol shows it.
SimpleRelayProtocolInput simpleRelayProtocolInput(const TFormSimpleRelays& window, const QDateTime& when);
