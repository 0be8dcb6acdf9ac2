#pragma once
// The slip review window's rules: its five display orders, which grid columns sort, and
// what editing or deleting a slip needs.
#include <string>
#include <vector>

#include "company/locate.h"
#include "company/session.h"

namespace company {

struct SlipOrder {
  std::string text;    // "By Slip Number", "By " + TermClient, ...
  std::string tag;     // index tag of the Slip table
  std::string column;  // the grid column that sorts by it
};
std::vector<SlipOrder> SlipReviewOrders(const Terminology& terms);
// The order a column title sorts by; -1 for a column that does not sort.
int SlipOrderOfColumn(const std::vector<SlipOrder>& orders, const std::string& field);
// The order whose tag is `tag` (without case); -1 when none is.
int SlipOrderOfTag(const std::vector<SlipOrder>& orders, const std::string& tag);
std::string SlipSortRefusal(const Terminology& terms);

inline constexpr int kSlipBilled = 9;

// The slip fields a search offers, under the captions the slip windows show them with: the
// review grid's columns first, then the times and the invoice note. Status and timer are
// left out: they are stored as numbers the windows show as words.
std::vector<LocateField> SlipSearchFields(const Terminology& terms);

// Sets the slip window's launch values for editing the slip (a billed one only viewed).
void LaunchSlipEdit(Session& session, int status, long number, const std::string& client);
void LaunchNewSlip(Session& session);

// Empty when the slip may be deleted after the question.
std::string SlipDeleteRefusal(int status);
std::string SlipDeleteQuestion(long number);

}  // namespace company
