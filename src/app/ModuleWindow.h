#pragma once

#include "common/OutputRecords.h"

#include <QColor>
#include <QString>

#include <cstdint>

class IniFile;
class QWidget;

// The six colours of the program's charts, as the settings window keeps them.
struct ChartColors {
    QColor VectorU;
    QColor VectorI;
    QColor CurveSet;
    QColor CurveResult;
    QColor DInOn;
    QColor DInOff;
};

// What the main window and the link's handlers call on a window. There is
// no common base class of the windows themselves (each derives from its Qt
// class); each implements this interface and registers under its class name
// and, for the modules, its module number. Every operation defaults to doing
// nothing, so a window implements only what it has.
class ModuleWindow {
public:
    virtual ~ModuleWindow() = default;

    // "TByHandsMod", "TFormSimpleRelays"... as the window's class is named.
    virtual QString className() const = 0;
    // The module number (the window's Tag); 0 for windows that are no module.
    virtual int moduleNumber() const { return 0; }
    virtual QWidget* widget() = 0;

    // Calls by number (by CurrentModule or by ActiveTestMode).
    virtual void CreateProtocol() {}
    virtual void ButtonLoadClick() {}
    virtual void ButtonSaveClick() {}
    virtual void ShowOutputState(uint8_t /*running*/) {}
    virtual void OnOutputStarted(uint32_t /*deviceTime*/) {}
    virtual void OnDInChanged(const TOutputSnapshot& /*snapshot*/) {}
    virtual void ShowTestResult() {}

    // Broadcasts, each walked in its own fixed order.
    virtual void LoadLanguage(const IniFile& /*language*/) {}
    virtual void LoadSetupFile() {}
    virtual void ApplyDeviceLimits() {}
    virtual void OnMainsFrequency(uint32_t /*code*/, bool /*synchronised*/) {}
    virtual void OnTimeFactorChanged() {}
    virtual void ApplyChartColors(const ChartColors& /*colors*/) {}

    // Default setups: the path of the setup file the window last loaded or
    // saved in this run (empty when none), and loading one by path.
    virtual QString lastSetupPath() const { return {}; }
    virtual void LoadSetupFileFrom(const QString& /*path*/) {}
};
