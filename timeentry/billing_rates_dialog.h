#pragma once
// The client's five billing rates with their descriptions and the default rate. The dialog
// shows the client record's values; store() writes what the user left in it into the
// record, which it puts into edit (the client window's Save or Cancel ends that).
#include <QDialog>
#include <memory>

#include "company/session.h"
#include "platform/data/data_set.h"

namespace Ui {
class TFrmBillingRates;
}
class QLineEdit;

namespace timeentry {

class TFrmBillingRates : public QDialog {
 public:
  TFrmBillingRates(const company::Terminology& terms, data::DataSet& client, QWidget* parent = nullptr);
  ~TFrmBillingRates() override;

  // Raises the table component's error when the client record cannot be put into edit.
  void store();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QLineEdit* rateEdit(int n) const;
  QLineEdit* descriptionEdit(int n) const;

  std::unique_ptr<Ui::TFrmBillingRates> form_;
  data::DataSet& client_;
};

// An amount as the client window shows money ("%8.2m"), trimmed.
QString MoneyText(double amount);

}  // namespace timeentry
