/*
 * Runs statements or client letters for a range of clients and cycles, to preview, to the printer
 * or to an RTF file. setUp stores the concrete window's controls, builds the form list and fills
 * the client range boxes. Each button calls BtnPreviewClick, which checks the range, asks for a
 * printer or file, builds a fresh data module for the run and passes it to runForm. Every question
 * and report display goes through the public dialogs member, which the constructor fills with Qt
 * defaults. If the client range cannot be set up, FormOpenFailed is set and the window closes as
 * soon as it is shown.
 */
#include "billing/statement_letter_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QLayout>
#include <QMimeDatabase>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <filesystem>

#include "billing/client_forms_data.h"
#include "billing/client_range.h"
#include "billing/form_files_panel.h"
#include "billing/statement_data.h"
#include "company/helpers.h"
#include "report/forms/form_file.h"
#include "report/forms/form_runner.h"
#include "report/paged_output.h"
#include "report/preview_form.h"
#include "report/rtf_export.h"
#include "ui/command_runner.h"
#include "ui/db_lookup_combo.h"
#include "ui/message_box.h"
#include "ui/path_text.h"
#include "ui/table_text.h"

namespace billing {

using company::billing::ClientRun;

namespace {

// Lets the events of `ms` milliseconds run, as waits in this program do.
void Pause(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  // User input is held back while the wait runs.
  loop.exec(QEventLoop::ExcludeUserInputEvents);
}

// Opens the file with the desktop's program for its type. xdg-open starts a process whether
// or not a program is set for the type, so the desktop is asked first.
bool OpenWithDesktop(const QString& file) {
  QProcess query;
  query.start("xdg-mime", {"query", "default", QMimeDatabase().mimeTypeForFile(file).name()});
  // A successful query with an empty answer means no program is set, so nothing is opened and the
  // caller warns. A failed or slow query falls through to opening the file.
  if (query.waitForFinished(5000) && query.exitCode() == 0 && query.readAllStandardOutput().trimmed().isEmpty())
    return false;
  return QDesktopServices::openUrl(QUrl::fromLocalFile(file));
}

}  // namespace

ClientRunWindow::ClientRunWindow(ui::WindowHost& host, ClientRun kind, QWidget* parent)
    : QDialog(parent), Today(company::CurrentDate()), host_(host), kind_(kind) {
  // The window is not deleted when it closes.
  setAttribute(Qt::WA_DeleteOnClose, false);
  dialogs.askYesNo = [](QWidget* p, const QString& text) {
    return ui::ShowMessage(p, QMessageBox::Information, "Information", text, QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
  };
  dialogs.printer = [](QWidget* p, QPrinter& printer) {
    QPrintDialog dialog(&printer, p);
    dialog.setWindowTitle("Print");
    return dialog.exec() == QDialog::Accepted;
  };
  dialogs.saveFile = [](QWidget* p, const QString& initial) {
    // Qt's dialog asks before replacing a file.
    QFileDialog dialog(p, "Save Report To File", QFileInfo(initial).path(), "Rich Text File (*.rtf)");
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix("rtf");
    dialog.selectFile(initial);
    // A cancelled dialog or an empty selection returns an empty string, and BtnPreviewClick then
    // stops without running.
    return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().front()
                                                                                    : QString();
  };
  company::Session& session = host_.session();
  // The lambda holds a reference to the session, so the session must outlive the window.
  dialogs.showReport = [&session](QWidget* p, const QString& file) {
    report::TPreviewForm viewer(session, p, file);
    viewer.exec();
  };
  dialogs.openFile = OpenWithDesktop;
  dialogs.progress = ShowFormRunProgress;
}

ClientRunWindow::~ClientRunWindow() {
  // The boxes follow clients_, which goes first.
  for (ui::DbLookupCombo* box : {c_.first, c_.last}) box->setList(nullptr, "", {});
}

void ClientRunWindow::setUp(const Controls& controls, const std::string& formName) {
  c_ = controls;
  company::Session& session = host_.session();
  // Cleared here and set below when the client range cannot be set up; showEvent reads it to close
  // the window.
  session.FormOpenFailed = false;
  const bool statements = kind_ == ClientRun::Statements;

  // Statements and letters list forms from different families.
  forms_ = new FormFilesPanel(statements ? company::FormFamily::Statement : company::FormFamily::Letter, session,
                              c_.formGroup);
  c_.formGroup->layout()->addWidget(forms_);
  forms_->listForms(formName);
  // The designer gets a module of this window's own kind, opened without the label queue.
  forms_->setDataModule([this, statements, &session]() -> std::optional<report::designer::DesignerData> {
    return statements ? DesignerDataOf<TDMStatement>(session, Today) : DesignerDataOf<TDMClientForms>(session, Today);
  });

  clients_ = std::make_unique<qn::TQnTable>("TblClient");
  if (!SetUpClientRange(session, *clients_, *c_.first, *c_.last)) session.FormOpenFailed = true;
  for (int n = 1; n <= 10; ++n) {
    c_.begCycle->addItem(QString::number(n));
    c_.endCycle->addItem(QString::number(n));
  }
  // The cycle range starts at 1 to 10, which covers every cycle.
  c_.endCycle->setCurrentIndex(9);

  c_.addLabel->setText(ui::fromTable("Add " + session.Terms.TermClients + " to Label Queue"));
  c_.clientGroup->setTitle(ui::fromTable(session.Terms.TermClient + " Range:"));
  c_.cycleGroup->setTitle(ui::fromTable(session.Terms.TermClient + " Cycle Range:"));

  connect(c_.preview, &QPushButton::clicked, this, [this] { BtnPreviewClick(Output::Preview); });
  connect(c_.print, &QPushButton::clicked, this, [this] { BtnPreviewClick(Output::Printer); });
  if (c_.toFile) connect(c_.toFile, &QPushButton::clicked, this, [this] { BtnPreviewClick(Output::RtfFile); });
  connect(c_.close, &QPushButton::clicked, this, &QDialog::reject);
}

void ClientRunWindow::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The reject is queued to the event loop, so it happens after showing completes, not inside
  // showEvent.
  if (host_.session().FormOpenFailed) QTimer::singleShot(0, this, &QDialog::reject);
}

std::unique_ptr<ClientDataModule> ClientRunWindow::makeModule() const {
  if (kind_ == ClientRun::Statements) return std::make_unique<TDMStatement>(host_.session(), Today);
  return std::make_unique<TDMClientForms>(host_.session(), Today);
}

company::billing::ClientCriteria ClientRunWindow::criteria() const {
  // Combo indexes 0 to 9 become cycles 1 to 10.
  return {company::Trim(ui::toTable(c_.first->currentText())), company::Trim(ui::toTable(c_.last->currentText())),
          c_.begCycle->currentIndex() + 1,                        c_.endCycle->currentIndex() + 1,
          c_.inactives->isChecked(),                               c_.pastDueOnly->isChecked()};
}

void ClientRunWindow::SetRunning(bool running) {
  // Controls such as toFile may be null, so each one is checked before it is enabled or disabled.
  for (QWidget* w : std::initializer_list<QWidget*>{c_.preview, c_.print, c_.toFile, c_.close, c_.formGroup,
                                                    c_.clientGroup, c_.cycleGroup, c_.optionsGroup})
    if (w) w->setEnabled(!running);
}

void ClientRunWindow::BtnPreviewClick(Output output) {
  company::Session& session = host_.session();
  const company::billing::ClientCriteria chosen = criteria();
  // The range is checked before any dialog or table work, and focus goes back to the first box.
  if (!company::billing::RangeInOrder(kind_, chosen.firstId, chosen.lastId)) {
    dialogs.information(this, ui::fromTable("The ending range of " + session.Terms.TermClients +
                                            " must come after the beginning range."));
    c_.first->setFocus();
    return;
  }
  const std::optional<company::FormFile> form = forms_->selectedForm();
  if (!form) {
    dialogs.warning(this, "There is no form to print.");
    return;
  }
  QPrinter printer(QPrinter::HighResolution);
  // Cancelling the print dialog or the save dialog ends the click with nothing run.
  if (output == Output::Printer && !dialogs.printer(this, printer)) return;
  QString target;
  if (output == Output::RtfFile) {
    target = dialogs.saveFile(this, ui::fromPath(session.CompanyFolder / "Report.rtf"));
    if (target.isEmpty()) return;
  }

  SetRunning(true);
  // Preview runs into this temporary report file, which is deleted at the end of the click in
  // every case.
  const QString reportFile = report::TPreviewForm::PreviewFileName(session);
  bool printed = false, failed = false, cancelled = false;
  QString error;
  try {
    const ui::WaitCursor wait;
    // The module's tables are closed again as it goes, before anything is shown.
    std::unique_ptr<ClientDataModule> module = makeModule();
    // The label queue is opened only when labels are wanted.
    failed = !module->OpenTables(c_.addLabel->isChecked());
    if (!failed) {
      module->StartRun(chosen, c_.addLabel->isChecked());
      try {
        runForm(*module, output, printer, output == Output::Preview ? reportFile : target);
      } catch (const report::forms::FormRunCancelled&) {
        module->WithdrawLabels();  // nothing was printed to label
        // Rethrown so that the outer handler reports the cancel as information, not as a warning.
        throw;
      }
      // Read after the run, when the filter has seen every client the run reached.
      printed = module->Printed();
    }
  } catch (const std::exception& e) {
    failed = true;
    cancelled = dynamic_cast<const report::forms::FormRunCancelled*>(&e) != nullptr;
    error = QString::fromUtf8(e.what());
  }
  if (!error.isEmpty()) (cancelled ? dialogs.information : dialogs.warning)(this, error);
  // Example: if no client in the range passes the filter, Printed stays false, the user is told
  // there is nothing to print and no viewer opens.
  if (!failed && !printed) {
    dialogs.information(this, kind_ == ClientRun::Statements
                                  ? "There are no statements to print for the selected criteria."
                                  : "There are no records to print for the selected criteria.");
  } else if (!failed && output == Output::Preview) {
    dialogs.showReport(this, reportFile);
  } else if (!failed && output == Output::RtfFile) {
    // Lets pending events run before the question is asked.
    Pause(300);
    if (dialogs.askYesNo(this, "A report file has been created - (" + target + ").  Do you wish to load file now?") &&
        !dialogs.openFile(target))
      dialogs.information(this, "A windows default application has not been defined for this document type.");
  }
  std::error_code ignored;
  // For preview, the default showReport runs the viewer modally, so the viewer has returned by the
  // time the file is removed.
  std::filesystem::remove(ui::toPath(reportFile), ignored);
  SetRunning(false);
}

void ClientRunWindow::runForm(ClientDataModule& module, Output output, QPrinter& printer, const QString& target) {
  const std::filesystem::path file = forms_->selectedForm()->path;
  report::forms::FormRunner runner(report::forms::ReadFormFile(file), file);
  for (const auto& [name, connection] : module.Connections()) runner.AddConnection(name, *connection);
  for (const auto& [name, value] : module.Parameters()) runner.SetParameter(name, value);
  // How many clients qualify is known only as the run reaches them.
  runner.SetGoOn(dialogs.progress(this, 0));
  if (output == Output::Preview) {
    runner.RunToReportFile(ui::toPath(target));
    return;
  }
  // The whole run is drawn before the file or the printer gets a page: a cancelled run
  // leaves no RTF file and prints nothing.
  const std::optional<report::Document> document = runner.RunToDocument();
  runner.SetGoOn(nullptr);  // its progress closes
  if (!document) return;
  if (output == Output::RtfFile) {
    report::WriteRtfFile(ui::toPath(target), *document);
  } else {
    printer.setDocName(QString::fromStdString(document->title));
    const int count = static_cast<int>(document->pages.size());
    int first = 1, last = count;
    // A page range from the printer dialog replaces the full range; for example, pages 2 to 3 of a
    // 5-page run print only those two pages.
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
      first = printer.fromPage();
      last = printer.toPage();
    }
    // Page numbers start at 1, so the callback maps page n to pages[n - 1].
    report::PaintPages(printer, document->setup, count, first, last, [&](int n) { return document->pages[n - 1]; });
  }
}

}  // namespace billing
