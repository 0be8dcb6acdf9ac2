#pragma once
// TFrmPrintLabels, "Print Queued Labels & Envelopes": prints the company's label queue on
// sheets of labels ("Label Options") or on envelopes with the company's return address
// ("Envelope Options"). The grid marks the rows to print (one click on "Print"), Mark All,
// Unmark All and Remove All work on the whole queue, and "Edit Label Info..." shows a row in
// its record dialog. Paper, sheet, offsets and fonts are the user's settings, read at opening
// and written after every run.
#include <QDialog>
#include <QMessageBox>
#include <functional>
#include <memory>
#include <optional>

#include "company/reports/labels.h"
#include "engine/dataset/qn_table.h"
#include "report/label_shell.h"
#include "ui/dataset_table_model.h"
#include "ui/message_box.h"
#include "ui/window_host.h"

class QLineEdit;
namespace Ui {
class TFrmPrintLabels;
}
namespace report {
class TReportSystem;
}

namespace reports {

class TFrmPrintLabels : public QDialog {
  Q_OBJECT

 public:
  // What the window asks and tells; Qt's boxes by default.
  struct Dialogs {
    ui::MessageDialog warning = ui::WarningBox, information = ui::InformationBox;
    std::function<QMessageBox::StandardButton(QWidget*, const QString&)> confirm;  // Yes, No, Cancel
    std::function<std::optional<company::FontChoice>(QWidget*, const company::FontChoice&)> chooseFont;
    std::function<void(QWidget*)> editRecord;
    // Hands the run's report system over before it runs (its dialogs, in tests).
    std::function<void(report::TReportSystem&)> prepareRun;
  };

  explicit TFrmPrintLabels(ui::WindowHost& host, QWidget* parent = nullptr);
  ~TFrmPrintLabels() override;

  Dialogs dialogs;

  // The settings as the controls hold them.
  company::LabelForm form() const;

  void BtnPrintClick();
  void BtnSelectAllClick(bool include);
  void BtnRemoveAllClick();
  void CmBxLabelTypeCloseUp();
  void PaperSizeCloseUp();
  void RdTallClick(bool wide);

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void LoadLabelSettings();
  void SaveLabelSettings();
  void UpdateQueueButtons();
  void showForm(const company::LabelForm& form);
  void toggleMark(int row);
  void fitQueueColumns(std::vector<ui::GridColumn>& columns);
  void chooseFont(company::FontChoice company::LabelForm::*font);
  // An edit left with a text that is not a number: the warning, the edit emptied and
  // focused again. False when refused.
  bool checkNumber(QLineEdit* edit);

  ui::WindowHost& host_;
  std::unique_ptr<Ui::TFrmPrintLabels> ui_;
  qn::TQnTable labels_{"TblLabels"}, setup_{"TblSetup"};
  report::TLabelShell shell_;
  company::LabelForm fonts_;  // the three fonts; the rest lives in the controls
  bool opened_ = false, checking_ = false;
  bool wideShown_ = false;  // the orientation the width and height are shown in
};

}  // namespace reports
