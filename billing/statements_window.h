#pragma once
// TFrmStatements, "Print Statements": one statement per client with an open balance, through
// a statement form, to the printer or the report viewer. The chosen form, the past-due and
// the label choices are kept in the installed folder's settings ([Statements]); the ranges
// and the inactive choice are not.
#include <memory>

#include "billing/statement_letter_window.h"

namespace Ui {
class TFrmStatements;
}

namespace billing {

class TFrmStatements : public ClientRunWindow {
 public:
  explicit TFrmStatements(ui::WindowHost& host, QWidget* parent = nullptr);
  ~TFrmStatements() override;

 protected:
  void done(int result) override;

 private:
  void saveSettings();
  std::unique_ptr<Ui::TFrmStatements> ui_;
};

}  // namespace billing
