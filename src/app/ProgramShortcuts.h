#pragma once

#include <QObject>

#include <functional>

class QWidget;

// Makes the keys of a window's program-wide actions win over a text field's
// own use of the same key, in every window of the program: Ctrl+Ins is also
// a field's Copy and Ctrl+Del its delete-a-word, and Qt lets the field keep
// such a key before any shortcut sees it. A key goes to the action only
// while the action can act (refresh brings the actions' enabled states up to
// date first); otherwise the field keeps it, so Ctrl+Ins still copies where
// no protocol can be created. The field's other keys (Ctrl+C) stay its own.
class ProgramShortcuts : public QObject {
public:
    // Watches the whole application for as long as owner lives.
    ProgramShortcuts(QWidget& owner, std::function<void()> refresh);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool heldByEnabledAction(const QKeySequence& key) const;

    QWidget& owner_;
    std::function<void()> refresh_;
};
