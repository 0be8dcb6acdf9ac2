/*
 * A dialog that edits the required access level of each Menu row marked used. The constructor lays
 * out the form and then calls FormCreate, which declares the table's fields and opens the table.
 * Each row's description is passed through the session's terminology on every calculation. Button1
 * posts pending edits, closes the table and accepts the dialog.
 */
#include "shell/menu_security_dialog.h"

#include "company/catalogue.h"
#include "company/session.h"
#include "company/settings.h"
#include "company/terminology.h"
#include "shell/dialog_tables.h"
#include "ui_menu_security_dialog.h"

namespace shell {

TFrmMenuSecurity::TFrmMenuSecurity(ui::WindowHost& host, QWidget* parent)
    : TableDialog("FrmMenuSecurity", "TblMenu", host.session(), true, parent),
      form_(std::make_unique<Ui::TFrmMenuSecurity>()),
      host_(host) {
  form_->setupUi(this);
  connect(form_->Button1, &QPushButton::clicked, this, &TFrmMenuSecurity::Button1Click);
  FormCreate();
}

TFrmMenuSecurity::~TFrmMenuSecurity() = default;

void TFrmMenuSecurity::FormCreate() {
  // Fields are declared before the table is opened, since OpenDialogTable opens it with these
  // fields.
  table_.AddField(std::make_unique<data::StringField>("MENU_DESC", 40));
  table_.AddField(std::make_unique<data::IntegerField>("MENU_ACCES"));
  table_.AddField(std::make_unique<data::StringField>("MENU_USED", 1));
  table_.AddField(std::make_unique<data::StringField>("FixedDescription", 40)).SetKind(data::FieldKind::Calculated);
  // Runs for each row the table calculates, so every shown description uses the session's current
  // Terms.
  table_.OnCalcFields = [this](data::DataSet& menu) {
    menu.FieldByName("FixedDescription")
        .SetAsString(company::SubstituteTerms(menu.FieldByName("MENU_DESC").AsString(), host_.session().Terms));
  };
  if (OpenDialogTable(this, company::OpenMenuTable, host_.session(), table_)) {
    table_.SetIndexName("Used");
    // The range "Y" to "Y" on the Used index limits the grid to rows whose MENU_USED is Y; this is
    // only set when the open succeeds, yet the grid is bound to the table either way.
    table_.SetRange("Y", "Y");
  }
  form_->wwDBGrid1->setDataSet(&table_);
  form_->wwDBGrid1->setColumns({{"FixedDescription", "Program Option Description", ColumnWidth(this, 32), true, {}, false},
                                {"MENU_ACCES", "Required Access Level", ColumnWidth(this, 19), false, SecurityLevels(), false}});
}

void TFrmMenuSecurity::Button1Click() {
  // If posting fails the dialog stays open and the table stays open.
  if (!PostPending(this, table_)) return;
  table_.Close();
  accept();
}

}  // namespace shell
