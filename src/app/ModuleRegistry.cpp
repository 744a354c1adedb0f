/*
 * Keeps a plain list of the registered windows and finds them by class name or module number. A
 * broadcast walks a fixed list of class names and looks each one up, so the order of registration
 * doesn't affect it.
 */
#include "app/ModuleRegistry.h"

void ModuleRegistry::add(ModuleWindow* window)
{
    // Only the pointer is kept: the registry never deletes a window, so a registered one must
    // outlive its use here.
    windows_.push_back(window);
}

void ModuleRegistry::clear()
{
    windows_.clear();
}

ModuleWindow* ModuleRegistry::byClass(const QString& className) const
{
    for (ModuleWindow* w : windows_)
        if (w->className() == className)
            return w;
    return nullptr;
}

ModuleWindow* ModuleRegistry::byNumber(int number) const
{
    // A waveform module runs under its loaded number plus one.
    if (number == ModuleHarmonicsRunning || number == ModuleDigigramsRunning || number == ModuleComplexRunning)
        --number;
    // Windows without a module number report 0, so an idle 0 must not find the first of them. A
    // running 11 has become 10 by now and goes on to the search.
    if (number <= 0)
        return nullptr;
    for (ModuleWindow* w : windows_)
        if (w->moduleNumber() == number)
            return w;
    return nullptr;
}

void ModuleRegistry::broadcast(const QStringList& order, const std::function<void(ModuleWindow&)>& fn) const
{
    // A name with no registered window is skipped, and the rest still get their call.
    for (const QString& name : order)
        if (ModuleWindow* w = byClass(name))
            fn(*w);
}

const QStringList& ModuleRegistry::applyDeviceLimitsOrder()
{
    static const QStringList order{"TByHandsMod",    "TFormSimpleRelays", "TFormPowerRelay", "TFormTimeRelay",
                                   "TFormSlowRelays", "TFormHoldRelay",   "TFormCurPro",     "TFormBiRelay",
                                   "TFormHarmonic",  "TFormComtrade",     "TFormComplexMode"};
    return order;
}

const QStringList& ModuleRegistry::mainsFrequencyOrder()
{
    static const QStringList order{"TByHandsMod",    "TFormCalibr",  "TFormSimpleRelays", "TFormPowerRelay",
                                   "TFormTimeRelay", "TFormSlowRelays", "TFormCurPro",    "TFormBiRelay",
                                   "TFormHarmonic"};
    return order;
}

const QStringList& ModuleRegistry::timeFactorOrder()
{
    static const QStringList order{"TFormHarmonic", "TFormComtrade", "TFormComplexMode"};
    return order;
}

const QStringList& ModuleRegistry::chartColorsOrder()
{
    static const QStringList order{"TFormCurPro", "TFormHarmonic", "TFormComtrade", "TFormComplexMode"};
    return order;
}

ModuleRegistry& moduleRegistry()
{
    static ModuleRegistry registry;
    return registry;
}
