#pragma once
// TFrmCustomFields: the captions of the ten client custom fields, USERFIELD1 to USERFIELD9
// and USERFIELD0 of the Setup record. Client windows opened later read them; the host tells
// open client windows after an accepted dialog.
#include <QDialog>
#include <memory>

#include "engine/dataset/qn_table.h"
#include "ui/window_host.h"

namespace Ui {
class TFrmCustomFields;
}
namespace ui {
class TPOAPlace;
}

namespace shell {

class TFrmCustomFields : public QDialog {
 public:
  explicit TFrmCustomFields(ui::WindowHost& host, QWidget* parent = nullptr);
  ~TFrmCustomFields() override;

  qn::TQnTable& TblSetup() { return setup_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void BtnOkClick();
  void BtnCancelClick();

  std::unique_ptr<Ui::TFrmCustomFields> form_;
  qn::TQnTable setup_{"TblSetup"};
  std::unique_ptr<ui::TPOAPlace> placement_;
};

}  // namespace shell
