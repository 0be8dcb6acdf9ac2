/*
 * Builds the form-runner connections for statements and letters over the Setup, Client and invoice
 * tables. OpenTables must come first: besides opening the tables, it sets their indexes and money
 * flags and then calls makeConnections. The client connection's navigation clears a cached
 * ClientValues, so each client's address lines and aging are computed once per row, on first use.
 * The invoice connection walks the record numbers that this aging collected. StartRun installs the
 * row filter that the client connection consults for each row; until StartRun is called, every row
 * is accepted.
 */
#include "billing/statement_data.h"

#include "company/catalogue.h"
#include "company/helpers.h"
#include "platform/data/field.h"
#include "platform/os/codepage.h"

namespace billing {

using company::billing::ClientRun;
using report::forms::FieldValue;

ClientDataModule::ClientDataModule(const company::Session& session, ClientRun kind, data::TDateTime today)
    : session_(session), kind_(kind), today_(today) {}

ClientDataModule::~ClientDataModule() = default;

bool ClientDataModule::OpenTables(bool labels) {
  const bool statements = kind_ == ClientRun::Statements;
  // Both run kinds age clients from the invoice temp table; only statements also open the invoice
  // table for their invoice lines.
  if (!company::OpenInvoiceTable(session_, tblInvoiceTemp_)) return false;
  if (statements && !company::OpenInvoiceTable(session_, tblInvoice_)) return false;
  if (!company::OpenSetupTable(session_, tblSetup_) || !company::OpenClientTable(session_, tblClient_)) return false;
  // The label table stays closed unless it is asked for. StartRun checks Active(), so without it
  // no label table reaches the filter.
  if (labels && !company::OpenLabelsTable(session_, tblLabels_)) return false;
  // Clients run in NUMBER order, and temp invoices in INV_CLIENT order.
  tblClient_.SetIndexName("NUMBER");
  tblInvoiceTemp_.SetIndexName("INV_CLIENT");
  for (const char* money : {"FUNDBAL", "MISC4", "MISC5"}) tblClient_.FieldByName(money).Money = true;
  if (statements) {
    // Placed on each open invoice by its record number, as the client's aging found it: in
    // the table's own order no move has an index to read.
    tblInvoice_.SetIndexName("");
    for (const char* money : {"INV_OTOTAL", "INV_TAXAMT", "INV_UTOTAL"}) tblInvoice_.FieldByName(money).Money = true;
  }
  // Setup is read at its first record, and the company fields come from there for the whole run.
  tblSetup_.First();
  makeConnections();
  return true;
}

void ClientDataModule::StartRun(const company::billing::ClientCriteria& criteria, bool addLabels) {
  // Labels are queued only when they are asked for and the label table was opened by
  // OpenTables(true).
  filter_ = std::make_unique<company::billing::ClientRowFilter>(kind_, criteria,
                                                                addLabels && tblLabels_.Active() ? &tblLabels_ : nullptr);
}

const ClientDataModule::ClientValues& ClientDataModule::clientValues() {
  // The cache is cleared by the client connection's OnFirst and OnNext, so all the calculated
  // fields of one row share a single aging pass.
  if (!values_) {
    // An empty client table ages an empty id instead of reading a field of a missing record.
    const std::string id = tblClient_.IsEmpty() ? std::string() : tblClient_.FieldByName("NUMBER").AsString();
    std::vector<int> open;
    const company::billing::AgingSums aging = company::billing::AgeClient(tblInvoiceTemp_, id, today_, &open);
    values_ = ClientValues{company::billing::ClientAddressLines(tblClient_), aging, std::move(open)};
  }
  return *values_;
}

void ClientDataModule::showInvoice(std::size_t at) {
  invoiceAt_ = at;
  // Past the last client, no invoice is placed; invoiceAt_ is still updated, and OnEof reports the
  // end.
  if (tblClient_.Eof()) return;
  const std::vector<int>& open = clientValues().openInvoices;
  // A position at or past the end of the open list leaves the table where it is; OnEof ends the
  // loop from invoiceAt_.
  if (at < open.size()) tblInvoice_.SetRecNo(open[at]);
}

void ClientDataModule::addMoney(report::forms::DataSetConnection& connection, const std::string& name,
                                std::function<data::Currency()> value) {
  // The value is evaluated when the field is read, so it follows the current row.
  connection.AddCalculated(name, [value = std::move(value)] { return FieldValue::Number(value(), true); });
}

void ClientDataModule::makeConnections() {
  const bool statements = kind_ == ClientRun::Statements;
  // Table text is converted from Windows-1252 to UTF-8 for the form.
  const auto text = [](const std::string& table) { return FieldValue::Text(os::utf8From1252(table)); };

  std::vector<std::string> companyNames{"COMPNAME=CompanyName"};
  if (statements) companyNames.push_back("STMTMSG=StatementMessage");
  company_ = std::make_unique<report::forms::DataSetConnection>(tblSetup_, companyNames);
  // Each read recomputes the address lines from the current Setup record.
  for (std::size_t i = 0; i < 3; ++i)
    company_->AddCalculated("CompanyAddress" + std::to_string(i + 1),
                            [this, text, i] { return text(company::billing::CompanyAddressLines(tblSetup_)[i]); });

  std::vector<std::string> clientNames{
      "NUMBER=ID",           "NAME=Name",         "PHONE=PhoneNumber",    "EXTENSION=PhoneExtension",
      "FAX=FaxNumber",       "CONTACT=ContactName", "TITLE=ContactTitle", "EMAIL=ContactEmail",
      "BEEPER=Beeper",       "PHONEOTHER=OtherPhone", "CYCLE=Cycle",      "WEBSITE=Website",
      "TAXABLE=ClientTaxableStatus", "ACTIVE=ActiveStatus", "FUNDBAL=FundBalance"};
  for (int n = 1; n <= 10; ++n) clientNames.push_back("MISC" + std::to_string(n) + "=MiscField" + std::to_string(n));
  client_ = std::make_unique<report::forms::DataSetConnection>(tblClient_, clientNames);
  client_->OnFirst = [this] {
    tblClient_.First();
    values_.reset();
  };
  client_->OnNext = [this] {
    tblClient_.Next();
    values_.reset();
  };
  // Without StartRun (the designer's preview), every row is valid. Otherwise the filter decides,
  // and it receives the aging as a callback, so the aging is computed only if the filter asks for
  // it.
  client_->OnValidateRow = [this] { return !filter_ || filter_->accept(tblClient_, [this] { return clientValues().aging; }); };
  for (std::size_t i = 0; i < 3; ++i)
    client_->AddCalculated("CustomerAddressLine" + std::to_string(i + 1),
                           [this, text, i] { return text(clientValues().address[i]); });
  // Example: aging columns of 100.00, 200.00, 300.00 and 400.00 show a TotalOpenBalance of
  // 1000.00, as the statement test expects.
  addMoney(*client_, "TotalOpenBalance", [this] { return clientValues().aging.total(); });
  addMoney(*client_, "TotalPastDue", [this] { return clientValues().aging.pastDue(); });
  // Letters stop here: they get no aging columns, no past-due message and no invoice connection,
  // so Connections leaves out CXNInvoice.
  if (!statements) return;

  using company::billing::AgingColumn;
  const AgingColumn columns[] = {AgingColumn::Current, AgingColumn::Over30, AgingColumn::Over60, AgingColumn::Over90};
  // AgingColumn1 to AgingColumn4 are, in order, Current, Over30, Over60 and Over90.
  for (std::size_t i = 0; i < 4; ++i)
    addMoney(*client_, "AgingColumn" + std::to_string(i + 1),
             [this, column = columns[i]] { return clientValues().aging.column(column); });
  // The company's past-due message, for clients with something past due.
  client_->AddCalculated("PastDueMessage", [this, text] {
    // When the past-due sum is zero or negative, the field is empty text.
    return text(clientValues().aging.pastDue() > data::Currency() ? company::Trim(tblSetup_.FieldByName("PASTDUEMSG").AsString())
                                                                   : std::string());
  });

  invoice_ = std::make_unique<report::forms::DataSetConnection>(
      tblInvoice_, std::vector<std::string>{"INV_NUMBER=InvoiceNumber", "INV_DATE=Date", "INV_OTOTAL=InvoiceTotal",
                                            "INV_TAXAMT=TaxAmount", "INV_DUE=DueDate", "INV_CLIENT=InvoiceLinkField",
                                            "INV_UTOTAL=UnpaidAmount"});
  // The client's open invoices as its aging found them, so that the lines add up to its balance.
  invoice_->OnFirst = [this] { showInvoice(0); };
  // Moves by position in the client's open list, not in the table's own order.
  invoice_->OnNext = [this] { showInvoice(invoiceAt_ + 1); };
  // Ends after the last open invoice or when no client is current, so a client with no open
  // invoices prints no invoice lines.
  invoice_->OnEof = [this] { return tblClient_.Eof() || invoiceAt_ >= clientValues().openInvoices.size(); };
  // Example: an invoice of 250.00 with 200.00 unpaid shows 50.00 in payments made.
  addMoney(*invoice_, "PaymentsMade", [this] {
    return tblInvoice_.FieldByName("INV_OTOTAL").AsCurrency() - tblInvoice_.FieldByName("INV_UTOTAL").AsCurrency();
  });
}

std::vector<std::pair<std::string, report::forms::DataConnection*>> ClientDataModule::Connections() {
  std::vector<std::pair<std::string, report::forms::DataConnection*>> out{{"CXNCompany", company_.get()},
                                                                          {"CXNClient", client_.get()}};
  // The pointers refer to connections owned by the module, so they are valid only while the module
  // lives.
  if (invoice_) out.emplace_back("CXNInvoice", invoice_.get());
  return out;
}

std::map<std::string, std::string> ClientDataModule::Parameters() const {
  // Uses today_, which is fixed at construction and not read again at run time.
  return {{"DCurrDate", data::DateToStr(today_)}};
}

TDMStatement::TDMStatement(const company::Session& session, data::TDateTime today)
    : ClientDataModule(session, ClientRun::Statements, today) {}

}  // namespace billing
