#pragma once
// What a near-match list shows: the caption, the grid columns and the sort entries of the
// client, project, timekeeper and activity lists, in the user's words. The window that shows one
// (timeentry/near_match_window.h) lays it out; the choices below are tested here.
//
// The timekeeper list neither shows nor sorts by the social security number: a pick list is
// seen by whoever stands near the screen.
#include <string>
#include <vector>

#include "company/session.h"

namespace company {

// The activity list serves the activity window's search dialog.
enum class NearMatchKind { Client, Project, Staff, Activity };

struct NearMatchColumn {
  std::string field, title;
};
struct NearMatchSort {
  std::string text, tag;
  bool upperCase = false;  // the tag keys UPPER(field): the search is typed in upper case
};

struct NearMatchList {
  std::string entry;    // the window placement entry: "FrmNearmClient", ...
  std::string caption;  // TermClient + " Listing", ...
  std::vector<NearMatchColumn> columns;
  std::vector<NearMatchSort> sorts;

  // The sort entry whose tag is `tag` (compared without case); 0 when none is.
  int SortEntryForTag(const std::string& tag) const;
  // The columns with the chosen sort entry's field first, the others in their order.
  std::vector<NearMatchColumn> ColumnsSortedBy(int sortEntry) const;
};

NearMatchList NearMatchListOf(NearMatchKind kind, const Terminology& terms);

}  // namespace company
