/*
 * Builds the group with its check box and two buttons and hands back plain pointers to them. The
 * group belongs to parent and the controls to the group, so the returned struct owns nothing and
 * must not be used after they are gone.
 */
#include "widgets/SetupFileBox.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>

SetupFileBox buildSetupFileBox(QWidget* parent, const QString& defaultCaption, Qt::Orientation orientation,
                               std::function<void()> load, std::function<void()> save)
{
    SetupFileBox box;
    box.GroupBoxLoadSave = new QGroupBox(QStringLiteral("Параметры"), parent);
    box.GroupBoxLoadSave->setObjectName(QStringLiteral("GroupBoxLoadSave"));
    auto* layout = new QBoxLayout(orientation == Qt::Horizontal ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom,
                                  box.GroupBoxLoadSave);
    box.CheckBoxDef = new QCheckBox(defaultCaption, box.GroupBoxLoadSave);
    box.CheckBoxDef->setObjectName(QStringLiteral("CheckBoxDef"));
    box.ButtonLoad = new QPushButton(QStringLiteral("Открыть файл"), box.GroupBoxLoadSave);
    box.ButtonLoad->setObjectName(QStringLiteral("ButtonLoad"));
    box.ButtonSave = new QPushButton(QStringLiteral("Сохранить файл"), box.GroupBoxLoadSave);
    box.ButtonSave->setObjectName(QStringLiteral("ButtonSave"));
    // The button is also the connection's context, so the callback is kept until the button goes;
    // whatever it captures by reference has to last that long.
    QObject::connect(box.ButtonLoad, &QPushButton::clicked, box.ButtonLoad, std::move(load));
    QObject::connect(box.ButtonSave, &QPushButton::clicked, box.ButtonSave, std::move(save));
    layout->addWidget(box.CheckBoxDef);
    layout->addWidget(box.ButtonLoad);
    layout->addWidget(box.ButtonSave);
    return box;
}
