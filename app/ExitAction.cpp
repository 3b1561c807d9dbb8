/*
 * Triggers the action on every short cut event, even ambiguous ones.
 */
#include "app/ExitAction.h"

#include <QEvent>

bool TExitAction::event(QEvent* event) {
    if (event->type() == QEvent::Shortcut) {
        activate(Trigger);
        return true;
    }
    return QAction::event(event);
}
