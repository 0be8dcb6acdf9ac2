/*
 * Installs one application-wide event filter that switches every QLabel to plain text when the
 * label is polished, which happens before its first paint.
 */
#include "ui/plain_labels.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>

namespace ui {
namespace {

class PlainLabels : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Polish)
      if (auto* label = qobject_cast<QLabel*>(watched)) label->setTextFormat(Qt::PlainText);
    // Returning false lets the polish event go on to the label as usual.
    return false;
  }
};

}  // namespace

QObject* ShowLabelsAsPlainText(QCoreApplication& application) {
  auto* filter = new PlainLabels(&application);
  application.installEventFilter(filter);
  return filter;
}

}  // namespace ui
