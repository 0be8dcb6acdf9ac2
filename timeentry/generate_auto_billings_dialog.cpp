/*
 * Runs the "Generate Auto Billings" dialog over a company::AutoBillingRun that the constructor
 * opens and that lasts as long as the dialog. The constructor fills the client and cycle ranges.
 * If the run's tables fail to open, it sets session.FormOpenFailed, and showEvent then rejects the
 * dialog. OKBtnClick reads both ranges and checks them. It then either writes the proforma listing
 * to a preview file laid out on pageLayout_, shows it and removes it, or generates slips and
 * reports the outcome. Every box and the viewer go through the replaceable `dialogs` hooks.
 */
#include "timeentry/generate_auto_billings_dialog.h"

#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QTimer>
#include <filesystem>

#include "company/auto_billing.h"
#include "company/settings.h"
#include "report/preview_form.h"
#include "timeentry/proforma_listing.h"
#include "ui/command_runner.h"
#include "ui/message_box.h"
#include "ui/path_text.h"
#include "ui/table_text.h"
#include "ui/window_placement.h"
#include "ui_generate_auto_billings_dialog.h"

namespace timeentry {

TFrmGenerateTS::TFrmGenerateTS(ui::WindowHost& host, QWidget* parent)
    : QDialog(parent), host_(host), ui_(std::make_unique<Ui::TFrmGenerateTS>()) {
  ui_->setupUi(this);
  setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
  setAttribute(Qt::WA_DeleteOnClose, false);
  company::Session& session = host_.session();
  // Captures the session by reference, so the host's session must outlive any call of showReport.
  dialogs.showReport = [&session](QWidget* p, const QString& file) {
    report::TPreviewForm viewer(session, p, file);
    viewer.StartZoom = 90;
    viewer.exec();
  };

  ui_->Rangebox->setTitle(ui::fromTable(session.Terms.TermClient + " Range"));
  for (int n = 1; n <= 10; ++n) {
    ui_->BegCycle->addItem(QString::number(n));
    ui_->EndCycle->addItem(QString::number(n));
  }
  // Index 9 holds "10", so the cycle range starts as 1 to 10.
  ui_->EndCycle->setCurrentIndex(9);
  // The box stays hidden but is set on each valid run to whether the listing was asked for.
  ui_->CheckBox1->hide();

  // Cleared first so that a failure left over from another window does not close this one.
  session.FormOpenFailed = false;
  run_ = std::make_unique<company::AutoBillingRun>(session);
  if (!run_->OpenTables()) {
    session.FormOpenFailed = true;
  } else {
    const std::vector<std::string> ids = run_->ClientIds();
    for (const std::string& id : ids) {
      ui_->LupBeg->addItem(ui::fromTable(id));
      ui_->LupEnd->addItem(ui::fromTable(id));
    }
    // Selects the last client so the default range covers every client; with no clients the index
    // is -1 and nothing is selected.
    ui_->LupEnd->setCurrentIndex(ui_->LupEnd->count() - 1);
  }

  placement_ = std::make_unique<ui::TPOAPlace>(this);
  placement_->Entry = "FrmGenerateTS";
  // With no settings file name the placement is given no file to use.
  if (!session.SettingsIniName.empty()) placement_->IniFileName = company::SettingsFolder() / session.SettingsIniName;

  connect(ui_->OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(false); });
  connect(ui_->BtnPrintListing, &QPushButton::clicked, this, [this] { OKBtnClick(true); });
  connect(ui_->CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  dialogs.pageSetup = [](QWidget* owner, QPrinter& printer) {
    return QPageSetupDialog(&printer, owner).exec() == QDialog::Accepted;
  };
  connect(ui_->PrinterBtn, &QPushButton::clicked, this, [this] {
    QPrinter printer;
    printer.setPageLayout(pageLayout_);
    if (dialogs.pageSetup(this, printer)) pageLayout_ = printer.pageLayout();
  });
}

TFrmGenerateTS::~TFrmGenerateTS() {
  try {
    placement_->SavePlacement();
  } catch (const std::exception&) {
    // A settings file that cannot be written costs only the window's place.
  }
}

void TFrmGenerateTS::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  placement_->RestorePlacement();
  // Rejecting through a zero-delay timer closes the dialog once the event loop runs again, after
  // showing has finished.
  if (host_.session().FormOpenFailed) QTimer::singleShot(0, this, &QDialog::reject);
}

void TFrmGenerateTS::OKBtnClick(bool listing) {
  // The cycles come from the combo texts through toInt, for example "10" gives 10.
  const company::AutoBillingRange range{ui::toTable(ui_->LupBeg->currentText()),
                                        ui::toTable(ui_->LupEnd->currentText()),
                                        ui_->BegCycle->currentText().toInt(), ui_->EndCycle->currentText().toInt()};
  // A non-empty text means the range is invalid; nothing runs and focus returns to the beginning
  // client.
  if (const std::string why = company::AutoBillingRangeError(range); !why.empty()) {
    dialogs.warning(this, ui::fromTable(why));
    ui_->LupBeg->setFocus();
    return;
  }
  ui_->CheckBox1->setChecked(listing);
  company::Session& session = host_.session();
  if (listing) {
    const QString file = report::TPreviewForm::PreviewFileName(session);
    // Stays false when Execute fails or throws, so only a fully written file is shown.
    bool written = false;
    try {
      const ui::WaitCursor wait;
      report::TReportFiler filer;
      filer.FileName = file;
      SetUpProformaListing(filer, session, run_->Entries(range));
      // The chosen paper is passed in inches, for example 11 by 8.5 for the default landscape
      // Letter.
      const QSizeF paper = pageLayout_.pageSize().size(QPageSize::Inch);
      filer.SetPaperSize(paper.width(), paper.height());
      filer.orientation = pageLayout_.orientation() == QPageLayout::Portrait ? report::Orientation::Portrait
                                                                             : report::Orientation::Landscape;
      written = filer.Execute();
    } catch (const std::exception& e) {
      dialogs.warning(this, QString::fromStdString(e.what()));
    }
    if (written) dialogs.showReport(this, file);
    std::error_code ignored;
    // The preview file is removed whether or not it was shown, and the error code makes a missing
    // file no failure.
    std::filesystem::remove(ui::toPath(file), ignored);
    return;
  }
  // Generation runs inside ui::Waiting, and its result comes back from the lambda.
  const company::AutoBillingResult result = ui::Waiting([&] { return run_->Generate(range); });
  if (!result.problem.empty()) dialogs.warning(this, ui::fromTable(result.problem));
  if (!result.failed.empty()) {
    QString text = "These Auto Billings could not be generated:";
    for (const std::string& line : result.failed) text += "\n" + ui::fromTable(line);
    dialogs.warning(this, text);
  }
  // When nothing was generated, the "nothing existed" note appears only if there were also no
  // failures and no problem, so warnings are never followed by it.
  if (result.generated > 0) {
    dialogs.information(this, "Auto Billing generation complete.  ");
    ui_->CancelBtn->setText("&Close");
  } else if (result.failed.empty() && result.problem.empty()) {
    dialogs.information(this, "No Auto Billings existed within selected criteria.");
  }
}

}  // namespace timeentry
