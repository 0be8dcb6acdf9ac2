#pragma once
// The rules of Fieldclock's slip form, apart from the screen: rate sources and rate lists,
// hours typed as "h:mm", the total as money, the checks before a slip is stored, and the
// copying of the form into a slip of the memory tables and back.
//
// Amounts are Currency throughout; texts are Windows-1252 as the tables hold them.
#include <string>
#include <string_view>
#include <vector>

#include "company/remote_tables.h"
#include "platform/data/currency.h"
#include "platform/data/date_time.h"

namespace company {

// The form lists the rate sources as "Timekeeper Rates", "Client Rates", "Activity Rates",
// "Fixed Amount"; slips and clients store them as the codes 2, 1, 3, 4.
inline constexpr int kFixedAmountPosition = 3;
int RateSourcePosition(int code);  // -1 for a code that is none of the four
int RateSourceCode(int position);  // 0 for a position that is none of the four

// An amount in the user's money format, without leading blanks.
std::string MoneyText(data::Currency amount);
// What the user typed as an amount, cleaned to digits and "."; 0 when it is no amount.
data::Currency TypedAmount(std::string_view text);

// "1:45" as decimal hours ("1.75"); the minutes become hundredths rounded to two decimals
// (2:20 is "2.33"). A text without ":" comes back as it is.
std::string ConvertHoursText(std::string_view text);
// Hours (decimal or "h:mm") times the rate, rounded to cents.
data::Currency SlipTotal(std::string_view hoursText, std::string_view rateText);

// The rate list of a source for the current records of the tables: "money - description"
// for each rate that is not zero, in rate order; empty for the fixed amount.
std::vector<std::string> RateEntries(RemoteTables& tables, int position);
// The rate an entry stands for: its text up to the first " - ".
data::Currency EntryRate(std::string_view entry);
// The entry of `entries` that begins with the rate text; when none, a "One-Time Rate" entry
// is added for it. Its position.
int SelectRate(std::vector<std::string>& entries, std::string_view rateText);

// The form as the user filled it.
struct RemoteSlipForm {
  std::string client, activity, project, timekeeper;
  int rateSource = -1;  // position in the list
  std::string rate, hours, total;  // as shown
  int status = 2;
  data::TDateTime date = 0;  // 0: today
  bool taxable = false;
  std::string note;
};

// What stops a slip from being stored: the control to fix and the message; `field` None when
// the slip may be stored.
struct SlipProblem {
  enum Field { None, Client, Activity, Project, Timekeeper, Rate, Hours, Total } field = None;
  std::string message;
};
SlipProblem CheckSlip(RemoteTables& tables, const RemoteSlipForm& form);

// Stores the form as a new slip or over the current one (the hours converted first, and
// written back into the form). The expense amount is the total for an expense activity.
void StoreSlip(RemoteTables& tables, RemoteSlipForm& form, bool adding);
// The current slip as the form shows it; moves the four lists to the slip's records.
RemoteSlipForm LoadSlip(RemoteTables& tables);

// The defaults of a new slip for the current client and activity: the client's rate source,
// status "Ready To Bill", the fixed amount as total where the source asks for it, the tax.
RemoteSlipForm NewSlip(RemoteTables& tables, data::TDateTime lastSlipDate);
// Taxable when the current client is and the current activity's TAXABLE is "Y".
bool SlipTaxable(RemoteTables& tables);
// The money text of the current activity's fixed amount.
std::string FixedAmountText(RemoteTables& tables);

}  // namespace company
