#pragma once
// The "Invoice Detail" window: one invoice's values, its slips and the payments applied to
// it, read-only. The client window opens it on the invoice its Invoices page stands on.
#include <QDialog>
#include <memory>

#include "company/session.h"
#include "engine/dataset/qn_table.h"

namespace Ui {
class TFrmInvDetail;
}

namespace billing {

class TFrmInvDetail : public QDialog {
 public:
  // Shows the invoice `invoice` stands on (an Invoice-layout record). openFailed() when a
  // table could not be opened; the catalogue has said why.
  TFrmInvDetail(const company::Session& session, data::DataSet& invoice, QWidget* parent = nullptr);
  ~TFrmInvDetail() override;

  bool openFailed() const { return openFailed_; }

 private:
  std::unique_ptr<Ui::TFrmInvDetail> form_;
  std::unique_ptr<qn::TQnTable> tblSlip_, tblPayments_, tblPaymentH_;
  bool openFailed_ = false;
};

}  // namespace billing
