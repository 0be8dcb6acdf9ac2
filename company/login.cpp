#include "company/login.h"

#include "company/helpers.h"
#include "company/passwords.h"
#include "engine/storage/runtime.h"
#include "platform/os/codepage.h"

namespace company {

namespace {

std::string currentId(qn::TQnTable& staff) {
  return staff.Active() && !staff.Eof() ? Trim(staff.FieldByName("EMPNUMBER").AsString()) : std::string();
}

}  // namespace

std::string PositionOnUser(qn::TQnTable& staff, const std::string& id) {
  if (!id.empty()) staff.FindKey(os::upper1252(id));
  return currentId(staff);
}

LoginResult Login(qn::TQnTable& staff, Session& session, const std::string& selectedId, std::string_view password) {
  if (selectedId.empty() || currentId(staff).empty()) return LoginResult::NoUser;
  if (!TryEdit(staff, false)) {
    qn::ErrorCode = 0;
    return LoginResult::AlreadyLoggedIn;
  }
  if (!StaffPasswordMatches(staff, password)) {
    staff.Cancel();
    return LoginResult::WrongPassword;
  }
  session.CurrentUserID = currentId(staff);
  session.LastLoginName = session.CurrentUserID;
  session.CurrentUserLevel = staff.FieldByName("EMPLEVEL").AsInteger();
  return LoginResult::LoggedIn;
}

bool SetFirstPassword(qn::TQnTable& staff, std::string_view typed) {
  if (typed.empty()) return false;
  SetStaffPassword(staff, typed);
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
  if (staff.Active() && staff.State() == data::DataSetState::Edit) staff.Cancel();
}

}  // namespace company
