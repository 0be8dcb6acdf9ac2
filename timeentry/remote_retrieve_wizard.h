#pragma once
// TFrmRetrieveTim, "Retrieve Data from FieldCLOCK": the six-page wizard that stages a
// remote data file, shows its new and changed clients, activities and projects and its
// slips with a "Merge" tick each, and merges the ticked records into the open company
// (company/remote_retrieval.h does the work). Modal; the caller frees it.
//
// After a read that failed, or a merge that left records out, the file is not offered for
// deletion: what was not taken over would be lost with it.
#include <QDialog>
#include <QMessageBox>
#include <functional>
#include <memory>

#include "company/remote_data_file.h"
#include "ui/window_host.h"

class QLabel;

namespace Ui {
class TFrmRetrieveTim;
}
namespace ui {
class DbGrid;
}
namespace company {
class RemoteRetrieval;
}

namespace timeentry {

class TFrmRetrieveTim : public QDialog {
  Q_OBJECT

 public:
  // What the wizard asks and tells; Qt's boxes by default, tests replace them.
  struct Dialogs {
    std::function<QString(QWidget*, const QString& start)> openFile;  // empty: cancelled
    // Yes / No, `defaultAnswer` taken by Enter.
    std::function<bool(QWidget*, const QString&, QMessageBox::StandardButton defaultAnswer)> confirm;
    std::function<void(QWidget*, const QString&)> warning;
  };

  explicit TFrmRetrieveTim(ui::WindowHost& host, QWidget* parent = nullptr);
  ~TFrmRetrieveTim() override;

  Dialogs dialogs;
  int Step() const { return step_; }
  ui::DbGrid& Grid(company::RemoteSection section) const;
  company::RemoteRetrieval& Retrieval() const { return *retrieval_; }

  void BtnNextClick();
  void BtnBackClick();
  void BtnBrowseClick();

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void setButtons();
  void showStep();
  bool load();
  void markMoney();  // the staged amounts show as money
  void merge();
  void cellClicked(company::RemoteSection section, int column);
  void selectAll(company::RemoteSection section, bool on);
  QLabel* rightsNote(company::RemoteSection section) const;

  ui::WindowHost& host_;
  std::unique_ptr<Ui::TFrmRetrieveTim> ui_;
  std::unique_ptr<company::RemoteRetrieval> retrieval_;
  ui::DbGrid* grids_[4] = {};
  int step_ = 1;
  bool merged_ = false;
};

}  // namespace timeentry
