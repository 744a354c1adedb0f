#pragma once

#include <QString>

// A grid reports its cell text after every keystroke and once more,
// unchanged, when the cell editor closes; only that repeat is an edit.
class GridEditCommit {
public:
    // True when text equals the text reported last (the edit is taken);
    // otherwise text is only remembered. Starts from "!!!", which no
    // number equals, so the first report of a session is never taken.
    bool take(const QString& text);

private:
    QString last_ = QStringLiteral("!!!");
};
