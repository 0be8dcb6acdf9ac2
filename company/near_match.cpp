/*
 * Builds what each near-match list shows: its caption, grid columns and sort entries, in the
 * user's terms. Members fixes these per kind, and NearMatchListOf then marks a sort entry
 * upperCase when the tag of the same name in the table's layout keys on UPPER(...).
 * SortEntryForTag maps a caller's tag to an entry, and ColumnsSortedBy moves that entry's column
 * to the front.
 */
#include "company/near_match.h"

#include <algorithm>

#include "company/layouts.h"
#include "engine/storage/text.h"

namespace company {

// Compared in upper case on both sides, so "name" picks the NAME entry; an unknown or empty tag
// gives entry 0, the first sort.
int NearMatchList::SortEntryForTag(const std::string& tag) const {
  for (std::size_t n = 0; n < sorts.size(); ++n)
    if (qn::Upper(sorts[n].tag) == qn::Upper(tag)) return static_cast<int>(n);
  return 0;
}

std::vector<NearMatchColumn> NearMatchList::ColumnsSortedBy(int sortEntry) const {
  std::vector<NearMatchColumn> ordered = columns;
  // An out-of-range entry leaves the columns in their given order.
  if (sortEntry < 0 || sortEntry >= static_cast<int>(sorts.size())) return ordered;
  // Every sort tag is named like the field it sorts on.
  const std::string& field = sorts[static_cast<std::size_t>(sortEntry)].tag;
  const auto chosen = std::find_if(ordered.begin(), ordered.end(),
                                   [&](const NearMatchColumn& c) { return c.field == field; });
  // Rotating [begin, chosen+1) moves the chosen column first and keeps the rest in order, e.g.
  // PHONE at index 3 turns NUMBER NAME CONTACT PHONE FAX into PHONE NUMBER NAME CONTACT FAX; with
  // no matching column nothing moves.
  if (chosen != ordered.end()) std::rotate(ordered.begin(), chosen, chosen + 1);
  return ordered;
}

namespace {

// Columns are {field, title} and sorts are {text, tag}; the staff list has only the ID and name,
// in both columns and sorts.
NearMatchList Members(NearMatchKind kind, const Terminology& terms) {
  switch (kind) {
    case NearMatchKind::Client:
      return {"FrmNearmClient",
              terms.TermClient + " Listing",
              {{"NUMBER", terms.TermClient + " ID"},
               {"NAME", terms.TermClient + " Name"},
               {"CONTACT", "Contact Name"},
               {"PHONE", "Phone Number"},
               {"FAX", "Fax Number"}},
              {{terms.TermClient + " ID", "NUMBER"},
               {terms.TermClient + " Name", "NAME"},
               {"Contact Name", "CONTACT"},
               {"Phone Number", "PHONE"},
               {"Fax Number", "FAX"}}};
    case NearMatchKind::Project:
      return {"FrmNearmProject",
              terms.TermProject + " Listing",
              {{"PJ_CODE", terms.TermProject + " ID"},
               {"PJ_DESC", terms.TermProject + " Description"},
               {"PJ_CLIENT", terms.TermClient + " ID"}},
              {{terms.TermProject + " ID", "PJ_CODE"}, {terms.TermClient + " ID", "PJ_CLIENT"}}};
    case NearMatchKind::Staff:
      return {"FrmNearmStaff",
              terms.TermTimekeeper + " Listing",
              {{"EMPNUMBER", terms.TermTimekeeper + " ID"}, {"EMPNAME", terms.TermTimekeeper + " Name"}},
              {{terms.TermTimekeeper + " ID", "EMPNUMBER"}, {terms.TermTimekeeper + " Name", "EMPNAME"}}};
    case NearMatchKind::Activity:
      return {"FrmNearmActivity",
              terms.TermActivity + " Listing",
              {{"ACTIVITY", terms.TermActivity + " Code"}, {"DESC", terms.TermActivity + " Description"}},
              {{terms.TermActivity + " Code", "ACTIVITY"}}};
  }
  // Reached only for a value outside the four enumerators: an empty list.
  return {};
}

// Activity, and any value outside the enumerators, falls through to Table::Activity.
Table TableOf(NearMatchKind kind) {
  switch (kind) {
    case NearMatchKind::Client:
      return Table::Client;
    case NearMatchKind::Project:
      return Table::Project;
    case NearMatchKind::Staff:
      return Table::Staff;
    case NearMatchKind::Activity:
      break;
  }
  return Table::Activity;
}

}  // namespace

NearMatchList NearMatchListOf(NearMatchKind kind, const Terminology& terms) {
  NearMatchList list = Members(kind, terms);
  for (NearMatchSort& sort : list.sorts)
    for (const TagLayout& tag : Layout(TableOf(kind)).tags)
      if (tag.name == sort.tag) sort.upperCase = tag.key.rfind("UPPER(", 0) == 0;
  return list;
}

}  // namespace company
