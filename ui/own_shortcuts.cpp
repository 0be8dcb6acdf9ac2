#include "ui/own_shortcuts.h"

#include <QAction>
#include <QKeyEvent>
#include <QWidget>

namespace ui {

namespace {

class OwnShortcuts : public QObject {
 public:
  explicit OwnShortcuts(QWidget& window) : QObject(&window), window_(window) { window.installEventFilter(this); }

 protected:
  // A key that one of the window's actions takes is claimed from the shortcut map (the
  // override) and, when it arrives as a key press nobody inside took, runs the action.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != &window_ || (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress))
      return false;
    auto* key = static_cast<QKeyEvent*>(event);
    QAction* action = ownAction(QKeySequence(key->keyCombination()));
    if (!action) return false;
    // A disabled own command keeps its key: the main window's does not run in its place.
    if (event->type() == QEvent::KeyPress && action->isEnabled()) action->trigger();
    key->accept();
    return true;
  }

 private:
  QAction* ownAction(const QKeySequence& keys) const {
    for (QAction* action : window_.findChildren<QAction*>())
      if (!action->shortcut().isEmpty() && action->shortcut() == keys) return action;
    return nullptr;
  }

  QWidget& window_;
};

}  // namespace

void PreferOwnShortcuts(QWidget& window) { new OwnShortcuts(window); }

}  // namespace ui
