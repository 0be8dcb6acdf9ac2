#pragma once
// The data modules of statements and form letters as named data connections for the form
// runner and the designer.
//
// TDMStatement offers CXNCompany (the Setup record with its address lines and statement
// message), CXNClient (one row per client, with its address lines, its open balance aged in
// four columns, the past-due sum and the past-due message) and CXNInvoice (the client's open
// invoices with the payments made on each). TDMClientForms (client_forms_data.h) is its
// reduced twin for letters: no invoice lines, only the open and past-due balance.
//
// A run sets the window's criteria with StartRun: the client connection then asks the row
// filter once for every client it reaches, which queues the labels; the designer's preview
// takes every row and queues nothing. Only label queue records are written.
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "company/billing/statement_rules.h"
#include "company/session.h"
#include "engine/dataset/qn_table.h"
#include "report/designer/form_designer.h"
#include "report/forms/dataset_connection.h"

namespace billing {

class ClientDataModule {
 public:
  virtual ~ClientDataModule();
  ClientDataModule(const ClientDataModule&) = delete;
  ClientDataModule& operator=(const ClientDataModule&) = delete;

  // Opens the module's tables through the catalogue (and the label queue when `labels`);
  // false when one cannot be opened, the catalogue having said why.
  bool OpenTables(bool labels);
  // The run's criteria; `addLabels` queues a label for each client accepted.
  void StartRun(const company::billing::ClientCriteria& criteria, bool addLabels);
  // A client row was accepted since StartRun.
  bool Printed() const { return filter_ && filter_->anyAccepted(); }
  // The run was cancelled: the labels it queued are taken out again.
  void WithdrawLabels() {
    if (filter_) filter_->withdrawLabels();
  }

  // The connections by the names forms use, and the parameters (DCurrDate: today's date as
  // short date text).
  std::vector<std::pair<std::string, report::forms::DataConnection*>> Connections();
  std::map<std::string, std::string> Parameters() const;

 protected:
  ClientDataModule(const company::Session& session, company::billing::ClientRun kind, data::TDateTime today);

 private:
  // The client's values as calculated for its current record.
  struct ClientValues {
    company::billing::AddressLines address;
    company::billing::AgingSums aging;
    std::vector<int> openInvoices;  // record numbers, as the aging found them
  };
  void makeConnections();
  const ClientValues& clientValues();
  // The invoice connection on the client's open invoice `at` (past the last: at its end).
  void showInvoice(std::size_t at);
  static void addMoney(report::forms::DataSetConnection& connection, const std::string& name,
                       std::function<data::Currency()> value);

  const company::Session& session_;
  const company::billing::ClientRun kind_;
  const data::TDateTime today_;
  qn::TQnTable tblSetup_{"TblSetup"}, tblClient_{"TblClient"}, tblInvoiceTemp_{"TblInvoiceTemp"},
      tblInvoice_{"TblInvoice"}, tblLabels_{"TblLabels"};
  std::unique_ptr<report::forms::DataSetConnection> company_, client_, invoice_;
  std::optional<ClientValues> values_;  // of the current client; cleared when it moves
  std::size_t invoiceAt_ = 0;  // of the client's open invoices
  std::unique_ptr<company::billing::ClientRowFilter> filter_;
};

// TDMStatement: company, clients with their aging, and each client's open invoices.
class TDMStatement : public ClientDataModule {
 public:
  explicit TDMStatement(const company::Session& session, data::TDateTime today);
};

// What the designer gets for a module: its connections and parameters, the module kept
// alive with them. Nullopt when the tables cannot be opened.
template <class Module>
std::optional<report::designer::DesignerData> DesignerDataOf(const company::Session& session, data::TDateTime today) {
  auto module = std::make_shared<Module>(session, today);
  if (!module->OpenTables(false)) return std::nullopt;
  return report::designer::DesignerData{module->Connections(), module->Parameters(), module};
}

}  // namespace billing
