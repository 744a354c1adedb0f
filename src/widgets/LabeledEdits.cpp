#include "widgets/LabeledEdits.h"

#include <QLabel>
#include <QLineEdit>

QLineEdit* LabeledEdits::add(QWidget* parent, const char* name, const QString& caption, int maxChars)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    if (maxChars > 0)
        edit->setMaxLength(maxChars);
    auto* label = new QLabel(caption, parent);
    // Tests and translations reach the caption by this name.
    label->setObjectName(QString::fromLatin1(name) + QStringLiteral("Label"));
    // The caption's mnemonic moves the focus into the edit.
    label->setBuddy(edit);
    fields_[edit->objectName()] = edit;
    labels_[edit->objectName()] = label;
    return edit;
}

QLineEdit* LabeledEdits::field(const QString& name) const
{
    const auto it = fields_.find(name);
    return it == fields_.end() ? nullptr : it->second;
}

QLabel* LabeledEdits::label(const QString& name) const
{
    const auto it = labels_.find(name);
    return it == labels_.end() ? nullptr : it->second;
}
