/*
 * Runs the client maintenance window: one client record with pages for address, custom fields,
 * rates, automatic billings, slips, invoices, funds and a receivables snapshot. The window owns
 * four tables (clients, slips, invoices and funds), opened in the constructor. If any of them
 * fails to open, binding is skipped and the window closes itself when first shown. Moving to
 * another client goes through clientScrolled, which narrows the slip, invoice and fund tables to
 * that client's key, clears the snapshot and refills the rate and automatic-billing lists. Several
 * commands leave the client in edit, and settleEdit asks whether to save or cancel before closing,
 * changing the ID or deleting an invoice.
 */
#include "timeentry/client_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QHeaderView>
#include <QMenu>
#include <QSplitter>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLegendMarker>
#include <QtCharts/QPieSeries>
#include <memory>

#include "billing/inv_detail_window.h"
#include "billing/receive_funds_dialog.h"
#include "company/auto_billing.h"
#include "company/billing/client_snapshot.h"
#include "company/billing/invoice_deletion.h"
#include "company/billing/payment.h"
#include "company/catalogue.h"
#include "company/client_rules.h"
#include "company/helpers.h"
#include "company/label_queue.h"
#include "company/settings.h"
#include "company/slip_review.h"
#include "company/slip_rules.h"
#include "timeentry/auto_billing_dialog.h"
#include "timeentry/billing_rates_dialog.h"
#include "timeentry/client_id_dialog.h"
#include "timeentry/locate_dialog.h"
#include "timeentry/near_match_window.h"
#include "ui/command_runner.h"
#include "ui/db_choice.h"
#include "ui/db_edit.h"
#include "ui/db_navigator.h"
#include "ui/field_binding.h"
#include "platform/data/number_format.h"
#include "ui/own_shortcuts.h"
#include "ui/settings_writes.h"
#include "ui/table_text.h"
#include "ui/window_placement.h"
#include "ui_client_window.h"

namespace timeentry {
namespace {

// The designed top of the notes splitter. It also serves as the default of the stored
// notes-splitter setting.
constexpr int kDesignSplitterTop = 240;
// Index tags in the same order as the CmBxIndex items. The combo position picks the tag, so the
// two lists must stay aligned.
const char* const kClientTags[] = {"NUMBER", "NAME", "CONTACT", "PHONE", "FAX"};

// Insert counts as editing, so a new client that has not been posted yet also counts.
bool InEdit(data::DataSet& table) {
  return table.State() == data::DataSetState::Edit || table.State() == data::DataSetState::Insert;
}

// Money and hours as the snapshot and the funds box show them ("%8.2m", "%8.2n"), trimmed.
QString MoneyBox(data::Currency amount) { return ui::fromTable(company::Trim(data::FormatMoney(amount))); }
// Unlike MoneyBox, the hours text is not trimmed.
QString HoursBox(data::Currency hours) { return ui::fromTable(data::FormatNumber(",0.00", hours)); }

constexpr const char* kNoInvoices = "No invoices exist for current client";

// The rate and automatic billing lists: their columns' laid-out widths.
constexpr int kRateWidths[] = {49, 72, 143, 58};
constexpr int kAutoWidths[] = {112, 42, 47, 54, 38, 55, 99};

// Each column at least as laid out, and as wide as its title and widest value need; a row
// that spans the list (a slot not set) claims no column's width.
template <std::size_t N>
void FitColumns(QTreeWidget& list, const int (&least)[N]) {
  // Each measured value gets 16 pixels more than its text width.
  constexpr int kPadding = 16;
  const QFontMetrics metrics = list.fontMetrics();
  for (int c = 0; c < static_cast<int>(N); ++c) {
    // Worked example: a column laid out at 72 whose widest value measures 80 pixels becomes 96
    // wide (80 + 16).
    int width = std::max(least[c], list.header()->sectionSizeHint(c));
    for (int row = 0; row < list.topLevelItemCount(); ++row)
      if (const QTreeWidgetItem* item = list.topLevelItem(row); !item->isFirstColumnSpanned())
        width = std::max(width, metrics.horizontalAdvance(item->text(c)) + kPadding);
    list.setColumnWidth(c, width);
  }
}

}  // namespace

const TFrmClients::StatusRange TFrmClients::kStatusRanges[6] = {
    {"Show All Slip Entries", 0, 9},           {"Show All Unbilled Slip Entries", 0, 8},
    {"Show Pending Slip Entries Only", 0, 0},  {"Show On Hold Slip Entries Only", 1, 1},
    {"Show Ready To Bill Slip Entries Only", 2, 2}, {"Show Billed Slip Entries Only", 9, 9}};

TFrmClients::TFrmClients(ui::WindowHost& host, QWidget* parent)
    : QWidget(parent),
      host_(host),
      form_(std::make_unique<Ui::TFrmClients>()),
      tblClient_(std::make_unique<qn::TQnTable>("TblClient")),
      tblSlip_(std::make_unique<qn::TQnTable>("TblSlip")),
      tblInvoice_(std::make_unique<qn::TQnTable>("TblInvoice")),
      tblFund_(std::make_unique<qn::TQnTable>("TblFund")),
      dsClient_(std::make_unique<data::DataSource>()),
      dsSlip_(std::make_unique<data::DataSource>()),
      dsInvoice_(std::make_unique<data::DataSource>()) {
  form_->setupUi(this);
  setObjectName("FrmClients");
  setAttribute(Qt::WA_DeleteOnClose);
  company::Session& session = host_.session();
  // Cleared so that a value left from an earlier form does not count here. openTables sets it
  // again if it fails.
  session.FormOpenFailed = false;
  for (qn::TQnTable* table : {tblClient_.get(), tblSlip_.get(), tblInvoice_.get(), tblFund_.get()})
    table->HideDeletedRecs = true;

  ini::IniFile settings = company::SettingsFile(session);
  const int clientIndex = company::Read(settings, company::ini_keys::ClientIndex);
  const int slipIndex = company::Read(settings, company::ini_keys::SlipIndex);
  // The stored position defaults to the designed top.
  notesSplitterTop_ = company::Read(settings, company::ini_keys::NotesSplitter(kDesignSplitterTop));

  setTerminology();
  // setTerminology fills the combo before this line, and openTables reads the position to pick the
  // client index. A stored value outside 0..4, such as 7, shows the first item.
  form_->CmBxIndex->setCurrentIndex(clientIndex >= 0 && clientIndex < 5 ? clientIndex : 0);
  for (const StatusRange& range : kStatusRanges) form_->SlipTypestoView->addItem(range.caption);
  form_->SlipTypestoView->setCurrentIndex(slipIndex >= 0 && slipIndex < 6 ? slipIndex : 0);
  buildMenu();
  ui::PreferOwnShortcuts(*this);
  openTables();
  // A failed window is still built but is not bound. showEvent closes it, and the destructor saves
  // nothing.
  if (openFailed_) return;
  loadCustomFieldCaptions();
  bindControls();
  connectCommands();
  form_->PageControl1->setCurrentWidget(form_->TabAddress);
  form_->Splitter1->setSizes({notesSplitterTop_, 200});
  // Keeps the latest splitter position, so the destructor can store it.
  connect(form_->Splitter1, &QSplitter::splitterMoved, this, [this](int position) { notesSplitterTop_ = position; });
  buildChart();
}

TFrmClients::~TFrmClients() {
  // Nothing was bound or placed when the tables failed to open, so nothing is saved.
  if (openFailed_) return;
  ui::TPOAPlace place(this);
  place.Entry = "FrmClients";
  place.IniFileName = company::SettingsFolder() / host_.session().SettingsIniName;
  // The placement is saved only when the session has a settings file name.
  if (!host_.session().SettingsIniName.empty()) ui::SavePlacementNoThrow(place);
  ui::WriteSettingsNoThrow([this] {
    ini::IniFile settings = company::SettingsFile(host_.session());
    company::Write(settings, company::ini_keys::ClientIndex, form_->CmBxIndex->currentIndex());
    company::Write(settings, company::ini_keys::SlipIndex, form_->SlipTypestoView->currentIndex());
    // Positions of 238 or more are stored as 240. For example, 250 is saved as 240, and 200 stays
    // 200.
    company::Write(settings, company::ini_keys::NotesSplitter(kDesignSplitterTop),
                   notesSplitterTop_ < 238 ? notesSplitterTop_ : 240);
  });
  // The data sources, grids and notes editor are unhooked from the tables here, before the
  // window's members go away.
  dsClient_->SetDataSet(nullptr);
  dsSlip_->SetDataSet(nullptr);
  dsInvoice_->SetDataSet(nullptr);
  form_->DBGridInvoices->setDataSet(nullptr);
  form_->DBGridFunds->setDataSet(nullptr);
  form_->ClientNotes->bind(nullptr, {}, nullptr);
}

void TFrmClients::openTables() {
  company::Session& session = host_.session();
  // STATUSTEXT is a calculated field added before the slip table is opened. OnCalcFields fills it
  // for each record from SL_STATUS.
  data::Field& status = tblSlip_->AddField(std::make_unique<data::StringField>("STATUSTEXT", 13));
  status.SetKind(data::FieldKind::Calculated);
  tblSlip_->OnCalcFields = [](data::DataSet& slip) {
    slip.FieldByName("STATUSTEXT").SetAsString(company::SlipStatusText(slip.FieldByName("SL_STATUS").AsInteger()));
  };
  // The checks short-circuit. The first failure stops the rest, and the window records it for
  // showEvent and the destructor.
  if (!company::OpenClientTable(session, *tblClient_) || !company::OpenSlipTable(session, *tblSlip_) ||
      !company::OpenInvoiceTable(session, *tblInvoice_) || !company::OpenFundTable(session, *tblFund_)) {
    openFailed_ = true;
    session.FormOpenFailed = true;
    return;
  }
  // The CmBxIndex position is already limited to 0..4 by the constructor, so it always indexes
  // kClientTags.
  tblClient_->SetIndexName(kClientTags[form_->CmBxIndex->currentIndex()]);
  tblSlip_->SetIndexName("SL_CDATE");
  tblSlip_->FieldByName("SL_HOURS").DisplayFormat = "####.00";
  for (const char* money : {"SL_TOTAL", "SL_RATE"}) tblSlip_->FieldByName(money).Money = true;
  for (const char* money : {"MISC4", "MISC5"}) tblClient_->FieldByName(money).Money = true;  // custom money fields
  tblInvoice_->SetIndexName("INV_CLIENT");
  for (const char* money : {"INV_OTOTAL", "INV_UTOTAL", "INV_TAXAMT"}) tblInvoice_->FieldByName(money).Money = true;
  tblFund_->SetIndexName("CLIENT");
  tblFund_->FieldByName("AMOUNT").Money = true;
}

void TFrmClients::loadCustomFieldCaptions() {
  qn::TQnTable setup("TblSetup");
  // If the setup table does not open, the labels keep their designed text.
  if (!company::OpenSetupTable(host_.session(), setup)) return;
  setup.First();
  QLabel* labels[] = {form_->LblCustom1, form_->LblCustom2, form_->LblCustom3, form_->LblCustom4, form_->LblCustom5,
                      form_->LblCustom6, form_->LblCustom7, form_->LblCustom8, form_->LblCustom9, form_->LblCustom10};
  // n % 10 makes the tenth label read USERFIELD0. The first nine read USERFIELD1 to USERFIELD9.
  for (int n = 1; n <= 10; ++n)
    labels[n - 1]->setText(ui::fromTable(setup.FieldByName("USERFIELD" + std::to_string(n % 10)).AsString()));
}

void TFrmClients::setTerminology() {
  const company::Terminology& t = host_.session().Terms;
  const QString client = ui::fromTable(t.TermClient);
  // This order must match kClientTags and the position checks in sortChanged.
  form_->CmBxIndex->addItems({client + " ID", client + " Name", "Contact Name", "Phone Number", "Fax Number"});
  form_->BtnSearch->setToolTip("Display " + client + " Listing");
  form_->LblNumber->setText(client + " ID:");
  form_->LblName->setText(client + " Name:");
  form_->LblSince->setText(client + " Since:");
  form_->GroupBox8->setTitle(client + " Billing Rates:");
  form_->GrpBxFunds->setTitle(client + " Funds:");
  form_->LBRates->setHeaderLabels({"Rate #", "Hourly Rate", "Rate Description", "Default"});
  form_->LBAutoBillings->setHeaderLabels({ui::fromTable(t.TermActivity), "Hours", "Rate", "Total", "Cycle",
                                          ui::fromTable(t.TermTimekeeper), ui::fromTable(t.TermProject)});
  // Fitted to the titles now. The fill methods fit them again to their rows.
  FitColumns(*form_->LBRates, kRateWidths);
  FitColumns(*form_->LBAutoBillings, kAutoWidths);
  setWindowTitle(client);
}

void TFrmClients::buildMenu() {
  const company::Terminology& t = host_.session().Terms;
  const QString client = ui::fromTable(t.TermClient);
  menu_ = new QMenu(client, this);
  menu_->setProperty("mergeIntoMenuBar", true);  // the main window shows it while this window is active
  auto add = [this](const QString& text, std::function<void()> handler, QKeySequence keys = {}) {
    QAction* action = menu_->addAction(text);
    action->setShortcut(keys);
    // Ctrl+P, Ctrl+N and Ctrl+L act only while the focus is within this window.
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // Added to the window as well, so the shortcuts work even when the menu is not open.
    addAction(action);
    connect(action, &QAction::triggered, this, ui::Guarded(handler));
    return action;
  };
  mnNew_ = add("New " + client + "...", [this] { newClient(); });
  mnDelete_ = add("Delete " + client, [this] { deleteClient(); });
  menu_->addSeparator();
  mnPrevious_ = add("Goto Previous " + client, [this] { tblClient_->Prior(); }, QKeySequence("Ctrl+P"));
  mnNext_ = add("Goto Next " + client, [this] { tblClient_->Next(); }, QKeySequence("Ctrl+N"));
  menu_->addSeparator();
  add("New Time/Expense Slip...", [this] { newSlip(); });
  mnEditSlip_ = add("Edit Current Slip Entry...", [this] { editSlip(); });
  mnDeleteSlip_ = add("Delete Current Slip Entry", [this] { deleteSlip(); });
  menu_->addSeparator();
  add("Receive " + client + " Funds...", [this] { receiveFunds(); });
  add("Generate Invoice for " + client + "...", [this] { newInvoice(); });
  add("Add " + client + " to Label Queue", [this] { addToLabelQueue(); });
  add("Change " + client + " ID...", [this] { changeClientId(); });
  menu_->addSeparator();
  add("List " + ui::fromTable(t.TermClients) + "...", [this] { showListing(); }, QKeySequence("Ctrl+L"));
  add("Search Time/Expense Slips...", [this] { searchSlip(); });
}

void TFrmClients::bindControls() {
  qn::TQnTable* client = tblClient_.get();
  form_->ClientNotes->bind(client, "MEMO", &host_.session(), "RichEditClientNotes", "Edit Client Notes");
  const std::pair<ui::DbEdit*, const char*> edits[] = {
      {form_->EdNumber, "NUMBER"},   {form_->EdName, "NAME"},         {form_->EdSADD, "SADD"},
      {form_->EdSADD2, "SADD2"},     {form_->EdSCITY, "SCITY"},       {form_->EdSSTATE, "SSTATE"},
      {form_->EdSZIP, "SZIP"},       {form_->EdSETUPDATE, "SETUPDATE"}, {form_->EdWEBSITE, "WEBSITE"},
      {form_->EdTAXID, "TAXID"},     {form_->EdCONTACT, "CONTACT"},   {form_->EdTITLE, "TITLE"},
      {form_->EdEMAIL, "EMAIL"},     {form_->EdPHONE, "PHONE"},       {form_->EdFAX, "FAX"},
      {form_->EdBEEPER, "BEEPER"},   {form_->EdPHONEOTHER, "PHONEOTHER"}};
  for (const auto& [edit, field] : edits) edit->bind(client, field);
  // The ID is shown but cannot be typed over. It changes only through changeClientId.
  form_->EdNumber->setReadOnly(true);

  const QString termClient = ui::fromTable(host_.session().Terms.TermClient);
  auto placeCheck = [client](QWidget* place, const QString& caption, const char* field) {
    auto* box = new ui::DbCheckBox(caption, place);
    auto* layout = new QVBoxLayout(place);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(box);
    box->bind(client, field);
    return box;
  };
  placeCheck(form_->ActivePlace, "Active " + termClient, "ACTIVE");
  placeCheck(form_->TaxablePlace, "Taxable", "TAXABLE");
  QWidget* customPlaces[] = {form_->CustomPlace1, form_->CustomPlace2, form_->CustomPlace3, form_->CustomPlace4,
                             form_->CustomPlace5, form_->CustomPlace6, form_->CustomPlace7, form_->CustomPlace8,
                             form_->CustomPlace9, form_->CustomPlace10};
  for (int n = 1; n <= 10; ++n) {
    const std::string field = "MISC" + std::to_string(n);
    // MISC9 and MISC10 are check boxes. MISC1 to MISC8 get edits.
    if (n >= 9) {
      placeCheck(customPlaces[n - 1], {}, field.c_str());
      continue;
    }
    auto* edit = new ui::DbEdit(customPlaces[n - 1]);
    auto* layout = new QVBoxLayout(customPlaces[n - 1]);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(edit);
    edit->bind(client, field);
  }

  std::vector<ui::ChoiceItem> cycles;
  for (int n = 1; n <= 10; ++n) cycles.push_back({QString::number(n), std::to_string(n)});
  form_->DBCmbxCycle->setItems(cycles);
  form_->DBCmbxCycle->bind(client, "CYCLE");
  std::vector<ui::ChoiceItem> terms;
  // Each term is stored exactly as it is shown.
  for (const char* term : company::kClientTerms) terms.push_back({term, term});
  form_->DBCmbxTerms->setItems(terms);
  form_->DBCmbxTerms->bind(client, "TERMS");
  form_->DBCmbxRateSource->setItems(ui::CodeChoices(company::ClientRateSourceItems()));
  form_->DBCmbxRateSource->bind(client, "B_RATESRC");

  form_->DBNavigator->setDataSet(client);
  // Only the moving buttons stay visible. Saving, cancelling, new and delete go through the
  // window's own buttons and menu.
  for (auto button : {ui::DbNavigator::Insert, ui::DbNavigator::Delete, ui::DbNavigator::Post, ui::DbNavigator::Cancel})
    form_->DBNavigator->button(button)->hide();
  form_->EdSearch->setDataSet(client);
  // Positions 0 to 2 (ID, name, contact) search in upper case, as sortChanged also sets.
  form_->EdSearch->setUpperCase(form_->CmBxIndex->currentIndex() <= 2);

  const company::Terminology& t = host_.session().Terms;
  form_->DBGridSlips->setDataSet(tblSlip_.get());
  // Each column as wide as its title and values need.
  auto column = [](const char* field, const QString& title) {
    ui::GridColumn c;
    c.field = field;
    c.title = title;
    c.readOnly = true;
    // The timer column shows as a check box. Every other column shows as text.
    c.checkBox = c.field == "SL_TIMERON";
    return c;
  };
  form_->DBGridSlips->setColumns({column("SL_DATEBEG", "Date"), column("SL_ACT", ui::fromTable(t.TermActivity)),
                                  column("SL_PROJECT", ui::fromTable(t.TermProject)),
                                  column("SL_EMPLOY", ui::fromTable(t.TermTimekeeper)), column("SL_HOURS", "Hours"),
                                  column("SL_TOTAL", "Amount"), column("STATUSTEXT", "Status"), column("SL_RATE", "Rate"),
                                  column("SL_NUMBER", "Slip Number"), column("SL_TAXABLE", "Taxable"),
                                  column("SL_TIMERON", "Timer Running")});
  // Makes the Date title bold, matching the SL_CDATE index set in openTables.
  markSortedSlipColumn();

  dsClient_->SetDataSet(client);
  dsClient_->OnStateChange = [this](data::DataSource&) { clientStateChanged(); };
  dsClient_->OnDataChange = [this](data::DataSource&, const data::Field* field) {
    // Only a change with no field given refreshes the buttons. A change to a single field does
    // not.
    if (!field) clientStateChanged();
  };
  tblClient_->AfterScroll = [this](data::DataSet&) { clientScrolled(); };
  tblClient_->AfterCancel = [this](data::DataSet&) { clientScrolled(); };
  tblClient_->AfterPost = [this](data::DataSet&) { clientScrolled(); };  // a new client's name in the caption
  dsSlip_->SetDataSet(tblSlip_.get());
  // Every change to the slip data rechecks whether the current slip belongs to the client.
  dsSlip_->OnDataChange = [this](data::DataSource&, const data::Field*) { slipChanged(); };

  form_->DBGridInvoices->setDataSet(tblInvoice_.get());
  form_->DBGridInvoices->setColumns({column("INV_NUMBER", "Invoice No."), column("INV_DATE", "Invoice Date"),
                                     column("INV_DUE", "Due Date"), column("INV_OTOTAL", "Invoice Amt."),
                                     column("INV_UTOTAL", "Unpaid Amt."), column("INV_TAXAMT", "Tax Amt.")});
  dsInvoice_->SetDataSet(tblInvoice_.get());
  dsInvoice_->OnDataChange = [this](data::DataSource&, const data::Field*) { invoiceChanged(); };
  form_->DBGridFunds->setDataSet(tblFund_.get());
  form_->DBGridFunds->setColumns({column("DATE", "Date"), column("DESC", "Description"), column("AMOUNT", "Amount")});
}

void TFrmClients::connectCommands() {
  auto button = [this](QAbstractButton* b, std::function<void()> handler) {
    connect(b, &QAbstractButton::clicked, this, ui::Guarded(handler));
  };
  button(form_->BtnSave, [this] {
    // Save posts only a client that is in edit or insert.
    if (editing()) tblClient_->Post();
  });
  button(form_->BtnCancel, [this] { tblClient_->Cancel(); });
  button(form_->BtnNewClient, [this] { newClient(); });
  button(form_->BtnDeleteClient, [this] { deleteClient(); });
  button(form_->BtnSearch, [this] { showListing(); });
  button(form_->BtnEditSlip, [this] { editSlip(); });
  button(form_->BtnNewSlip, [this] { newSlip(); });
  button(form_->BtnDeleteSlip, [this] { deleteSlip(); });
  button(form_->BtnSearchSlip, [this] { searchSlip(); });
  button(form_->BtnEditRate, [this] { editRates(); });
  button(form_->BtnEditAuto, [this] { editAutoBilling(); });
  button(form_->BtnDeleteAuto, [this] { deleteAutoBilling(); });
  button(form_->BtnCalcStatus, [this] { calculateSnapshot(); });
  button(form_->BtnViewDetail, [this] { viewInvoiceDetail(); });
  button(form_->BtnReprint, [this] { reprintInvoice(); });
  button(form_->BtnDeleteInvoice, [this] { deleteInvoice(); });
  button(form_->BtnApplyPayment, [this] { receivePayment(); });
  button(form_->BtnNewInvoice, [this] { newInvoice(); });
  button(form_->BtnReceiveFunds, [this] { receiveFunds(); });
  connect(form_->DBGridInvoices->view(), &QTableView::doubleClicked, this,
          ui::Guarded([this] { viewInvoiceDetail(); }));
  connect(form_->LBAutoBillings, &QTreeWidget::itemDoubleClicked, this, ui::Guarded([this] { editAutoBilling(); }));
  connect(form_->LBRates, &QTreeWidget::itemDoubleClicked, this, ui::Guarded([this] { editRates(); }));
  connect(form_->CmBxIndex, &QComboBox::activated, this, ui::Guarded([this](int p) { sortChanged(p); }));
  connect(form_->SlipTypestoView, &QComboBox::activated, this,
          ui::Guarded([this](int p) { p == 0 ? setClientSlipRange() : applyStatusRange(p); }));
  connect(form_->DBGridSlips->view()->horizontalHeader(), &QHeaderView::sectionClicked, this,
          ui::Guarded([this](int column) { slipTitleClicked(column); }));
  connect(form_->DBGridSlips->view(), &QTableView::doubleClicked, this, ui::Guarded([this] { editSlip(); }));
  // The search moves the client by a key seek, which is no scroll: follow it here.
  connect(form_->EdSearch, &QLineEdit::textEdited, this, ui::Guarded([this] { clientScrolled(); }));
  for (auto b : {ui::DbNavigator::First, ui::DbNavigator::Prior, ui::DbNavigator::Next, ui::DbNavigator::Last})
    connect(form_->DBNavigator->button(b), &QToolButton::clicked, form_->EdSearch, &QLineEdit::clear);
}

std::string TFrmClients::clientId() { return tblClient_->FieldByName("NUMBER").AsString(); }

bool TFrmClients::editing() { return InEdit(*tblClient_); }

void TFrmClients::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Only the first show does this work.
  if (shown_) return;
  shown_ = true;
  if (openFailed_) {
    // The close is deferred until the show has finished.
    QTimer::singleShot(0, this, &QWidget::close);
    return;
  }
  // shown_ is already true here, because clientScrolled and clientStateChanged return early until
  // it is set.
  ui::RunCommand([this] {
    tblClient_->First();
    clientScrolled();
    clientStateChanged();
  });
  ui::TPOAPlace place(this);
  place.Entry = "FrmClients";
  if (!host_.session().SettingsIniName.empty()) {
    place.IniFileName = company::SettingsFolder() / host_.session().SettingsIniName;
    place.RestorePlacement();
  }
}

bool TFrmClients::event(QEvent* event) {
  // A change to the setup reloads the custom field captions, but only when the tables opened.
  if (event->type() == ui::SetupChangedEvent() && !openFailed_) loadCustomFieldCaptions();
  return QWidget::event(event);
}

void TFrmClients::closeEvent(QCloseEvent* event) {
  // A window whose tables failed to open closes without asking. Otherwise, choosing Cancel in
  // settleEdit keeps the window open.
  if (!openFailed_ && !settleEdit()) {
    event->ignore();
    return;
  }
  QWidget::closeEvent(event);
}

// The main window refreshes the slips when the window comes back to the front.
void TFrmClients::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // This happens only after the first show and only with the tables open.
  if (event->type() == QEvent::ActivationChange && isActiveWindow() && shown_ && !openFailed_)
    ui::RunCommand([this] { tblSlip_->Refresh(); });
}

bool TFrmClients::settleEdit() {
  // With no edit pending, the caller goes on without a question.
  if (!editing()) return true;
  const auto answer = boxes.ask(this, "Save changes to this " + ui::fromTable(host_.session().Terms.TermClient) + "?",
                                QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
  if (answer == QMessageBox::Cancel) return false;
  // Yes posts and No cancels. The caller goes on only if RunCommand's result is true.
  return ui::RunCommand([&] { answer == QMessageBox::Yes ? tblClient_->Post() : tblClient_->Cancel(); });
}

void TFrmClients::clientStateChanged() {
  // Before the first show the buttons are left as they are.
  if (!shown_) return;
  const bool edit = editing();
  const bool any = !tblClient_->IsEmpty();
  // Delete needs a client, and no edit may be pending.
  form_->BtnDeleteClient->setEnabled(!edit && any);
  mnDelete_->setEnabled(!edit && any);
  for (QWidget* w : std::initializer_list<QWidget*>{form_->BtnNewClient, form_->BtnSearch, form_->DBNavigator,
                                                     form_->EdSearch, form_->CmBxIndex})
    w->setEnabled(!edit);
  for (QAction* a : {mnNew_, mnPrevious_, mnNext_}) a->setEnabled(!edit);
  form_->BtnSave->setEnabled(edit);
  form_->BtnCancel->setEnabled(edit);
}

void TFrmClients::clientScrolled() {
  if (!shown_) return;
  const int position = form_->SlipTypestoView->currentIndex();
  // Repeats the status filter, or the plain client range, for the new client's ID.
  position == 0 ? setClientSlipRange() : applyStatusRange(position);
  setClientRanges();
  clearSnapshot();
  showFundBalance();
  fillRateList();
  fillAutoBillingList();
  // An empty table gives a title such as "Client - ".
  setWindowTitle(ui::fromTable(host_.session().Terms.TermClient) + " - " +
                 ui::fromTable(tblClient_->IsEmpty() ? std::string() : tblClient_->FieldByName("NAME").AsString()));
}

void TFrmClients::sortChanged(int position) {
  // Only the five positions of CmBxIndex are accepted.
  if (position < 0 || position > 4) return;
  tblClient_->SetIndexName(kClientTags[position]);
  form_->EdSearch->setUpperCase(position <= 2);
  // The search text was typed against the old order, so it is cleared.
  form_->EdSearch->clear();
}

void TFrmClients::showListing() {
  // Nothing changes unless the listing picked a client.
  if (!PickNearMatch(host_.session(), company::NearMatchKind::Client, *tblClient_, this)) return;
  form_->EdSearch->clear();
  clientScrolled();
}

// Slip page.

void TFrmClients::setClientSlipRange() {
  qn::TQnTable& slips = *tblSlip_;
  const std::string id = clientId();
  // The old range is dropped before the bounds are built for the current index.
  slips.CancelRange();
  const std::string& tag = slips.IndexName();
  std::string low, high;
  if (tag == "SL_CSTATUS") {  // back from a status filter: every status
    low = slips.KeyOf({{"SL_CLIENT", id}, {"SL_STATUS", "0"}});
    high = slips.KeyOf({{"SL_CLIENT", id}, {"SL_STATUS", "9"}});
  } else if (tag == "SL_CPROJ" || tag == "SL_CACT") {
    const char* field = tag == "SL_CPROJ" ? "SL_PROJECT" : "SL_ACT";
    low = slips.KeyOf({{"SL_CLIENT", id}, {field, ""}});
    // An empty code and "zzz" bound the project or activity codes under this client.
    high = slips.KeyOf({{"SL_CLIENT", id}, {field, "zzz"}});
  } else {
    // By date: the client's slips up to ten years ahead.
    low = slips.KeyOf({{"SL_CLIENT", id}});
    // Replaces the last eight characters of the key with the eight-digit date 3650 days from
    // today.
    high = low.substr(0, low.size() - 8) + company::DateToYyyymmdd(company::CurrentDate() + 3650);
  }
  slips.SetRange(low, high);
}

void TFrmClients::applyStatusRange(int position) {
  if (position < 0 || position > 5) return;
  qn::TQnTable& slips = *tblSlip_;
  const std::string id = clientId();
  // Controls are re-enabled on both paths, including when an exception is rethrown.
  slips.DisableControls();
  try {
    slips.SetIndexName("SL_CSTATUS");
    const StatusRange& range = kStatusRanges[position];
    // For example, position 4 narrows the slips to SL_STATUS 2 through 2 for this client.
    slips.SetRange(slips.KeyOf({{"SL_CLIENT", id}, {"SL_STATUS", std::to_string(range.low)}}),
                   slips.KeyOf({{"SL_CLIENT", id}, {"SL_STATUS", std::to_string(range.high)}}));
    markSortedSlipColumn();
  } catch (...) {
    slips.EnableControls();
    throw;
  }
  slips.EnableControls();
}

void TFrmClients::slipTitleClicked(int column) {
  const std::vector<ui::GridColumn> columns = form_->DBGridSlips->columns();
  // A click outside the known columns does nothing.
  if (column < 0 || column >= static_cast<int>(columns.size())) return;
  const std::string& field = columns[static_cast<std::size_t>(column)].field;
  const company::Terminology& t = host_.session().Terms;
  if (field == "SL_PROJECT")
    tblSlip_->SetIndexName("SL_CPROJ");
  else if (field == "SL_ACT")
    tblSlip_->SetIndexName("SL_CACT");
  else if (field == "SL_DATEBEG")
    tblSlip_->SetIndexName("SL_CDATE");
  else
    boxes.information(this, "The only columns that can be sorted are: " + ui::fromTable(t.TermActivity) +
                                ", Date and " + ui::fromTable(t.TermProject));
  // setCurrentIndex does not emit activated, so the range is rebuilt directly. Sorting drops any
  // status filter.
  form_->SlipTypestoView->setCurrentIndex(0);
  setClientSlipRange();
  markSortedSlipColumn();
}

// The title of the column the slips are sorted by is drawn bold.
void TFrmClients::markSortedSlipColumn() {
  const std::string& tag = tblSlip_->IndexName();
  // For example, the tag SL_CACT makes the Activity title bold. An unknown tag makes none bold.
  const std::string sorted = tag == "SL_CPROJ" ? "SL_PROJECT" : tag == "SL_CACT" ? "SL_ACT" : tag == "SL_CDATE" ? "SL_DATEBEG" : "";
  std::vector<ui::GridColumn> columns = form_->DBGridSlips->columns();
  for (ui::GridColumn& column : columns) column.boldTitle = column.field == sorted;
  form_->DBGridSlips->setColumns(std::move(columns));
}

bool TFrmClients::slipOfClient() {
  // A slip counts only when it belongs to the client shown. The slip buttons and commands follow
  // this.
  return !tblSlip_->IsEmpty() && !tblClient_->IsEmpty() &&
         tblSlip_->FieldByName("SL_CLIENT").AsString() == clientId();
}

void TFrmClients::slipChanged() {
  const bool own = slipOfClient();
  form_->BtnEditSlip->setEnabled(own);
  form_->BtnDeleteSlip->setEnabled(own);
  mnEditSlip_->setEnabled(own);
  mnDeleteSlip_->setEnabled(own);
}

void TFrmClients::openSlipWindow(int mode, long number) {
  company::Session& session = host_.session();
  // The mode, number and client are handed over in the session before the window opens.
  session.TimeSlipMode = mode;
  session.TimeSlipNumber = number;
  session.TimeSlipClient = clientId();
  const ui::WaitCursor wait;
  host_.openWindow("FrmTimeSlip");
}

void TFrmClients::editSlip() {
  if (!host_.checkMenuRights("C14") || !slipOfClient()) return;
  // The slip window cannot edit a slip somebody else holds: test its lock first.
  try {
    // Edit followed by Cancel takes the lock and releases it again. An exception from Edit means
    // another holder has the slip.
    tblSlip_->Edit();
    tblSlip_->Cancel();
  } catch (const std::exception&) {
    boxes.information(this, "This slip is currently locked by another user or by another window on this computer.");
    return;
  }
  const int status = tblSlip_->FieldByName("SL_STATUS").AsInteger();
  // A billed slip (status 9) opens in mode 2. Any other status opens in mode 1.
  openSlipWindow(status == 9 ? 2 : 1, tblSlip_->FieldByName("SL_NUMBER").AsInteger());
}

void TFrmClients::newSlip() {
  if (!host_.checkMenuRights("C13")) return;
  // A new slip passes the current slip's number, or 0 when there are no slips.
  openSlipWindow(3, tblSlip_->IsEmpty() ? 0 : tblSlip_->FieldByName("SL_NUMBER").AsInteger());
}

void TFrmClients::deleteSlip() {
  if (!host_.checkMenuRights("C15") || !slipOfClient()) return;
  if (tblSlip_->FieldByName("SL_STATUS").AsInteger() == 9) {
    // A billed slip is refused with a single OK box.
    boxes.ask(this, "This slip has been billed and cannot be deleted!", QMessageBox::Ok);
    return;
  }
  const QString question =
      "Are you sure you want to delete Slip Number " + QString::number(tblSlip_->FieldByName("SL_NUMBER").AsInteger()) + "?";
  if (boxes.ask(this, question, QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes) return;
  // Checked again after the question, before the delete.
  if (tblSlip_->IsEmpty()) return;
  tblSlip_->Delete();
  // Refreshed so the grid drops the deleted slip.
  tblSlip_->Refresh();
}

void TFrmClients::searchSlip() {
  // The locate dialog opens only when there are slips.
  if (tblSlip_->IsEmpty()) return;
  LocateDialog dialog(*tblSlip_, company::SlipSearchFields(host_.session().Terms), this);
  dialog.setWindowTitle("Locate Time Entry");
  dialog.exec();
}

// Client commands.

void TFrmClients::newClient() {
  if (!host_.checkMenuRights("C11")) return;
  company::Session& session = host_.session();
  ClientIdDialog dialog(ClientIdDialog::Purpose::NewClient, session.Terms, boxes, nullptr, this);
  if (dialog.exec() != QDialog::Accepted) return;
  const std::string id = dialog.clientId();
  {
    // The ID is checked in a separate client table, so the window's own table does not move unless
    // the ID is taken.
    qn::TQnTable shadow("TblClientShadow");
    shadow.HideDeletedRecs = true;
    if (!company::OpenClientTable(session, shadow)) return;
    switch (company::CheckClientId(shadow, id)) {
      // An empty ID does nothing and shows no box.
      case company::ClientIdStatus::Empty: return;
      case company::ClientIdStatus::InUse:
        boxes.information(this, ui::fromTable(session.Terms.TermClient) + " already exists.");
        // A search moves without the scroll event: show the client found as a move would.
        tblClient_->Locate("NUMBER", {shadow.FieldByName("NUMBER").AsString()}, 0);
        clientScrolled();
        return;
      case company::ClientIdStatus::Free: break;
    }
  }
  qn::TQnTable& client = *tblClient_;
  // A new client gets these defaults: the first payment term, taxable, cycle 1, rate source 1,
  // active, today's setup date, and rate 1 as the default rate.
  client.Append();
  client.FieldByName("NUMBER").SetAsString(id);
  client.FieldByName("TERMS").SetAsString(company::kClientTerms[0]);
  client.FieldByName("TAXABLE").SetAsBoolean(true);
  client.FieldByName("CYCLE").SetAsInteger(1);
  client.FieldByName("B_RATESRC").SetAsInteger(1);
  client.FieldByName("ACTIVE").SetAsString("Y");
  client.FieldByName("SETUPDATE").SetAsDateTime(company::CurrentDate());
  client.FieldByName("B_RATEDEF").SetAsInteger(1);
  form_->PageControl1->setCurrentWidget(form_->TabAddress);
  form_->EdSearch->clear();
  // The record is left in insert. The window's Save or Cancel ends it.
  form_->EdName->setFocus();
}

void TFrmClients::deleteClient() {
  if (!host_.checkMenuRights("C12") || tblClient_->IsEmpty()) return;
  // An empty refusal means the client may be deleted.
  const std::string refusal = company::ClientDeleteRefusal(host_.session(), clientId());
  if (!refusal.empty()) {
    boxes.information(this, ui::fromTable(refusal));
    return;
  }
  const QString question =
      "Are you sure you want to Delete " + ui::fromTable(tblClient_->FieldByName("NAME").AsString()) + "?";
  if (boxes.ask(this, question, QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok) return;
  form_->EdSearch->clear();
  // Controls are re-enabled even when DeleteClient throws, before the exception is passed on.
  tblClient_->DisableControls();
  try {
    company::DeleteClient(host_.session(), *tblClient_);
  } catch (...) {
    tblClient_->EnableControls();
    throw;
  }
  tblClient_->EnableControls();
  tblClient_->Refresh();
  // The delete moves the table without the scroll handler, so the window follows it here.
  clientScrolled();
}

// Rewrites the client across the company, as a delete does: it asks the delete key.
void TFrmClients::changeClientId() {
  // Checks in order: a client exists, the user has the rights, and any pending edit is saved or
  // cancelled.
  if (tblClient_->IsEmpty() || !host_.checkMenuRights("C12") || !settleEdit()) return;
  company::Session& session = host_.session();
  qn::TQnTable shadow("TblClientShadow");
  shadow.HideDeletedRecs = true;
  if (!company::OpenClientTable(session, shadow)) return;
  ClientIdDialog dialog(ClientIdDialog::Purpose::ChangeId, session.Terms, boxes, &shadow, this);
  const std::string oldId = clientId();
  dialog.setCurrentId(oldId);
  if (dialog.exec() != QDialog::Accepted) return;
  // The check table is closed before ChangeClientId rewrites the clients.
  shadow.Close();
  const std::string newId = dialog.clientId();
  // An empty result means the change succeeded.
  const std::string failure = ui::Waiting([&] { return company::ChangeClientId(session, oldId, newId); });
  if (!failure.empty()) {
    boxes.information(this, ui::fromTable(failure));
    return;
  }
  tblClient_->Refresh();
  // Returns to the same client under its new ID.
  tblClient_->Locate("NUMBER", {newId}, 0);
  clientScrolled();
}

void TFrmClients::addToLabelQueue() {
  if (tblClient_->IsEmpty()) return;
  qn::TQnTable labels("TblLabels");
  if (!company::OpenLabelsTable(host_.session(), labels)) return;
  // Uses the name returned by QueueClientLabel in the confirmation.
  const std::string name = company::QueueClientLabel(labels, *tblClient_);
  boxes.information(this, "The address for " + ui::fromTable(name) + " has been added to the label queue.");
}

// Rates page.

void TFrmClients::fillRateList() {
  form_->LBRates->clear();
  if (tblClient_->IsEmpty()) return;
  const int def = tblClient_->FieldByName("B_RATEDEF").AsInteger();
  for (int n = 1; n <= 5; ++n) {
    const std::string rate = "B_RATE" + std::to_string(n);
    auto* item = new QTreeWidgetItem(form_->LBRates);
    item->setText(0, "Rate " + QString::number(n));
    item->setText(1, MoneyText(tblClient_->FieldByName(rate).AsFloat()));
    item->setText(2, ui::fromTable(tblClient_->FieldByName(rate + "D").AsString()));
    // Only the default rate's row says Yes. A B_RATEDEF outside 1..5 marks none.
    if (n == def) item->setText(3, "Yes");
  }
  FitColumns(*form_->LBRates, kRateWidths);
}

void TFrmClients::editRates() {
  if (tblClient_->IsEmpty()) return;
  TFrmBillingRates dialog(host_.session().Terms, *tblClient_, this);
  if (dialog.exec() != QDialog::Accepted) return;
  // store runs only after OK. It puts the client into edit and writes the rates, which the
  // refilled list then shows.
  dialog.store();
  fillRateList();
}

// Automatic billings page: the slots of the client record.

void TFrmClients::fillAutoBillingList() {
  form_->LBAutoBillings->clear();
  if (tblClient_->IsEmpty()) return;
  for (int n = 1; n <= company::kAutoBillingSlots; ++n) {
    const QString line = ui::fromTable(company::AutoBillingListLine(*tblClient_, n));
    // Each slot's line is tab-separated, one part per column.
    auto* item = new QTreeWidgetItem(form_->LBAutoBillings, line.split('\t'));
    // A slot that is not set spans the whole row. FitColumns ignores spanned rows.
    item->setFirstColumnSpanned(!company::ReadAutoBillingSlot(*tblClient_, n).isSet());
  }
  FitColumns(*form_->LBAutoBillings, kAutoWidths);
}

int TFrmClients::selectedAutoBillingSlot() {
  // With no current item, indexOfTopLevelItem gives -1, so the slot is 0 and falls back to slot 1.
  const int slot = form_->LBAutoBillings->indexOfTopLevelItem(form_->LBAutoBillings->currentItem()) + 1;
  return slot >= 1 && slot <= company::kAutoBillingSlots ? slot : 1;
}

// The client stays in edit after the dialog: the window's Save or Cancel ends it.
void TFrmClients::editAutoBilling() {
  if (tblClient_->IsEmpty()) return;
  // The dialog expects the client already in edit. The amounts it writes stay pending until Save
  // or Cancel.
  company::TryEdit(*tblClient_, true);
  TFrmAutoBillings dialog(host_, *tblClient_, selectedAutoBillingSlot(), this);
  dialog.exec();
  fillAutoBillingList();
}

void TFrmClients::deleteAutoBilling() {
  if (tblClient_->IsEmpty()) return;
  const int slot = selectedAutoBillingSlot();
  company::TryEdit(*tblClient_, true);
  // The cleared slot stays pending in the edit until Save or Cancel.
  company::ClearAutoBillingSlot(*tblClient_, slot);
  fillAutoBillingList();
}

// Receivables: the snapshot page.

void TFrmClients::buildChart() {
  agingSeries_ = new QPieSeries(this);
  agingSeries_->setPieSize(0.55);  // room for the amounts beside the slices
  auto* chart = new QChart();
  chart->setTitle("Receivables Aging");
  chart->addSeries(agingSeries_);
  // Beside the pie the legend lists its four names and amounts one above the other, each
  // whole: in a row below it they would not fit the window's width.
  chart->legend()->setAlignment(Qt::AlignRight);
  auto* view = new QChartView(chart, form_->ChartPlace);
  view->setObjectName("Chart1");
  view->setRenderHint(QPainter::Antialiasing);
  view->setMinimumSize(360, 260);
  auto* layout = new QVBoxLayout(form_->ChartPlace);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view);
  form_->SnapshotMiddle->setStretch(1, 2);  // the chart, its amounts and its legend take the room
}

void TFrmClients::clearSnapshot() {
  for (QLineEdit* money : {form_->EdTotalAR, form_->EdBillMTD, form_->EdBillYTD, form_->EdBillOverall, form_->EdExpMTD,
                           form_->EdExpYTD, form_->EdExpOverall, form_->EdUnbilledAmt})
    money->setText(MoneyBox({}));
  for (QLineEdit* hours : {form_->EdHoursMTD, form_->EdHoursYTD, form_->EdHoursOverall, form_->EdUnbilledHours})
    hours->setText(HoursBox({}));
  // Removes the pie slices, so an old snapshot never shows beside another client's record.
  agingSeries_->clear();
}

void TFrmClients::calculateSnapshot() {
  if (tblClient_->IsEmpty()) return;
  // Separate slip and invoice tables, so the ranges and positions of the window's own tables stay
  // as they are.
  qn::TQnTable slips("TblSlipShadow"), invoices("TblInvoiceShadow");
  slips.HideDeletedRecs = true;
  invoices.HideDeletedRecs = true;
  if (!company::OpenSlipTable(host_.session(), slips) || !company::OpenInvoiceTable(host_.session(), invoices)) return;
  // Computed for the current date and time.
  const company::billing::ClientSnapshot s = ui::Waiting([&] {
    return company::billing::ComputeClientSnapshot(slips, invoices, clientId(),
                                                   company::CurrentDate() + company::CurrentTime());
  });
  form_->EdTotalAR->setText(MoneyBox(s.aging.total()));
  // Formatted the same way as HoursBox.
  form_->EdUnbilledHours->setText(ui::fromTable(data::FormatNumber(",0.00", s.unbilledHours)));
  form_->EdUnbilledAmt->setText(MoneyBox(s.unbilledAmount));
  const std::pair<QLineEdit*, data::Currency> moneyBoxes[] = {
      {form_->EdBillMTD, s.billing.monthToDate}, {form_->EdBillYTD, s.billing.yearToDate},
      {form_->EdBillOverall, s.billing.overall}, {form_->EdExpMTD, s.expense.monthToDate},
      {form_->EdExpYTD, s.expense.yearToDate},   {form_->EdExpOverall, s.expense.overall}};
  for (const auto& [box, amount] : moneyBoxes) box->setText(MoneyBox(amount));
  form_->EdHoursMTD->setText(HoursBox(s.hours.monthToDate));
  form_->EdHoursYTD->setText(HoursBox(s.hours.yearToDate));
  form_->EdHoursOverall->setText(HoursBox(s.hours.overall));

  using company::billing::AgingColumn;
  const struct {
    const char* name;
    AgingColumn column;
    Qt::GlobalColor color;
  } slices[] = {{"Current", AgingColumn::Current, Qt::darkBlue},
                {"Over 30", AgingColumn::Over30, Qt::yellow},
                {"Over 60", AgingColumn::Over60, Qt::green},
                {"Over 90", AgingColumn::Over90, Qt::red}};
  // Cleared again so that a second calculation does not add slices.
  agingSeries_->clear();
  QPieSlice* biggest = nullptr;
  for (const auto& slice : slices) {
    const data::Currency amount = s.aging.column(slice.column);
    QPieSlice* added = agingSeries_->append(MoneyBox(amount), amount.ToDouble());
    added->setColor(slice.color);
    added->setBorderColor(Qt::black);
    // Zero amounts get no slice label.
    added->setLabelVisible(amount != data::Currency());
    // Ties keep the earlier slice. With Current and Over 30 both at 100, Current is the one
    // exploded.
    if (!biggest || added->value() > biggest->value()) biggest = added;
  }
  // The slices show their amounts; the legend names each with its amount.
  const QList<QLegendMarker*> markers = agingSeries_->chart()->legend()->markers(agingSeries_);
  // The markers follow slice order, and at most four are named.
  for (qsizetype n = 0; n < markers.size() && n < 4; ++n)
    markers[n]->setLabel(QString(slices[n].name) + " " + agingSeries_->slices()[n]->label());
  // When every amount is zero, no slice is exploded.
  if (biggest && biggest->value() > 0) {
    biggest->setExploded(true);
    biggest->setExplodeDistanceFactor(0.15);
  }
}

// Receivables: the invoices page and the funds group.

void TFrmClients::setClientRanges() {
  const std::string id = clientId();
  // The low and high keys are the same client key, so only this client's invoices and funds are in
  // range.
  tblInvoice_->SetRange(tblInvoice_->KeyOf({{"INV_CLIENT", id}}), tblInvoice_->KeyOf({{"INV_CLIENT", id}}));
  tblFund_->SetRange(tblFund_->KeyOf({{"CLIENT", id}}), tblFund_->KeyOf({{"CLIENT", id}}));
}

bool TFrmClients::invoiceOfClient() {
  // An invoice counts only when it belongs to the client shown. The invoice buttons follow this.
  return !tblInvoice_->IsEmpty() && !tblClient_->IsEmpty() &&
         tblInvoice_->FieldByName("INV_CLIENT").AsString() == clientId();
}

void TFrmClients::invoiceChanged() {
  const bool own = invoiceOfClient();
  for (QWidget* w : {form_->BtnViewDetail, form_->BtnDeleteInvoice, form_->BtnReprint, form_->BtnApplyPayment})
    w->setEnabled(own);
}

void TFrmClients::showFundBalance() {
  form_->EdUnapplied->setText(
      MoneyBox(tblClient_->IsEmpty() ? data::Currency() : tblClient_->FieldByName("FUNDBAL").AsCurrency()));
}

void TFrmClients::viewInvoiceDetail() {
  // Without an invoice for this client, a box is shown and nothing else happens.
  if (!invoiceOfClient()) return boxes.information(this, kNoInvoices);
  billing::TFrmInvDetail detail(host_.session(), *tblInvoice_, this);
  // If the detail window failed to open its tables, it is not shown.
  if (detail.openFailed()) return;
  detail.exec();
}

void TFrmClients::reprintInvoice() {
  if (!invoiceOfClient()) return boxes.information(this, kNoInvoices);
  // The invoice number is handed to the reprint window through the session.
  host_.session().ReprintInvoiceNumber = tblInvoice_->FieldByName("INV_NUMBER").AsInteger();
  host_.openWindow("ReprintInvoice");
}

void TFrmClients::deleteInvoice() {
  if (!host_.checkMenuRights("C17")) return;
  if (!invoiceOfClient()) return boxes.information(this, kNoInvoices);
  // An invoice whose unpaid amount differs from its original amount has had payments, and it is
  // refused.
  if (tblInvoice_->FieldByName("INV_UTOTAL").AsCurrency() != tblInvoice_->FieldByName("INV_OTOTAL").AsCurrency())
    return boxes.information(this, company::billing::kInvoicePaid);
  // A pending client edit is settled after the question and before the reversal, which works on
  // the client table.
  if (boxes.ask(this, company::billing::kDeleteInvoiceQuestion, QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes ||
      !settleEdit())
    return;
  const std::string refusal = ui::Waiting([&] {
    return company::billing::DeleteInvoiceReversing(host_.session(), *tblClient_,
                                                    tblInvoice_->FieldByName("INV_NUMBER").AsInteger());
  });
  // Invoices and slips are refreshed whether or not the delete was refused.
  if (!refusal.empty()) boxes.information(this, ui::fromTable(refusal));
  tblInvoice_->Refresh();
  tblSlip_->Refresh();
}

void TFrmClients::receivePayment() {
  if (!host_.checkMenuRights("C18")) return;
  if (!invoiceOfClient())
    return boxes.information(this, "There are no invoices for " + ui::fromTable(tblClient_->FieldByName("NAME").AsString()));
  // A pending client edit is posted before the payments window opens.
  if (editing()) tblClient_->Post();
  host_.session().PaymentClientID = clientId();
  host_.openWindow("FrmApplyPmts");
  // The client, funds and invoices are refreshed right after the payments window is opened.
  for (qn::TQnTable* table : {tblClient_.get(), tblFund_.get(), tblInvoice_.get()}) table->Refresh();
  showFundBalance();
}

void TFrmClients::newInvoice() {
  if (tblClient_->IsEmpty()) return;
  // The client ID is handed to the invoice window through the session.
  host_.session().InvoiceClientID = clientId();
  host_.openWindow("FrmInvoices");
}

// The client stays in edit when the dialog is cancelled: the window's Save or Cancel ends it.
void TFrmClients::receiveFunds() {
  if (tblClient_->IsEmpty() || !host_.checkMenuRights("C16")) return;
  // The client goes into edit, because posting the funds works on the client record as well as on
  // the new fund record.
  company::TryEdit(*tblClient_, true);
  qn::TQnTable& fund = *tblFund_;
  fund.Append();
  fund.FieldByName("CLIENT").SetAsString(clientId());
  fund.FieldByName("DATE").SetAsDateTime(company::CurrentDate());
  billing::TFrmReceiveFunds dialog(fund, this);
  if (dialog.exec() == QDialog::Accepted) {
    company::billing::PostReceivedFunds(host_.session(), *tblClient_, fund);
  } else {
    // Only the fund record is cancelled.
    fund.Cancel();
  }
  // Shows the client's FUNDBAL after either outcome.
  showFundBalance();
}

}  // namespace timeentry
