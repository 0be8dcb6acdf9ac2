#pragma once
// TFrmNewCompany: the New Company File command. Asks for the name and the folder (by default
// InstalledFolder / the name's prefix), then on Ok makes the company from the templates
// with a status window, and offers to open it through `openCompany` (the host's own: close
// the current company, open the one at the path, report a failure). Accepted when the
// company was made.
#include <QDialog>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "ui/window_host.h"

namespace Ui {
class TFrmNewCompany;
}

namespace shell {

class TFrmNewCompany : public QDialog {
 public:
  using OpenCompanyCall = std::function<void(const std::filesystem::path& path)>;
  TFrmNewCompany(ui::WindowHost& host, OpenCompanyCall openCompany, QWidget* parent = nullptr);
  ~TFrmNewCompany() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void EdNameChange();
  void EdNameExit();
  void Button3Click();
  void Button1Click();
  bool create(const std::string& name, const std::filesystem::path& folder);

  std::unique_ptr<Ui::TFrmNewCompany> form_;
  ui::WindowHost& host_;
  OpenCompanyCall openCompany_;
};

}  // namespace shell
