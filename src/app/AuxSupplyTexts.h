#pragma once

#include <QString>

// The auxiliary-supply window's texts that reach beyond the window: what it
// shows for a supply switched off, the word before the voltage in the main
// window's status panel 4, and the label before the voltage that every
// protocol prints. They hold their built-in texts from program
// start; the window's LoadLanguage replaces them ([AUX_DC]).
struct AuxSupplyTexts {
    QString AUX_DC_Off = QStringLiteral("AUX DC выкл.");
    QString AUX_DC_now = QStringLiteral("AUX DC:");
    QString AuxProtocolLabel = QStringLiteral("Оперативное питание");
};

AuxSupplyTexts& auxSupplyTexts();
