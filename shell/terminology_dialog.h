#pragma once
// TFrmTerminology: the user's words for clients, activities, projects and timekeepers.
// Shows the session's words; on Ok takes them over (trimmed, cut to 20 characters), saves
// them in "Corrindel.cfg" and, when one changed, says that it takes effect after a restart.
// The host applies the words to its menus after an accepted dialog.
#include <QDialog>
#include <memory>

#include "ui/window_host.h"

namespace Ui {
class TFrmTerminology;
}

namespace shell {

class TFrmTerminology : public QDialog {
 public:
  explicit TFrmTerminology(ui::WindowHost& host, QWidget* parent = nullptr);
  ~TFrmTerminology() override;

 private:
  void BtnOkClick();

  std::unique_ptr<Ui::TFrmTerminology> form_;
  ui::WindowHost& host_;
};

}  // namespace shell
