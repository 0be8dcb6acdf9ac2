#pragma once
// The rules of the project, activity and timekeeper windows: which new codes are taken,
// which records may be saved or deleted, and what a new record starts with. Each refusal
// is the message to show, empty when the step may go on. The tables are the caller's open
// components; a lookup moves the one it searches and may change its order and range.
#include <string>

#include "company/session.h"
#include "engine/dataset/qn_table.h"

namespace company {

// The administrator, whose record is never deleted.
inline constexpr const char* kAdministratorID = "000";

// Why `id` cannot be part of a file name (a path separator, "..", or a character no file
// name may hold); empty when it can. Timekeeper IDs name each user's work files.
std::string FileNameIdProblem(const std::string& id, const Terminology& terms);

// Slips of the company's Slip table naming a record. The table's order and range change.
int SlipsOfClientProject(qn::TQnTable& slips, const std::string& client, const std::string& project);
int SlipsOfProject(qn::TQnTable& slips, const std::string& project);  // whatever the client
int SlipsOfActivity(qn::TQnTable& slips, const std::string& activity);
int SlipsOfTimekeeper(qn::TQnTable& slips, const std::string& timekeeper);

// Projects: codes are unique over the whole table, whatever the client.
std::string NewProjectRefusal(qn::TQnTable& projects, const std::string& code, const Terminology& terms);
std::string ProjectSaveRefusal(const std::string& client, const Terminology& terms);
std::string ProjectDeleteRefusal(qn::TQnTable& slips, const std::string& client, const std::string& code,
                                 const Terminology& terms);

// Activities: a taken code leaves `activities` on the activity that has it.
std::string NewActivityRefusal(qn::TQnTable& activities, const std::string& code);
// The billing account (ACTGLACCT) goes to glentry.txt and the PR expense account
// (ACTEXPACCT, the department) to TimeCloc.txt: neither may hold its file's separators.
std::string ActivitySaveRefusal(const std::string& billingAccount, const std::string& expenseAccount);
std::string ActivityDeleteRefusal(qn::TQnTable& slips, const std::string& activity);

// Timekeepers. Staff is shared by every company; only the open company's slips (nullptr:
// none is open) can be asked whether they name the timekeeper.
std::string NewTimekeeperRefusal(qn::TQnTable& staff, const std::string& id, const Terminology& terms);
std::string TimekeeperDeleteRefusal(qn::TQnTable* slips, const std::string& id, const Terminology& terms);
// The SSN goes to TimeCloc.txt: it may not hold a tab or a line break.
std::string TimekeeperSaveRefusal(const std::string& ssn);
// A reminder only: the record is saved all the same.
std::string TimekeeperSaveReminder(const std::string& ssn, const Terminology& terms);

// The values a new record starts with, written into the dataset while it is in insert.
void SetNewProject(data::DataSet& project, const std::string& code, const std::string& client);
void SetNewActivity(data::DataSet& activity, const std::string& code);
// Level 1, the lowest: a new timekeeper has no password yet, and a high level would let
// anyone log in under the new ID and pass every rights check.
void SetNewTimekeeper(data::DataSet& staff, const std::string& id);

}  // namespace company
