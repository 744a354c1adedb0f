/*
 * Turns module numbers, paths and the generation state into plain values that the caller acts on;
 * nothing is kept between calls. hasSetupFile is the base rule: hasProtocolWriter widens it by
 * calibration, and the two window functions turn those answers into the module number whose
 * visibility actionStates asks for. Window and file checks come in as arguments or callbacks, so
 * these rules open no window or file themselves.
 */
#include "app/MainWindowRules.h"

#include "app/ModuleRegistry.h"

#include <QFileInfo>

namespace MainWindowRules {

bool hasSetupFile(int m)
{
    // The range test counts every number between the two ends, so a module number inserted there
    // is taken to have a setup file.
    return m == ModuleManual || (m >= ModuleSimple && m <= ModuleHarmonicsLoaded) || m == ModuleDigigramsLoaded
        || m == ModuleComplexLoaded;
}

bool hasProtocolWriter(int m)
{
    return hasSetupFile(m) || m == ModuleCalibration;
}

int setupActionWindow(int m)
{
    return hasSetupFile(m) ? m : int(ModuleManual);
}

int createProtocolWindow(int m)
{
    return hasProtocolWriter(m) ? m : int(ModuleManual);
}

ActionStates actionStates(int currentModule, const std::function<bool(int)>& windowVisible, uint8_t generationState)
{
    ActionStates states;
    const bool setupVisible = windowVisible(setupActionWindow(currentModule));
    states.openIni = setupVisible && generationState == 0;
    states.saveIni = setupVisible;
    states.createProtocol = windowVisible(createProtocolWindow(currentModule));
    return states;
}

ModuleMenuStates moduleMenuStates(bool moduleWindowOpen, bool calibrationWindowOpen)
{
    ModuleMenuStates states;
    states.modules = !moduleWindowOpen && !calibrationWindowOpen;
    states.calibration = !moduleWindowOpen;
    return states;
}

QString fileExtension(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    // Searching the bare file name keeps dots in folder names out: "v1.2/report" gives an empty
    // extension, "a.b.cfg" gives ".cfg".
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot);
}

DocumentDecision openDocumentDecision(const QString& path, bool fileExists, uint8_t generationState,
                                      int currentModule)
{
    const QString ext = fileExtension(path);
    const auto is = [&ext](const char* wanted) {
        return ext.compare(QLatin1String(wanted), Qt::CaseInsensitive) == 0;
    };
    DocumentDecision decision;
    if (is(".rtf") || is(".xq1")) {
        // Existence matters for protocol files alone; a missing ".cfg" still yields OpenComtrade.
        decision.kind = fileExists ? DocumentDecision::OpenProtocol : DocumentDecision::Nothing;
    } else if (is(".cfg") || is(".cff")) {
        if (generationState != 0) {
            decision.kind = DocumentDecision::RefuseComtrade;
        } else {
            decision.kind = DocumentDecision::OpenComtrade;
            // Only one module window is open at a time: any other gives way
            // to the digigrams window, which is the one about to show.
            if (currentModule >= ModuleManual && currentModule <= ModuleComplexLoaded &&
                currentModule != ModuleDigigramsLoaded)
                decision.closeModule = currentModule;
        }
    } else {
        decision.kind = DocumentDecision::RejectExtension;
    }
    return decision;
}

QString notProtocolText(const QString& extension, const QString& notProtocol)
{
    return extension + QStringLiteral(" — ") + notProtocol;
}

uint8_t auxVoltageByte(int newValue)
{
    // The value is cut to 16 signed bits before clamping: 300 gives 255, -5 gives 0, and 40000
    // becomes -25536 and so gives 0.
    const int16_t value = int16_t(newValue);
    if (value >= 256)
        return 255;
    if (value < 0)
        return 0;
    return uint8_t(value);
}

QString auxVoltagePanelText(uint8_t voltage, const QString& auxNow, const QString& volt)
{
    return auxNow + QLatin1Char(' ') + QString::number(voltage) + QLatin1Char(' ') + volt;
}

QString helpFile(const QString& hintPath, const std::function<bool(const QString&)>& exists)
{
    if (!hintPath.isEmpty() && exists(hintPath))
        return hintPath;
    const QString fallback = QString::fromLatin1(DefaultHelpFile);
    if (exists(fallback))
        return fallback;
    return {};
}

} // namespace MainWindowRules
