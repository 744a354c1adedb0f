#include "app/DefaultSetups.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QWidget>

QCheckBox* checkBoxDef(ModuleWindow& window)
{
    QWidget* widget = window.widget();
    return widget ? widget->findChild<QCheckBox*>(QStringLiteral("CheckBoxDef")) : nullptr;
}

void LoadDefaultModuleConfigs(const OptionsFile& options, const ModuleRegistry& registry)
{
    const IniFile ini = options.read();
    auto marked = [&ini](const DefaultSetupModule& module) {
        return ini.ReadBool(OptionsKeys::Checkmarks, module.key, false);
    };

    for (const DefaultSetupModule& module : defaultSetupModules()) {
        if (ModuleWindow* window = registry.byClass(module.className))
            if (QCheckBox* box = checkBoxDef(*window))
                box->setChecked(marked(module));
    }

    for (const DefaultSetupModule& module : defaultSetupModules()) {
        ModuleWindow* window = registry.byClass(module.className);
        if (!window)
            continue;
        QCheckBox* box = checkBoxDef(*window);
        if (box ? !box->isChecked() : !marked(module))
            continue;
        // No existence test: a module handed an empty path or a file that
        // has gone finds none of its keys and takes its defaults, and its
        // stored path is not written back while the file does not exist.
        window->LoadSetupFileFrom(ini.ReadString(OptionsKeys::Paths, module.key, QString()));
    }
}

void LoadDefaultModuleConfigs()
{
    LoadDefaultModuleConfigs(OptionsIni(), moduleRegistry());
}

bool SaveDefaultModuleConfigs(OptionsFile& options, const ModuleRegistry& registry)
{
    // Every mark and path in one save of the file, not one save each.
    OptionsFile::Batch batch(options);
    for (const DefaultSetupModule& module : defaultSetupModules()) {
        ModuleWindow* window = registry.byClass(module.className);
        QCheckBox* box = window ? checkBoxDef(*window) : nullptr;
        if (box && !options.setCheckmark(module.key, box->isChecked()))
            return false;
    }

    for (const DefaultSetupModule& module : defaultSetupModules()) {
        ModuleWindow* window = registry.byClass(module.className);
        QCheckBox* box = window ? checkBoxDef(*window) : nullptr;
        if (!box || !box->isChecked())
            continue;
        const QString path = window->lastSetupPath();
        if (path.isEmpty() || !QFileInfo(path).isFile())
            continue;
        if (!options.setDefaultPath(module.key, path))
            return false;
    }
    return batch.commit();
}

bool SaveDefaultModuleConfigs()
{
    return SaveDefaultModuleConfigs(OptionsIni(), moduleRegistry());
}
