#pragma once
// Automatic billings: up to five recurring charges per client, each a slot of the Client
// record (D_ACT1..5, D_HOURS1..5, D_RATE1..5, D_TOTAL1..5, D_CYCLE1..5, D_EMPLOY1..5,
// D_PROJECT1..5), and the run that turns the slots of a client range and a cycle range into
// slips, or lists them.
//
// A slot is set when its activity code is not empty. A run takes every set slot whose
// activity exists in the company and whose cycle lies in the cycle range, for every client
// from the beginning ID up to and including the ending ID (compared whole and without regard
// to case, as the client index orders them). Generating appends one slip per slot each time
// it runs, every slip of a run and the slip counter in one transaction: a run killed or
// refused half-way has stored none of them.
#include <string>
#include <vector>

#include "company/session.h"
#include "engine/dataset/qn_table.h"
#include "platform/data/data_set.h"

namespace company {

inline constexpr int kAutoBillingSlots = 5;

struct AutoBillingSlot {
  std::string activity, project, timekeeper;
  double hours = 0, rate = 0, total = 0;
  int cycle = 0;
  bool isSet() const { return !activity.empty(); }
};

// Slot n (1 to 5) of the current client record, texts trimmed.
AutoBillingSlot ReadAutoBillingSlot(data::DataSet& client, int n);
// Empties slot n; the client record is in edit.
void ClearAutoBillingSlot(data::DataSet& client, int n);
// The client window's list line of slot n: "Auto Billing n Not Set", or the activity,
// hours, rate, total, cycle, timekeeper and project, each followed by a TAB.
std::string AutoBillingListLine(data::DataSet& client, int n);
// "Auto Billing: One" .. "Auto Billing: Five".
std::string AutoBillingCaption(int n);

struct AutoBillingRange {
  std::string beginId, endId;
  int fromCycle = 1, toCycle = 10;
};

// The warning a range out of order gets; empty when it is in order.
std::string AutoBillingRangeError(const AutoBillingRange& range);

// One slot a run takes.
struct AutoBillingEntry {
  std::string clientId, clientName;
  int slot = 0;
  AutoBillingSlot values;
  int rateSource = 0;         // the client's B_RATESRC
  std::string taxable;        // the activity's TAXABLE
  int activityType = 0;       // the activity's ACTTYPE
};

struct AutoBillingResult {
  int generated = 0;
  std::vector<std::string> failed;  // one line per slot whose slip could not be stored, with why
  // Why no slip was stored at all (the counter held by another user, a full disk), or that the
  // run is completed when the company's tables are next opened; empty when all went well.
  std::string problem;
};

class AutoBillingRun {
 public:
  explicit AutoBillingRun(const Session& session);
  // Client (by NUMBER), Slip, Activity (by ACTIVITY) and Track through the catalogue.
  bool OpenTables();
  // Every client's ID in ID order: the dialog's lists, starting at the first and the last.
  std::vector<std::string> ClientIds();

  // The slots the range takes, client by client. A beginning ID that names no client starts
  // the run at the next client after it.
  std::vector<AutoBillingEntry> Entries(const AutoBillingRange& range);
  // Appends one slip per entry of the range, dated today, all of them or none.
  AutoBillingResult Generate(const AutoBillingRange& range);

 private:
  const Session& session_;
  qn::TQnTable tblClient_{"TblClient"}, tblSlip_{"TblSlip"}, tblActivity_{"TblActivity"}, tblTrack_{"TblTrack"};
};

}  // namespace company
