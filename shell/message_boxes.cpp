#include "shell/message_boxes.h"

#include <QApplication>
#include <QMessageBox>

#include "ui/table_text.h"

namespace shell {

QString BoxText(const std::string& text) {
  QString shown = ui::fromTable(text);
  shown.replace(QStringLiteral("\n\r\r"), QStringLiteral("\n\n"));
  shown.remove(QChar('\r'));
  return shown;
}

void Information(QWidget* parent, const std::string& text) {
  QMessageBox::information(parent, QApplication::applicationDisplayName(), BoxText(text));
}

void Warning(QWidget* parent, const std::string& text) {
  QMessageBox::warning(parent, QApplication::applicationDisplayName(), BoxText(text));
}

bool Confirm(QWidget* parent, const std::string& text) {
  return QMessageBox::question(parent, QApplication::applicationDisplayName(), BoxText(text),
                               QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

}  // namespace shell
