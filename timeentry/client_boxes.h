#pragma once
// The message boxes of the client window and its dialogs, replaceable so that tests record
// them instead of waiting on a modal box.
#include <QMessageBox>
#include <QString>
#include <functional>

#include "ui/message_box.h"

namespace timeentry {

struct ClientBoxes {
  std::function<void(QWidget* parent, const QString& text)> information = [](QWidget* parent, const QString& text) {
    ui::ShowMessage(parent, QMessageBox::Information, parent ? parent->window()->windowTitle() : QString(), text);
  };
  // A question with the given buttons; the one pressed.
  std::function<QMessageBox::StandardButton(QWidget* parent, const QString& text, QMessageBox::StandardButtons)> ask =
      [](QWidget* parent, const QString& text, QMessageBox::StandardButtons buttons) {
        return ui::ShowMessage(parent, QMessageBox::Question, parent ? parent->window()->windowTitle() : QString(),
                               text, buttons);
      };
};

}  // namespace timeentry
