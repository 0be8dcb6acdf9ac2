/*
 * Logs timekeepers in and out against the Staff table. The edit lock on a user's record is the
 * mark of a login. Login accepts only when the table stands on the chosen ID, the record can be
 * taken into edit and the password matches, re-checking the ID under the lock. SetFirstPassword
 * posts the record, which ends the edit, and then takes it into edit again. Logout cancels the
 * edit to release the lock.
 */
#include "company/login.h"

#include "company/helpers.h"
#include "company/passwords.h"
#include "engine/storage/runtime.h"
#include "platform/os/codepage.h"

namespace company {

namespace {

std::string currentId(qn::TQnTable& staff) {
  // The ID is empty when the table is closed or past its end, so no record can then pass as the
  // chosen one.
  return staff.Active() && !staff.Eof() ? Trim(staff.FieldByName("EMPNUMBER").AsString()) : std::string();
}

}  // namespace

std::string PositionOnUser(qn::TQnTable& staff, const std::string& id) {
  // An empty ID does no search at all, and the ID of whatever record the table is on is returned.
  if (!id.empty()) staff.FindKey(os::upper1252(id));
  return currentId(staff);
}

LoginResult Login(qn::TQnTable& staff, Session& session, const std::string& selectedId, std::string_view password) {
  // Only the chosen user's record logs in: a failed key search (the record deleted meanwhile,
  // a damaged index) leaves the table on someone else's.
  const std::string wanted = os::upper1252(Trim(selectedId));
  // Both sides are 1252 upper case, so a chosen " 101 " matches a record whose trimmed EMPNUMBER
  // is "101".
  const auto onSelected = [&] { return !wanted.empty() && os::upper1252(currentId(staff)) == wanted; };
  if (!onSelected()) return LoginResult::NoUser;
  // A refused edit means another component, in this process or another, holds the record. The
  // error the refusal left is cleared before returning.
  if (!TryEdit(staff, false)) {
    qn::ErrorCode = 0;
    return LoginResult::AlreadyLoggedIn;
  }
  if (!onSelected()) {  // the record as it is now, under the lock
    staff.Cancel();
    return LoginResult::NoUser;
  }
  // Every refusal from here on cancels the edit it took, so nothing stays locked.
  if (!StaffPasswordMatches(staff, password)) {
    staff.Cancel();
    return LoginResult::WrongPassword;
  }
  // The session is written only once every check has passed, so each refusal leaves it as it was.
  session.CurrentUserID = currentId(staff);
  session.LastLoginName = session.CurrentUserID;
  session.CurrentUserLevel = staff.FieldByName("EMPLEVEL").AsInteger();
  return LoginResult::LoggedIn;
}

bool SetFirstPassword(qn::TQnTable& staff, std::string_view typed) {
  if (typed.empty()) return false;
  SetStaffPassword(staff, typed);
  // Post ends the edit and so lets go of the lock. TryEdit takes it back, and if that fails the
  // stored password remains.
  staff.Post();
  if (TryEdit(staff, false)) return true;
  qn::ErrorCode = 0;
  return false;
}

std::string LoginMessage(LoginResult result, const std::string& id) {
  switch (result) {
    case LoginResult::NoUser: return "Please select a user.";
    case LoginResult::AlreadyLoggedIn: return "User " + id + " is already logged in.";
    case LoginResult::WrongPassword: return "Incorrect user password.";
    case LoginResult::LoggedIn: break;
  }
  return {};
}

void Logout(qn::TQnTable& staff) {
  // Only a table in edit is cancelled, so a Logout after a refusal, or a second Logout, does
  // nothing.
  if (staff.Active() && staff.State() == data::DataSetState::Edit) staff.Cancel();
}

}  // namespace company
