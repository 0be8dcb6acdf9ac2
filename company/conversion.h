#pragma once
// Conversion of the earlier version's data: its dBase tables (prefix "cr", one folder) copied
// field by field into the open company, in nine steps.
//
// What a caller may rely on:
// - The source tables are opened read-only (no index is built or used on them) and never
//   changed; deleted source records are not converted.
// - A conversion runs only into an empty company (CompanyContents), so nothing is doubled.
// - The company is either left as it was or converted whole: the steps write into copies of
//   its tables, which one journaled transaction of renames puts in place (a kill before its
//   journal leaves the company as it was and convertible again; after it, the next open
//   completes the renames). A table of the company that cannot be copied or written (a full
//   disk) refuses the conversion with nothing changed, and says why.
// - Each step converts what it can of its source; a step whose source fails keeps the records
//   converted before the failure, is named with its table and reason in the outcome, and the
//   next step runs.
// - A source record the company cannot hold as it is (see StepOutcome::refused: a number
//   its field cannot hold, a code out of range, ...) is not converted but listed with its
//   number, ID and why. Text too long for its field or holding a control character is the
//   only value changed to fit, and each such change is listed with the old and new value.
// - Passwords are never stored in the clear: a timekeeper's old password is hashed as the
//   login stores it and EMPPASS stays blank. A timekeeper without a record in "crempms"
//   gets the lowest level, 1, and sets a password at the first login; levels are kept within
//   1 to the administrator's. The administrator "000" and IDs the timekeepers already use
//   are not copied.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "company/session.h"

namespace company {

// The status texts of the nine steps, in the order they run.
const std::vector<std::string>& ConversionSteps();
inline constexpr const char* kConversionComplete = "Converting Complete.";
inline constexpr const char* kConversionIncomplete = "Conversion Incomplete.";
inline constexpr const char* kNoSourceData =
    "Unable to locate v3.x data files in the selected folder.  This folder should be the location of your v3.x "
    "data files and should contain the file, crsetup.dbf.";
inline constexpr const char* kConversionError =
    "An error occurred during the Conversion.  Unable to convert v3.x data.";

// True when `folder` holds "crsetup.dbf" (any case).
bool HasSourceData(const std::filesystem::path& folder);

// Empty when the open company holds no clients, activities, projects, slips, invoices or
// payments; otherwise the box that says what it holds (or which table could not be read).
std::string CompanyContents(const Session& session);

struct StepOutcome {
  std::string name;    // "Activities"
  int converted = 0;   // records written to the company
  std::vector<std::string> skipped;  // source records left out on purpose, with why
  // Source records not converted because the company cannot hold them as they are (an
  // unreadable date, an ID too long, doubled, holding a control character or, for a
  // timekeeper, unfit for file names, a counter out of range, an over-long memo, a number
  // its field cannot hold, a code out of range), with why.
  std::vector<std::string> refused;
  // Values of converted records changed to fit the company: text cut to its field's width or
  // holding a control character (made a blank), with the old and the new value.
  std::vector<std::string> changed;
  std::string failure;               // empty, or the table and the reason the step ended
};

struct ConversionOutcome {
  std::vector<StepOutcome> steps;
  // Empty when the converted tables are in place. Otherwise why not: a table of the company
  // could not be copied or written (a full disk), and nothing was changed; or the tables
  // could not all be put in place yet, which the next open of the company completes.
  std::string refusal;
  // Where the summary was written beside the converted company ("<prefix>_Conversion.txt",
  // UTF-8); empty when the tables are not in place or the file could not be written.
  std::filesystem::path listFile;
  // No step failed, no record was refused and the tables are in place.
  bool complete() const;
  // The refusal, then one line per step: its records, what it skipped, changed or refused
  // and, for a failed step, why; then, when anything was changed or refused, how many.
  std::string Summary() const;
};

// Runs the nine steps from `folder` into the open company. `beforeStep` is called with the
// status text of each step after the first, just before it runs. Session.CurrentCompanyName
// follows the converted company name. Throws only for a fault outside the steps.
ConversionOutcome ConvertData(Session& session, const std::filesystem::path& folder,
                              const std::function<void(const std::string& status)>& beforeStep);

}  // namespace company
