// The user's own files are named after the checked user ID: the IDs the timekeeper window
// takes name files, an ID with a path separator, ".." or a control character names none.
#include "company/user_files.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "company/master_rules.h"
#include "platform/os/codepage.h"

namespace company {
namespace {

TEST(UserFiles, OnlyAnIdTheTimekeeperWindowTakesNamesAFile) {
  struct Case {
    const char* id;
    bool names;
  };
  const Case cases[] = {{"000", true},         {"J.SMITH", true},   {"a b", true},         {"M\xDCLLER", true},
                        {"x-y_z", true},       {"a/b", false},      {"../../evil", false}, {"x\ny", false},
                        {"a\\b", false},       {"..", false},       {"", false},           {"ID-LONGER-THAN-20-BYTES", false}};
  const Terminology terms{"Client", "Clients", "Activity", "Activities", "Project", "Projects", "Timekeeper", "Timekeepers"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    Session session;
    session.CompanyFolder = "/company/";
    session.CurrentUserID = c.id;
    // A file name holds the ID in UTF-8: "M\xDCLLER" names "RptMÜLLER.rpt".
    const std::string inName = os::utf8From1252(c.id);
    EXPECT_EQ(UserFileId(session), c.names ? std::optional<std::string>(inName) : std::nullopt);
    EXPECT_EQ(UserReportFile(session),
              c.names ? std::optional<std::filesystem::path>("/company/Rpt" + inName + ".rpt") : std::nullopt);
    // A user without files is told why, with the ID as shown (control characters as "?").
    std::string shown = c.id;
    std::replace(shown.begin(), shown.end(), '\n', '?');
    EXPECT_EQ(UserFileIdProblem(session).rfind("The user ID \"" + shown + "\" cannot be part of a file name", 0) == 0,
              !c.names)
        << UserFileIdProblem(session);
    EXPECT_EQ(UserFileIdProblem(session).empty(), c.names);
    if (*c.id && std::string_view(c.id).size() <= 20) {
      EXPECT_EQ(FileNameIdProblem(c.id, terms).empty(), c.names);
    }
  }
}

}  // namespace
}  // namespace company
