/*
 * Implements the checks and starting values of the project, activity and timekeeper windows.
 * Uniqueness checks seek the full key on one tag. Slip counts restrict the Slip table to one key
 * with a range, or walk it under a filter when no tag leads with the field, and lift the range or
 * filter again before returning. Refusals are the message built from the company's Terminology, or
 * an empty string when the step may go on. The SetNew functions fill a record already in insert.
 */
#include "company/master_rules.h"

#include "company/export_fields.h"
#include "company/helpers.h"
#include "company/user_files.h"
#include "engine/storage/text.h"

namespace company {

namespace {

// Seeks the full key of these field values on the table's tag `tag`.
bool HasKey(qn::TQnTable& table, const std::string& tag,
            const std::vector<std::pair<std::string, std::string>>& fieldValues) {
  // The range is lifted first so that a range left by an earlier call cannot hide the key. A found
  // key leaves the table on that record.
  table.CancelRange();
  table.SetIndexName(tag);
  return table.FindKey(table.KeyOf(fieldValues));
}

int CountKey(qn::TQnTable& slips, const std::string& tag,
             const std::vector<std::pair<std::string, std::string>>& fieldValues) {
  slips.CancelRange();
  slips.SetIndexName(tag);
  const std::string key = slips.KeyOf(fieldValues);
  // A range from the key to itself keeps only the records with that key, for example one client's
  // project. RecordCount counts them, and the range is lifted again for the caller.
  slips.SetRange(key, key);
  const int count = slips.RecordCount();
  slips.CancelRange();
  return count;
}

// For example, 1 gives "1 Time Slip names this Project." and 3 gives "3 Time Slips name this
// Project.".
std::string SlipsNameIt(int count, const std::string& word) {
  return count == 1 ? "1 Time Slip names this " + word + "."
                    : IntText(count) + " Time Slips name this " + word + ".";
}

}  // namespace

std::string FileNameIdProblem(const std::string& id, const Terminology& terms) {
  if (IsFileNameId(id)) return {};
  return "A " + terms.TermTimekeeper + " ID is part of file names, so it cannot hold \"..\" or any of / \\ : * ? \" < > |.";
}

int SlipsOfClientProject(qn::TQnTable& slips, const std::string& client, const std::string& project) {
  return CountKey(slips, "SL_CPROJ", {{"SL_CLIENT", client}, {"SL_PROJECT", project}});
}

int SlipsOfProject(qn::TQnTable& slips, const std::string& project) {
  // No tag leads with the project: this walks the table, which only a delete asks for.
  slips.CancelRange();
  // With no tag the table is in natural order. The filter compares right-trimmed text, so padding
  // stored in the field does not matter.
  slips.SetIndexName("");
  const std::string wanted = qn::RTrim(project);
  slips.SetFilterCallback([&](qn::TQnTable& t) { return qn::RTrim(t.GetCField("SL_PROJECT")) == wanted; });
  const int count = slips.RecordCount();
  // The filter is removed before returning, because it refers to `wanted`, which ends with this
  // call.
  slips.SetFilterCallback(nullptr);
  return count;
}

int SlipsOfActivity(qn::TQnTable& slips, const std::string& activity) {
  return CountKey(slips, "SL_ACTONLY", {{"SL_ACT", activity}});
}

int SlipsOfTimekeeper(qn::TQnTable& slips, const std::string& timekeeper) {
  return CountKey(slips, "SL_EMPLOY", {{"SL_EMPLOY", timekeeper}});
}

std::string NewProjectRefusal(qn::TQnTable& projects, const std::string& code, const Terminology& terms) {
  // The tag is PJ_CODE alone, so a code used under any client counts as taken.
  if (!HasKey(projects, "PJ_CODE", {{"PJ_CODE", code}})) return {};
  return "The selected " + terms.TermProject + " Code is already in use.";
}

std::string ProjectSaveRefusal(const std::string& client, const Terminology& terms) {
  // A client of blanks only counts as none.
  if (!qn::AllTrim(client).empty()) return {};
  return terms.TermProjects + " must be assigned a " + terms.TermClient + ".  Please select the " + terms.TermClient +
         " to be assigned" + " to this " + terms.TermProject + ".";
}

std::string ProjectDeleteRefusal(qn::TQnTable& slips, const std::string& client, const std::string& code,
                                 const Terminology& terms) {
  // The pair of client and code is checked first. Then any client is checked: for example, slips
  // left under a project's former client still block the delete.
  if (SlipsOfClientProject(slips, client, code) > 0)
    return "This " + terms.TermProject + " cannot be deleted.  Time Slips exist for this project.";
  // Slips of another client may name the code too (the project's client was changed).
  if (const int count = SlipsOfProject(slips, code); count > 0)
    return "This " + terms.TermProject + " cannot be deleted.  " + SlipsNameIt(count, terms.TermProject);
  return {};
}

std::string NewActivityRefusal(qn::TQnTable& activities, const std::string& code) {
  if (!HasKey(activities, "ACTIVITY", {{"ACTIVITY", code}})) return {};
  return "The selected Activity Code is already in use.";
}

std::string ActivitySaveRefusal(const std::string& billingAccount, const std::string& expenseAccount) {
  // The billing account is checked first, and only the first refusal is returned.
  if (std::string refusal = ExportFieldRefusal(billingAccount, kAccountField, "Billing Account"); !refusal.empty())
    return refusal;
  return ExportFieldRefusal(expenseAccount, kPayrollField, "PR Expense Account");
}

std::string ActivityDeleteRefusal(qn::TQnTable& slips, const std::string& activity) {
  if (SlipsOfActivity(slips, activity) == 0) return {};
  return "This Activity cannot be deleted.  Time Slips exist that use this activity.";
}

std::string NewTimekeeperRefusal(qn::TQnTable& staff, const std::string& id, const Terminology& terms) {
  // An ID that cannot name a file is refused before the table is searched.
  if (std::string problem = FileNameIdProblem(id, terms); !problem.empty()) return problem;
  if (!HasKey(staff, "EMPNUMBER", {{"EMPNUMBER", id}})) return {};
  return "The selected ID is already in use.  Please select a unique ID for each " + terms.TermTimekeeper + ".";
}

std::string TimekeeperDeleteRefusal(qn::TQnTable* slips, const std::string& id, const Terminology& terms) {
  // The ID is trimmed, so " 000 " is protected too. With no company open (null slips), any other
  // ID may be deleted.
  if (qn::AllTrim(id) == kAdministratorID) return "The Supervisor Record cannot be deleted.";
  if (!slips) return {};
  if (const int count = SlipsOfTimekeeper(*slips, id); count > 0)
    return "This " + terms.TermTimekeeper + " cannot be deleted.  " + SlipsNameIt(count, terms.TermTimekeeper);
  return {};
}

std::string TimekeeperSaveRefusal(const std::string& ssn) {
  return ExportFieldRefusal(ssn, kPayrollField, "Social Security #");
}

std::string TimekeeperSaveReminder(const std::string& ssn, const Terminology& terms) {
  // A blank SSN gives a reminder only, and the record is saved all the same.
  if (!qn::AllTrim(ssn).empty()) return {};
  return "Reminder: A Social Security Number has not been assigned to this " + terms.TermTimekeeper + ".";
}

void SetNewProject(data::DataSet& project, const std::string& code, const std::string& client) {
  project.FieldByName("PJ_CLIENT").SetAsString(client);
  project.FieldByName("PJ_CODE").SetAsString(code);
}

void SetNewActivity(data::DataSet& activity, const std::string& code) {
  activity.FieldByName("ACTIVITY").SetAsString(code);
  // These starting values are written into every new activity.
  activity.FieldByName("ACTTYPE").SetAsInteger(1);
  activity.FieldByName("TAXABLE").SetAsString("N");
  activity.FieldByName("DEFSTAT").SetAsInteger(2);
}

void SetNewTimekeeper(data::DataSet& staff, const std::string& id) {
  staff.FieldByName("EMPNUMBER").SetAsString(id);
  staff.FieldByName("EMPPAYTYPE").SetAsString("H");
  staff.FieldByName("EMPLEVEL").SetAsInteger(1);
}

}  // namespace company
