#pragma once

#include "app/ModuleWindow.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// Module numbers (the windows' Tags, CurrentModule, ActiveTestMode).
enum ModuleNumber {
    ModuleIdle = 0,
    ModuleManual = 1,
    ModuleCalibration = 2,
    ModuleSimple = 3,
    ModulePower = 4,
    ModuleTime = 5,
    ModuleDelayed = 6,
    ModuleHold = 7,
    ModuleCurrentProtection = 8,
    ModuleBistable = 9,
    ModuleHarmonicsLoaded = 10,
    ModuleHarmonicsRunning = 11,
    ModuleDigigramsLoaded = 12,
    ModuleDigigramsRunning = 13,
    ModuleComplexLoaded = 14,
    ModuleComplexRunning = 15,
};

// Every window of the program, registered once at start-up; the calls by
// number and the ordered broadcasts go through here, so each broadcast's
// order is written down once.
class ModuleRegistry {
public:
    void add(ModuleWindow* window);
    void clear();

    ModuleWindow* byClass(const QString& className) const;
    // The module window of a number; the running values of the waveform
    // modules (11, 13, 15) find their window too.
    ModuleWindow* byNumber(int number) const;
    const std::vector<ModuleWindow*>& all() const { return windows_; }

    // Calls fn on each registered window of the list, in the list's order.
    void broadcast(const QStringList& order, const std::function<void(ModuleWindow&)>& fn) const;

    // The fixed orders of the broadcasts.
    static const QStringList& applyDeviceLimitsOrder();
    static const QStringList& mainsFrequencyOrder();
    static const QStringList& timeFactorOrder();
    static const QStringList& chartColorsOrder();

private:
    std::vector<ModuleWindow*> windows_;
};

// The program's one registry.
ModuleRegistry& moduleRegistry();
