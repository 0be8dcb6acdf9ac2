/*
 * A step-by-step dialog that writes the remote data file. Back and Next walk the notebook's pages,
 * and on the last page Next becomes Finish, which runs the export to the chosen path with progress
 * and status shown. The constructor fills in the last path from the configuration. When the export
 * cannot open, it sets FormOpenFailed, and showEvent closes the dialog once it is shown.
 * chooseFile and warn, when set, replace the file dialog and the message box.
 */
#include "timeentry/remote_data_wizard.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>

#include "company/helpers.h"
#include "company/session.h"
#include "company/settings.h"
#include "timeentry/ui_remote_data_wizard.h"
#include "ui/command_runner.h"
#include "ui/message_box.h"
#include "ui/path_text.h"
#include "ui/qn_msg.h"
#include "ui/table_text.h"
#include "ui/window_host.h"

namespace timeentry {

TFrmCreateTim::TFrmCreateTim(ui::WindowHost& host, QWidget* parent)
    : QDialog(parent), form_(std::make_unique<Ui::TFrmCreateTim>()), host_(host) {
  form_->setupUi(this);
  // Steps count from 1; the page shown is step_ - 1.
  steps_ = form_->Notebook1->count();
  showStep();
  connect(form_->BtnNext, &QPushButton::clicked, this, &TFrmCreateTim::next);
  connect(form_->BtnBack, &QPushButton::clicked, this, &TFrmCreateTim::back);
  connect(form_->BtnCancel, &QPushButton::clicked, this, &QDialog::close);
  connect(form_->Button1, &QPushButton::clicked, this, &TFrmCreateTim::browse);

  company::Session& session = host_.session();
  session.FormOpenFailed = false;
  form_->ExportFile->setText(ui::fromPath(company::Read(company::ConfigFile(session), company::cfg_keys::LastRemoteFile(session))));
  export_ = std::make_unique<company::RemoteExport>(session);
  if (!export_->Opened()) {
    session.FormOpenFailed = true;
    // Returns before the welcome text; showEvent closes the dialog.
    return;
  }
  const company::Terminology& t = session.Terms;
  form_->MemoWiz1->setPlainText(ui::fromTable(
      "The Field Clock Input Module (FieldCLOCK) enables users\n"
      "to record billable time & expenses from a remote location, such\n"
      "as from a laptop or a " + t.TermClient + "'s computer.  The recorded time is\n"
      "then merged into the central system for bill approval and\n"
      "finalization.\n"
      "\n"
      "This option will guide you through the process of creating a\n"
      "remote data file containing your " + t.TermClients + ", " + t.TermActivities + ", " + t.TermProjects + " &\n" +
      t.TermTimekeepers + " to be used by FieldCLOCK.\n"
      "\n"
      "Click Cancel to exit without creating the data.  Answer the\n"
      "prompts and then click Next to proceed through the necessary\n"
      "steps."));
}

TFrmCreateTim::~TFrmCreateTim() = default;

void TFrmCreateTim::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Queued with a zero delay, so the close runs after the show has been handled.
  if (host_.session().FormOpenFailed) QTimer::singleShot(0, this, &QWidget::close);
}

void TFrmCreateTim::showStep() {
  form_->Notebook1->setCurrentIndex(step_ - 1);
  form_->BtnBack->setEnabled(step_ > 1);
}

void TFrmCreateTim::next() {
  if (step_ < steps_) {
    ++step_;
    showStep();
  }
  // The text is checked before it is set, so the click that reaches the last step only relabels
  // the button. With 3 pages, a click from 2 goes to 3 and shows Finish, and the next click runs
  // the export.
  if (form_->BtnNext->text() == "&Finish") runExport();
  if (step_ == steps_) form_->BtnNext->setText("&Finish");
}

void TFrmCreateTim::back() {
  if (step_ > 1) --step_;
  showStep();
}

void TFrmCreateTim::browse() {
  const QString start = form_->ExportFile->text();
  const QString chosen = chooseFile ? chooseFile(start)
                                    : QFileDialog::getSaveFileName(this, "Select Export File Name", start,
                                                                   "Field Clock Input Data File (*.tim)");
  if (chosen.isEmpty()) return;
  form_->ExportFile->setText(ui::withDefaultExtension(chosen, ".tim"));
}

void TFrmCreateTim::warning(const std::string& text) {
  if (warn)
    warn(ui::fromTable(text));
  else
    ui::ShowMessage(this, QMessageBox::Warning, windowTitle(), ui::fromTable(text));
}

void TFrmCreateTim::runExport() {
  Ui::TFrmCreateTim& f = *form_;
  company::Session& session = host_.session();
  f.ProgressBar1->setValue(0);
  for (QWidget* w : std::initializer_list<QWidget*>{f.ProgressBar1, f.LblStatus, f.Label1}) w->show();
  // Optional so the wait cursor can be dropped before the result message.
  std::optional<ui::WaitCursor> wait(std::in_place);
  for (QWidget* w : std::initializer_list<QWidget*>{f.BtnBack, f.BtnNext, f.BtnCancel}) w->setEnabled(false);
  // Lets the shown widgets paint before the long write starts.
  ui::PumpPaintEvents();

  // An empty path falls back to RemoteData.tim in the installed folder.
  if (f.ExportFile->text().trimmed().isEmpty())
    f.ExportFile->setText(ui::fromPath(session.InstalledFolder / "RemoteData.tim"));
  const std::filesystem::path path = ui::toPath(f.ExportFile->text());
  const std::string shown = os::pathText(path);
  f.LblStatus->setText("Creating Remote Data File...");
  // OnRecord adds one per record, so the bar fills at RecordCount.
  f.ProgressBar1->setMaximum(static_cast<int>(export_->RecordCount()));
  export_->OnStatus = [&f](const std::string& status) {
    f.LblStatus->setText(ui::fromTable(status));
    ui::PumpPaintEvents();
  };
  export_->OnRecord = [&f] {
    f.ProgressBar1->setValue(f.ProgressBar1->value() + 1);
    ui::PumpPaintEvents();
  };
  std::string why;
  // Write returns an error text, empty on success. Exceptions are turned into the same text, so
  // one branch reports both.
  try {
    why = export_->Write(path);
  } catch (const std::exception& e) {
    why = e.what();
  }
  f.LblStatus->setText("Completed.");
  // The path is saved even when the write failed; a failure to save it only warns.
  try {
    ini::IniFile config = company::ConfigFile(session);
    company::Write(config, company::cfg_keys::LastRemoteFile(session), path);
  } catch (const std::exception& e) {
    warning(e.what());
  }

  for (QWidget* w : std::initializer_list<QWidget*>{f.ProgressBar1, f.LblStatus, f.Label1}) w->hide();
  wait.reset();
  // Back and Next stay disabled, so the export runs only once. Only Cancel, now labelled Close, is
  // enabled again.
  f.BtnCancel->setEnabled(true);
  f.BtnCancel->setText("&Close");
  if (why.empty()) {
    f.Memo3->setPlainText(ui::fromTable("The export process is complete.  A file called, " + shown + ", has been created."));
  } else {
    // The old file, if any, is left as it was: nothing half-written replaces it.
    warning("Unable to create " + shown + "\n\n" + why);
    f.Memo3->setPlainText(ui::fromTable("The remote data file " + shown + " was not created."));
  }
}

}  // namespace timeentry
