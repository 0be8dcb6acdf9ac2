#pragma once
// Logging a timekeeper in. The Staff record of the user stays in edit, and so locked, from
// the login to the end of the program: that lock is what marks the user as logged in on
// every workstation. A refused password releases the lock at once.
#include <string>
#include <string_view>

#include "company/session.h"
#include "engine/dataset/qn_table.h"

namespace company {

enum class LoginResult { LoggedIn, NoUser, AlreadyLoggedIn, WrongPassword };

// Positions `staff` (the Staff table on tag "EMPNUMBER") on the timekeeper `id`; when there
// is none it stays where it was. Returns the EMPNUMBER of the record it is on (empty for an
// empty table).
std::string PositionOnUser(qn::TQnTable& staff, const std::string& id);

// Logs in the timekeeper `staff` is on with the typed password (1252 text). `selectedId`
// is the ID the user chose (empty: none chosen); a table on any other record gives NoUser. On LoggedIn the record stays in edit and
// CurrentUserID, CurrentUserLevel and LastLoginName are set; on any other result nothing
// is held and the session is unchanged.
LoginResult Login(qn::TQnTable& staff, Session& session, const std::string& selectedId, std::string_view password);

// A user who logged in without a password chooses one before the program goes on: stores
// `typed` (1252 text) as the password of the logged-in user and takes the record into edit
// again, so the user stays logged in. False, storing nothing, for an empty `typed`; false
// too when the record cannot be held again (the password is stored, the login not done).
bool SetFirstPassword(qn::TQnTable& staff, std::string_view typed);

// The box the login dialog shows for a refusal.
std::string LoginMessage(LoginResult result, const std::string& id);

// Ends the login: the user's record is released.
void Logout(qn::TQnTable& staff);

}  // namespace company
