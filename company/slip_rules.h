#pragma once
// The rules every writer of slips keeps: status and rate-source codes with their texts, the
// billing total, the expense amount, the taxable flag, the rate lists and the defaults of a
// new slip. Records are reached by field name, so any dataset with the company layouts
// serves (the slip window's tables, a run's tables, tests' tables).
#include <string>
#include <string_view>
#include <vector>

#include "platform/data/currency.h"
#include "platform/data/data_set.h"
#include "platform/data/date_time.h"

namespace company {

// SL_STATUS. Every code below Billed is "unbilled"; Billed is set only by invoicing.
enum SlipStatus : int { Pending = 0, OnHold = 1, ReadyToBill = 2, Billed = 9 };
inline bool IsBilled(int status) { return status == Billed; }

// SL_RATESRC and the client's B_RATESRC.
enum class RateSource : int { Client = 1, Timekeeper = 2, Activity = 3, FixedAmount = 4 };

// A mapped drop-down item: the text shown and the code stored.
struct CodeItem {
  std::string text;
  int code;
};
const std::vector<CodeItem>& SlipWindowStatusItems();  // Pending, On Hold, Ready To Bill
const std::vector<CodeItem>& SlipViewStatusItems();    // the same and Billed, for a slip only viewed
// The statuses have two spellings: the slip window's (its lists, the activities' default
// status, Fieldclock) writes "Ready To Bill", the grids and listings "Ready to Bill". Billed is
// named only in the grids and listings.
enum class StatusNames { Window, Grid };
// A status's name; empty for a code without one (a listing leaves the column blank).
std::string SlipStatusName(int status, StatusNames names = StatusNames::Grid);
// A status in a grid: its name, or the code itself for one without.
std::string SlipStatusText(int status, StatusNames names = StatusNames::Grid);
const std::vector<CodeItem>& SlipRateSourceItems();    // the slip window's order: timekeeper first
const std::vector<CodeItem>& ClientRateSourceItems();  // "Use Client Billing Rates", ...

// SL_INVOICE of every slip no invoice carries.
inline constexpr double kUnbilledInvoice = -1;
// ACTTYPE of a billable expense: its slips store the total also as SL_EXPAMT.
inline constexpr int kExpenseActivity = 3;

// Hours x rate, the hours taken to four decimals and the product rounded to four.
data::Currency SlipTotal(double hours, data::Currency rate);
// "Y" when the client is taxable and the activity's TAXABLE is "Y", else "N".
std::string SlipTaxable(bool clientTaxable, std::string_view activityTaxable);

// Sets SL_TAXABLE from the current client and activity records (either may be empty).
void SetSlipTaxable(data::DataSet& slip, data::DataSet& client, data::DataSet& activity);
// Just before a slip is stored: a fixed-amount slip has no hourly rate (SL_RATE 0), and an
// expense activity's slip carries its total as SL_EXPAMT; other activities leave SL_EXPAMT
// as it is.
void ApplyStoreRules(data::DataSet& slip, data::DataSet& activity);
// What choosing the fixed amount (as the source, or an activity for such a slip) sets: no
// hourly rate and the activity's FLATAMOUNT (when there is an activity) as the total, which the
// user may then retype.
void ApplyFixedAmount(data::DataSet& slip, data::DataSet& activity);

// One entry of a slip's rate list: the rate's number (1-5; 0 for a one-time rate typed by
// the user), its amount and its text, the amount in the user's money format + " - " + the
// rate's description.
struct RateEntry {
  int number = 0;
  data::Currency rate;
  std::string text;
};
// The non-zero rates of the source's current record, in rate order: the timekeeper's
// EMPRATEn, the client's B_RATEn or the activity's ACTRATEn. FixedAmount has no list.
std::vector<RateEntry> RateEntries(RateSource source, data::DataSet& record,
                                   const data::FormatSettings& settings = data::DefaultFormatSettings());
// The entry of rate number `number` (the client's B_RATEDEF), not the list position: zero
// rates have no entry. -1 when that rate has none.
int EntryOfRate(const std::vector<RateEntry>& entries, int number);
// The last entry whose text starts with `rateText`; -1 when none does.
int FindRateEntry(const std::vector<RateEntry>& entries, std::string_view rateText);
RateEntry OneTimeRateEntry(data::Currency rate, const data::FormatSettings& settings = data::DefaultFormatSettings());
// The amount as the rate box shows it: the user's money format.
std::string RateText(data::Currency rate, const data::FormatSettings& settings = data::DefaultFormatSettings());

// The values of a new slip before the user touches it. `client`, `activity` and `timekeeper`
// are the lookups' current records; `lastSlipDate` the date of the last slip saved in the
// window (0 for none), `today` the date otherwise used.
void FillNewSlip(data::DataSet& slip, data::DataSet& client, data::DataSet& activity, data::DataSet& timekeeper,
                 data::TDateTime lastSlipDate, data::TDateTime today);
// What choosing an activity sets in the slip: taxable flag, the flat amount of a fixed-amount
// slip, the default status and the default invoice note. The hours box (DEFHOURS) and the
// rate list are the window's.
void ApplyActivityDefaults(data::DataSet& slip, data::DataSet& client, data::DataSet& activity);

}  // namespace company
