/*
 * Shows the program's modal message boxes: each function converts the table text to a QString
 * through BoxText and calls ui::ShowMessage with the application's display name as the title.
 */
#include "shell/message_boxes.h"

#include <QApplication>
#include <QMessageBox>

#include "ui/message_box.h"
#include "ui/table_text.h"

namespace shell {

QString BoxText(const std::string& text) {
  QString shown = ui::fromTable(text);
  // The replacement must come before the removal: "A\n\r\rB" becomes "A\n\nB", an empty line,
  // whereas removing '\r' first would leave "A\nB".
  shown.replace(QStringLiteral("\n\r\r"), QStringLiteral("\n\n"));
  // Any other carriage return is dropped, so "\r\n" becomes "\n".
  shown.remove(QChar('\r'));
  return shown;
}

void Information(QWidget* parent, const std::string& text) {
  ui::ShowMessage(parent, QMessageBox::Information, QApplication::applicationDisplayName(), BoxText(text));
}

void Warning(QWidget* parent, const std::string& text) {
  ui::ShowMessage(parent, QMessageBox::Warning, QApplication::applicationDisplayName(), BoxText(text));
}

bool Confirm(QWidget* parent, const std::string& text) {
  return ui::ShowMessage(parent, QMessageBox::Question, QApplication::applicationDisplayName(), BoxText(text),
                         QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

}  // namespace shell
