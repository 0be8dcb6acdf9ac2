#pragma once
// The "Receive Funds" dialog: the date, amount and description of a fund row its opener has
// appended and will post (OK) or cancel.
#include <QDialog>
#include <memory>

#include "platform/data/data_set.h"

namespace Ui {
class TFrmReceiveFunds;
}

namespace billing {

class TFrmReceiveFunds : public QDialog {
 public:
  // `fund` is a Fund-layout dataset in insert; the edits write its DATE, AMOUNT and DESC.
  explicit TFrmReceiveFunds(data::DataSet& fund, QWidget* parent = nullptr);
  ~TFrmReceiveFunds() override;

 private:
  std::unique_ptr<Ui::TFrmReceiveFunds> form_;
};

}  // namespace billing
