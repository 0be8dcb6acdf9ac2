/*
 * Holds the rules that pick and describe clients for client runs. It builds address lines from a
 * table's fields and ages one client's invoices. Its row filter accepts clients, ages them through
 * a caller's callback and queues their labels. withdrawLabels later removes the labels this
 * filter's accept calls reported as added.
 */
#include "company/billing/statement_rules.h"

#include "company/helpers.h"
#include "company/label_queue.h"
#include "platform/data/field.h"
#include "platform/os/codepage.h"

namespace company::billing {

AddressLines MakeAddressLines(std::string_view street, std::string_view street2, std::string_view city,
                              std::string_view state, std::string_view zip) {
  const std::string cityLine = Trim(city) + " " + Trim(state) + " " + Trim(zip);
  std::string second = Trim(street2);
  // A blank second street line lets the city line move up. ("1 Main", "", "Springfield", "IL",
  // "62701") gives "1 Main", "Springfield IL 62701" and an empty third line.
  if (second.empty()) return {Trim(street), cityLine, ""};
  return {Trim(street), std::move(second), cityLine};
}

namespace {

AddressLines LinesOf(data::DataSet& table, const char* street, const char* street2, const char* city,
                     const char* state, const char* zip) {
  const auto field = [&table](const char* name) { return table.FieldByName(name).AsString(); };
  return MakeAddressLines(field(street), field(street2), field(city), field(state), field(zip));
}

}  // namespace

AddressLines CompanyAddressLines(data::DataSet& setup) {
  return LinesOf(setup, "COMPADD1", "COMPADD2", "COMPCITY", "COMPST", "COMPZIP");
}

AddressLines ClientAddressLines(data::DataSet& client) {
  return LinesOf(client, "SADD", "SADD2", "SCITY", "SSTATE", "SZIP");
}

AgingSums AgeClient(qn::TQnTable& invoices, const std::string& clientId, data::TDateTime today, std::vector<int>* open) {
  AgingSums sums(today);
  invoices.SetIndexName("INV_CLIENT");
  // One read run for the seek and the walk: its moves do not each count in as the index's
  // reader and read the record count again. It writes nothing.
  const auto run = invoices.HoldReads();
  // The key set in place: KeyOf would first go back to the record it started from.
  invoices.SetKey();
  invoices.FieldByName("INV_CLIENT").SetAsString(clientId);
  if (!invoices.GotoKey()) return sums;
  const data::Field &client = invoices.FieldByName("INV_CLIENT"), &due = invoices.FieldByName("INV_DUE"),
                    &unpaid = invoices.FieldByName("INV_UTOTAL");
  const std::string id = Trim(clientId);
  // The walk stops at the first invoice whose trimmed client differs. A missing due date ages as
  // date 0.
  for (; !invoices.Eof() && Trim(client.AsString()) == id; invoices.Next()) {
    const data::Currency owed = unpaid.AsCurrency();
    sums.add(due.IsNull() ? 0 : due.AsDateTime(), owed);
    // Only invoices with something still owed are listed, by record number.
    if (open && owed != data::Currency()) open->push_back(invoices.RecNo());
  }
  return sums;
}

bool RangeInOrder(ClientRun run, const std::string& firstId, const std::string& lastId) {
  // Statement runs compare upper-cased IDs, so "abc" to "ABD" is in order; other runs compare the
  // raw text.
  if (run == ClientRun::Statements) return os::upper1252(firstId) <= os::upper1252(lastId);
  return firstId <= lastId;
}

ClientRowFilter::ClientRowFilter(ClientRun run, ClientCriteria criteria, qn::TQnTable* labels)
    : run_(run), criteria_(std::move(criteria)), labels_(labels) {}

bool ClientRowFilter::accept(data::DataSet& client, const std::function<AgingSums()>& aging) {
  const std::string id = Trim(client.FieldByName("NUMBER").AsString());
  if (id > criteria_.lastId || id < criteria_.firstId) return false;
  const int cycle = client.FieldByName("CYCLE").AsInteger();
  if (cycle < criteria_.firstCycle || cycle > criteria_.lastCycle) return false;
  if (!criteria_.includeInactives && Trim(client.FieldByName("ACTIVE").AsString()) != "Y") return false;
  // The cheap field tests come first, so the aging callback runs only for clients that pass them.
  const AgingSums sums = aging();
  if (criteria_.pastDueOnly && sums.pastDue() == data::Currency()) return false;
  if (run_ == ClientRun::Statements && sums.total() == data::Currency()) return false;
  accepted_ = true;
  bool added = false;
  if (labels_) QueueClientLabel(*labels_, client, &added);
  // Only IDs whose label QueueClientLabel reports as added are remembered for withdrawLabels.
  if (added) queued_.push_back(id);
  return true;
}

void ClientRowFilter::withdrawLabels() {
  if (!labels_) return;
  labels_->SetIndexName("NUMBER");
  for (const std::string& id : queued_)
    if (labels_->FindKey(id)) labels_->Delete();
  // Clearing the list makes a second call do nothing.
  queued_.clear();
}

}  // namespace company::billing
