#pragma once

#include "common/RtfWriter.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstdint>

class ManualLimits;
class ManualRampPage;
class ManualVectorPage;
class SharedTexts;
struct DeviceState;

// Texts of manual control's protocol that are not shared texts: the row
// labels of the ramp tables (read from the language file's [Protocol] by
// manual control's LoadLanguage only).
struct ManualProtocolTexts {
    QString Coord_start = QStringLiteral("Начальные");
    QString Coord_end = QStringLiteral("Конечные");
    QString Coord_dt = QStringLiteral("Приращение");
    QString Coord_cur = QStringLiteral("Текущие");
};
ManualProtocolTexts& manualProtocolTexts();

// Everything manual control's protocol shows, taken from the window at the
// moment the protocol is created.
struct ManualProtocolInput {
    // Which value tables: the ramp page's AC or DC tab, or the other pages
    // by generation mode (DC alone, or AC and AC+DC).
    enum class Tables { RampAc, RampDc, Dc, Ac };

    QString appTitle;
    QString caption;   // the window's caption
    QString subtitle;  // the ramp page's caption, only while that page is active
    // Organization, station, attachment, device, tester: label and text.
    QString headerLabels[5];
    QString headerValues[5];
    bool auxPresent = false;
    int auxVoltage = 0;

    Tables tables = Tables::Ac;
    int mode = 0;  // 0 AC, 1 DC, 2 AC+DC
    QString modeItemAc = QStringLiteral("AC");
    QString modeItemDc = QStringLiteral("DC");
    // Ramp values: three groups of eight (amplitude, phase in radians,
    // frequency), each start U, start I, end U, end I, rate U, rate I,
    // current U, current I; DC in the same order of eight.
    double acRamp[24] = {};
    double dcRamp[8] = {};
    // The manual page: DC levels, AC codes, phases (radians), ratios, full scales.
    double dcU = 0.0;
    double dcI = 0.0;
    uint32_t codes[6] = {};
    double phases[2] = {};
    double ratio[2] = {1.0, 1.0};
    int fullScale[2] = {0, 0};

    QByteArray discreteTable;  // the program frame's table, RTF
    QDateTime when;            // taken once when the writer starts
    RtfPageSetup page;
};

// The protocol document (RTF, code page 1251) with the "#Pic" marker where
// the diagram belongs.
QByteArray buildManualProtocol(const ManualProtocolInput& input, const SharedTexts& shared,
                               const ManualProtocolTexts& texts);

// What the window shows that the protocol repeats: its texts and the
// choices on its pages.
struct ManualProtocolView {
    QString caption;
    QString rampTab;       // the ramp page's tab text
    bool rampPage = false; // the ramp page is the one shown
    bool rampDc = false;   // the ramp page's "=" tab is chosen
    QString headerLabels[5];
    QString headerValues[5];
    int mode = 0; // 0 AC, 1 DC, 2 AC+DC
    QString modeItemAc;
    QString modeItemDc;
    int dcPosition[2] = {0, 0}; // the DC sliders
};

// The window's state as the protocol shows it, on the page every protocol
// is written with (the report page setup's margins and orientation).
ManualProtocolInput manualProtocolInput(const ManualProtocolView& view, const ManualVectorPage& vectors,
                                        const ManualRampPage& ramp, const ManualLimits& limits,
                                        const DeviceState& state, const QDateTime& when, const RtfPageSetup& page);

// ---- window texts ----

// The start buttons' captions after a language switch: which of them shows
// Stop for the run the test set reports (a steady output of manual control
// stops on the manual page, its ramp on the ramp page).
struct ManualStartCaptions {
    bool vectorStop = false;  // BtnStartVD
    bool coordStop = false;   // BitBtnStartCoord
};
ManualStartCaptions manualStartCaptions(uint8_t generationState, uint8_t activeTestMode);
