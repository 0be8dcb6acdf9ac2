#pragma once
// TFrmRptOptions: the options of one built-in report (caption: the report's name + " Options").
// It shows the option groups the report uses (code ranges, client cycles, dates with their
// presets, slip statuses, subtitle) and runs the report to the viewer ("Preview..."), the
// printer ("&Print...") or an RTF file ("To File..."), each run through the "Report Status"
// window. The company's words name the groups.
//
// What it asks the user besides its own controls goes through `dialogs`, which tests replace.
#include <QDialog>
#include <QString>
#include <functional>
#include <memory>

#include "company/reports/date_presets.h"
#include "company/reports/report_tables.h"
#include "company/session.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPrinter;
class QPushButton;

namespace ui {
class DbLookupCombo;
}

namespace reports {

class TFrmRptOptions : public QDialog {
  Q_OBJECT

 public:
  enum class Output { Preview, Print, ToFile };
  struct Dialogs {
    std::function<bool(QWidget*, QPrinter&)> printer;                  // false: cancelled
    std::function<QString(QWidget*, const QString& initial)> saveFile;  // empty: cancelled
    std::function<void(QWidget*, const QString& reportFile)> preview;
    std::function<bool(QWidget*, const QString& question)> askYes;
    std::function<bool(const QString& file)> openFile;  // the desktop's default program
    std::function<void(QWidget*, const QString& text)> information;
    std::function<void(QWidget*, const QString& text)> error;
  };

  // Opens the report tables; on failure `opened()` is false and the dialog is not to be shown.
  TFrmRptOptions(const company::Session& session, std::string selectedReportName, QWidget* owner = nullptr);
  ~TFrmRptOptions() override;
  bool opened() const { return opened_; }

  // Runs the report as the button of `output` does.
  void BtnPrintClick(Output output);
  // The options as the controls stand now, the run's date range filled in.
  company::reports::ReportOptions CurrentOptions(data::TDateTime today) const;

  Dialogs dialogs;
  // Today's date for the presets and the run; tests fix it.
  std::function<data::TDateTime()> today;

  QGroupBox *GrpBxClient, *GrpBxCycle, *GrpBxActivity, *GrpBxProject, *GrpBxTimekeeper, *GrpBxDate, *GrpBxSlips,
      *GrpBxSubtitle;
  ui::DbLookupCombo *ClientEdit1, *ClientEdit2, *ActivityEdit1, *ActivityEdit2, *ProjectEdit1, *ProjectEdit2,
      *StaffEdit1, *StaffEdit2;
  QCheckBox *CkBxInactives, *CkBxIncludeUnassigned;
  QComboBox *BegCycle, *EndCycle, *CmBxDateRange;
  QListWidget *CkListBxActTypes, *CkListBxSlips;
  QLabel *LblActivity, *LblStatus;
  QLineEdit *DateSelect1, *DateSelect2, *EdSubtitle;
  QPushButton *BtnPreview, *BtnPrint, *BtnToFile, *BtnClose;

  void CmBxDateRangeCloseUp();
  void DateSelect1Change();
  void UpdateSubtitleDates();

 private:
  void build();
  void setDefaults();
  void ArrangeOptionGroups();
  void applyTerms();
  company::reports::DatePreset preset() const;
  void runTo(Output output);
  void offerFile(const QString& file);

  const company::Session& session_;
  const std::string selectedReportName_;
  std::unique_ptr<company::reports::ReportTables> tables_;
  std::unique_ptr<QPrinter> printer_;
  bool opened_ = false;
};

}  // namespace reports
