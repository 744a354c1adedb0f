#pragma once

#include "widgets/SetupDialogTexts.h"
#include "relays/RelayFieldTables.h"
#include "common/SetupFileFrame.h"

#include <QString>

class IniFile;

// The simple-relay module's setup file ("SimpleRelays"): the frame's [Head]
// with the relay description and [Maximums], then the settings of every
// kind of current and relay at once in [Ustavki] and the test parameters in
// [Parameters]. Key names end in the decimal indices without separators
// (Kvz12 is ReturnRatio[1][2], kT0_101 is PreFactor[1][0][1]).
struct SimpleRelaySetup {
    SetupHeader header;
    // The members the simple relay uses (not the delayed relay's steps,
    // DcLevel[2], AcLevel[2], Freq[4] and Freq[5]).
    RelayModuleSettings settings;
    // The ramp rates of each channel and of the frequency as the last start
    // computed them: they travel with the file, and every start computes
    // them again.
    double dcRate[2] = {0.0, 0.0};
    double acRate[2] = {0.0, 0.0};
    double freqRate[2] = {50.0, 50.0};
    bool nominalChecked = false; // CheckBoxNom
    int watchedInput = 0;        // ComboBoxDIn, 0..3
    bool stages[4] = {true, true, true, true};
    int currentKind = 1;         // ComboBoxACDC: 0 DC, 1 AC
    int relayKind = 0;           // ComboBoxRelayType: 0 U, 1 I, 2 f
    int repetitions = 1;         // UpDownCount, 1..10
};

// The frame of the module's file.
SetupFileFrame simpleRelaySetupFrame();

// Every key in the order the Windows program wrote them; sections and keys
// of other modules already in ini stay.
void writeSimpleRelaySetup(IniFile& ini, const SimpleRelaySetup& setup);

// Reads every key with its default (a manual-control file thus gives the
// header, the maxima and the simple relay's defaults). Indices are brought
// into range (watched input 0..3, kinds, repetitions 1..10) and every value
// that a field edits is held within that field's limits (a pause down to 0),
// so a damaged file never indexes past an array or stalls a timer; a number
// that does not parse gives its default. current is the window's state
// before loading: CurDIn defaults to its watched input, and a missing
// kT0_<c><r>0 to its StepFactor[c][r][1] (the value that member holds when
// the key is read).
SimpleRelaySetup readSimpleRelaySetup(const IniFile& ini, const RelayModuleSettings& current,
                                      int currentWatchedInput, const RelayDeviceLimits& device = {});

// The texts of the module's setup-file dialogs as the language has them.
struct SimpleRelayDialogTexts : SetupDialogTexts {
    SimpleRelayDialogTexts()
        : SetupDialogTexts{QStringLiteral("Открыть файл конфигурации"),
                           QStringLiteral("Сохранить файл конфигурации (Проверка простых реле)"),
                           QStringLiteral("Параметры конфигурации|*.ini|Все файлы|*.*"),
                           QStringLiteral("Параметры конфигурации|*.ini|Все файлы|*.*")}
    {
    }
};
// The relay windows share these texts ([Strings] of a language file).
SimpleRelayDialogTexts& simpleRelayDialogTexts();
// Reloads them (SetupDialogTexts::load).
void loadRelayDialogTexts(const IniFile& language);

Dialogs::FileRequest simpleRelayOpenDialog(const QString& fileName);
Dialogs::FileRequest simpleRelaySaveDialog(const QString& fileName);
