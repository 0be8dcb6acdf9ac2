#pragma once
// TFrmFinalize, "Finalize Billing": asked once the invoices of a run are printed. Finalize
// Invoices accepts (the run is finalized); Do Not Finalize Invoices rejects, and so does
// closing it any other way (Escape), which leaves the company's tables untouched.
#include <QDialog>
#include <memory>

namespace Ui {
class TFrmFinalize;
}

namespace billing {

class TFrmFinalize : public QDialog {
 public:
  explicit TFrmFinalize(QWidget* parent = nullptr);
  ~TFrmFinalize() override;

 private:
  std::unique_ptr<Ui::TFrmFinalize> ui_;
};

}  // namespace billing
