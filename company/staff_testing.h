#pragma once
// Test support: the next user after a crash logs in as the program does. The installed Staff
// table opens through the catalogue; every timekeeper the table holds (walked in its record
// order, apart from the index) is found by the login's key search, each one without a
// password logs in, and every tag equals a rebuild.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "company/catalogue.h"
#include "company/helpers.h"
#include "company/index_rebuild_testing.h"
#include "company/login.h"
#include "company/passwords.h"

namespace company {

// The timekeepers' IDs in record order.
inline std::vector<std::string> ExpectEveryTimekeeperLogsIn(const Session& session, const std::filesystem::path& scratch) {
  std::vector<std::string> ids;
  {
    qn::TQnTable staff("TblLogin");
    EXPECT_TRUE(OpenStaffTable(session, staff)) << "nobody can log in";
    if (!staff.Active()) return ids;
    staff.SetIndexName("");
    for (staff.First(); !staff.Eof(); staff.Next()) ids.push_back(Trim(staff.FieldByName("EMPNUMBER").AsString()));
    staff.SetIndexName("EMPNUMBER");
    Session login = session;
    for (const std::string& id : ids) {
      EXPECT_EQ(PositionOnUser(staff, id), id) << "the login does not find " << id;
      if (!HasPassword(staff)) {
        EXPECT_EQ(Login(staff, login, id, ""), LoginResult::LoggedIn) << id;
        Logout(staff);
      }
    }
  }
  ExpectIndexEqualsARebuild(session.InstalledFolder, "Staff", Layout(Table::Staff), scratch);
  return ids;
}

}  // namespace company
