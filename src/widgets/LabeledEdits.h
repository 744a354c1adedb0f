#pragma once

#include <QString>

#include <map>

class QLabel;
class QLineEdit;
class QWidget;

// A window's labelled edits: each QLineEdit comes with a caption QLabel named
// <name>"Label" that is its buddy, and both are found again by the edit's
// objectName. The original toolkit had this as one control; Qt needs the pair
// kept together by hand, so the windows share this registry instead of each
// carrying its own.
//
// The widgets belong to their Qt parent; the registry only points at them.
class LabeledEdits {
public:
    // maxChars <= 0 leaves the edit's length unlimited.
    QLineEdit* add(QWidget* parent, const char* name, const QString& caption, int maxChars);

    // nullptr for a name that was never added.
    QLineEdit* field(const QString& name) const;
    QLabel* label(const QString& name) const;

    // Every edit, ordered by objectName.
    const std::map<QString, QLineEdit*>& fields() const { return fields_; }

private:
    std::map<QString, QLineEdit*> fields_;
    std::map<QString, QLabel*> labels_;
};
