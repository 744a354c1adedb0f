#pragma once

#include "app/ModuleRegistry.h"
#include "app/OptionsIni.h"

class QCheckBox;

// The default setup files of the modules: loaded once at start-up, their
// check marks and paths stored once when the main window closes. A check
// mark changed during the run takes effect at the next start.

// The module window's "use by default" check box (objectName "CheckBoxDef"),
// or nullptr when the window has none.
QCheckBox* checkBoxDef(ModuleWindow& window);

// Sets every module's check box from the settings, then, in the modules'
// order (complex mode last, after the setups it builds on), loads the
// default setup file of each checked module. The stored path is handed over
// as it is, also when it is empty or names no file: the module then reads
// no keys and takes its defaults. A window without a check box follows its
// stored mark.
void LoadDefaultModuleConfigs(const OptionsFile& options, const ModuleRegistry& registry);
void LoadDefaultModuleConfigs();

// Stores every module's check mark, then, for each checked module whose last
// loaded or saved setup file still exists, that file's path; other stored
// paths stay. Windows not registered or without a check box leave their
// entries as they are. The file is written once, with all of them; false,
// quietly, when it cannot be (it then stays as it was).
bool SaveDefaultModuleConfigs(OptionsFile& options, const ModuleRegistry& registry);
bool SaveDefaultModuleConfigs();
