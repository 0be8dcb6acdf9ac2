/*
 * Prints an archived invoice again. RunInvoiceReprint prepares the reprint work tables, copies the
 * invoice into them, reads the configured invoice form and fills a form runner from a
 * TDMPrintInvoices module before handing the runner to the caller's action. MakeInvoiceReprint
 * runs it into the user's report file and wraps that file in a preview window, which removes the
 * file when it is destroyed. Failures come back as warning text, not as exceptions.
 */
#include "billing/reprint_invoice.h"

#include <QApplication>
#include <filesystem>

#include "billing/invoice_data_module.h"
#include "company/billing/invoice_reprint.h"
#include "company/form_files.h"
#include "company/helpers.h"
#include "company/settings.h"
#include "company/user_files.h"
#include "report/forms/form_file.h"
#include "report/forms/form_runner.h"
#include "report/preview_form.h"
#include "ui/message_box.h"
#include "ui/path_text.h"
#include "ui/table_text.h"
#include "ui/window_host.h"

namespace billing {

namespace cb = company::billing;

std::string RunInvoiceReprint(const company::Session& session, long number,
                              const std::function<void(report::forms::FormRunner&)>& run) {
  const std::unique_ptr<cb::InvoiceWorkTables> work = cb::ReprintTables(session);
  // Work tables that are missing and work tables that cannot be prepared both give the same
  // failure text.
  if (!work || work->Prepare() != cb::InvoiceWorkTables::Outcome::Ready) return cb::kWorkFilesFailed;
  // A non-empty result from the copy is the reason the invoice cannot be reprinted, and it is
  // returned unchanged.
  if (std::string refusal = cb::CopyArchivedInvoice(session, number, *work); !refusal.empty()) return refusal;
  const std::string formName = company::Read(company::ConfigFile(session), company::cfg_keys::InvoiceFormName);
  const company::FormFiles files(company::FormFamily::Invoice, session.InstalledFolder);
  try {
    const std::filesystem::path file = files.fileFor(formName).path;
    const report::forms::Form form = report::forms::ReadFormFile(file);
    TDMPrintInvoices module(session, work->invoices(), work->slips());
    if (!module.OpenTables()) return cb::kWorkFilesFailed;
    report::forms::FormRunner runner(form, file);
    module.AddTo(runner);
    auto parameters = TDMPrintInvoices::Parameters(session, false, 0, 0, company::CurrentDate());
    parameters["EndingDate"].clear();  // a reprint names no period
    for (const auto& [name, value] : parameters) runner.SetParameter(name, value);
    run(runner);
  } catch (const std::exception& error) {
    // An error from reading the form file or from running the form becomes the returned warning
    // text.
    return error.what();
  }
  return {};
}

QWidget* MakeInvoiceReprint(ui::WindowHost& host) {
  const company::Session& session = host.session();
  const std::optional<std::filesystem::path> file = company::UserReportFile(session);
  // Without a report file, the warning is the problem text from the user-file check, and no
  // reprint is attempted.
  std::string failure = file ? std::string() : ui::fromTable(company::UserFileIdProblem(session)).toStdString();
  if (file)
    failure = RunInvoiceReprint(session, session.ReprintInvoiceNumber,
                                [&file](report::forms::FormRunner& runner) { runner.RunToReportFile(*file); });
  if (!failure.empty()) {
    std::error_code ignored;
    // Whatever the run left in the report file is removed before the warning is shown.
    if (file) std::filesystem::remove(*file, ignored);
    ui::ShowMessage(nullptr, QMessageBox::Warning, "Warning", QString::fromStdString(failure));
    return nullptr;
  }
  auto* viewer = new report::TPreviewForm(session, nullptr, ui::fromPath(*file));
  // The path is captured by value because `file` goes out of scope. The file outlives this
  // function and is removed only when the viewer object is destroyed.
  QObject::connect(viewer, &QObject::destroyed, [path = *file] {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
  });
  return viewer;
}

}  // namespace billing
