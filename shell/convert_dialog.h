#pragma once
// TFrmConvert: the Convert Data From v3.0 command. Asks for the folder of the earlier
// version's tables (by default the user's home folder), then on Ok converts them into the
// open company (company/conversion.h) with a status window of the nine steps, and closes
// after the result window (shell/conversion_result_window.h) has shown the summary. A folder
// without the earlier version's setup table, or a company that already holds data, is
// refused with a box and the dialog stays open; so does a fault outside the steps.
#include <QDialog>
#include <filesystem>
#include <memory>

#include "ui/window_host.h"

namespace Ui {
class TFrmConvert;
}

namespace shell {

class TFrmConvert : public QDialog {
 public:
  explicit TFrmConvert(ui::WindowHost& host, QWidget* parent = nullptr);
  ~TFrmConvert() override;

 private:
  void Button3Click();
  void Button1Click();
  void convert(const std::filesystem::path& folder);

  std::unique_ptr<Ui::TFrmConvert> form_;
  ui::WindowHost& host_;
};

}  // namespace shell
