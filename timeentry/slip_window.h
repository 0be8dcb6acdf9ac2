#pragma once
// TFrmTimeSlip: one time or expense slip at a time, entered, edited or viewed. The caller
// sets the session's TimeSlipMode (1 edit an unbilled slip, 2 view a billed one, 3 a new
// slip for TimeSlipClient, 4 empty until New), TimeSlipNumber and TimeSlipClient before the
// window is made. In mode 1 the slip stays in edit, and so locked, while the window shows
// it; a slip another window or user holds is shown read-only after the lock message.
//
// The slip rules (defaults, rates, totals, taxable flag, numbers) are company/slip_rules.h,
// slip_hours.h and slip_number.h; this class lays out, binds and forwards.
#include <QTimer>
#include <QWidget>
#include <memory>
#include <vector>

#include "company/slip_hours.h"
#include "company/slip_rules.h"
#include "engine/dataset/qn_table.h"
#include "platform/data/data_source.h"
#include "ui/window_host.h"

namespace Ui {
class TFrmTimeSlip;
}
namespace ui {
class TPOAPlace;
}

namespace timeentry {

class TFrmTimeSlip : public QWidget {
 public:
  explicit TFrmTimeSlip(ui::WindowHost& host, QWidget* parent = nullptr);
  ~TFrmTimeSlip() override;
  bool openFailed() const { return openFailed_; }
  qn::TQnTable& slips() { return TblSlip; }

  // The total of hours x rate unless the slip is a fixed amount.
  void CalculateTotal();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void openTables();
  void setLookups();
  void connectControls();
  void showLaunchedSlip();

  bool ButtonSaveClick();
  void BtnCancelClick();
  void BtnNewClick();
  void BtnSpellCheckClick();
  void BtnTimerClick();
  void BtnTotalTimeClick();
  void DisableTimer();
  void Timer1Timer();
  void resumeTimer();

  void DBLupClientChange();
  void DBLupActivityChange();
  void DBLupTimekeeperChange();
  void applyActivityDefaults();
  void CmBxRateSourceChange();
  void CmBxRatesChange();
  void EdHourlyRateExit();
  void EdTotalTimeExit();

  void AppendNewSlip();
  void FillRateList();
  void SelectRateEntry(const std::string& rateText);
  void selectRate(int entry);
  void EnableSlipControls(bool enable, bool unbind);
  void bindControls(data::DataSet* slip);
  void showNames();
  void showInternalNote();
  void setHoursBox(const std::string& text);
  void DSSlipStateChange();
  void cancelSlip();
  bool IsSlipEditing() const;
  bool slipModified() const;
  company::RateSource rateSource();
  QString slipNumberText();
  void inform(const QString& text);

  ui::WindowHost& host_;
  company::Session& session_;
  std::unique_ptr<Ui::TFrmTimeSlip> form_;
  ui::TPOAPlace* placement_;
  qn::TQnTable TblSlip{"TblSlip"}, TblClient{"TblClient"}, TblActivity{"TblActivity"}, TblProject{"TblProject"},
      TblStaff{"TblStaff"};
  data::DataSource DSSlip;
  QTimer Timer1;
  company::SlipTimer timer_;
  std::vector<company::RateEntry> rates_;
  int LaunchMode = 0;
  data::TDateTime LastSlipDate = 0;
  bool ActivityChanged = false;
  bool hoursEdited_ = false;  // the hours box is unbound: its changes count as the slip's
  bool internalNoteWhole_ = true;  // false while an internal note longer than the limit is shown cut
  bool readOnly_ = false;     // mode 2, or a slip another holds
  bool shown_ = false;
  bool openFailed_ = false;
};

}  // namespace timeentry
