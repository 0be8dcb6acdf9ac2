/*
 * Finds the next record whose field text starts with the sought text, ignoring case and leading
 * blanks. Both sides are left-trimmed and upper-cased before the prefix test. A miss returns to
 * the bookmarked starting record, and the dataset's controls are disabled for the whole walk.
 */
#include "company/locate.h"

#include "engine/storage/text.h"

namespace company {

bool LocateFrom(data::DataSet& table, const std::string& field, const std::string& text, bool fromCurrent) {
  if (!table.Active() || table.IsEmpty()) return false;
  const std::string wanted = qn::Upper(qn::LTrim(text));
  data::Field& f = table.FieldByName(field);
  // The starting record is kept so that a miss can return to it.
  const data::Bookmark start = table.GetBookmark();
  table.DisableControls();
  bool found = false;
  try {
    // A pending edit is posted first, outside the run.
    table.CheckBrowseMode();
    const auto run = table.HoldReads();
    // Stepping past the current record when it is the last one reaches Eof at once, so the search
    // finds nothing and goes back.
    if (!fromCurrent) table.Next();
    // rfind(wanted, 0) == 0 is a prefix test: with "BAK" sought, "BAKERY" matches and "XBAKER"
    // does not. An empty sought text matches the first candidate.
    for (; !table.Eof(); table.Next())
      if (qn::Upper(qn::LTrim(f.GetText())).rfind(wanted, 0) == 0) {
        found = true;
        break;
      }
    if (!found) table.GotoBookmark(start);
  } catch (...) {
    // Controls are enabled again before the exception goes on, so no path leaves them disabled.
    table.EnableControls();
    throw;
  }
  table.EnableControls();
  return found;
}

}  // namespace company
