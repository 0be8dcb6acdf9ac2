/*
 * Holds the rules the slip windows apply to a slip record. These cover status names and the code
 * lists offered, the total and taxable flag, the up to five rate entries of a rate source, and the
 * values a new slip or a newly chosen activity fills in. Client, activity and timekeeper lookups
 * are read through helpers that give blank text, zero money and zero numbers when a lookup is
 * closed or empty. The code lists are built once, in function-local statics.
 */
#include "company/slip_rules.h"

#include "company/helpers.h"
#include "platform/data/field.h"
#include "platform/data/number_format.h"

namespace company {
namespace {

// A lookup with no current record (an empty table) reads as blank values.
bool hasRecord(data::DataSet& record) { return record.Active() && !record.IsEmpty(); }
std::string textOf(data::DataSet& record, const std::string& field) {
  return hasRecord(record) ? Trim(record.FieldByName(field).AsString()) : std::string();
}
data::Currency moneyOf(data::DataSet& record, const std::string& field) {
  return hasRecord(record) ? data::Currency::FromDouble(record.FieldByName(field).AsFloat()) : data::Currency();
}
int intOf(data::DataSet& record, const std::string& field) {
  return hasRecord(record) ? record.FieldByName(field).AsInteger() : 0;
}

// Fixed-amount pricing is read from SL_RATESRC, so callers must set the rate source before asking.
bool isFixedAmount(data::DataSet& slip) {
  return slip.FieldByName("SL_RATESRC").AsInteger() == static_cast<int>(RateSource::FixedAmount);
}

// A rate's field names are prefix + number 1..5 + suffix. For example, the timekeeper's second
// rate is EMPRATE2 with description EMPRATE2D, and the activity's is ACTRATE2 with ACTRATED2.
struct RateFields {
  const char* amount;       // prefix of the five amounts
  const char* description;  // prefix of the five descriptions
  const char* suffix;       // after the number in the description's name
};
RateFields rateFields(RateSource source) {
  switch (source) {
    case RateSource::Timekeeper: return {"EMPRATE", "EMPRATE", "D"};
    case RateSource::Client: return {"B_RATE", "B_RATE", "D"};
    default: return {"ACTRATE", "ACTRATED", ""};
  }
}

struct StatusName {
  SlipStatus status;
  const char* window;  // nullptr: the slip window does not offer it
  const char* grid;
};
// Billed has no window name, so the slip window never offers it. Ready To Bill is capitalized
// differently in the window and the grid.
constexpr StatusName kStatusNames[] = {{Pending, "Pending", "Pending"},
                                       {OnHold, "On Hold", "On Hold"},
                                       {ReadyToBill, "Ready To Bill", "Ready to Bill"},
                                       {Billed, nullptr, "Billed"}};

}  // namespace

// Returns the first entry with this status that has a name in the chosen set. It returns empty for
// an unknown status, or for Billed asked by window name.
std::string SlipStatusName(int status, StatusNames names) {
  for (const StatusName& n : kStatusNames) {
    const char* name = names == StatusNames::Window ? n.window : n.grid;
    if (n.status == status && name) return name;
  }
  return {};
}

std::string SlipStatusText(int status, StatusNames names) {
  const std::string name = SlipStatusName(status, names);
  // An unnamed status shows as its number, so 5 gives "5".
  return name.empty() ? IntText(status) : name;
}

const std::vector<CodeItem>& SlipWindowStatusItems() {
  // Built once from kStatusNames in table order, skipping entries with no window name.
  static const std::vector<CodeItem> items = [] {
    std::vector<CodeItem> offered;
    for (const StatusName& n : kStatusNames)
      if (n.window) offered.push_back({n.window, n.status});
    return offered;
  }();
  return items;
}

const std::vector<CodeItem>& SlipViewStatusItems() {
  static const std::vector<CodeItem> items = [] {
    std::vector<CodeItem> all = SlipWindowStatusItems();
    // The viewing list is the window's list with Billed added at the end.
    all.push_back({SlipStatusName(Billed), Billed});
    return all;
  }();
  return items;
}

const std::vector<CodeItem>& SlipRateSourceItems() {
  // Listed in display order, which is not the order of the code values.
  static const std::vector<CodeItem> items{{"Timekeeper Rates", 2}, {"Client Rates", 1}, {"Activity Rates", 3},
                                           {"Fixed Amount", 4}};
  return items;
}

const std::vector<CodeItem>& ClientRateSourceItems() {
  static const std::vector<CodeItem> items{{"Use Client Billing Rates", 1},
                                           {"Use Staff Member Billing Rates", 2},
                                           {"Use Activity Billing Rates", 3},
                                           {"Use Activity Fixed Amount", 4}};
  return items;
}

// The hours become a Currency first, so the product is worked out in Currency arithmetic.
data::Currency SlipTotal(double hours, data::Currency rate) { return data::Currency::FromDouble(hours) * rate; }

std::string SlipTaxable(bool clientTaxable, std::string_view activityTaxable) {
  // The slip is taxable only when the client is taxable and the activity's trimmed TAXABLE is
  // exactly "Y". " Y " counts, "y" does not.
  return clientTaxable && Trim(activityTaxable) == "Y" ? "Y" : "N";
}

void SetSlipTaxable(data::DataSet& slip, data::DataSet& client, data::DataSet& activity) {
  // An empty or closed client lookup counts as not taxable.
  const bool clientTaxable = hasRecord(client) && client.FieldByName("TAXABLE").AsBoolean();
  slip.FieldByName("SL_TAXABLE").SetAsString(SlipTaxable(clientTaxable, textOf(activity, "TAXABLE")));
}

void ApplyStoreRules(data::DataSet& slip, data::DataSet& activity) {
  // A fixed-amount slip keeps a zero rate. The field is written only when it is not already zero.
  if (isFixedAmount(slip) && slip.FieldByName("SL_RATE").AsFloat() != 0) slip.FieldByName("SL_RATE").SetAsFloat(0);
  // For an expense activity, the expense amount copies the slip's total.
  if (intOf(activity, "ACTTYPE") == kExpenseActivity)
    slip.FieldByName("SL_EXPAMT").SetAsFloat(slip.FieldByName("SL_TOTAL").AsFloat());
}

std::string RateText(data::Currency rate, const data::FormatSettings& settings) {
  return Trim(data::FormatMoney(rate, settings));
}

std::vector<RateEntry> RateEntries(RateSource source, data::DataSet& record, const data::FormatSettings& settings) {
  std::vector<RateEntry> entries;
  // A fixed amount offers no rate entries.
  if (source == RateSource::FixedAmount) return entries;
  const RateFields fields = rateFields(source);
  for (int n = 1; n <= 5; ++n) {
    const std::string number = std::to_string(n);
    const data::Currency rate = moneyOf(record, fields.amount + number);
    // Zero amounts are skipped, so the list can have gaps. Each entry keeps its rate number, and
    // EntryOfRate maps that number back to a list position.
    if (rate == data::Currency()) continue;
    const std::string description = textOf(record, fields.description + number + fields.suffix);
    entries.push_back({n, rate, RateText(rate, settings) + " - " + description});
  }
  return entries;
}

int EntryOfRate(const std::vector<RateEntry>& entries, int number) {
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (entries[i].number == number) return static_cast<int>(i);
  return -1;
}

// A prefix match where the last match wins: if two entries start with the same rate text, the
// later one is found. It gives -1 when none match.
int FindRateEntry(const std::vector<RateEntry>& entries, std::string_view rateText) {
  int found = -1;
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (std::string_view(entries[i].text).starts_with(rateText)) found = static_cast<int>(i);
  return found;
}

// Number 0 marks a rate that is not one of the five stored rates.
RateEntry OneTimeRateEntry(data::Currency rate, const data::FormatSettings& settings) {
  return {0, rate, RateText(rate, settings) + " - One-Time Rate"};
}

void ApplyFixedAmount(data::DataSet& slip, data::DataSet& activity) {
  slip.FieldByName("SL_RATE").SetAsFloat(0);
  // The rate is always zeroed, but the total comes from FLATAMOUNT only when there is an activity
  // record.
  if (hasRecord(activity)) slip.FieldByName("SL_TOTAL").SetAsCurrency(moneyOf(activity, "FLATAMOUNT"));
}

void FillNewSlip(data::DataSet& slip, data::DataSet& client, data::DataSet& activity, data::DataSet& timekeeper,
                 data::TDateTime lastSlipDate, data::TDateTime today) {
  slip.FieldByName("SL_CLIENT").SetAsString(textOf(client, "NUMBER"));
  slip.FieldByName("SL_HOURS").SetAsFloat(0);
  slip.FieldByName("SL_TOTAL").SetAsFloat(0);
  slip.FieldByName("SL_TIMERON").SetAsInteger(0);
  slip.FieldByName("SL_INVOICE").SetAsFloat(kUnbilledInvoice);
  // A zero last-slip date means there is none, so the slip is dated today.
  slip.FieldByName("SL_DATEBEG").SetAsDateTime(lastSlipDate != 0 ? lastSlipDate : today);
  const int source = intOf(client, "B_RATESRC");
  // The rate source comes from the client's B_RATESRC, and is 0 when there is no client. It is set
  // before isFixedAmount reads it below.
  slip.FieldByName("SL_RATESRC").SetAsInteger(source);
  slip.FieldByName("SL_EMPLOY").SetAsString(textOf(timekeeper, "EMPNUMBER"));
  slip.FieldByName("SL_ACT").SetAsString(textOf(activity, "ACTIVITY"));
  slip.FieldByName("SL_STATUS").SetAsInteger(ReadyToBill);
  if (isFixedAmount(slip)) ApplyFixedAmount(slip, activity);
  SetSlipTaxable(slip, client, activity);
}

void ApplyActivityDefaults(data::DataSet& slip, data::DataSet& client, data::DataSet& activity) {
  SetSlipTaxable(slip, client, activity);
  if (isFixedAmount(slip)) ApplyFixedAmount(slip, activity);
  // The activity's DEFSTAT becomes the status, 0 when there is no activity.
  slip.FieldByName("SL_STATUS").SetAsInteger(intOf(activity, "DEFSTAT"));
  slip.FieldByName("SL_DESCCLN").SetAsString(hasRecord(activity) ? activity.FieldByName("DEFNOTE").AsString() : "");
}

}  // namespace company
