/*
 * The dialog asks for a company name and a folder, keeping the folder in step with the prefix
 * derived from the name. Ok validates the name as table text and calls create(), which checks the
 * plan, hides the dialog and builds the company behind a status window that advances once per
 * step. It then offers to open the new company through the callback. The dialog ends Accepted only
 * when creation succeeded; any problem rejects it.
 */
#include "shell/new_company_dialog.h"

#include <QFileDialog>
#include <QProgressBar>

#include "company/company_files.h"
#include "company/helpers.h"
#include "engine/storage/runtime.h"
#include "shell/message_boxes.h"
#include "ui/path_text.h"
#include "ui/qn_msg.h"
#include "ui/status_form.h"
#include "ui/status_windows.h"
#include "ui/table_text.h"
#include "ui_new_company_dialog.h"

namespace shell {

TFrmNewCompany::TFrmNewCompany(ui::WindowHost& host, OpenCompanyCall openCompany, QWidget* parent)
    : QDialog(parent), form_(std::make_unique<Ui::TFrmNewCompany>()), host_(host), openCompany_(std::move(openCompany)) {
  form_->setupUi(this);
  setObjectName("FrmNewCompany");
  connect(form_->EdName, &QLineEdit::textChanged, this, &TFrmNewCompany::EdNameChange);
  connect(form_->Button3, &QPushButton::clicked, this, &TFrmNewCompany::Button3Click);
  connect(form_->Button1, &QPushButton::clicked, this, &TFrmNewCompany::Button1Click);
  form_->EdName->installEventFilter(this);
  // Appending "" makes the path end in "/", so the field shows a folder.
  form_->EdFolder->setText(ui::fromPath(host_.session().InstalledFolder / ""));  // a folder shows its "/"
}

TFrmNewCompany::~TFrmNewCompany() = default;

bool TFrmNewCompany::eventFilter(QObject* watched, QEvent* event) {
  if (watched == form_->EdName && event->type() == QEvent::FocusOut) EdNameExit();
  // The focus-out is only observed; the event still goes on to the line edit.
  return QDialog::eventFilter(watched, event);
}

void TFrmNewCompany::EdNameChange() {
  // Runs on every keystroke, so editing the name overwrites any folder picked with Button3.
  const std::string prefix = company::CompanyPrefixOf(ui::toTable(form_->EdName->text()));
  form_->EdFolder->setText(ui::fromPath(host_.session().InstalledFolder / prefix / ""));
}

void TFrmNewCompany::EdNameExit() {
  const QString reduced = ui::fromTable(company::CompanyPrefixOf(ui::toTable(form_->EdName->text())));
  // Setting the text fires textChanged again, which yields the same folder; skipping an unchanged
  // text avoids that repeat.
  if (reduced != form_->EdName->text()) form_->EdName->setText(reduced);
}

void TFrmNewCompany::Button3Click() {
  const QString folder = QFileDialog::getExistingDirectory(this, "Select Folder", form_->EdFolder->text());
  // A cancelled browse returns an empty string and leaves the field as it was.
  if (!folder.isEmpty()) form_->EdFolder->setText(folder.endsWith('/') ? folder : folder + '/');
}

void TFrmNewCompany::Button1Click() {
  // The name goes into a table; the folder is a file name, the system's UTF-8.
  const std::optional<std::string> name = ui::TypedTableText(form_->EdName->text());
  // A name that cannot be written as table text leaves the dialog open with a notice.
  if (!name) return Information(this, ui::kNot1252);
  if (create(*name, ui::toPath(form_->EdFolder->text().trimmed()))) return accept();
  // A failed create() closes the dialog as rejected; it does not go back to editing.
  reject();
}

bool TFrmNewCompany::create(const std::string& name, const std::filesystem::path& folder) {
  const company::NewCompany company = company::MakeNewCompany(name, folder);
  if (const std::string problem = company::NewCompanyProblem(company); !problem.empty()) {
    Warning(this, problem);
    return false;
  }
  // The dialog is hidden while the company is built, so later boxes use parentWidget() as their
  // owner.
  hide();
  {
    // The inner block destroys the status window before the Confirm box appears.
    ui::TFrmStatus status(parentWidget());
    status.Label1->setText("Creating New Company...");
    status.ProgressBar1->setMaximum(company::kNewCompanySteps);
    status.ProgressBar1->setValue(0);
    status.show();
    ui::PumpPaintEvents();
    try {
      company::CreateCompany(host_.session(), company, [&] {
        // Each step moves the bar by one up to kNewCompanySteps and pauses 100 ms while still
        // handling messages.
        status.ProgressBar1->setValue(status.ProgressBar1->value() + 1);
        ui::DelayWithMessages(100);
      });
    } catch (const std::exception& error) {
      // The error code is reset before the warning is shown.
      qn::ErrorCode = 0;
      Warning(parentWidget(), error.what());
      return false;
    }
    ui::DelayWithMessages(200);
  }
  if (Confirm(parentWidget(), "New Company created.  Do you want to open " + name + " now?") && openCompany_)
    openCompany_(company.folder / company.prefix);
  return true;
}

}  // namespace shell
