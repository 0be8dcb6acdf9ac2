#pragma once
// The program's modal message boxes. Their text is always plain: names from tables and texts
// from files go into messages, and Qt's automatic format would take HTML in them as markup.
#include <QMessageBox>
#include <QString>
#include <functional>

namespace ui {

// The box with its buttons; the button pressed (Escape gives the escape button, as Qt's own
// boxes answer).
QMessageBox::StandardButton ShowMessage(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                        const QString& text, QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

// A message a window tells, as its replaceable dialogs take it (tests record them instead).
using MessageDialog = std::function<void(QWidget*, const QString&)>;
// The default ones: a box titled "Warning" or "Information" with its icon.
void WarningBox(QWidget* parent, const QString& text);
void InformationBox(QWidget* parent, const QString& text);

}  // namespace ui
