#pragma once
// TDMPrintInvoices: what an invoice form is filled from. Three named data connections, as the
// forms and the designer see them: "CXNCompany" (the company's Setup record with its address
// lines), "CXNInvoice" (the invoices, each with its client's name, address, contact, funds
// and terms) and "CXNDetail" (the lines of the current invoice, with their date text and the
// descriptions of their activity and project); and the parameters every invoice form gets.
//
// The invoices and their lines are the run's work tables or a reprint's copies, opened by
// the caller; the module opens the company's Setup, Client, Activity and Project tables.
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "company/session.h"
#include "engine/dataset/qn_table.h"
#include "platform/data/date_time.h"
#include "report/forms/dataset_connection.h"

namespace report::forms {
class FormRunner;
}

namespace billing {

class TDMPrintInvoices {
 public:
  TDMPrintInvoices(const company::Session& session, qn::TQnTable& invoices, qn::TQnTable& details);
  ~TDMPrintInvoices();

  // Opens the company tables and makes the connections; false when a table cannot be opened
  // (the catalogue has said why).
  bool OpenTables();
  void CloseTables();

  std::vector<std::pair<std::string, report::forms::DataConnection*>> Connections();
  void AddTo(report::forms::FormRunner& runner);

  // The parameters: ProjectReference (TermProject + " Reference:" for separate invoices per
  // project, else empty), DCurrDate (today), BeginningDate (empty without a date) and
  // EndingDate (today without a date), dates as short date texts.
  static std::map<std::string, std::string> Parameters(const company::Session& session, bool invoicePerProject,
                                                       data::TDateTime beginning, data::TDateTime ending,
                                                       data::TDateTime today);

 private:
  bool findClient();
  std::string clientText(const char* field);
  std::string setupText(const char* field);
  std::string lookup(qn::TQnTable& table, const std::string& key, const char* field);

  const company::Session& session_;
  qn::TQnTable& TblInvoice;
  qn::TQnTable& TblDetail;
  qn::TQnTable TblSetup{"TblSetup"}, TblClient{"TblClient"}, TblActivity{"TblActivity"}, TblProject{"TblProject"};
  std::unique_ptr<report::forms::DataSetConnection> CXNCompany, CXNInvoice, CXNDetail;
};

}  // namespace billing
