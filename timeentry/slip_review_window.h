#pragma once
// TFrmSlipReview: every slip of the company in a grid, in one of five orders, from which
// slips are opened in the slip window (registered as "FrmTimeSlip"), added, or deleted
// while unbilled. The window holds no lock: editing first tests the slip's lock and lets
// it go at once, and the slip window takes it again.
#include <QWidget>
#include <memory>
#include <vector>

#include "company/slip_review.h"
#include "engine/dataset/qn_table.h"
#include "ui/window_host.h"

namespace Ui {
class TFrmSlipReview;
}
namespace ui {
class TPOAPlace;
}

namespace timeentry {

class TFrmSlipReview : public QWidget {
 public:
  explicit TFrmSlipReview(ui::WindowHost& host, QWidget* parent = nullptr);
  ~TFrmSlipReview() override;
  bool openFailed() const { return openFailed_; }
  qn::TQnTable& table() { return TblSlip; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void SlipTypestoViewCloseUp(int position);
  void DBGridSlipsTitleButtonClick(int column);
  void BtnEditSlipClick();
  void BtnNewSlipClick();
  void BtnDeleteSlipClick();
  void BtnSearchSlipClick();
  void setOrder(int position);
  void inform(const std::string& text);

  ui::WindowHost& host_;
  company::Session& session_;
  std::unique_ptr<Ui::TFrmSlipReview> form_;
  ui::TPOAPlace* placement_;
  std::vector<company::SlipOrder> orders_;
  qn::TQnTable TblSlip{"Slip"};
  bool openFailed_ = false;
};

}  // namespace timeentry
