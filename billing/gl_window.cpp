/*
 * A dialog that runs the ledger update in two button steps over a GlUpdate created in the
 * constructor. BtnCalcClick takes the tables and makes a work copy. It writes the report to a
 * preview file while the journal is computed into journal_, then shows the report and deletes the
 * file. Finalize is enabled only once journal_ exists. BtnFinalizeClick passes that journal to
 * GlUpdate::Finalize with a progress bar and closes the window when it succeeds. All messages and
 * the viewer go through the replaceable Dialogs functions.
 */
#include "billing/gl_window.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QTimer>
#include <filesystem>

#include "billing/gl_report.h"
#include "company/billing/gl_update.h"
#include "report/preview_form.h"
#include "ui/command_runner.h"
#include "ui/message_box.h"
#include "ui/path_text.h"
#include "ui/status_form.h"
#include "ui/table_text.h"
#include "ui_gl_window.h"

namespace billing {

TFrmUpdateGL::TFrmUpdateGL(ui::WindowHost& host, QWidget* parent)
    : QDialog(parent), host_(host), ui_(std::make_unique<Ui::TFrmUpdateGL>()) {
  ui_->setupUi(this);
  setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
  // Closing only hides the window; Qt does not delete it.
  setAttribute(Qt::WA_DeleteOnClose, false);
  company::Session& session = host_.session();
  dialogs.exitUnfinished = [](QWidget* p, const QString& text) {
    return ui::ShowMessage(p, QMessageBox::Warning, "Warning", text,
                           QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel) == QMessageBox::Yes;
  };
  // The viewer opens the report file at 90% zoom and blocks until it is closed.
  dialogs.showReport = [&session](QWidget* p, const QString& file) {
    report::TPreviewForm viewer(session, p, file);
    viewer.StartZoom = 90;
    viewer.exec();
  };

  // The flag is cleared so that an earlier failure does not close this window. It is set again
  // when the setup cannot be read, and showEvent then rejects.
  session.FormOpenFailed = false;
  update_ = std::make_unique<company::billing::GlUpdate>(session);
  if (!update_->ReadSetup()) session.FormOpenFailed = true;
  connect(ui_->BtnCalc, &QPushButton::clicked, this, &TFrmUpdateGL::BtnCalcClick);
  connect(ui_->BtnFinalize, &QPushButton::clicked, this, &TFrmUpdateGL::BtnFinalizeClick);
}

// Destroying the update lets the tables go and deletes the work copy.
TFrmUpdateGL::~TFrmUpdateGL() = default;

void TFrmUpdateGL::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The reject is queued behind the show, and it calls QDialog::reject directly, so no exit
  // question is asked.
  if (host_.session().FormOpenFailed) QTimer::singleShot(0, this, [this] { QDialog::reject(); });
}

void TFrmUpdateGL::BtnCalcClick() {
  using company::billing::GlAccess;
  // Calculate is never enabled again in this window, so step 1 runs at most once.
  ui_->BtnCalc->setEnabled(false);
  const company::Session& session = host_.session();
  const QString file = report::TPreviewForm::PreviewFileName(session);
  bool written = false;
  try {
    // A table that cannot be used at all has been reported by the catalogue.
    const GlAccess access = update_->OpenAlone();
    if (access == GlAccess::InUse)
      dialogs.information(this, ui::fromTable(company::billing::GlExclusiveMessage(session.EditionName + " Time Billing")));
    // Anything but Held, or a failed work copy, leaves the function here, before the report is
    // shown, the file is removed or Finalize is enabled.
    if (access != GlAccess::Held || !update_->MakeWorkCopy()) return;
    const ui::WaitCursor wait;
    report::TReportFiler filer;
    filer.FileName = file;
    // The journal is computed as its report is drawn.
    SetUpGlReport(filer, session, [this](const company::billing::GlDetailSink& detail) {
      // journal_ is set only if Calculate returns; when it throws, journal_ stays null and
      // Finalize stays disabled.
      journal_ = std::make_unique<company::billing::GlJournal>(update_->Calculate(detail));
      return *journal_;
    });
    written = filer.Execute();
  } catch (const std::exception& error) {
    dialogs.warning(this, ui::fromTable(error.what()));
  }
  // The report is shown only when the filer succeeded, but the preview file is removed in every
  // case that gets this far, and errors in removing it are ignored.
  if (written) dialogs.showReport(this, file);
  std::error_code ignored;
  std::filesystem::remove(ui::toPath(file), ignored);
  // A journal that could not be computed has nothing to finalize.
  ui_->BtnFinalize->setEnabled(journal_ != nullptr);
}

void TFrmUpdateGL::BtnFinalizeClick() {
  // Disabled first so that reject does not ask again once finalizing has succeeded. The button is
  // only enabled while journal_ is set, which the dereference below needs.
  ui_->BtnFinalize->setEnabled(false);
  std::filesystem::path path;
  try {
    ui::TFrmStatus status(this);
    status.Label1->setText("Finalizing...");
    // The bar runs from 0 to the number of taken records, and each callback from Finalize advances
    // it by one.
    status.ProgressBar1->setMaximum(update_->TakenCount());
    status.ProgressBar1->setValue(0);
    status.show();
    // Lets the status window paint before Finalize blocks, without handling any clicks.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    path = update_->Finalize(*journal_, [&status] { status.ProgressBar1->setValue(status.ProgressBar1->value() + 1); });
  } catch (const std::exception& error) {
    // The records stay taken: the user may free the folder and finalize again.
    dialogs.warning(this, ui::fromTable(error.what()));
    ui_->BtnFinalize->setEnabled(true);
    return;
  }
  // An empty path means nothing was posted; the window still closes as accepted.
  if (path.empty()) {
    dialogs.information(this, "There was nothing to post.  The Journal Entry import file was left as it was.");
    return accept();
  }
  dialogs.information(this, "Finalization process complete.  The Journal Entry import file, " + ui::fromPath(path) +
                                " has been created.");
  accept();
}

void TFrmUpdateGL::reject() {
  // An enabled Finalize means the journal was computed but not finalized; answering anything but
  // Yes keeps the window open.
  if (ui_->BtnFinalize->isEnabled() &&
      !dialogs.exitUnfinished(this, "Warning!  The finalization step has not been performed.  Do you want to Exit now?"))
    return;
  QDialog::reject();
}

}  // namespace billing
