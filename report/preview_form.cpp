/*
 * Runs the report viewer window: it names the report file to show, hands it to the TFilePreview
 * widget, and keeps three status panels (scale, file, page) in step with the widget's zoom and
 * page. The constructor only sets the widget's file name. The first showEvent restores the
 * placement, prints at once when Tag is 1 and then starts the viewer; later shows return early
 * once the viewer is active or holds an error. Every file chooser, page prompt, print dialog and
 * error goes through the replaceable `dialogs`. Keys reach the viewer through a focused hidden
 * edit, whose key presses eventFilter hands to handleKey, which keyPressEvent shares.
 */
#include "report/preview_form.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollBar>
#include <QStandardPaths>
#include <QStatusBar>
#include <filesystem>

#include "company/file_copy.h"
#include "company/helpers.h"
#include "company/settings.h"
#include "company/user_files.h"
#include "report/file_preview.h"
#include "report/printer_engine.h"
#include "report/report_file.h"
#include "ui/message_box.h"
#include "ui/path_text.h"
#include "ui/table_text.h"
#include "ui_preview_form.h"

namespace report {

namespace {

// True when both names reach the same file. equivalent fails, and so gives false, when either path
// does not exist, so a Save As target not yet written is still matched by its absolute path.
bool sameFile(const QString& a, const QString& b) {
  std::error_code error;
  if (std::filesystem::equivalent(a.toStdString(), b.toStdString(), error)) return true;
  return QFileInfo(a).absoluteFilePath() == QFileInfo(b).absoluteFilePath();
}

// True when `file` lies in `folder` or below it.
bool inFolder(const QString& file, const QString& folder) {
  // canonicalFilePath is empty for a folder that does not exist, so a file in a missing folder
  // never counts as inside `folder`.
  const QString place = QFileInfo(QFileInfo(file).absolutePath()).canonicalFilePath();
  const QString root = QFileInfo(folder).canonicalFilePath();
  // An empty root (a missing folder) contains nothing. The added '/' keeps a file in "/tmp/ab"
  // from counting as inside "/tmp/a".
  return !root.isEmpty() && (place == root || place.startsWith(root + '/'));
}

// The default dialogs, built on Qt's own; tests replace single entries of `dialogs` after
// construction.
TPreviewForm::Dialogs qtDialogs() {
  TPreviewForm::Dialogs d;
  d.openFile = [](QWidget* parent) {
    return QFileDialog::getOpenFileName(parent, "Open", {}, "Morvane Report Files (*.MRP);;All Files (*)");
  };
  d.saveFile = [](QWidget* parent, const QString& initial) {
    QFileDialog dialog(parent, "Save As", initial, "Report File (MRP) (*.MRP)");
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix("MRP");
    dialog.setFileMode(QFileDialog::AnyFile);  // the folder must exist; the dialog asks before overwriting
    dialog.selectFile(initial);
    // An empty string stands for a cancelled dialog, which SaveAs1Click treats as doing nothing.
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
  };
  d.pageNumber = [](QWidget* parent, int current) -> std::optional<QString> {
    bool ok = false;
    const QString text = QInputDialog::getText(parent, "Page Selector", "Page Number to View", QLineEdit::Normal,
                                               QString::number(current), &ok);
    // Cancel gives no value. The text is returned unparsed, and SpdPageClick reads its number.
    if (!ok) return std::nullopt;
    return text;
  };
  d.printer = [](QWidget* parent, QPrinter& printer, int pageCount) {
    QPrintDialog dialog(&printer, parent);
    // With no pages the range is still 1..1, so the dialog always gets a minimum no greater than
    // its maximum.
    dialog.setMinMax(1, std::max(1, pageCount));
    dialog.setFromTo(1, std::max(1, pageCount));
    dialog.setOption(QAbstractPrintDialog::PrintPageRange);
    return dialog.exec() == QDialog::Accepted;
  };
  d.error = [](QWidget* parent, const QString& text) {
    ui::ShowMessage(parent, QMessageBox::Critical, "Report Viewer", text);
  };
  return d;
}

}  // namespace

// For example, "Report1" becomes "Report1.MRP", and "old.mrp" is kept as it is.
QString SavedReportName(const QString& chosen) {
  return chosen.toUpper().endsWith(".MRP") ? chosen : chosen + ".MRP";
}

QString TPreviewForm::PreviewFileName(const company::Session& session) {
  const std::optional<std::filesystem::path> file = company::UserReportFile(session);
  if (!file) throw std::runtime_error(ui::fromTable(company::UserFileIdProblem(session)).toStdString());
  return ui::fromPath(*file);
}

TPreviewForm::TPreviewForm(const company::Session& session, QWidget* owner, const QString& file)
    : QDialog(owner),
      dialogs(qtDialogs()),
      session_(session),
      ui_(std::make_unique<Ui::TPreviewForm>()),
      printer_(std::make_unique<QPrinter>(QPrinter::HighResolution)) {
  // setupUi must run first, because every ui_ member used below, the status bar and the viewer
  // among them, exists only after it.
  ui_->setupUi(this);
  setObjectName("PreviewForm");  // F1 shows the viewer's own help page
  setWindowFlag(Qt::WindowMaximizeButtonHint);
  setWindowState(Qt::WindowMaximized);
  placement_ = std::make_unique<ui::TPOAPlace>(this);
  placement_->Entry = "PreviewForm";
  // Scale and page keep their widths; the file panel takes the rest and cuts a long name
  // rather than widen the window.
  const int widths[3] = {80, 0, 100};
  // Panels 0 and 2 get their fixed widths and stretch 0. Panel 1 gets stretch 1 and an Ignored
  // horizontal policy, so its text never sets a minimum width.
  for (int i = 0; i < 3; ++i) {
    panels_[i] = new QLabel(this);
    if (widths[i] > 0) panels_[i]->setFixedWidth(widths[i]);
    else panels_[i]->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    ui_->StatusBar1->addWidget(panels_[i], widths[i] > 0 ? 0 : 1);
  }
  // The hidden edit keeps the keyboard focus, so its keys must be filtered here to reach the
  // viewer; see eventFilter.
  ui_->HiddenEdit->installEventFilter(this);
  ui_->HiddenEdit->setFocus();
  ui_->StatusBar1->setSizeGripEnabled(false);

  const std::pair<QAction*, void (TPreviewForm::*)()> commands[] = {
      {ui_->SBZoomOut, &TPreviewForm::SBZoomOutClick},   {ui_->SBZoomIn, &TPreviewForm::SBZoomInClick},
      {ui_->SBZoomPageWidth, &TPreviewForm::SBZoomPageWidthClick},
      {ui_->SBZoomPage, &TPreviewForm::SBZoomPageClick}, {ui_->FullSize1, &TPreviewForm::FullSize1Click},
      {ui_->SpdFirst, &TPreviewForm::SpdFirstClick},     {ui_->SBPrevPage, &TPreviewForm::SBPrevPageClick},
      {ui_->SBNextPage, &TPreviewForm::SBNextPageClick}, {ui_->SpdLast, &TPreviewForm::SpdLastClick},
      {ui_->SpdPage, &TPreviewForm::SpdPageClick},       {ui_->Open1, &TPreviewForm::Open1Click},
      {ui_->SaveAs1, &TPreviewForm::SaveAs1Click},       {ui_->SBPrint, &TPreviewForm::SBPrintClick},
      {ui_->SBDone, &TPreviewForm::SBDoneClick},
  };
  // Each action's triggered signal calls its handler, so triggering the action and calling the
  // handler directly do the same.
  for (const auto& [action, handler] : commands) connect(action, &QAction::triggered, this, handler);
  // Each PageChanged signal from the viewer rewrites the page panel.
  connect(ui_->FilePreview1, &TFilePreview::PageChanged, this, &TPreviewForm::FilePreview1PageChange);

  // FormCreate: the viewer and the printer both take the preview file.
  currentReportFile_ = file.isEmpty() ? PreviewFileName(session_) : file;
  // Only the name is set here; the file is read when showEvent starts the viewer.
  ui_->FilePreview1->FileName = currentReportFile_;
  // Needs panels_ built above, since it writes panel 1.
  SetFileName();
}

TPreviewForm::~TPreviewForm() {
  // FormDestroy; a settings file that cannot be written keeps its old placement.
  if (session_.SettingsIniName.empty()) return;
  // A destructor must not let an exception out, so any failure to save is dropped.
  try {
    placement_->IniFileName = company::SettingsFolder() / session_.SettingsIniName;
    placement_->SavePlacement();
  } catch (const std::exception&) {
  }
}

TFilePreview& TPreviewForm::FilePreview() const { return *ui_->FilePreview1; }

QString TPreviewForm::StatusPanel(int index) const { return panels_[index]->text(); }

void TPreviewForm::SetFileName() {
  panels_[1]->setText(currentReportFile_.isEmpty() ? "File: No Report File Open" : "File: " + currentReportFile_);
}

void TPreviewForm::ShowZoomScale() {
  // The factor is rounded to a whole per cent, so 109.6 shows as "Scale 110%". left(5) keeps at
  // most five characters of the number.
  panels_[0]->setText("Scale " + QString::number(qRound(FilePreview().ZoomFactor())).left(5) + "%");
}

void TPreviewForm::FilePreview1PageChange() {
  // For example, "Page 3 of 12". A viewer without a readable file shows "Page 0 of 0".
  panels_[2]->setText(QString("Page %1 of %2").arg(FilePreview().PageNum()).arg(FilePreview().Pages()));
}

void TPreviewForm::startViewer(const QString& file) {
  FilePreview().FileName = file;
  FilePreview().Start();
  // A StartZoom above 0 is a per cent set by the caller and is used for this one start; otherwise
  // the page-width factor applies.
  FilePreview().SetZoomFactor(StartZoom > 0 ? StartZoom : FilePreview().ZoomPageWidthFactor());
  StartZoom = 0;  // a file opened later fits the width
  ShowZoomScale();
}

void TPreviewForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Once the viewer is running, or has failed with an error text, a later show does nothing more:
  // no placement restore, no print and no restart.
  if (FilePreview().Active() || !FilePreview().ErrorText().isEmpty()) return;
  // FormShow: the stored placement (none without a settings file, as in tests).
  if (!session_.SettingsIniName.empty()) {
    placement_->IniFileName = company::SettingsFolder() / session_.SettingsIniName;
    placement_->RestorePlacement();
  }
  // The first showing (FormActivate): print at once when asked, once per window.
  if (Tag == 1 && !printedAtOnce_) {
    // The flag is set before printing, so a print that throws is not tried again on a later show.
    printedAtOnce_ = true;
    try {
      // The print reads its own ReportFile of the whole file, apart from the viewer, which has not
      // started yet.
      const ReportFile file(currentReportFile_.toStdString());
      PrintReportFile(*printer_, file, 1, file.pageCount());
    } catch (const std::exception& error) {
      // A failure to open or print is reported, and the viewer still starts below.
      dialogs.error(this, QString::fromStdString(error.what()));
    }
  }
  startViewer(currentReportFile_);
  // Returns the focus to the hidden edit, the widget whose keys eventFilter handles.
  ui_->HiddenEdit->setFocus();
}

void TPreviewForm::closeEvent(QCloseEvent* event) {
  FilePreview().Stop();
  QDialog::closeEvent(event);
}

void TPreviewForm::SBZoomOutClick() {
  FilePreview().ZoomOut();
  ShowZoomScale();
}
void TPreviewForm::SBZoomInClick() {
  FilePreview().ZoomIn();
  ShowZoomScale();
}
void TPreviewForm::SBZoomPageWidthClick() {
  // Follows the same rule as startViewer: a pending StartZoom wins once, and after that this fits
  // the page width.
  FilePreview().SetZoomFactor(StartZoom > 0 ? StartZoom : FilePreview().ZoomPageWidthFactor());
  StartZoom = 0;  // a file opened later fits the width
  ShowZoomScale();
}
void TPreviewForm::SBZoomPageClick() {
  FilePreview().SetZoomFactor(FilePreview().ZoomPageFactor());
  ShowZoomScale();
}
void TPreviewForm::FullSize1Click() {
  FilePreview().SetZoomFactor(100);
  ShowZoomScale();
}
// PrintPage moves the viewer to a page. Numbers beyond either end land on the first or last page,
// so Prev on page 1 and Next on the last page stay put.
void TPreviewForm::SpdFirstClick() { FilePreview().PrintPage(1); }
void TPreviewForm::SBPrevPageClick() { FilePreview().PrintPage(FilePreview().PageNum() - 1); }
void TPreviewForm::SBNextPageClick() { FilePreview().PrintPage(FilePreview().PageNum() + 1); }
void TPreviewForm::SpdLastClick() { FilePreview().PrintPage(FilePreview().Pages()); }

void TPreviewForm::SpdPageClick() {
  // A cancelled prompt gives no value and leaves the page. Otherwise IntValue takes the number the
  // text starts with, so "3 please" goes to page 3 and "9999" to the last page.
  if (const auto answer = dialogs.pageNumber(this, FilePreview().PageNum()))
    FilePreview().PrintPage(company::IntValue(answer->toStdString()));
}

void TPreviewForm::Open1Click() {
  const QString chosen = dialogs.openFile(this);
  // An empty name is a cancelled dialog and leaves the current file shown.
  if (chosen.isEmpty()) return;
  // The old viewer stops before the name changes. StartZoom was cleared at the first start, so the
  // new file fits the page width.
  FilePreview().Stop();
  currentReportFile_ = chosen;
  SetFileName();
  startViewer(chosen);
}

void TPreviewForm::SaveAs1Click() {
  // With no file there is nothing to copy.
  if (currentReportFile_.isEmpty()) return;
  const std::optional<std::filesystem::path> own = company::UserReportFile(session_);
  const QString preview = own ? ui::fromPath(*own) : QString();  // none for an ID that names no file
  const bool temporary = !TemporaryFolder.isEmpty() && inFolder(currentReportFile_, TemporaryFolder);
  // The shown file counts as the preview when it lies in the temporary folder or is the user's own
  // preview file, and such a file is not offered as the name to save under.
  const bool showingPreview = temporary || (own && sameFile(currentReportFile_, preview));
  // A report is kept where it lasts: the company folder, or the user's documents.
  const QString lasting = session_.CompanyFolder.empty()
                              ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
                              : ui::fromPath(session_.CompanyFolder);
  // For the preview of a company kept in "/data/co", the dialog proposes
  // "/data/co/MorvaneReport.MRP". For a report opened or saved earlier, it proposes that report's
  // own name.
  const QString initial = showingPreview ? lasting + "/MorvaneReport.MRP" : currentReportFile_;
  const QString chosen = dialogs.saveFile(this, initial);
  if (chosen.isEmpty()) return;
  // ".MRP" is added after the dialog, so the checks below see the name that is actually written.
  const QString target = SavedReportName(chosen);
  // The final name is checked here, since the user may still pick the temporary folder even though
  // it was not proposed.
  if (!TemporaryFolder.isEmpty() && inFolder(target, TemporaryFolder))
    return dialogs.error(this, "The report cannot be saved in " + TemporaryFolder +
                                   ", which is removed when the viewer closes. Please choose another folder.");
  // Copying a file onto itself would empty it: the shown file or the preview file as the
  // target already holds these pages.
  if (sameFile(target, currentReportFile_) || sameFile(target, preview)) return;
  try {
    // A failed copy is reported and returns before the name changes, so the form keeps showing and
    // printing the old file.
    company::CopyFileContents(currentReportFile_.toStdString(), target.toStdString());
  } catch (const company::FileCopyError& error) {
    dialogs.error(this, QString::fromStdString(error.what()));
    return;
  }
  // The viewer is not restarted, because the copy holds the same pages. From now on, printing and
  // a further Save As use the copy.
  currentReportFile_ = target;
  SetFileName();
}

void TPreviewForm::printPages(int first, int last) {
  try {
    // Each print opens the file afresh from its name, apart from the viewer's own reading of it.
    const ReportFile file(currentReportFile_.toStdString());
    PrintReportFile(*printer_, file, first, last);
  } catch (const std::exception& error) {
    // Any failure to open or print is shown here and never passed out of the click handler.
    dialogs.error(this, QString::fromStdString(error.what()));
  }
}

void TPreviewForm::SBPrintClick() {
  const int pages = FilePreview().Pages();
  // A file with no pages, such as a missing or damaged one, prints nothing and shows no dialog.
  if (pages == 0) return;
  // Edition "Corrindel", for example, names the print job "Corrindel Report".
  printer_->setDocName(QString::fromStdString(session_.EditionName) + " Report");
  // The range is reset to all pages before every dialog, so a range picked last time is not
  // offered again.
  printer_->setPrintRange(QPrinter::AllPages);
  printer_->setFromTo(1, pages);
  if (!dialogs.printer(this, *printer_, pages)) return;
  // The copies stay with the printer: the print system makes them, once.
  if (printer_->printRange() == QPrinter::PageRange)
    printPages(printer_->fromPage(), printer_->toPage());
  else
    printPages(1, pages);
}

void TPreviewForm::SBDoneClick() { close(); }

// Shared by keyPressEvent and eventFilter; true means the key was used. With Ctrl, Home and End go
// to the first and last page, and without it they scroll to the top or bottom of the current page.
// PageUp and PageDown turn one page, but with Ctrl they are left to the default handling.
bool TPreviewForm::handleKey(int key, Qt::KeyboardModifiers modifiers) {
  QScrollBar* bar = FilePreview().verticalScrollBar();
  const bool control = modifiers & Qt::ControlModifier;
  switch (key) {
    case Qt::Key_Home:
      if (control) SpdFirstClick(); else bar->setValue(bar->minimum());
      return true;
    case Qt::Key_End:
      if (control) SpdLastClick(); else bar->setValue(bar->maximum());
      return true;
    case Qt::Key_PageUp:
      if (control) return false;
      SBPrevPageClick();
      return true;
    case Qt::Key_PageDown:
      if (control) return false;
      SBNextPageClick();
      return true;
    default: return false;
  }
}

void TPreviewForm::keyPressEvent(QKeyEvent* event) {
  // Keys the form does not use go on to QDialog's own handling.
  if (!handleKey(event->key(), event->modifiers())) QDialog::keyPressEvent(event);
}

bool TPreviewForm::eventFilter(QObject* watched, QEvent* event) {
  // The hidden edit holds the focus; its keys page and scroll the viewer.
  if (watched == ui_->HiddenEdit && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    QScrollBar* bar = FilePreview().verticalScrollBar();
    if (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up) {
      // Up and Down move the scroll bar by one single step rather than turning a page.
      bar->setValue(bar->value() + (key->key() == Qt::Key_Down ? 1 : -1) * bar->singleStep());
      return true;
    }
    // Other keys go through handleKey. A false return lets the hidden edit take the key itself.
    return handleKey(key->key(), key->modifiers());
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace report
