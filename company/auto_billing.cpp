/*
 * Reads, clears and formats the automatic billing slots of a client record, and runs a client
 * range and a cycle range over them. AutoBillingRun::OpenTables must come first; Entries then
 * walks the clients in NUMBER order from the beginning ID, takes each set slot whose cycle fits
 * and whose activity is found, and copies the client and activity values it needs. Generate turns
 * those entries into appended slips staged in one Transaction, stages the slip counter after them,
 * and commits. Failures of single slips are listed, while a refused transaction discards the whole
 * run.
 */
#include "company/auto_billing.h"

#include <stdexcept>

#include "company/catalogue.h"
#include "company/helpers.h"
#include "company/slip_number.h"
#include "company/staged_slips.h"
#include "company/transaction.h"
#include "engine/storage/text.h"
#include "platform/data/number_format.h"

namespace company {
namespace {

std::string slotField(const char* prefix, int n) { return prefix + std::to_string(n); }

std::string trimRight(std::string s) {
  // When the text is all spaces or empty, find_last_not_of gives npos, npos + 1 wraps to 0, and
  // the whole string is erased.
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

// Client IDs are compared uppercased and with trailing spaces removed; for example "anderson  "
// becomes "ANDERSON".
std::string upperId(const std::string& id) { return trimRight(qn::Upper(id)); }

}  // namespace

AutoBillingSlot ReadAutoBillingSlot(data::DataSet& client, int n) {
  AutoBillingSlot slot;
  slot.activity = Trim(client.FieldByName(slotField("D_ACT", n)).AsString());
  slot.project = Trim(client.FieldByName(slotField("D_PROJECT", n)).AsString());
  slot.timekeeper = Trim(client.FieldByName(slotField("D_EMPLOY", n)).AsString());
  slot.hours = client.FieldByName(slotField("D_HOURS", n)).AsFloat();
  slot.rate = client.FieldByName(slotField("D_RATE", n)).AsFloat();
  slot.total = client.FieldByName(slotField("D_TOTAL", n)).AsFloat();
  slot.cycle = client.FieldByName(slotField("D_CYCLE", n)).AsInteger();
  return slot;
}

void ClearAutoBillingSlot(data::DataSet& client, int n) {
  // Text fields get an empty string and number fields get 0, so isSet is false afterwards and the
  // cycle reads back as 0.
  for (const char* text : {"D_ACT", "D_EMPLOY", "D_PROJECT"}) client.FieldByName(slotField(text, n)).SetAsString("");
  for (const char* number : {"D_HOURS", "D_RATE", "D_TOTAL", "D_CYCLE"})
    client.FieldByName(slotField(number, n)).SetAsFloat(0);
}

std::string AutoBillingListLine(data::DataSet& client, int n) {
  const AutoBillingSlot slot = ReadAutoBillingSlot(client, n);
  // An empty activity alone makes the slot unset, whatever its numbers hold.
  if (!slot.isSet()) return "Auto Billing " + std::to_string(n) + " Not Set";
  const auto money = [](double v) { return Trim(data::FormatMoney(data::Currency::FromDouble(v))); };
  std::string line;
  for (const std::string& value : {slot.activity, Trim(data::FormatNumber(",0.00", slot.hours)), money(slot.rate),
                                   money(slot.total), std::to_string(slot.cycle), slot.timekeeper, slot.project})
    line += value + "\t";
  return line;
}

std::string AutoBillingCaption(int n) {
  static const char* const kWords[] = {"One", "Two", "Three", "Four", "Five"};
  // Any n outside 1..kAutoBillingSlots falls back to the first word, so AutoBillingCaption(7)
  // gives "Auto Billing: One".
  return std::string("Auto Billing: ") + kWords[n < 1 || n > kAutoBillingSlots ? 0 : n - 1];
}

std::string AutoBillingRangeError(const AutoBillingRange& range) {
  // Plain string order on the normalized IDs, the same order the client index walk uses; equal IDs
  // are in order.
  if (upperId(range.beginId) > upperId(range.endId)) return "Ending Range must be greater than Beginning.";
  return {};
}

AutoBillingRun::AutoBillingRun(const Session& session) : session_(session) {}

bool AutoBillingRun::OpenTables() {
  if (!OpenClientTable(session_, tblClient_)) return false;
  // NUMBER order is what makes Entries' FindKey, forward scan and end test work by client ID.
  tblClient_.SetIndexName("NUMBER");
  WaitForSlipAppends(tblSlip_);
  if (!OpenSlipTable(session_, tblSlip_) || !OpenActivityTable(session_, tblActivity_)) return false;
  // Entries looks up each slot's uppercased activity code through this index.
  tblActivity_.SetIndexName("ACTIVITY");
  return OpenTrackTable(session_, tblTrack_);
}

std::vector<std::string> AutoBillingRun::ClientIds() {
  std::vector<std::string> ids;
  tblClient_.DisableControls();
  {
    // The hold ends at the closing brace, before the controls are enabled again.
    const auto run = tblClient_.HoldReads();
    for (tblClient_.First(); !tblClient_.Eof(); tblClient_.Next())
      ids.push_back(trimRight(tblClient_.FieldByName("NUMBER").AsString()));
  }
  tblClient_.EnableControls();
  return ids;
}

std::vector<AutoBillingEntry> AutoBillingRun::Entries(const AutoBillingRange& range) {
  std::vector<AutoBillingEntry> entries;
  // Both ends are normalized once, so each client's ID only needs the same upperId to be compared
  // with them.
  const std::string begin = upperId(range.beginId), end = upperId(range.endId);
  const auto id = [this] { return tblClient_.FieldByName("NUMBER").AsString(); };
  const auto run = tblClient_.HoldReads();
  // When the beginning names no client, the scan runs from the first record to the first ID not
  // below it; for example "ANDERSO" stops at "ANDERSON".
  if (!tblClient_.FindKey(begin))
    for (tblClient_.First(); !tblClient_.Eof() && upperId(id()) < begin;) tblClient_.Next();
  // The end is inclusive: the walk stops at the first client whose normalized ID sorts above it.
  for (; !tblClient_.Eof() && upperId(id()) <= end; tblClient_.Next()) {
    for (int n = 1; n <= kAutoBillingSlots; ++n) {
      AutoBillingSlot slot = ReadAutoBillingSlot(tblClient_, n);
      // Slots whose cycle lies outside fromCycle..toCycle, inclusive at both ends, are skipped
      // silently.
      if (!slot.isSet() || slot.cycle < range.fromCycle || slot.cycle > range.toCycle) continue;
      // The activity codes are compared uppercased, so a slot holding "consult" still finds
      // CONSULT; a code with no activity record is skipped. A successful FindKey leaves
      // tblActivity_ on the record whose TAXABLE and ACTTYPE are copied below.
      if (!tblActivity_.FindKey(qn::Upper(slot.activity))) continue;
      entries.push_back({trimRight(id()), Trim(tblClient_.FieldByName("NAME").AsString()), n, std::move(slot),
                         tblClient_.FieldByName("B_RATESRC").AsInteger(),
                         tblActivity_.FieldByName("TAXABLE").AsString(),
                         tblActivity_.FieldByName("ACTTYPE").AsInteger()});
    }
  }
  return entries;
}

AutoBillingResult AutoBillingRun::Generate(const AutoBillingRange& range) {
  AutoBillingResult result;
  // Every entry is collected before anything is written, and an empty list returns zero generated
  // without opening a transaction.
  const std::vector<AutoBillingEntry> entries = Entries(range);
  if (entries.empty()) return result;
  Transaction transaction(session_, "automatic billing");
  try {
    StagedSlips slips(transaction, tblTrack_);
    for (const AutoBillingEntry& e : entries) {
      // The label is built before the append, so a failure can still name the client, slot and
      // activity.
      const std::string what = e.clientId + ", Auto Billing " + std::to_string(e.slot) + " (" + e.values.activity + ")";
      try {
        tblSlip_.Append();
        const auto field = [this](const char* name) -> data::Field& { return tblSlip_.FieldByName(name); };
        field("SL_CLIENT").SetAsString(e.clientId);
        field("SL_ACT").SetAsString(e.values.activity);
        field("SL_PROJECT").SetAsString(e.values.project);
        field("SL_EMPLOY").SetAsString(e.values.timekeeper);
        field("SL_HOURS").SetAsFloat(e.values.hours);
        field("SL_RATE").SetAsFloat(e.values.rate);
        field("SL_TOTAL").SetAsFloat(e.values.total);
        // Only activity type 3 also puts the total in SL_EXPAMT; for every other type that field
        // is left as the append gives it.
        if (e.activityType == 3) field("SL_EXPAMT").SetAsFloat(e.values.total);
        field("SL_DATEBEG").SetAsDateTime(CurrentDate());
        field("SL_TIMERON").SetAsInteger(0);
        field("SL_STATUS").SetAsInteger(2);
        field("SL_INVOICE").SetAsFloat(-1);
        field("SL_RATESRC").SetAsInteger(e.rateSource);
        field("SL_TAXABLE").SetAsString(e.taxable);
        // The slip is handed to the staged set instead of being posted; the running count then
        // counts the staged slips.
        slips.Stage(tblSlip_);
        ++result.generated;
      } catch (const std::exception& error) {
        // An insert left open by the failure is cancelled, so the next entry's Append starts from
        // a clean state.
        if (tblSlip_.State() == data::DataSetState::Insert) tblSlip_.Cancel();
        // Any other error only drops this one slot, and the loop goes on with the next entry.
        if (dynamic_cast<const TransactionRefused*>(&error)) throw;  // refuses the whole run
        result.failed.push_back(what + ": " + error.what());
      }
    }
    // Staged once, after every slip, inside the same try, so a refusal here also discards the
    // whole run.
    slips.StageCounter();
  } catch (const TransactionRefused& refusal) {
    // Zero generated and an empty failure list, whatever the loop had counted, since nothing of
    // the run is kept.
    return {0, {}, std::string("The automatic billing was not done: ") + refusal.what() + "  Nothing was changed."};
  }
  try {
    // The lines Commit returns are appended to the per-slot failures gathered during staging.
    const std::vector<std::string> left = transaction.Commit();
    result.failed.insert(result.failed.end(), left.begin(), left.end());
  } catch (const TransactionRefused& refusal) {
    return {0, {}, refusal.what()};
  } catch (const TransactionIncomplete& error) {
    // The generated count and the failures are kept, and problem carries the incomplete commit's
    // message.
    result.problem = error.what();
  }
  return result;
}

}  // namespace company
