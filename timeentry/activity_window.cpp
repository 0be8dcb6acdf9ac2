/*
 * Window for editing the company's activities, a master window over the activity table. The
 * constructor labels the pages with the company's term for an activity, opens the activity and
 * setup tables, sets field formats and binds each control to its field, then hands the outcome to
 * start. A new record's code comes from an input dialog and is checked before the append. A save
 * is refused while the account fields break the company's rule, and a delete first asks the slips
 * whether any still use the activity. Ticking Taxable fills the tax rate from the setup table's
 * default.
 */
#include "timeentry/activity_window.h"

#include "company/catalogue.h"
#include "company/export_fields.h"
#include "company/master_rules.h"
#include "company/slip_rules.h"
#include "engine/storage/text.h"
#include "ui/command_runner.h"
#include "ui/db_choice.h"
#include "ui/field_binding.h"
#include "ui/input_dialog.h"
#include "ui/table_text.h"
#include "ui_activity_window.h"

namespace timeentry {

TFrmActivities::TFrmActivities(ui::WindowHost& host, QWidget* parent)
    : MasterWindow(host, {company::NearMatchKind::Activity, "FrmActivities", "Activity", "ACTIVITY", "A11", "A12"},
                   parent),
      form_(std::make_unique<Ui::ActivityPages>()) {
  closeQuestion = "Save changes to this activity?";
  const company::Terminology& t = session_.Terms;
  auto* pagesWidget = new QWidget(this);
  form_->setupUi(pagesWidget);
  form_->PageControl1->setTabText(0, ui::fromTable(t.TermActivity + " Information"));
  form_->TaxableCheckBox->setText(ui::fromTable(t.TermActivity + " is Taxable"));
  form_->LblCmbType->setText(ui::fromTable(t.TermActivity + " Type:"));
  form_->CmbType->setItems({{ui::fromTable("Billable " + t.TermActivity), "1"}, {"Billable Expense", "3"}});
  form_->CmbDefStat->setItems(ui::CodeChoices(company::SlipWindowStatusItems()));

  session_.FormOpenFailed = false;
  bool opened = false;
  // Both opens run inside RunCommand, and the setup table is opened only when the activity table
  // opened. `opened` becomes true only when both calls return true, so an error inside either one
  // leaves it false.
  ui::RunCommand(
      [&] { opened = company::OpenActivityTable(session_, table_) && company::OpenSetupTable(session_, TblSetup); });
  if (opened) {
    // Formats and bindings are set only when both tables opened, but start is called either way
    // and learns the outcome through `opened`.
    table_.SetIndexName("ACTIVITY");
    table_.FieldByName("TAXRATE").DisplayFormat = "0.000%";
    table_.FieldByName("DEFHOURS").DisplayFormat = ",0.00";
    for (const char* money : {"ACTRATE1", "ACTRATE2", "ACTRATE3", "ACTRATE4", "ACTRATE5", "FLATAMOUNT"})
      table_.FieldByName(money).Money = true;
    form_->EdCode->bind(&table_, "ACTIVITY");
    // The code cannot be typed here; a new code comes only through newRecord's dialog.
    form_->EdCode->setReadOnly(true);
    const std::pair<ui::DbEdit*, const char*> fields[] = {
        {form_->EdDesc, "DESC"},         {form_->EdGlAcct, "ACTGLACCT"},   {form_->EdExpAcct, "ACTEXPACCT"},
        {form_->EdTaxRate, "TAXRATE"},   {form_->EdRate1, "ACTRATE1"},     {form_->EdRate2, "ACTRATE2"},
        {form_->EdRate3, "ACTRATE3"},    {form_->EdRate4, "ACTRATE4"},     {form_->EdRate5, "ACTRATE5"},
        {form_->EdRateDesc1, "ACTRATED1"}, {form_->EdRateDesc2, "ACTRATED2"}, {form_->EdRateDesc3, "ACTRATED3"},
        {form_->EdRateDesc4, "ACTRATED4"}, {form_->EdRateDesc5, "ACTRATED5"}, {form_->EdFlatAmount, "FLATAMOUNT"},
        {form_->EdDefHours, "DEFHOURS"}};
    for (const auto& [edit, field] : fields) edit->bind(&table_, field);
    form_->TaxableCheckBox->bind(&table_, "TAXABLE");
    form_->CmbType->bind(&table_, "ACTTYPE");
    form_->CmbDefStat->bind(&table_, "DEFSTAT");
    form_->MemDefNote->bind(&table_, "DEFNOTE");
    connect(form_->TaxableCheckBox, &QCheckBox::clicked, this, &TFrmActivities::TaxableCheckBoxClick);
  }
  start(opened, form_->PageControl1, "ACTIVITY");
}

TFrmActivities::~TFrmActivities() { dropControls(); }

void TFrmActivities::newRecord() {
  ui::TInputDialog dialog(session_.Terms, this);
  dialog.Tag = ui::TInputDialog::NewActivity;
  // The bound controls are detached from the table while the dialog is open and reattached whether
  // or not it was accepted.
  table_.DisableControls();
  const bool accepted = dialog.exec() == QDialog::Accepted;
  table_.EnableControls();
  if (!accepted) return;
  const std::string code = dialog.InputText();
  // A nonempty refusal text is shown, and nothing is appended.
  if (std::string refusal = company::NewActivityRefusal(table_, code); !refusal.empty()) return inform(refusal);
  // The append and the setup of the new code run as one command. If it fails, the page and the
  // focus stay as they were.
  if (!ui::RunCommand([&] {
        table_.Append();
        company::SetNewActivity(table_, code);
      }))
    return;
  form_->PageControl1->setCurrentIndex(0);
  form_->EdDesc->setFocus();
}

bool TFrmActivities::saveAllowed() {
  const std::string billing = table_.FieldByName("ACTGLACCT").AsString();
  const std::string refusal = company::ActivitySaveRefusal(billing, table_.FieldByName("ACTEXPACCT").AsString());
  if (refusal.empty()) return true;
  warn(refusal);
  form_->PageControl1->setCurrentIndex(0);
  (company::HoldsSeparator(billing, company::kAccountField) ? form_->EdGlAcct : form_->EdExpAcct)->setFocus();
  return false;
}

void TFrmActivities::TaxableCheckBoxClick(bool ticked) {
  // The tick itself has put the activity into edit when it could.
  if (!ticked || !editing() || TblSetup.IsEmpty()) return;
  ui::RunCommand([&] { table_.FieldByName("TAXRATE").SetAsFloat(TblSetup.FieldByName("DEFTAXRATE").AsFloat()); });
}

void TFrmActivities::deleteRecord() {
  const std::string code = table_.FieldByName("ACTIVITY").AsString();
  // When slipsAllowDelete answers false, nothing is asked and nothing is deleted.
  if (!slipsAllowDelete([&](qn::TQnTable& slips) { return company::ActivityDeleteRefusal(slips, code); })) return;
  // The question names the activity by its description, with trailing blanks trimmed.
  confirmDelete("Delete " + qn::RTrim(table_.FieldByName("DESC").AsString()) + "?");
}

}  // namespace timeentry
