#pragma once

#include <QAction>

// The exit item of the menu bar. "E&xit " makes the menu bar claim Alt+X as
// the item's mnemonic, and Alt+X is the item's short cut as well. Once the
// menu bar has keyboard focus (a lone Alt, or a menu opened and closed with
// Esc) both are live; Qt then hands the key to one of them, taking turns,
// flagged as ambiguous, and a plain action ignores an ambiguous short cut.
// This one acts on it, so Alt+X ends the program at the first press
// whichever of the two gets the key.
class TExitAction : public QAction {
    Q_OBJECT
public:
    using QAction::QAction;

protected:
    bool event(QEvent* event) override;
};
