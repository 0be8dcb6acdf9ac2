/*
 * Project window on MasterWindow. The constructor relabels tabs and captions from the session's
 * terminology, opens the project table, a second project table and the client table, and binds the
 * edits only when all three opened. start then gets the outcome. newRecord asks for a code, checks
 * it against the second table and appends a project carrying the client the client table stands
 * on. saveAllowed and deleteRecord ask the company rules and stop with a message when refused.
 */
#include "timeentry/project_window.h"

#include "company/catalogue.h"
#include "company/master_rules.h"
#include "engine/storage/text.h"
#include "ui/command_runner.h"
#include "ui/field_binding.h"
#include "ui/input_dialog.h"
#include "ui/table_text.h"
#include "ui_project_window.h"

namespace timeentry {

namespace {
constexpr int kCharWidth = 7;  // pixels per character of the lookup's columns
}

TFrmProject::TFrmProject(ui::WindowHost& host, QWidget* parent)
    : MasterWindow(host, {company::NearMatchKind::Project, "FrmProject", "Project", "PJ_DESC", "P11", "P12"},
                   parent),
      form_(std::make_unique<Ui::ProjectPages>()) {
  const company::Terminology& t = session_.Terms;
  closeQuestion = "Save changes to this " + t.TermProject + "?";
  auto* pagesWidget = new QWidget(this);
  form_->setupUi(pagesWidget);
  form_->PageControl1->setTabText(0, ui::fromTable(t.TermProject + " Information"));
  form_->PageControl1->setTabText(1, "Estimates/Actual");
  form_->LblwwDBLookupComboDlg1->setText(ui::fromTable(t.TermClient + ":"));
  form_->GrpEstimates->setTitle(ui::fromTable(t.TermProject + " Estimates"));
  form_->GrpActual->setTitle(ui::fromTable(t.TermProject + " Actual"));
  form_->PageControl1->setTabText(2, ui::fromTable(t.TermProject + " Notes"));

  session_.FormOpenFailed = false;
  bool opened = false;
  ui::RunCommand([&] {
    // && stops at the first failure, so the tables after a failed one are not opened.
    opened = company::OpenProjectTable(session_, table_) && company::OpenProjectTable(session_, TblProjectShadow) &&
             company::OpenClientTable(session_, TblClient);
  });
  if (opened) {
    table_.SetIndexName("PJ_CODE");
    table_.FieldByName("PJ_MISC8").Money = true;  // the "Field 2 ($)" box
    TblClient.SetIndexName("NUMBER");
    form_->EdCode->bind(&table_, "PJ_CODE");
    // The code can be typed only in newRecord's input dialog.
    form_->EdCode->setReadOnly(true);
    form_->EdDesc->bind(&table_, "PJ_DESC");
    form_->wwDBLookupComboDlg1->bind(&table_, "PJ_CLIENT");
    // PJ_CLIENT stores the picked NUMBER. The columns are 30 × 7 = 210 and 40 × 7 = 280 pixels
    // wide.
    form_->wwDBLookupComboDlg1->setList(&TblClient, "NUMBER",
                                        {{"NUMBER", ui::fromTable(t.TermClient + " ID"), 30 * kCharWidth},
                                         {"NAME", ui::fromTable(t.TermClient + " Name"), 40 * kCharWidth}});
    form_->wwDBLookupComboDlg1->setToolTip(ui::fromTable(t.TermClient + " Lookup"));
    const std::pair<ui::DbEdit*, const char*> fields[] = {
        {form_->EdMisc2, "PJ_MISC2"},      {form_->EdMisc8, "PJ_MISC8"},      {form_->EdMisc3, "PJ_MISC3"},
        {form_->EdMisc4, "PJ_MISC4"},      {form_->EdEstStart, "PJ_ESTSDAT"}, {form_->EdEstFinish, "PJ_ESTDATE"},
        {form_->EdEstHours, "PJ_ESTHOUR"}, {form_->EdEstCost, "PJ_ESTCOST"}, {form_->EdStart, "PJ_STARTDT"},
        {form_->EdDone, "PJ_DONEDT"},      {form_->EdTotHours, "PJ_TOTHOUR"}, {form_->EdTotCharges, "PJ_TOTCHG"}};
    for (const auto& [edit, field] : fields) edit->bind(&table_, field);
    form_->ProjectNotes->bind(&table_, "PJ_MEMO", &session_, "RichEditProjectNotes",
                              ui::fromTable("Edit " + t.TermProject + " Notes"));
  }
  // Called whether or not the tables opened, with that outcome.
  start(opened, form_->PageControl1, "PJ_CODE");
}

// Runs in the destructor body, so form_ and the tables are still alive.
TFrmProject::~TFrmProject() { dropControls(); }

void TFrmProject::newRecord() {
  ui::TInputDialog dialog(session_.Terms, this);
  dialog.Tag = ui::TInputDialog::NewProject;
  if (dialog.exec() != QDialog::Accepted) return;
  const std::string code = dialog.InputText();
  // The code is checked in the shadow table, not in table_. An empty refusal means the code is
  // accepted.
  if (std::string refusal = company::NewProjectRefusal(TblProjectShadow, code, session_.Terms); !refusal.empty())
    return inform(refusal);
  // A failed append returns before the focus moves.
  if (!ui::RunCommand([&] {
        table_.Append();
        // The new project takes the client on which TblClient stands, or an empty one when there
        // are no clients.
        company::SetNewProject(table_, code,
                               TblClient.IsEmpty() ? std::string() : TblClient.FieldByName("NUMBER").AsString());
      }))
    return;
  form_->PageControl1->setCurrentIndex(0);
  form_->EdDesc->setFocus();
}

bool TFrmProject::saveAllowed() {
  // An empty refusal allows the save; otherwise focus goes to the client lookup on the first page.
  const std::string refusal = company::ProjectSaveRefusal(table_.FieldByName("PJ_CLIENT").AsString(), session_.Terms);
  if (refusal.empty()) return true;
  warn(refusal);
  form_->PageControl1->setCurrentIndex(0);
  form_->wwDBLookupComboDlg1->setFocus();
  return false;
}

void TFrmProject::deleteRecord() {
  // Read before the slip check, so the refusal and the question name the record being deleted.
  const std::string client = table_.FieldByName("PJ_CLIENT").AsString(), code = table_.FieldByName("PJ_CODE").AsString();
  if (!slipsAllowDelete([&](qn::TQnTable& slips) { return company::ProjectDeleteRefusal(slips, client, code, session_.Terms); }))
    return;
  confirmDelete("Delete " + session_.Terms.TermProject + ": " + qn::RTrim(table_.FieldByName("PJ_DESC").AsString()) + "?");
}

}  // namespace timeentry
