#pragma once
// The shortcuts of a child window's own actions win over the same keys of the main window
// while the focus is inside the child: Qt would otherwise find both, call the key ambiguous
// and run neither (the client window's Ctrl+P against the Lists menu's).
class QWidget;

namespace ui {

// Watches `window` for the rest of its life; its own actions are the ones with a shortcut
// among its descendants (its menus included). A key whose own action is disabled does
// nothing.
void PreferOwnShortcuts(QWidget& window);

}  // namespace ui
