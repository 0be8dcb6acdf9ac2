#pragma once
// TFrmRemote: Fieldclock's one window. It holds the open remote data file in memory tables,
// a form above for one slip (filled by the user, copied into a slip on Save), the list of
// slips below, and the commands that open, save and maintain the file. Closing the window
// saves the file and the window's settings ("Remote.cfg", "GridSlips.res" in the user's
// settings folder).
//
// The rules of the form live in company/remote_slip_entry.h; this class lays out, binds
// and forwards.
#include <QMainWindow>
#include <QMessageBox>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "company/remote_slip_entry.h"

namespace Ui {
class TFrmRemote;
}

namespace fieldclock {

// How the window asks the user; empty members use the standard dialogs (tests answer in
// their place).
struct RemoteDialogs {
  std::function<QMessageBox::StandardButton(QMessageBox::Icon, const QString& text, QMessageBox::StandardButtons)>
      message;
  // The file chosen ("" when cancelled): to open an existing file, or to save as.
  std::function<QString(bool save, const QString& start)> chooseFile;
};

class TFrmRemote : public QMainWindow {
 public:
  // fileArgument: the remote data file named on the command line, "" for none.
  explicit TFrmRemote(const std::filesystem::path& fileArgument, RemoteDialogs dialogs = {}, QWidget* parent = nullptr);
  ~TFrmRemote() override;

  Ui::TFrmRemote& form() { return *form_; }
  company::RemoteTables& tables() { return tables_; }
  const std::filesystem::path& RemoteFileName() const { return remoteFileName_; }
  const std::string& SlipMode() const { return slipMode_; }
  int DetailHeight() const { return detailHeight_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QMessageBox::StandardButton say(QMessageBox::Icon icon, const std::string& text,
                                  QMessageBox::StandardButtons buttons = QMessageBox::Ok);
  bool fileOpen();  // shows the no-file message when none is
  // A load or save of the tables under a status window counting the five sections; a
  // failure is shown.
  company::RemoteFileResult withStatus(const char* caption, const std::function<company::RemoteFileResult()>& work);
  void loadFile();
  bool saveFile();  // false when it failed (shown)
  void applyTerminologyCaptions();
  void refreshNames();
  void reloadLookups();

  void openFile();
  bool settleUnsaved();
  bool saveAs(bool choose);  // true when the file was written
  bool saveElsewhere();
  void editList(company::RemoteSection section);
  void resetTimeEntries();
  void toggleDetail();
  int heightForRows(int rows) const;  // the window's height that shows `rows` slips
  void fitCodeColumns();

  void newSlip();
  void editSlip();
  void deleteSlip();
  void saveSlip();
  void cancelSlip();
  void enableSlipControls(bool enable);
  void removeOtherStatus();
  void updateSlipButtons();
  void showSlip(const company::RemoteSlipForm& slip);
  company::RemoteSlipForm slipOnForm();
  void clientChosen();
  void activityChosen();
  void activityExit();
  void rateSourceChanged();
  void rateChosen();
  void fillRatesList();
  void selectRateInList(const std::string& rateText);
  void calculateTotal();
  bool fixedAmount() const;

  std::unique_ptr<Ui::TFrmRemote> form_;
  RemoteDialogs dialogs_;
  company::RemoteTables tables_;
  std::filesystem::path remoteFileName_;
  std::string slipMode_;
  int detailHeight_ = 0;
  bool shown_ = false;
  data::TDateTime lastSlipDate_ = 0;
};

// The path of a file named on the command line: the first seven arguments joined by blanks
// and trimmed.
std::filesystem::path FileArgument(const QStringList& arguments);

}  // namespace fieldclock
