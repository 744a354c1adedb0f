#include "app/ProgramShortcuts.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QWidget>

#include <algorithm>

ProgramShortcuts::ProgramShortcuts(QWidget& owner, std::function<void()> refresh)
    : QObject(&owner), owner_(owner), refresh_(std::move(refresh))
{
    QCoreApplication::instance()->installEventFilter(this);
}

bool ProgramShortcuts::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::ShortcutOverride)
        return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    // A key of the number pad names the same key as the main block's.
    const QKeySequence pressed(QKeyCombination(key->modifiers() & ~Qt::KeypadModifier, Qt::Key(key->key())));
    if (!heldByEnabledAction(pressed))
        return QObject::eventFilter(watched, event);
    // The override left unaccepted and unseen by the field: the shortcut
    // map goes on and triggers the action.
    event->ignore();
    return true;
}

bool ProgramShortcuts::heldByEnabledAction(const QKeySequence& key) const
{
    const QList<QAction*> actions = owner_.findChildren<QAction*>();
    const auto holds = [&key](const QAction* action) {
        return action->shortcutContext() == Qt::ApplicationShortcut && action->shortcuts().contains(key);
    };
    if (std::none_of(actions.begin(), actions.end(), holds))
        return false;
    if (refresh_)
        refresh_();
    return std::any_of(actions.begin(), actions.end(),
                       [&holds](const QAction* action) { return holds(action) && action->isEnabled(); });
}
