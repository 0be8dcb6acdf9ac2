#pragma once
// The outcome of a conversion: a heading that says whether it is complete, then its summary
// (one entry a line: each step, and every value changed and record refused) in a scrollable
// read-only text, in a window that fits the screen whatever the length of the list. Save...
// writes the summary to a file of the user's choice (UTF-8).
#include <QDialog>
#include <memory>
#include <string>

namespace Ui {
class ConversionResultWindow;
}

namespace shell {

class ConversionResultWindow : public QDialog {
 public:
  // `summary` is table text (Windows-1252).
  ConversionResultWindow(const QString& heading, const std::string& summary, QWidget* parent = nullptr);
  ~ConversionResultWindow() override;

 private:
  void save();

  std::unique_ptr<Ui::ConversionResultWindow> form_;
};

// The summary one entry a line: the steps' "; " between entries become line breaks.
QString SummaryLines(const std::string& summary);

}  // namespace shell
