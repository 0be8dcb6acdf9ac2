#pragma once
// TFrmPrintForms, "Print Form Letters": one letter per client of the ranges through a form
// letter, to the printer, the report viewer or an RTF file the user may open at once. The
// window keeps no settings.
#include <memory>

#include "billing/statement_letter_window.h"

namespace Ui {
class TFrmPrintForms;
}

namespace billing {

class TFrmPrintForms : public ClientRunWindow {
 public:
  explicit TFrmPrintForms(ui::WindowHost& host, QWidget* parent = nullptr);
  ~TFrmPrintForms() override;

 private:
  std::unique_ptr<Ui::TFrmPrintForms> ui_;
};

}  // namespace billing
