#pragma once
// TInputDialog: asks for one new code (a project, timekeeper or activity), in mode 4 for
// the current and the new password, in mode 5 for a first password typed twice. The caller
// sets Tag before showing it and, after an accepted result, reads InputText() (and
// NewPasswordText() in modes 4 and 5). An empty code is never accepted: OK then cancels.
#include <QDialog>
#include <memory>
#include <string>

#include "company/session.h"

namespace Ui {
class TInputDialog;
}

namespace ui {

class TInputDialog : public QDialog {
 public:
  enum Mode { NewProject = 1, NewTimekeeper = 2, NewActivity = 3, ChangePassword = 4, FirstPassword = 5 };

  explicit TInputDialog(const company::Terminology& terms, QWidget* parent = nullptr);
  ~TInputDialog() override;

  int Tag = 0;
  // The inputs in Windows-1252.
  std::string InputText() const;
  std::string NewPasswordText() const;
  // Laid out for its mode before it shows, so that whoever watches it appear reads its caption.
  void setVisible(bool visible) override;

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void FormActivate();
  void passwordInput(const char* caption, const char* first, const char* second);
  bool passwordMode() const { return Tag == ChangePassword || Tag == FirstPassword; }
  void OKBtnClick();

  std::unique_ptr<Ui::TInputDialog> form_;
  company::Terminology terms_;
};

}  // namespace ui
