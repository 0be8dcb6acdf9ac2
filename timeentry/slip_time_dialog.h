#pragma once
// TFrmSlipTimeInput: the hours of a slip from the time it started and the time it ended.
// Changing either time shows the span in "Total Hours Spent:" (an end before the start shows
// the negative difference in minutes, and OK is then refused); the hours may also be typed.
// The caller fills it with SetSlipTimes, runs it modally and on OK reads the three texts.
#include <QDialog>
#include <memory>
#include <string>

namespace Ui {
class TFrmSlipTimeInput;
}

namespace timeentry {

class TFrmSlipTimeInput : public QDialog {
 public:
  explicit TFrmSlipTimeInput(QWidget* parent = nullptr);
  ~TFrmSlipTimeInput() override;

  // The slip's SL_TIMEBEG and SL_TIMEEND (a text that is no valid time leaves its picker as
  // it is) and the hours box's text.
  void SetSlipTimes(const std::string& begin, const std::string& end, const QString& hours);
  std::string BeginText() const;  // as SL_TIMEBEG stores it
  std::string EndText() const;
  QString HoursText() const;
  double TimeInputHours() const { return timeInputHours_; }

  void done(int result) override;

 private:
  void BegTimeChange();
  void EdHoursExit();

  std::unique_ptr<Ui::TFrmSlipTimeInput> form_;
  double timeInputHours_ = 0;
};

}  // namespace timeentry
