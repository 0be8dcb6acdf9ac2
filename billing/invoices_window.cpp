/*
 * Runs the Print Invoices window. The constructor restores the stored criteria and fills the
 * detail orders and cycles, then claims the invoice work tables through InvoiceRun before it opens
 * the client list. A Preview or Print click checks the criteria, runs pass 1 to build the invoices
 * into the work tables, and feeds those tables to the chosen form through TDMPrintInvoices.
 * Finalizing is offered only when something printed. Any failed preparation sets formOpenFailed_,
 * which from then on stops every run of this window.
 */
#include "billing/invoices_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QPrintDialog>
#include <QProgressBar>
#include <QLabel>
#include <QTimer>
#include <filesystem>

#include "billing/client_range.h"
#include "billing/finalize_dialog.h"
#include "billing/form_files_panel.h"
#include "billing/invoice_data_module.h"
#include "company/billing/invoice_run.h"
#include "company/helpers.h"
#include "company/settings.h"
#include "company/user_files.h"
#include "engine/storage/text.h"
#include "platform/data/number_format.h"
#include "report/forms/form_file.h"
#include "report/forms/form_runner.h"
#include "report/paged_output.h"
#include "report/preview_form.h"
#include "ui/command_runner.h"
#include "ui/message_box.h"
#include "ui/path_text.h"
#include "ui/settings_writes.h"
#include "ui/status_form.h"
#include "ui/table_text.h"
#include "ui_invoices_window.h"

namespace billing {

namespace cb = company::billing;
namespace keys = company::cfg_keys;

namespace {

// Trimmed and upper-cased so the range check compares IDs without regard to case or padding:
// "cafejose" against "ANDERSON" still counts as an ending before the beginning.
std::string upperId(const QString& text) { return company::Trim(qn::Upper(ui::toTable(text))); }

QString moneyText(data::Currency amount) { return ui::fromTable(company::Trim(data::FormatMoney(amount))); }

// Text that is not an amount gives a default Currency instead of an exception, both for the stored
// minimum and for the criteria.
data::Currency typedMoney(const QString& text) {
  try {
    return data::ParseTypedMoney(ui::toTable(text));
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace

// The dialogs, form panel, stored criteria and labels come first; the work tables are claimed
// last, so a window that cannot have them opens nothing further.
TFrmInvoices::TFrmInvoices(ui::WindowHost& host, QWidget* parent)
    : QDialog(parent), host_(host), ui_(std::make_unique<Ui::TFrmInvoices>()) {
  ui_->setupUi(this);
  setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
  company::Session& session = host_.session();
  dialogs.printer = [](QWidget* p, QPrinter& printer) { return QPrintDialog(&printer, p).exec() == QDialog::Accepted; };
  dialogs.preview = [&session](QWidget* p, const QString& file) {
    report::TPreviewForm viewer(session, p, file);
    viewer.exec();
  };
  dialogs.finalize = [](QWidget* p) { return TFrmFinalize(p).exec() == QDialog::Accepted; };
  dialogs.progress = ShowFormRunProgress;

  forms_ = new FormFilesPanel(company::FormFamily::Invoice, session, ui_->GrpBxForm);
  ui_->GrpBxForm->layout()->addWidget(forms_);
  // The designer gets its own module over the run's work tables, kept in supplied.module so the
  // tables behind the connections stay open while it is used; 0 for both dates gives the no-date
  // parameters.
  forms_->setDataModule([this]() -> std::optional<report::designer::DesignerData> {
    if (!PrepareWorkTables(false)) return std::nullopt;
    auto module = std::make_shared<TDMPrintInvoices>(host_.session(), run_->Work().invoices(), run_->Work().slips());
    if (!module->OpenTables()) return std::nullopt;
    report::designer::DesignerData supplied;
    supplied.connections = module->Connections();
    for (const auto& [name, value] :
         TDMPrintInvoices::Parameters(host_.session(), ui_->CkBxInvPerProj->isChecked(), 0, 0, company::CurrentDate()))
      supplied.parameters[name] = value;
    supplied.module = std::move(module);
    return supplied;
  });

  // The stored criteria.
  {
    const ini::IniFile config = company::ConfigFile(session);
    ui_->CkBxPrevBal->setChecked(company::Read(config, keys::PreviousBalOnly));
    ui_->CkBxAddLabel->setChecked(company::Read(config, keys::InvoiceAddLabelToQueue));
    ui_->CkBxInactives->setChecked(company::Read(config, keys::IncludeInactiveClients));
    ui_->CkBxInvPerProj->setChecked(company::Read(config, keys::InvoiceEachProject));
    ui_->EdAmtOver->setText(moneyText(typedMoney(ui::fromTable(company::Read(config, keys::MinimumAmount)))));
    // When both Summarized and Detailed are stored, detailed wins.
    ui_->RdBtnSummarize->setChecked(company::Read(config, keys::Summarized) && !company::Read(config, keys::Detailed));
    // Fills orders_ before the stored index is applied, using the per-project box already set
    // above so the list has the right length.
    ListDetailOrders();
    // Clamped into the list: a stored 7 with five orders selects index 4.
    ui_->CmBxDetailOrder->setCurrentIndex(std::clamp(company::Read(config, keys::DetailOrder), 0,
                                                     static_cast<int>(orders_.size()) - 1));
    // Called directly because setCurrentIndex from code does not emit activated, the only signal
    // wired to this handler.
    CmBxDetailOrderChange();
    forms_->listForms(company::Read(config, keys::InvoiceFormName));
  }
  for (int n = 1; n <= 10; ++n) {
    ui_->BegCycle->addItem(QString::number(n));
    ui_->EndCycle->addItem(QString::number(n));
  }
  // Index 9 is cycle 10, so the default range covers every cycle; readCriteria adds 1 to each
  // index.
  ui_->EndCycle->setCurrentIndex(9);

  // The terminology.
  const company::Terminology& t = session.Terms;
  ui_->CkBxAddLabel->setText(ui::fromTable("Add " + t.TermClients + " to Label Queue"));
  ui_->GrpBxClient->setTitle(ui::fromTable(t.TermClient + " Range:"));
  ui_->GrpBxCycle->setTitle(ui::fromTable(t.TermClient + " Cycle Range:"));
  ui_->CkBxPrevBal->setText(ui::fromTable("Include Only " + t.TermClients + " with an Unpaid Balance"));
  ui_->CkBxInvPerProj->setText(ui::fromTable("Create a Separate Invoice for Each " + t.TermProject));

  connect(ui_->CkBxInvPerProj, &QCheckBox::clicked, this, [this] { CkBxInvPerProjClick(); });
  connect(ui_->CmBxDetailOrder, &QComboBox::activated, this, [this] { CmBxDetailOrderChange(); });
  connect(ui_->BtnPreview, &QPushButton::clicked, this, [this] { BtnPreviewClick(false); });
  connect(ui_->BtnPrint, &QPushButton::clicked, this, [this] { BtnPreviewClick(true); });
  connect(ui_->BtnClose, &QPushButton::clicked, this, &QDialog::reject);
  // The filter turns focus in and out into the amount edit's enter and exit handlers.
  ui_->EdAmtOver->installEventFilter(this);

  // The work tables first: while another workstation runs invoices nothing else is opened.
  run_ = std::make_unique<cb::InvoiceRun>(session);
  // A failure here leaves formOpenFailed_ true, so the run tables and client list are never opened
  // and every later run is refused.
  formOpenFailed_ = !PrepareWorkTables(true);
  if (!formOpenFailed_) {
    if (!run_->OpenTables()) {
      formOpenFailed_ = true;
    } else {
      clients_ = std::make_unique<qn::TQnTable>("TblClient");
      // The client table exists only when the run tables opened; a failed range setup also blocks
      // runs.
      formOpenFailed_ = !SetUpClientRange(session, *clients_, *ui_->ClientEdit1, *ui_->ClientEdit2);
    }
  }
  // Opened by the client window: its client, once.
  if (!session.InvoiceClientID.empty()) {
    // Tag is set even when opening failed, but the boxes are filled only when they were set up;
    // clearing the ID makes the next opening cover every client.
    Tag = 1;
    if (!formOpenFailed_)
      for (QComboBox* box : {ui_->ClientEdit1, ui_->ClientEdit2}) box->setEditText(ui::fromTable(session.InvoiceClientID));
    session.InvoiceClientID.clear();
  }
}

TFrmInvoices::~TFrmInvoices() {
  // The boxes follow clients_, which goes first.
  for (ui::DbLookupCombo* box : {ui_->ClientEdit1, ui_->ClientEdit2}) box->setList(nullptr, "", {});
  run_.reset();  // deletes the work files it holds
}

void TFrmInvoices::closeEvent(QCloseEvent* event) {
  writeSettings();
  QDialog::closeEvent(event);
}

bool TFrmInvoices::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ui_->EdAmtOver) {
    if (event->type() == QEvent::FocusIn) EdAmtOverEnter();
    if (event->type() == QEvent::FocusOut) EdAmtOverExit();
  }
  return QDialog::eventFilter(watched, event);
}

void TFrmInvoices::writeSettings() {
  ui::WriteSettingsNoThrow([this] {
    ini::IniFile config = company::ConfigFile(host_.session());
    // With no form selected, the stored form name is left as it was.
    if (const auto form = forms_->selectedForm()) company::Write(config, keys::InvoiceFormName, form->name);
    company::Write(config, keys::PreviousBalOnly, ui_->CkBxPrevBal->isChecked());
    company::Write(config, keys::InvoiceAddLabelToQueue, ui_->CkBxAddLabel->isChecked());
    company::Write(config, keys::IncludeInactiveClients, ui_->CkBxInactives->isChecked());
    company::Write(config, keys::InvoiceEachProject, ui_->CkBxInvPerProj->isChecked());
    // Stored as shown, even when it is not an amount; typedMoney reads such text back as a default
    // amount.
    company::Write(config, keys::MinimumAmount, ui::toTable(ui_->EdAmtOver->text()));
    company::Write(config, keys::Detailed, ui_->RdBtnDetailed->isChecked());
    company::Write(config, keys::Summarized, ui_->RdBtnSummarize->isChecked());
    company::Write(config, keys::DetailOrder, ui_->CmBxDetailOrder->currentIndex());
  });
}

// The current text is taken before clearing and looked up in the new list, so "Order Slip Detail
// by Date" stays chosen when five orders shrink to three.
void TFrmInvoices::ListDetailOrders() {
  const QString chosen = ui_->CmBxDetailOrder->currentText();
  orders_ = cb::DetailOrders(host_.session().Terms, ui_->CkBxInvPerProj->isChecked());
  ui_->CmBxDetailOrder->clear();
  for (const cb::DetailOrder& order : orders_) ui_->CmBxDetailOrder->addItem(ui::fromTable(order.text));
  ui_->CmBxDetailOrder->setCurrentIndex(cb::DetailOrderIndex(orders_, ui::toTable(chosen)));
}

void TFrmInvoices::CmBxDetailOrderChange() {
  const int index = ui_->CmBxDetailOrder->currentIndex();
  // An index outside orders_, such as -1 on an empty box, leaves detailOrderCode_ as it was.
  if (index < 0 || index >= static_cast<int>(orders_.size())) return;
  const cb::DetailOrder& order = orders_[static_cast<std::size_t>(index)];
  detailOrderCode_ = order.code;
  const bool summarizable = !order.summarize.empty();
  ui_->RdBtnSummarize->setEnabled(summarizable);
  ui_->RdBtnSummarize->setText(summarizable ? ui::fromTable(order.summarize) : QStringLiteral("Summarize"));
  // An order without a summarize text allows only detailed output, so a checked Summarize moves to
  // Detailed.
  if (!summarizable && ui_->RdBtnSummarize->isChecked()) ui_->RdBtnDetailed->setChecked(true);
}

void TFrmInvoices::CkBxInvPerProjClick() {
  ListDetailOrders();
  CmBxDetailOrderChange();
}

void TFrmInvoices::EdAmtOverEnter() {
  // The formatting is stripped so the raw number is edited; selectAll is queued to run after the
  // focus change has been processed.
  ui_->EdAmtOver->setText(ui::fromTable(company::CleanNumberText(ui::toTable(ui_->EdAmtOver->text()))));
  QTimer::singleShot(0, ui_->EdAmtOver, &QLineEdit::selectAll);
}

void TFrmInvoices::EdAmtOverExit() {
  try {
    ui_->EdAmtOver->setText(moneyText(data::ParseTypedMoney(ui::toTable(ui_->EdAmtOver->text()))));
  } catch (const std::exception&) {
    // Not an amount: the text stays as typed, and counts as no minimum.
  }
}

bool TFrmInvoices::PrepareWorkTables(bool atCreation) {
  // Once failed, a window never retries: later calls only warn.
  if (formOpenFailed_ && !atCreation) {
    dialogs.warning(this, cb::kWorkFilesFailed);
    return false;
  }
  const cb::InvoiceWorkTables::Outcome outcome = run_->PrepareWorkTables();
  if (outcome == cb::InvoiceWorkTables::Outcome::Ready) return true;
  formOpenFailed_ = true;
  // At creation every failure reads as another user printing; later only HeldByOther does, and
  // other outcomes report the work files failing.
  dialogs.warning(this, atCreation || outcome == cb::InvoiceWorkTables::Outcome::HeldByOther ? cb::kAnotherUserPrinting
                                                                                              : cb::kWorkFilesFailed);
  return false;
}

void TFrmInvoices::SetRunning(bool running) {
  // Close and the criteria groups are disabled too while a run is going.
  for (QWidget* w : {static_cast<QWidget*>(ui_->BtnPrint), static_cast<QWidget*>(ui_->BtnPreview),
                     static_cast<QWidget*>(ui_->BtnClose), static_cast<QWidget*>(ui_->GrpBxForm),
                     static_cast<QWidget*>(ui_->GrpBxClient), static_cast<QWidget*>(ui_->GrpBxCycle)})
    w->setEnabled(!running);
}

void TFrmInvoices::showStatus(const QString& label, int maximum) {
  // Created on first use and reused; callers reset status_ to close it.
  if (!status_) status_ = std::make_unique<ui::TFrmStatus>(this);
  status_->Label1->setText(label);
  // At least 1, so a zero count still gives a usable bar.
  status_->ProgressBar1->setMaximum(std::max(1, maximum));
  status_->ProgressBar1->setValue(0);
  status_->show();
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TFrmInvoices::stepStatus() {
  if (!status_) return;
  QProgressBar& bar = *status_->ProgressBar1;
  // Capped at the maximum; events are processed only at every 64th step (64, 128, ...) so
  // repainting does not slow the run.
  bar.setValue(std::min(bar.maximum(), bar.value() + 1));
  if (bar.value() % 64 == 0) QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

bool TFrmInvoices::readCriteria(cb::InvoiceCriteria& c) {
  const company::Terminology& t = host_.session().Terms;
  c.beginClient = ui::toTable(ui_->ClientEdit1->currentText());
  c.endClient = ui::toTable(ui_->ClientEdit2->currentText());
  // Compares the edited texts, not list selections, so any typed ID may bound the range.
  if (upperId(ui_->ClientEdit1->currentText()) > upperId(ui_->ClientEdit2->currentText())) {
    dialogs.information(this, ui::fromTable("The ending range of " + t.TermClients + " must come after the beginning range."));
    ui_->ClientEdit1->setFocus();
    return false;
  }
  c.today = company::CurrentDate();
  for (auto [edit, picked] : {std::pair{ui_->DateBeg, &pickedBegin_}, std::pair{ui_->DateEnd, &pickedEnd_}}) {
    const std::string typed = company::Trim(ui::toTable(edit->text()));
    *picked = 0;
    if (typed.empty()) continue;
    try {
      *picked = data::StrToDate(typed);
    } catch (const std::exception&) {
      dialogs.warning(this, ui::fromTable("'" + typed + "' is not a valid date."));
      edit->setFocus();
      return false;
    }
  }
  // The raw picks, 0 for blank, stay in members for the form parameters; the criteria get the
  // ranges made from them with today.
  c.beginDate = cb::RangeBegin(pickedBegin_, c.today);
  c.endDate = cb::RangeEnd(pickedEnd_, c.today);
  c.beginCycle = ui_->BegCycle->currentIndex() + 1;
  c.endCycle = ui_->EndCycle->currentIndex() + 1;
  c.includeInactive = ui_->CkBxInactives->isChecked();
  c.previousBalanceOnly = ui_->CkBxPrevBal->isChecked();
  c.detailOrderCode = detailOrderCode_;
  c.summarize = ui_->RdBtnSummarize->isChecked() && ui_->RdBtnSummarize->isEnabled();
  c.invoicePerProject = ui_->CkBxInvPerProj->isChecked();
  c.minimum = typedMoney(ui_->EdAmtOver->text());
  return true;
}

void TFrmInvoices::BtnPreviewClick(bool print) {
  cb::InvoiceCriteria criteria;
  // Criteria are checked before the work-file state, so a bad range or date is reported even in a
  // window that cannot run.
  if (!readCriteria(criteria)) return;
  if (formOpenFailed_) {
    dialogs.warning(this, cb::kWorkFilesFailed);
    return;
  }
  // The print dialog comes before any invoice is built; cancelling it stops here with nothing
  // changed.
  if (print && !dialogs.printer(this, printer_)) return;

  SetRunning(true);
  bool printed = false;
  QString failure;
  {
    const ui::WaitCursor busy;
    showStatus("Creating Invoice Files...", run_->ClientCount());
    // Prepared before each run; a failure warns inside and skips the run.
    if (PrepareWorkTables(false)) {
      bool built = false;
      try {
        built = run_->Pass1(criteria, [this] { stepStatus(); });
      } catch (const std::exception& error) {
        // A refused write (a full disk, a damaged work table): nothing was printed, and the
        // next run makes its work tables afresh.
        failure = QString::fromUtf8(error.what());
      }
      // Not built: the counter or a table could not be read (the catalogue has said why) or the
      // write was refused.
      if (built && run_->InvoiceCount() == 0) {
        status_.reset();
        dialogs.information(this, "There are no invoices to print for the selected criteria.");
      } else if (built) {
        printed = PrintInvoiceForms(print, criteria);
      }
    }
  }
  status_.reset();
  if (!failure.isEmpty()) dialogs.warning(this, failure);
  // Finalizing is offered only after a print or preview that completed.
  if (printed && dialogs.finalize(this)) Finalize();
  SetRunning(false);
}

void TFrmInvoices::Finalize() {
  cb::FinalizeResult result;
  {
    const ui::WaitCursor busy;
    cb::FinalizeProgress progress;
    progress.stage = [this](const std::string& label, int maximum) { showStatus(ui::fromTable(label), maximum); };
    progress.step = [this] { stepStatus(); };
    result = run_->Finalize(ui_->CkBxAddLabel->isChecked(), progress);
    status_.reset();
  }
  QString text;
  // For example, first 100 and last 102 give "Invoices 100 to 102 were finalized."
  if (result.finalized)
    text = result.firstInvoice == result.lastInvoice
               ? QString("Invoice %1 was finalized.").arg(result.firstInvoice)
               : QString("Invoices %1 to %2 were finalized.").arg(result.firstInvoice).arg(result.lastInvoice);
  if (result.problems.empty()) return dialogs.information(this, text);
  if (result.finalized) text += "  Not everything could be done.  Please check these:";
  // Each problem goes on its own line; when nothing was finalized, the first problem has no
  // leading newline.
  for (const std::string& line : result.problems) text += (text.isEmpty() ? "" : "\n") + ui::fromTable(line);
  dialogs.warning(this, text);
}

bool TFrmInvoices::PrintInvoiceForms(bool print, const cb::InvoiceCriteria& criteria) {
  const company::Session& session = host_.session();
  const std::optional<company::FormFile> form = forms_->selectedForm();
  const std::optional<std::filesystem::path> reportFile = company::UserReportFile(session);
  QString failure;
  bool done = false, cancelled = false;
  try {
    // A missing form or report file is thrown so it reaches the warning below like any run
    // failure.
    if (!form) throw std::runtime_error("There is no invoice form to print with.");
    if (!reportFile) throw std::runtime_error(ui::fromTable(company::UserFileIdProblem(session)).toStdString());
    const report::forms::Form layout = report::forms::ReadFormFile(form->path);
    TDMPrintInvoices module(session, run_->Work().invoices(), run_->Work().slips());
    if (!module.OpenTables()) return false;
    report::forms::FormRunner runner(layout, form->path);
    module.AddTo(runner);
    for (const auto& [name, value] :
         TDMPrintInvoices::Parameters(session, criteria.invoicePerProject, pickedBegin_, pickedEnd_, criteria.today))
      runner.SetParameter(name, value);
    status_.reset();  // the run shows its own progress
    // The go-on question is set only for the run and cleared after it, before the printer or
    // viewer appears.
    runner.SetGoOn(dialogs.progress(this, static_cast<int>(run_->InvoiceCount())));
    if (print) {
      const std::optional<report::Document> document = runner.RunToDocument();
      runner.SetGoOn(nullptr);  // its progress closes before the printer starts
      if (document) {
        const int count = static_cast<int>(document->pages.size());
        // Every page, 1 to count, is painted; page n is document->pages[n - 1].
        report::PaintPages(printer_, document->setup, count, 1, count, [&](int n) { return document->pages[n - 1]; });
      }
      done = true;
    } else {
      runner.RunToReportFile(*reportFile);
      runner.SetGoOn(nullptr);
      const ui::NormalCursor normal;
      dialogs.preview(this, ui::fromPath(*reportFile));
      done = true;
    }
  } catch (const std::exception& error) {
    // A cancelled run printed nothing: nothing is there to finalize.
    cancelled = dynamic_cast<const report::forms::FormRunCancelled*>(&error) != nullptr;
    failure = QString::fromUtf8(error.what());
  }
  // Removed whatever happened, so no report file is left behind.
  if (reportFile) {
    std::error_code ignored;
    std::filesystem::remove(*reportFile, ignored);
  }
  // A cancel is information, any other failure a warning; in both cases done stays false, so no
  // finalize is offered.
  if (!failure.isEmpty()) (cancelled ? dialogs.information : dialogs.warning)(this, failure);
  return done;
}

}  // namespace billing
