/*
 * The Print Statements window loads the saved statement form name and the past-due and add-label
 * choices from the company settings, then passes its controls and that form name to
 * ClientRunWindow::setUp. When the window closes, done writes the same three settings back from
 * the form selection and the check boxes before the base class finishes.
 */
#include "billing/statements_window.h"

#include "billing/form_files_panel.h"
#include "company/settings.h"
#include "ui/settings_writes.h"
#include "ui_statements_window.h"

namespace billing {

TFrmStatements::TFrmStatements(ui::WindowHost& host, QWidget* parent)
    : ClientRunWindow(host, company::billing::ClientRun::Statements, parent), ui_(std::make_unique<Ui::TFrmStatements>()) {
  ui_->setupUi(this);
  setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
  // Starts from the key's default so that setUp still gets a form name when the settings read
  // throws; the two check boxes then keep the states the designer gave them.
  std::string formName = company::cfg_keys::StatementFormName.defaultValue;
  try {
    const ini::IniFile config = company::ConfigFile(host_.session());
    formName = company::Read(config, company::cfg_keys::StatementFormName);
    ui_->CkBxPastDueOnly->setChecked(company::Read(config, company::cfg_keys::PastDueOnly));
    ui_->CkBxAddLabel->setChecked(company::Read(config, company::cfg_keys::StatementAddLabelToQueue));
  } catch (const std::exception& e) {
    // The error is shown and construction goes on, so the window still opens with the defaults.
    ui::ShowSettingsError(e);
  }
  setUp({ui_->GrpBxForms, ui_->GrpBxClient, ui_->GrpBxCycle, ui_->GrpBxOptions, ui_->ClientEdit1, ui_->ClientEdit2,
         ui_->CkBxInactives, ui_->CkBxPastDueOnly, ui_->CkBxAddLabel, ui_->BegCycle, ui_->EndCycle, ui_->BtnPreview,
         ui_->BtnPrint, nullptr, ui_->BtnClose},
        formName);
  ui_->ClientEdit1->setFocus();
}

TFrmStatements::~TFrmStatements() = default;

void TFrmStatements::done(int result) {
  // Runs on every close, whatever the result, before the base class handles it.
  saveSettings();
  ClientRunWindow::done(result);
}

void TFrmStatements::saveSettings() {
  ui::WriteSettingsNoThrow([this] {
    // The settings are read again at save time, so the write starts from what the file holds now.
    ini::IniFile config = company::ConfigFile(host_.session());
    const std::optional<company::FormFile> form = forms().selectedForm();
    // With no form selected an empty name is stored.
    company::Write(config, company::cfg_keys::StatementFormName, form ? form->name : std::string());
    company::Write(config, company::cfg_keys::PastDueOnly, ui_->CkBxPastDueOnly->isChecked());
    company::Write(config, company::cfg_keys::StatementAddLabelToQueue, ui_->CkBxAddLabel->isChecked());
  });
}

}  // namespace billing
