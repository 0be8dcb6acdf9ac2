#pragma once
// TFrmCreateTim: the three-page wizard that writes the open company's remote data file for
// Fieldclock (company/remote_export.h): an introduction, the destination, then Finish runs
// the export with a progress bar. The file's name is kept as the last remote file in
// "Corrindel.cfg". Opened modal from the main window's "Create Data for FieldCLOCK" items.
#include <QDialog>
#include <functional>
#include <memory>

#include "company/remote_export.h"

namespace Ui {
class TFrmCreateTim;
}
namespace ui {
class WindowHost;
}

namespace timeentry {

class TFrmCreateTim : public QDialog {
 public:
  explicit TFrmCreateTim(ui::WindowHost& host, QWidget* parent = nullptr);
  ~TFrmCreateTim() override;

  Ui::TFrmCreateTim& form() { return *form_; }
  int Step() const { return step_; }

  // The dialogs (standard ones when empty; tests answer in their place).
  std::function<QString(const QString& start)> chooseFile;
  std::function<void(const QString& text)> warn;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void next();
  void back();
  void browse();
  void showStep();
  void runExport();
  void warning(const std::string& text);

  std::unique_ptr<Ui::TFrmCreateTim> form_;
  ui::WindowHost& host_;
  std::unique_ptr<company::RemoteExport> export_;
  int step_ = 1;
  int steps_ = 1;
};

}  // namespace timeentry
