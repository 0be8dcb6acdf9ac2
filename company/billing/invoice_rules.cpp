/*
 * Rules of the invoice run: the menu of detail orders and their codes, the sort key each code
 * implies, the text of summary lines, default date ranges, due dates read from terms, per-slip tax
 * rounding, and reading a yes/no flag.
 */
#include "company/billing/invoice_rules.h"

#include <cctype>

#include "company/helpers.h"
#include "engine/storage/text.h"

namespace company::billing {

namespace {

constexpr int kTenYears = 3650;
__extension__ typedef __int128 Wide;  // a product of two amounts in ten-thousandths

}  // namespace

// Separate invoices per project drop the project-keyed orders and renumber the rest: activity 1,
// slip number 2, date 6. Otherwise the codes run from 1 to 5.
std::vector<DetailOrder> DetailOrders(const Terminology& terms, bool invoicePerProject) {
  const std::string by = "Order Slip Detail by ";
  std::vector<DetailOrder> orders;
  if (!invoicePerProject) {
    orders.push_back({by + terms.TermProject + " + " + terms.TermActivity, 1, ""});
    orders.push_back({by + terms.TermProject, 2, "Summarize by " + terms.TermProject});
  }
  orders.push_back({by + terms.TermActivity, invoicePerProject ? 1 : 3, "Summarize by " + terms.TermActivity});
  orders.push_back({by + "Slip Number", invoicePerProject ? 2 : 4, ""});
  orders.push_back({by + "Date", invoicePerProject ? 6 : 5, "Summarize by Date"});
  return orders;
}

// Text that matches no order falls back to the first one.
int DetailOrderIndex(const std::vector<DetailOrder>& orders, const std::string& text) {
  for (std::size_t i = 0; i < orders.size(); ++i)
    if (orders[i].text == text) return static_cast<int>(i);
  return 0;
}

// Each code picks the project, activity and date parts of the key. Code 4 and any unknown code use
// none of them.
OrderKey OrderKeyOf(int code) {
  switch (code) {
    case 1: return {true, true, false};   // SL_CPRJACT
    case 2: return {true, false, false};  // SL_CPROJ
    case 3: return {false, true, false};  // SL_CACT
    case 5: return {false, false, true};  // SL_CDATE
    case 6: return {true, false, true};   // SL_CPROJDT
    default: return {false, false, false};  // SL_CLIENT
  }
}

// Activity wins over date, and date wins over project. Code 6 keys project and date, so its text
// names the date.
std::string SummaryText(int code, const std::string& project, const std::string& activity, const std::string& dateText) {
  const OrderKey key = OrderKeyOf(code);
  const std::string& what = key.activity ? activity : key.date ? dateText : project;
  return "Total Billings for " + what;
}

// A zero date means none was picked, and the range then reaches ten years either side of today.
data::TDateTime RangeBegin(data::TDateTime picked, data::TDateTime today) { return picked != 0 ? picked : today - kTenYears; }
data::TDateTime RangeEnd(data::TDateTime picked, data::TDateTime today) { return picked != 0 ? picked : today + kTenYears; }

// Uses the trailing digits of the terms, so "NET 15" gives today + 15. "Due on receipt" in any
// case gives today.
data::TDateTime DueDate(std::string_view terms, data::TDateTime today) {
  const std::string trimmed = Trim(terms);
  if (qn::Upper(trimmed) == "DUE ON RECEIPT") return today;
  std::size_t start = trimmed.size();
  while (start > 0 && std::isdigit(static_cast<unsigned char>(trimmed[start - 1]))) --start;
  return today + IntValue(std::string_view(trimmed).substr(start));
}

// Example: 10.10 at 5.5 is 101000 × 55000 = 5,555,000,000, which gives 55 cents with a rest of
// 55,000,000. Twice the rest reaches 10^8, so the tax is 0.56. Halves round away from zero.
data::Currency SlipTax(data::Currency amount, data::Currency ratePercent) {
  // amount x rate / 100 in ten-thousandths is units x units / 10^6; cents are 100 units.
  const Wide product = static_cast<Wide>(amount.Units()) * ratePercent.Units();
  constexpr Wide kPerCent = 100'000'000;  // 10^4 (rate scale) x 100 (per cent) x 100 (units a cent)
  Wide cents = product / kPerCent;
  const Wide rest = product % kPerCent;
  if (rest * 2 >= kPerCent) ++cents;
  if (rest * 2 <= -kPerCent) --cents;
  return data::Currency::FromUnits(static_cast<std::int64_t>(cents * 100));
}

// Only the first character counts: Y or T in either case. Empty text reads false.
bool ReadsTrue(std::string_view text) {
  const char first = text.empty() ? ' ' : static_cast<char>(std::toupper(static_cast<unsigned char>(text.front())));
  return first == 'Y' || first == 'T';
}

}  // namespace company::billing
