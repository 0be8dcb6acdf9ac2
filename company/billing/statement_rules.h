#pragma once
// What statements and form letters print for a client and which clients get one: the name
// blocks' address lines, the client's open balance aged by due date, and the row filter of
// one run, which queues a mailing label for each client it accepts.
#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "company/billing/aging.h"
#include "engine/dataset/qn_table.h"
#include "platform/data/data_set.h"

namespace company::billing {

using AddressLines = std::array<std::string, 3>;

// The street; then the second street line when there is one; then city, state and ZIP
// separated by a blank ("Chicago IL 60611"); an empty last line when the second street line
// is empty. Each part is trimmed.
AddressLines MakeAddressLines(std::string_view street, std::string_view street2, std::string_view city,
                              std::string_view state, std::string_view zip);
// The company's block from its Setup record, the client's from its Client record.
AddressLines CompanyAddressLines(data::DataSet& setup);
AddressLines ClientAddressLines(data::DataSet& client);

// The open invoices of `clientId` summed by aging column on `today`. `invoices` is the
// company Invoice table; its order is set to INV_CLIENT and its position moves. `open`, when
// given, gets the record numbers of the invoices with something unpaid, in that order.
AgingSums AgeClient(qn::TQnTable& invoices, const std::string& clientId, data::TDateTime today,
                    std::vector<int>* open = nullptr);

// Statements go only to clients with an open balance; letters to any client in range.
enum class ClientRun { Statements, Letters };

// What the window chose for the run.
struct ClientCriteria {
  std::string firstId, lastId;  // Windows-1252, compared with NUMBER as typed (case-sensitive)
  int firstCycle = 1, lastCycle = 10;
  bool includeInactives = false;
  bool pastDueOnly = false;  // only clients whose past-due sum is not 0 (a credit passes)
};

// The check of the range before a run: false when the first ID sorts after the last.
// Statements compare the IDs upper-cased, letters as typed.
bool RangeInOrder(ClientRun run, const std::string& firstId, const std::string& lastId);

// The verdicts of one run, asked once for each client row the form reaches.
class ClientRowFilter {
 public:
  // `labels` is the open label queue when the run adds its clients to it, else nullptr.
  ClientRowFilter(ClientRun run, ClientCriteria criteria, qn::TQnTable* labels);

  // The verdict on the client's current record; `aging` is asked only for a client the
  // record's own fields leave in the run (aging reads the client's invoices). An accepted
  // client counts as printed and is queued for a label unless the queue holds it already.
  bool accept(data::DataSet& client, const std::function<AgingSums()>& aging);
  // A row was accepted in this run.
  bool anyAccepted() const { return accepted_; }
  // Takes out of the queue the labels this run added (not those it held already): the run
  // was cancelled and printed nothing.
  void withdrawLabels();

 private:
  ClientRun run_;
  ClientCriteria criteria_;
  qn::TQnTable* labels_;
  bool accepted_ = false;
  std::vector<std::string> queued_;  // the IDs this run added to the queue
};

}  // namespace company::billing
