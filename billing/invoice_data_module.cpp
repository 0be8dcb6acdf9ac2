/*
 * A data module for the invoice form. It opens the lookup tables, sets indexes and builds three
 * named connections (company setup, invoice and invoice detail). These map table fields to form
 * field names, add calculated fields and are handed to a FormRunner. Clients, activities and
 * projects are looked up on demand as fields are read, and table text is converted from code page
 * 1252 to UTF-8. OpenTables must succeed before Connections or AddTo are used. The invoice and
 * detail tables come from the caller, and CloseTables leaves them open.
 */
#include "billing/invoice_data_module.h"

#include "company/catalogue.h"
#include "company/helpers.h"
#include "company/number_search.h"
#include "engine/storage/text.h"
#include "platform/data/field.h"
#include "platform/os/codepage.h"
#include "report/forms/form_runner.h"

namespace billing {

namespace forms = report::forms;

namespace {

// A zero date prints as an empty text.
std::string shortDate(data::TDateTime date) {
  return date == 0 ? std::string() : company::YyyymmddToDateText(company::DateToYyyymmdd(date));
}

forms::FieldValue text(const std::string& table1252) { return forms::FieldValue::Text(os::utf8From1252(table1252)); }

// Three address lines: the street, the second street line when there is one, the city line.
std::string addressLine(int n, const std::string& street, const std::string& street2, const std::string& city) {
  if (n == 1) return street;
  if (!street2.empty()) return n == 2 ? street2 : city;
  return n == 2 ? city : std::string();
}

}  // namespace

TDMPrintInvoices::TDMPrintInvoices(const company::Session& session, qn::TQnTable& invoices, qn::TQnTable& details)
    : session_(session), TblInvoice(invoices), TblDetail(details) {}

// Releases the connections and closes the tables this module opened.
TDMPrintInvoices::~TDMPrintInvoices() { CloseTables(); }

bool TDMPrintInvoices::OpenTables() {
  // Stops at the first table that fails to open; in that case no connection is built.
  if (!company::OpenActivityTable(session_, TblActivity) || !company::OpenSetupTable(session_, TblSetup) ||
      !company::OpenClientTable(session_, TblClient) || !company::OpenProjectTable(session_, TblProject))
    return false;
  TblActivity.SetIndexName("ACTIVITY");
  TblClient.SetIndexName("NUMBER");
  TblProject.SetIndexName("PJ_CODE");
  TblInvoice.SetIndexName("INV_NUMBER");
  TblDetail.SetIndexName("SL_INVOICE");

  // Each "FIELD=Name" maps a table field to the name the form uses.
  CXNCompany = std::make_unique<forms::DataSetConnection>(
      TblSetup, std::vector<std::string>{"COMPNAME=CompanyName", "STMTMSG=StatementMessage", "INVMESS1=InvoiceMessage"});
  for (int n = 1; n <= 3; ++n)
    CXNCompany->AddCalculated("CompanyAddress" + std::to_string(n), [this, n] {
      // The city line joins city, state and zip with one space each.
      return text(addressLine(n, setupText("COMPADD1"), setupText("COMPADD2"),
                              setupText("COMPCITY") + " " + setupText("COMPST") + " " + setupText("COMPZIP")));
    });

  CXNInvoice = std::make_unique<forms::DataSetConnection>(
      TblInvoice, std::vector<std::string>{"INV_DATE=Date", "INV_OTOTAL=InvoiceTotal", "INV_TAXAMT=TaxAmount",
                                           "INV_UTOTAL=OutstandingARAmount", "INV_DUE=DueDate",
                                           "INV_PROJ=ProjectDescription"});
  CXNInvoice->AddCalculated("Name", [this] { return text(clientText("NAME")); });
  CXNInvoice->AddCalculated("Contact", [this] { return text(clientText("CONTACT")); });
  CXNInvoice->AddCalculated("Terms", [this] { return text(clientText("TERMS")); });
  // The fund balance is zero when the invoice's client is not found.
  CXNInvoice->AddCalculated("FundBalance", [this] {
    return forms::FieldValue::Number(findClient() ? TblClient.FieldByName("FUNDBAL").AsCurrency() : data::Currency(), true);
  });
  for (int n = 1; n <= 3; ++n)
    CXNInvoice->AddCalculated("AddressLine" + std::to_string(n), [this, n] {
      // With no client, all three address lines are empty.
      if (!findClient()) return text("");
      return text(addressLine(n, clientText("SADD"), clientText("SADD2"),
                              clientText("SCITY") + " " + clientText("SSTATE") + " " + clientText("SZIP")));
    });

  CXNDetail = std::make_unique<forms::DataSetConnection>(
      TblDetail, std::vector<std::string>{"SL_NUMBER=SlipNumber", "SL_ACT=Activity", "SL_HOURS=Hours", "SL_RATE=Rate",
                                          "SL_TOTAL=Total", "SL_EMPLOY=Staff", "SL_PROJECT=Project",
                                          "SL_TAXABLE=Taxable", "SL_DESCINT=InternalMemo",
                                          "SL_DESCCLN=DetailDescription", "SL_EXPAMT=ExpenseAmount"});
  // The lines of the current invoice: found by its number, ending where the number changes.
  // A search that lands on another invoice's lines stops the form rather than print them.
  CXNDetail->OnFirst = [this] {
    if (!TblInvoice.Active() || TblInvoice.Eof()) return;
    // The invoice number is read as a float and converted to an integer for the search.
    const auto number = static_cast<std::int64_t>(TblInvoice.FieldByName("INV_NUMBER").AsFloat());
    // None found: the table stays on another invoice's line, which ends the detail.
    company::FindNumber(TblDetail, "SL_INVOICE", number, "invoice");
  };
  CXNDetail->OnEof = [this] {
    // The detail ends at the end of either table, or at the first line whose SL_INVOICE differs
    // from the current invoice's number.
    return TblDetail.Eof() || TblInvoice.Eof() ||
           TblDetail.FieldByName("SL_INVOICE").AsFloat() != TblInvoice.FieldByName("INV_NUMBER").AsFloat();
  };
  CXNDetail->AddCalculated("DetailDate", [this] { return text(shortDate(TblDetail.FieldByName("SL_DATEBEG").AsDateTime())); });
  CXNDetail->AddCalculated("ActivityDescription", [this] {
    return text(lookup(TblActivity, TblDetail.FieldByName("SL_ACT").AsString(), "DESC"));
  });
  CXNDetail->AddCalculated("ProjectDescription", [this] {
    return text(lookup(TblProject, TblDetail.FieldByName("SL_PROJECT").AsString(), "PJ_DESC"));
  });
  return true;
}

void TDMPrintInvoices::CloseTables() {
  // The connections go first because their callbacks read the tables closed below.
  CXNCompany.reset();
  CXNInvoice.reset();
  CXNDetail.reset();
  // Only the four tables opened in OpenTables are closed.
  for (qn::TQnTable* table : {&TblSetup, &TblClient, &TblActivity, &TblProject}) table->Close();
}

std::vector<std::pair<std::string, forms::DataConnection*>> TDMPrintInvoices::Connections() {
  // The pointers are null until OpenTables has built the connections.
  return {{"CXNCompany", CXNCompany.get()}, {"CXNInvoice", CXNInvoice.get()}, {"CXNDetail", CXNDetail.get()}};
}

void TDMPrintInvoices::AddTo(forms::FormRunner& runner) {
  // Dereferences each connection, so OpenTables must have succeeded first.
  for (const auto& [name, connection] : Connections()) runner.AddConnection(name, *connection);
}

std::map<std::string, std::string> TDMPrintInvoices::Parameters(const company::Session& session, bool invoicePerProject,
                                                                data::TDateTime beginning, data::TDateTime ending,
                                                                data::TDateTime today) {
  const auto utf8 = [](const std::string& s) { return os::utf8From1252(s); };
  // The project reference appears only when invoices are printed per project. A zero ending date
  // prints as today, so the range still shows an end.
  return {{"ProjectReference", invoicePerProject ? utf8(session.Terms.TermProject + " Reference:") : std::string()},
          {"DCurrDate", utf8(shortDate(today))},
          {"BeginningDate", utf8(shortDate(beginning))},
          {"EndingDate", utf8(shortDate(ending != 0 ? ending : today))}};
}

// The invoice's client, looked up once per invoice.
bool TDMPrintInvoices::findClient() {
  if (!TblInvoice.Active() || TblInvoice.Eof()) return false;
  const std::string id = qn::Upper(company::Trim(TblInvoice.FieldByName("INV_CLIENT").AsString()));
  // If the client table already stands on this invoice's client (compared trimmed and
  // upper-cased), no search is made, so repeated fields of one invoice cost one lookup.
  if (TblClient.Active() && !TblClient.Eof() && qn::Upper(company::Trim(TblClient.FieldByName("NUMBER").AsString())) == id)
    return true;
  return TblClient.FindKey(id);
}

std::string TDMPrintInvoices::clientText(const char* field) {
  return findClient() ? company::Trim(TblClient.FieldByName(field).AsString()) : std::string();
}

std::string TDMPrintInvoices::setupText(const char* field) {
  // An empty setup table gives empty text for every company field.
  return TblSetup.IsEmpty() ? std::string() : company::Trim(TblSetup.FieldByName(field).AsString());
}

std::string TDMPrintInvoices::lookup(qn::TQnTable& table, const std::string& key, const char* field) {
  const std::string code = qn::Upper(company::Trim(key));
  // The key is trimmed and upper-cased first; an empty code or a failed search gives empty text.
  if (code.empty() || !table.FindKey(code)) return {};
  return company::Trim(table.FieldByName(field).AsString());
}

}  // namespace billing
