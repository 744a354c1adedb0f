#pragma once

#include <QString>

#include <cstdint>
#include <functional>

// The main window's decisions that need no widgets: which module window an
// action looks at, when it is enabled, what happens to a file handed to the
// program, and the few value conversions of the menu commands.
namespace MainWindowRules {

// Module numbers whose ButtonLoad/ButtonSave the setup-file actions click
// (1, 3 to 10, 12, 14): calibration (2) has no setup file.
bool hasSetupFile(int currentModule);
// Module numbers with a protocol writer (1 to 10, 12, 14).
bool hasProtocolWriter(int currentModule);

// The module whose window decides whether an action is enabled. Any number
// without such a window of its own falls back to manual control, so after
// start-up (-1) the actions follow the manual-control window.
int setupActionWindow(int currentModule);
int createProtocolWindow(int currentModule);

struct ActionStates {
    bool openIni = false;
    bool saveIni = false;
    bool createProtocol = false;
    bool operator==(const ActionStates&) const = default;
};

// windowVisible(number) says whether the window of that module is shown.
ActionStates actionStates(int currentModule, const std::function<bool(int)>& windowVisible, uint8_t generationState);

// The module menu, its items with their keys, and "Калибровка". One module
// window is open at a time: while one is open neither the menu nor the
// calibration item can open another; while the calibration window is open
// the module menu is off and "Калибровка" only brings that window back.
struct ModuleMenuStates {
    bool modules = true;
    bool calibration = true;
    bool operator==(const ModuleMenuStates&) const = default;
};

ModuleMenuStates moduleMenuStates(bool moduleWindowOpen, bool calibrationWindowOpen);

// The extension of a path: from the last "." of the file name on, the dot
// included; empty when the name has no dot.
QString fileExtension(const QString& path);

// What OpenDocumentFile does with a path.
struct DocumentDecision {
    enum Kind {
        Nothing,          // a protocol file that does not exist
        OpenProtocol,     // ".rtf" / ".xq1"
        RefuseComtrade,   // ".cfg" or ".cff" while an output runs: Beep(100, 100)
        OpenComtrade,     // ".cfg" or ".cff" (2013 single file): the digigrams window reads it
        RejectExtension,  // any other extension: error box
    };
    Kind kind = Nothing;
    // OpenComtrade: the module window to close first (0: none); any other
    // module window shown gives way too.
    int closeModule = 0;
    bool operator==(const DocumentDecision&) const = default;
};

DocumentDecision openDocumentDecision(const QString& path, bool fileExists, uint8_t generationState,
                                      int currentModule);

// The error box of a file that is no protocol: "<ext> — <notProtocol>";
// an empty extension leaves the leading blank.
QString notProtocolText(const QString& extension, const QString& notProtocol);

// The auxiliary supply's voltage byte from the spin's new value.
uint8_t auxVoltageByte(int newValue);

// "AUX DC: 120 В" for status panel 4.
QString auxVoltagePanelText(uint8_t voltage, const QString& auxNow = QStringLiteral("AUX DC:"),
                            const QString& volt = QStringLiteral("В"));

// The help file to open: the path the help item names, else the default
// help file, else empty (open the program's folder instead).
QString helpFile(const QString& hintPath, const std::function<bool(const QString&)>& exists);
inline constexpr const char* DefaultHelpFile = "RE1_Daduro.duv";

} // namespace MainWindowRules
