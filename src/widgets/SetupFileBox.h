#pragma once

#include <Qt>

#include <functional>

class QCheckBox;
class QGroupBox;
class QPushButton;
class QString;
class QWidget;

// The group "Параметры" of every module with setup files: the "use by
// default" box the default setups are stored by, and the buttons that open
// and save the file.
struct SetupFileBox {
    QGroupBox* GroupBoxLoadSave = nullptr;
    QCheckBox* CheckBoxDef = nullptr;
    QPushButton* ButtonLoad = nullptr;
    QPushButton* ButtonSave = nullptr;
};

// The group with its three controls laid out along orientation, the buttons
// calling load and save.
SetupFileBox buildSetupFileBox(QWidget* parent, const QString& defaultCaption, Qt::Orientation orientation,
                               std::function<void()> load, std::function<void()> save);
