#pragma once
// TFrmMenuSecurity: the lowest security level of each rights key shown in the dialog (Menu
// rows marked "Y"), with the descriptions in the user's words.
#include <QDialog>
#include <memory>

#include "engine/dataset/qn_table.h"
#include "ui/window_host.h"

namespace Ui {
class TFrmMenuSecurity;
}
namespace ui {
class TPOAPlace;
}

namespace shell {

class TFrmMenuSecurity : public QDialog {
 public:
  explicit TFrmMenuSecurity(ui::WindowHost& host, QWidget* parent = nullptr);
  ~TFrmMenuSecurity() override;

  qn::TQnTable& TblMenu() { return table_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void FormCreate();
  void Button1Click();

  std::unique_ptr<Ui::TFrmMenuSecurity> form_;
  ui::WindowHost& host_;
  qn::TQnTable table_{"TblMenu"};
  std::unique_ptr<ui::TPOAPlace> placement_;
};

}  // namespace shell
