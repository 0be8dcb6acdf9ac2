#pragma once
// TFrmAutoBillings, "Auto Billing: One" .. "Five": edits one automatic-billing slot of the
// client record the caller holds in edit (the client window's "Edit Auto Billing
// Detail..."). The activity, project (the client's own), timekeeper and cycle are written as
// they are chosen; hours, rate and total are written when the dialog closes. The total
// always shows hours x rate. The caller's Save or Cancel ends the client's edit.
#include <QDialog>
#include <memory>

#include "engine/dataset/qn_table.h"
#include "ui/window_host.h"

namespace Ui {
class TFrmAutoBillings;
}

namespace timeentry {

class TFrmAutoBillings : public QDialog {
  Q_OBJECT

 public:
  // `client`: the caller's Client table on the client, in edit; `slot` 1 to 5 (any other
  // value is slot 1).
  TFrmAutoBillings(ui::WindowHost& host, qn::TQnTable& client, int slot, QWidget* parent = nullptr);
  ~TFrmAutoBillings() override;

  int Slot() const { return slot_; }
  void done(int result) override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void recalculate();

  ui::WindowHost& host_;
  qn::TQnTable& client_;
  int slot_;
  std::unique_ptr<Ui::TFrmAutoBillings> ui_;
  qn::TQnTable activities_{"TblAutoActivity"}, projects_{"TblAutoProject"}, staff_{"TblAutoStaff"};
};

}  // namespace timeentry
