/*
 * Backs a slip form over Fieldclock's remote memory tables: it maps the form's rate source
 * position to the stored code, turns typed hours and money into amounts, lists the rates a source
 * offers, checks a form, and moves a form into and out of the current slip record. StoreSlip
 * writes without checking, so CheckSlip is the check. LoadSlip, CheckSlip and StoreSlip move the
 * client, activity, timekeeper or project tables with Locate, and SlipTaxable, FixedAmountText,
 * RateEntries and NewSlip read whatever records those tables are then on.
 */
#include "company/remote_slip_entry.h"

#include <algorithm>
#include <stdexcept>

#include "company/helpers.h"
#include "engine/index/decimal_text.h"
#include "engine/storage/dates.h"
#include "platform/data/number_format.h"

namespace company {
namespace {

// Stored rate source codes, indexed by form position: position 0 holds code 2 (RateEntries reads
// timekeepers), 1 holds code 1 (clients), 2 holds code 3 (activities), and 3 holds code 4, for
// which RateEntries lists nothing.
constexpr int kCodes[] = {2, 1, 3, 4};

// Whether a numeric field of this width and two decimals holds the amount.
bool fitsField(data::Currency amount, int width) {
  // The length of the amount written with two decimals, sign included, is compared with the width:
  // 123456.78 takes nine characters, so it fits 10 but not 8.
  return static_cast<int>(qn::FixedText(amount.ToDouble(), 2).size()) <= width;
}

}  // namespace

// Reverses RateSourceCode: code 3 gives position 2, and a code not in the table, such as 0, gives
// -1.
int RateSourcePosition(int code) {
  const auto* at = std::find(std::begin(kCodes), std::end(kCodes), code);
  return at == std::end(kCodes) ? -1 : static_cast<int>(at - std::begin(kCodes));
}

// Any position outside 0 to 3, including the -1 from an unknown code, gives code 0.
int RateSourceCode(int position) { return position >= 0 && position < 4 ? kCodes[position] : 0; }

std::string MoneyText(data::Currency amount) { return Trim(data::FormatMoney(amount)); }

data::Currency TypedAmount(std::string_view text) {
  // Text that still does not parse after cleaning becomes a zero amount, not an error.
  return data::Currency::Parse(CleanNumberText(text)).value_or(data::Currency());
}

std::string ConvertHoursText(std::string_view text) {
  const std::string hours = Trim(text);
  const auto colon = hours.find(':');
  // Text without a colon is already decimal hours and is returned only trimmed.
  if (colon == std::string::npos) return hours;
  // Minutes as hundredths of an hour, rounded half away from zero: 20 minutes are 0.33.
  const std::int64_t minutes = IntValue(std::string_view(hours).substr(colon + 1));
  // Integer division does the rounding. For 20 minutes, (4000 + 60) / 120 = 33. Minutes are not
  // limited to 59, so "1:90" gives 1.50 hours more and becomes 2.50.
  const std::int64_t hundredths = (minutes * 100 * 2 + (minutes >= 0 ? 60 : -60)) / 120;
  const data::Currency value =
      data::Currency::FromUnits(IntValue(std::string_view(hours).substr(0, colon)) * data::Currency::kScale +
                                hundredths * (data::Currency::kScale / 100));
  return RemoteNumberText(value.ToDouble());
}

data::Currency SlipTotal(std::string_view hoursText, std::string_view rateText) {
  try {
    // Only an overflow in the product is turned into a zero total; any other exception passes to
    // the caller.
    return (TypedAmount(ConvertHoursText(hoursText)) * TypedAmount(rateText)).RoundedToCents();
  } catch (const std::overflow_error&) {
    return {};
  }
}

std::vector<std::string> RateEntries(RemoteTables& tables, int position) {
  qn::TQnVFile* table = nullptr;
  std::string rate, description;
  switch (RateSourceCode(position)) {
    case 2: table = &tables.VTimekeepers, rate = "EMPRATE", description = "EMPRATE%D"; break;
    case 1: table = &tables.VClients, rate = "B_RATE", description = "B_RATE%D"; break;
    case 3: table = &tables.VActivities, rate = "ACTRATE", description = "ACTRATED%"; break;
    default: return {};
  }
  std::vector<std::string> entries;
  // Reads the table's current record, and an empty table offers no rates.
  if (table->IsEmpty()) return entries;
  for (int n = 1; n <= 5; ++n) {
    const data::Currency amount = data::Currency::FromDouble(table->GetRealField(rate + std::to_string(n)));
    // Zero rates are skipped, so there may be fewer than five entries, and an entry's index is not
    // its rate number.
    if (amount == data::Currency()) continue;
    std::string name = description;
    // Replaces the '%' with the rate number: "EMPRATE%D" becomes "EMPRATE2D" and "ACTRATED%"
    // becomes "ACTRATED2".
    name.replace(name.find('%'), 1, std::to_string(n));
    entries.push_back(MoneyText(amount) + " - " + Trim(table->GetCField(name)));
  }
  return entries;
}

// Parses the text before the first " - ". An entry without that separator is parsed whole.
data::Currency EntryRate(std::string_view entry) { return TypedAmount(Trim(entry.substr(0, entry.find(" - ")))); }

int SelectRate(std::vector<std::string>& entries, std::string_view rateText) {
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (std::string_view(entries[i]).substr(0, rateText.size()) == rateText) return static_cast<int>(i);
  std::string money = data::FormatMoney(TypedAmount(rateText));
  // Pads the money on the left to eight characters. Each call that finds no match adds one more
  // entry to the caller's list.
  if (money.size() < 8) money.insert(0, 8 - money.size(), ' ');
  entries.push_back(money + " - One-Time Rate");
  return static_cast<int>(entries.size()) - 1;
}

SlipProblem CheckSlip(RemoteTables& tables, const RemoteSlipForm& form) {
  const Terminology& terms = tables.Heading.Terms;
  const auto incomplete = [](const std::string& article, const std::string& word) {
    return "The Form is incomplete.  " + article + " " + word + " must be assigned to this slip prior to saving.";
  };
  // Returns only the first problem, checked in this order; a default SlipProblem means the form
  // passes.
  if (Trim(form.activity).empty()) return {SlipProblem::Activity, incomplete("An", terms.TermActivity)};
  if (Trim(form.client).empty()) return {SlipProblem::Client, incomplete("A", terms.TermClient)};
  if (Trim(form.timekeeper).empty()) return {SlipProblem::Timekeeper, incomplete("A", terms.TermTimekeeper)};
  if (!Trim(form.project).empty()) {
    const bool found = tables.VProjects.Locate("PJ_CODE", {Trim(form.project)}, 0);
    // The project holds the client's ID only as far as its field reaches.
    const auto width = static_cast<std::size_t>(tables.VProjects.FieldByName("PJ_CLIENT").Size());
    // Also fails when the project is not found. A client ID longer than PJ_CLIENT is cut to the
    // field's width before it is compared.
    if (!found || Trim(tables.VProjects.GetCField("PJ_CLIENT")) != Trim(Trim(form.client).substr(0, width)))
      return {SlipProblem::Project,
              "The selected project does not belong to the selected client.  Please select another project."};
  }
  // A money amount is refused rather than cut to its field.
  const auto tooLarge = [](const std::string& what, const std::string& text) {
    return "The " + what + " " + Trim(text) + " is too large for a slip.";
  };
  // Rate and total are checked against width 8 and hours against 10. Text that does not parse
  // counts as zero and so passes.
  if (!fitsField(TypedAmount(form.rate), 8)) return {SlipProblem::Rate, tooLarge("rate", form.rate)};
  if (!fitsField(TypedAmount(ConvertHoursText(form.hours)), 10))
    return {SlipProblem::Hours, tooLarge("number of hours", form.hours)};
  if (!fitsField(TypedAmount(form.total), 8)) return {SlipProblem::Total, tooLarge("total", form.total)};
  return {};
}

void StoreSlip(RemoteTables& tables, RemoteSlipForm& form, bool adding) {
  qn::TQnVFile& slips = tables.VSlips;
  // When adding, the record is cleared so that fields not set below start empty. When editing,
  // ReplaceRec keeps them.
  if (adding) slips.ClearRecord();
  const bool expense =
      tables.VActivities.Locate("ACTIVITY", {Trim(form.activity)}, 0) && tables.VActivities.GetLongField("ACTTYPE") == 3;
  // Rewrites the caller's hours into decimal form, so after storing the form shows "1.75" in place
  // of "1:45".
  form.hours = ConvertHoursText(form.hours);
  const data::Currency total = TypedAmount(form.total);
  slips.SetCField("SL_CLIENT", Trim(form.client));
  slips.SetCField("SL_ACT", Trim(form.activity));
  slips.SetCField("SL_PROJECT", Trim(form.project));
  slips.SetCField("SL_EMPLOY", Trim(form.timekeeper));
  slips.SetCField("NOTE", Trim(form.note));
  slips.SetLongField("SL_RATESRC", RateSourceCode(form.rateSource));
  slips.SetRealField("SL_RATE", TypedAmount(form.rate).ToDouble());
  slips.SetRealField("SL_TOTAL", total.ToDouble());
  slips.SetLongField("SL_STATUS", form.status);
  int year = 0, month = 0, day = 0;
  // A zero date on the form stores today's date.
  data::DecodeDate(form.date != 0 ? form.date : CurrentDate(), year, month, day);
  slips.SetDField("SL_DATEBEG", qn::DateFrom(year, month, day));
  slips.SetCField("SL_TAXABLE", form.taxable ? "Y" : "N");
  slips.SetRealField("SL_EXPAMT", expense ? total.ToDouble() : 0.0);
  slips.SetRealField("SL_HOURS", TypedAmount(form.hours).ToDouble());
  if (adding)
    slips.AppendRec();
  else
    slips.ReplaceRec();
}

RemoteSlipForm LoadSlip(RemoteTables& tables) {
  qn::TQnVFile& slips = tables.VSlips;
  RemoteSlipForm form;
  form.client = Trim(slips.GetCField("SL_CLIENT"));
  form.activity = Trim(slips.GetCField("SL_ACT"));
  form.project = Trim(slips.GetCField("SL_PROJECT"));
  form.timekeeper = Trim(slips.GetCField("SL_EMPLOY"));
  form.note = Trim(slips.GetCField("NOTE"));
  form.rateSource = RateSourcePosition(slips.GetLongField("SL_RATESRC"));
  form.rate = MoneyText(data::Currency::FromDouble(slips.GetRealField("SL_RATE")));
  form.total = MoneyText(data::Currency::FromDouble(slips.GetRealField("SL_TOTAL")));
  form.status = slips.GetLongField("SL_STATUS");
  form.date = YyyymmddToDate(qn::Dtos(slips.GetDField("SL_DATEBEG")));
  form.taxable = slips.GetCField("SL_TAXABLE") == "Y";
  form.hours = RemoteNumberText(slips.GetRealField("SL_HOURS"));
  // The Locate results are not checked; these calls only move the tables onto the slip's links.
  tables.VClients.Locate("NUMBER", {form.client}, 0);
  tables.VActivities.Locate("ACTIVITY", {form.activity}, 0);
  tables.VTimekeepers.Locate("EMPNUMBER", {form.timekeeper}, 0);
  if (!form.project.empty()) tables.VProjects.Locate("PJ_CODE", {form.project}, 0);
  return form;
}

bool SlipTaxable(RemoteTables& tables) {
  // Both the current client's logical TAXABLE and the current activity's "Y" are needed, and
  // either table being empty gives false.
  return !tables.VClients.IsEmpty() && !tables.VActivities.IsEmpty() && tables.VClients.GetLField("TAXABLE") &&
         tables.VActivities.GetCField("TAXABLE") == "Y";
}

std::string FixedAmountText(RemoteTables& tables) {
  const double amount = tables.VActivities.IsEmpty() ? 0.0 : tables.VActivities.GetRealField("FLATAMOUNT");
  return MoneyText(data::Currency::FromDouble(amount));
}

RemoteSlipForm NewSlip(RemoteTables& tables, data::TDateTime lastSlipDate) {
  RemoteSlipForm form;
  form.hours = "0.00";
  form.total = MoneyText({});
  form.date = lastSlipDate != 0 ? lastSlipDate : CurrentDate();
  form.status = 2;
  // With no client records the rate source is -1, and otherwise it comes from the current client's
  // stored code.
  form.rateSource = tables.VClients.IsEmpty() ? -1 : RateSourcePosition(tables.VClients.GetLongField("B_RATESRC"));
  if (form.rateSource == kFixedAmountPosition) {
    form.rate = MoneyText({});
    // For the fixed amount position the rate is zero and the total is the current activity's
    // FLATAMOUNT.
    form.total = FixedAmountText(tables);
  }
  form.taxable = SlipTaxable(tables);
  return form;
}

}  // namespace company
