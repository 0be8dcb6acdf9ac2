#pragma once
// The program's modal boxes, each with its buttons, over texts in Windows-1252. A text's
// LF CR CR (the way the program's messages break paragraphs) shows as an empty line.
#include <QString>
#include <string>

class QWidget;

namespace shell {

QString BoxText(const std::string& text);
void Information(QWidget* parent, const std::string& text);
void Warning(QWidget* parent, const std::string& text);
// Yes and No; true for Yes.
bool Confirm(QWidget* parent, const std::string& text);

}  // namespace shell
