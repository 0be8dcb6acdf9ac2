/*
 * Modal message boxes with plain-text content and a uniform reply.
 */
#include "ui/message_box.h"

#include "ui/command_runner.h"

namespace ui {

QMessageBox::StandardButton ShowMessage(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                        const QString& text, QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton defaultButton) {
  QMessageBox box(icon, title, text, buttons, parent);
  box.setTextFormat(Qt::PlainText);
  // NoButton leaves the choice of default button to Qt.
  if (defaultButton != QMessageBox::NoButton) box.setDefaultButton(defaultButton);
  const NormalCursor normal;
  box.exec();
  // clickedButton is null when the box closes without any button, and then Cancel is returned.
  return box.clickedButton() ? box.standardButton(box.clickedButton()) : QMessageBox::Cancel;
}

// Each default box has only an OK button.
void WarningBox(QWidget* parent, const QString& text) { ShowMessage(parent, QMessageBox::Warning, "Warning", text); }

void InformationBox(QWidget* parent, const QString& text) {
  ShowMessage(parent, QMessageBox::Information, "Information", text);
}

}  // namespace ui
