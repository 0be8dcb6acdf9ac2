/*
 * Supplies the slip review window's rules. It builds the display orders and search captions from
 * the user's terminology, and maps a grid column or an index tag back to an order's position. It
 * also writes the session values that open the slip window for an existing slip or a new one. Both
 * lookups give -1 when nothing matches, and the caller then refuses the sort.
 */
#include "company/slip_review.h"

#include "company/helpers.h"
#include "engine/storage/text.h"

namespace company {

std::vector<SlipOrder> SlipReviewOrders(const Terminology& terms) {
  // The activity order sorts on tag SL_ACTONLY but belongs to column SL_ACT, so column and tag
  // lookups find it under different names.
  return {{"By Slip Number", "SL_NUMBER", "SL_NUMBER"},
          {"By " + terms.TermClient, "SL_CLIENT", "SL_CLIENT"},
          {"By " + terms.TermActivity, "SL_ACTONLY", "SL_ACT"},
          {"By " + terms.TermTimekeeper, "SL_EMPLOY", "SL_EMPLOY"},
          {"By Invoice Number", "SL_INVOICE", "SL_INVOICE"}};
}

int SlipOrderOfColumn(const std::vector<SlipOrder>& orders, const std::string& field) {
  for (std::size_t n = 0; n < orders.size(); ++n)
    if (orders[n].column == field) return static_cast<int>(n);
  return -1;
}

int SlipOrderOfTag(const std::vector<SlipOrder>& orders, const std::string& tag) {
  // Tags are compared without case through qn::Upper; columns must match exactly.
  for (std::size_t n = 0; n < orders.size(); ++n)
    if (qn::Upper(orders[n].tag) == qn::Upper(tag)) return static_cast<int>(n);
  return -1;
}

std::string SlipSortRefusal(const Terminology& terms) {
  return "The only columns that can be sorted are: Slip Number, Invoice, " + terms.TermActivity + ", " +
         terms.TermClient + " and " + terms.TermTimekeeper;
}

std::vector<LocateField> SlipSearchFields(const Terminology& terms) {
  return {{"SL_NUMBER", "Slip Number"},        {"SL_DATEBEG", "Date"},          {"SL_ACT", terms.TermActivity},
          {"SL_CLIENT", terms.TermClient},     {"SL_PROJECT", terms.TermProject}, {"SL_EMPLOY", terms.TermTimekeeper},
          {"SL_HOURS", "Hours"},               {"SL_TOTAL", "Amount"},          {"SL_RATE", "Rate"},
          {"SL_TAXABLE", "Taxable"},           {"SL_INVOICE", "Invoice No."},   {"SL_TIMEBEG", "Beginning Time"},
          {"SL_TIMEEND", "Ending Time"},       {"SL_DESCCLN", "Invoice Note"}};
}

void LaunchSlipEdit(Session& session, int status, long number, const std::string& client) {
  // A billed slip (status 9) opens in mode 2; any other status opens in mode 1.
  session.TimeSlipMode = status == kSlipBilled ? 2 : 1;
  session.TimeSlipNumber = number;
  session.TimeSlipClient = client;
}

void LaunchNewSlip(Session& session) {
  // Mode 4 with number 0 and an empty client clears whatever an earlier edit launch left.
  session.TimeSlipMode = 4;
  session.TimeSlipNumber = 0;
  session.TimeSlipClient.clear();
}

std::string SlipDeleteRefusal(int status) {
  return status == kSlipBilled ? "This slip has been billed and cannot be deleted!" : std::string();
}

std::string SlipDeleteQuestion(long number) {
  return "Are you sure you want to delete Slip Number " + IntText(number) + "?";
}

}  // namespace company
