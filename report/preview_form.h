#pragma once
// TPreviewForm, "Report Viewer": shows a report file (the user's preview file at first),
// pages and zooms through it, prints it with copies and a page range, saves a copy as a
// ".MRP" report and opens saved reports. Callers make it, may set Tag to 1 to print at
// once, show it modally and free it.
//
// The dialogs it asks (file names, the page number, the printer, errors) go through
// `dialogs`, which tests replace; by default they are Qt's own.
#include <QDialog>
#include <QString>
#include <functional>
#include <optional>

#include "company/session.h"
#include "ui/window_placement.h"

class QLabel;
class QPrinter;

namespace Ui {
class TPreviewForm;
}

namespace report {

class TFilePreview;

class TPreviewForm : public QDialog {
  Q_OBJECT

 public:
  struct Dialogs {
    std::function<QString(QWidget*)> openFile;                     // empty: cancelled
    std::function<QString(QWidget*, const QString& initial)> saveFile;
    std::function<std::optional<QString>(QWidget*, int current)> pageNumber;
    std::function<bool(QWidget*, QPrinter&, int pageCount)> printer;  // ShowPrintDialog2
    std::function<void(QWidget*, const QString&)> error;
  };

  // Shows `file`, or the user's preview file when it is empty.
  TPreviewForm(const company::Session& session, QWidget* owner = nullptr, const QString& file = {});
  ~TPreviewForm() override;

  // The user's report file (company::UserReportFile). A user ID that names no file throws
  // std::runtime_error with the message that names the ID (company::UserFileIdProblem).
  static QString PreviewFileName(const company::Session& session);

  int Tag = 0;
  double StartZoom = 0;  // per cent; 0 fits the page width
  Dialogs dialogs;
  // A folder removed when the viewer closes (where a report system wrote the file shown):
  // Save As proposes a lasting folder instead and refuses to save into it.
  QString TemporaryFolder;
  QString CurrentReportFile() const { return currentReportFile_; }
  TFilePreview& FilePreview() const;
  QPrinter& FilePrinter() const { return *printer_; }
  // The three status panels: scale, file, page.
  QString StatusPanel(int index) const;

  void SBZoomOutClick();
  void SBZoomInClick();
  void SBZoomPageWidthClick();
  void SBZoomPageClick();
  void FullSize1Click();
  void SpdFirstClick();
  void SBPrevPageClick();
  void SBNextPageClick();
  void SpdLastClick();
  void SpdPageClick();
  void Open1Click();
  void SaveAs1Click();
  void SBPrintClick();
  void SBDoneClick();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void SetFileName();
  void ShowZoomScale();
  void FilePreview1PageChange();
  void startViewer(const QString& file);
  void printPages(int first, int last);
  bool handleKey(int key, Qt::KeyboardModifiers modifiers);

  const company::Session& session_;
  std::unique_ptr<Ui::TPreviewForm> ui_;
  std::unique_ptr<QPrinter> printer_;
  std::unique_ptr<ui::TPOAPlace> placement_;
  QLabel* panels_[3];
  QString currentReportFile_;
  bool printedAtOnce_ = false;
};

// The name a Save As stores under: ".MRP" added unless the name ends in it (any case).
QString SavedReportName(const QString& chosen);

}  // namespace report
