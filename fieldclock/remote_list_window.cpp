/*
 * Builds a maintenance dialog for one section of the remote tables. It fills a grid one row per
 * addRow call, in the order the calls are made. Every edit, check box, choice and lookup is bound
 * to the section's table and named after its field, so Control can find it later. A DataSource
 * watches the table's state and enables the ID edit only while a record is being inserted.
 */
#include "fieldclock/remote_list_window.h"

#include <QLabel>

#include "company/slip_rules.h"
#include "fieldclock/ui_remote_list_window.h"
#include "ui/db_choice.h"
#include "ui/db_edit.h"
#include "ui/db_lookup_combo.h"
#include "ui/table_text.h"

namespace fieldclock {

using company::RemoteSection;

// table_ is a reference to the section's table inside tables, so tables must outlive the window.
TFrmRemoteList::TFrmRemoteList(company::RemoteTables& tables, RemoteSection section, QWidget* parent)
    : QDialog(parent), form_(std::make_unique<Ui::TFrmRemoteList>()), table_(tables.Table(section)) {
  form_->setupUi(this);
  form_->wwDBNavigator1->setDataSet(&table_);
  const company::Terminology& t = tables.Heading.Terms;
  const auto q = [](const std::string& text) { return ui::fromTable(text); };
  // Clients and Activities have their own cases. Any other section, Projects included, gets the
  // projects layout.
  switch (section) {
    case RemoteSection::Clients:
      setWindowTitle(q("Maintain " + t.TermClients));
      form_->SearchBox->setDataSet(&table_, "NUMBER");
      addRow(q(t.TermClient + " ID:"), {idEdit_ = edit("NUMBER")});
      addRow(q(t.TermClient + " Name:"), {edit("NAME")});
      addRow("Address One:", {edit("SADD")});
      addRow("Address Two:", {edit("SADD2")});
      addRow("City St Zip:", {edit("SCITY"), edit("SSTATE"), edit("SZIP")});
      addRow("Contact:", {edit("CONTACT")});
      addRow("Title:", {edit("TITLE")});
      addRow("E-Mail:", {edit("EMAIL")});
      // The choice stores a code from 1 to 4 in B_RATESRC and shows the matching text.
      addRow("Rate Source:", {choice("B_RATESRC", {{"Use Client Billing Rates", "1"},
                                                   {"Use Staff Member Billing Rates", "2"},
                                                   {"Use Activity Billing Rates", "3"},
                                                   {"Use Activity Fixed Amount", "4"}}),
                              check("Taxable", "TAXABLE")});
      // Adds five rate rows: B_RATE1 with B_RATE1D, up to B_RATE5 with B_RATE5D.
      addRates("B_RATE", "B_RATE", "D");
      break;
    case RemoteSection::Activities:
      setWindowTitle(q("Maintain " + t.TermActivities));
      form_->SearchBox->setDataSet(&table_, "ACTIVITY");
      addRow(q(t.TermActivity + " Code:"), {idEdit_ = edit("ACTIVITY")});
      addRow("Description:", {edit("DESC")});
      addRow("Fixed Amount:", {edit("FLATAMOUNT"), check("Taxable", "TAXABLE")});
      addRow("Default Status:", {choice("DEFSTAT", ui::CodeChoices(company::SlipWindowStatusItems()))});
      addRow("Default Total Hours:", {edit("DEFHOURS")});
      addRow(q(t.TermActivity + " Type:"), {choice("ACTTYPE", {{"Billable Activity", "1"}, {"Billable Expense", "3"}})});
      // For activities the descriptions have no end, so the rows pair ACTRATE1 with ACTRATED1, and
      // so on.
      addRates("ACTRATE", "ACTRATED", "");
      break;
    default: {
      setWindowTitle(q("Maintain " + t.TermProjects));
      form_->SearchBox->setDataSet(&table_, "PJ_CODE");
      addRow(q(t.TermProject + " ID:"), {idEdit_ = edit("PJ_CODE")});
      addRow("Description:", {edit("PJ_DESC")});
      // The project's client is chosen from VClients. The list shows NUMBER and NAME in columns
      // 150 and 210 wide, and the chosen NUMBER is written to PJ_CLIENT.
      auto* client = new ui::DbLookupCombo(this);
      client->setObjectName("PJ_CLIENT");
      client->setList(&tables.VClients, "NUMBER", {{"NUMBER", "ID", 25 * 6}, {"NAME", "Name", 35 * 6}});
      client->bind(&table_, "PJ_CLIENT");
      addRow("Client ID:", {client});
    }
  }
  // The ID is typed only while a new record is entered.
  idEdit_->setEnabled(false);
  source_.SetDataSet(&table_);
  // Runs on each state change of the table. Entering Insert enables the ID edit and focuses it;
  // any other state disables it again.
  source_.OnStateChange = [this](data::DataSource& s) {
    idEdit_->setEnabled(s.State() == data::DataSetState::Insert);
    if (idEdit_->isEnabled()) idEdit_->setFocus();
  };
  // As tall as its rows: the projects' three rows leave no empty space below them.
  resize(width(), sizeHint().height());
}

TFrmRemoteList::~TFrmRemoteList() = default;

// Finds a widget by object name. Every bound control gets its field name as object name, which is
// what makes this lookup work. Returns nullptr when no child has that name.
QWidget* TFrmRemoteList::Control(const std::string& fieldName) const {
  return findChild<QWidget*>(QString::fromStdString(fieldName));
}

// The label goes in column 0 and the controls in columns 1 onward. row_ moves down one per call.
void TFrmRemoteList::addRow(const QString& label, std::initializer_list<QWidget*> controls) {
  form_->Fields->addWidget(new QLabel(label, this), row_, 0);
  int column = 1;
  for (QWidget* control : controls) form_->Fields->addWidget(control, row_, column++);
  ++row_;
}

QWidget* TFrmRemoteList::edit(const std::string& field) {
  // Amounts show in the user's money format.
  data::Field& f = table_.FieldByName(field);
  // f is the table's own field, so the Money flag stays on it for every control bound to that
  // field. DEFHOURS is a Float but holds hours, so it is left out.
  if (f.DataType() == data::FieldType::Float && field != "DEFHOURS") f.Money = true;
  auto* box = new ui::DbEdit(this);
  box->setObjectName(QString::fromStdString(field));
  box->bind(&table_, field);
  return box;
}

QWidget* TFrmRemoteList::check(const QString& text, const std::string& field) {
  auto* box = new ui::DbCheckBox(text, this);
  box->setObjectName(QString::fromStdString(field));
  box->bind(&table_, field);
  return box;
}

QWidget* TFrmRemoteList::choice(const std::string& field, std::vector<ui::ChoiceItem> items) {
  auto* box = new ui::DbComboBox(this);
  box->setObjectName(QString::fromStdString(field));
  box->setItems(std::move(items));
  box->bind(&table_, field);
  return box;
}

void TFrmRemoteList::addRates(const std::string& rate, const std::string& descriptionStem,
                              const std::string& descriptionEnd) {
  // For n = 3 with rate B_RATE, stem B_RATE and end D, the row binds B_RATE3 and B_RATE3D.
  for (int n = 1; n <= 5; ++n) {
    const std::string number = std::to_string(n);
    addRow(QString("Rate %1:").arg(n), {edit(rate + number), edit(descriptionStem + number + descriptionEnd)});
  }
}

}  // namespace fieldclock
