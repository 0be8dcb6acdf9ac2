/*
 * Checks the screen-free startup rules: command-line rejoining with its cut at seven arguments,
 * reopen flags written by window name and read back in fixed order, and the order and count of the
 * repair's index files.
 */
#include "shell/startup_rules.h"

#include <gtest/gtest.h>

#include "company/settings.h"
#include "tests/scratch_dir.h"

namespace {

TEST(JoinCommandLine, RejoinsAPathSplitAtBlanksAndCutsAtSevenArguments) {
  const struct {
    std::vector<std::string> arguments;
    std::string path;
  } cases[] = {
      {{}, ""},
      {{"", "ignored.hxf"}, ""},
      {{"/firms/Acme.hxf"}, "/firms/Acme.hxf"},
      {{"/home/ann/My", "Firm", "Files/Firm.hxf"}, "/home/ann/My Firm Files/Firm.hxf"},
      {{"/a", "b", "c", "d", "e", "f", "g", "h", "i"}, "/a b c d e f g"},
      {{"  /x", "y  "}, "/x y"},
  };
  for (const auto& c : cases) EXPECT_EQ(shell::JoinCommandLine(c.arguments), c.path) << c.path;
}

TEST(OpenScreens, WrittenByNameAndReadBackInTheFixedOrder) {
  testing_support::ScratchDir dir;
  ini::IniFile settings(dir.path() / "Corrindel.ini");
  EXPECT_EQ(shell::ReadReopenList(settings), "");
  // The duplicate FrmTimeSlip and the unlisted FrmTutorial are ignored, and the letters come back
  // as "ACSR" whatever order they were written in.
  shell::WriteOpenScreens(settings, {"FrmReports", "FrmTimeSlip", "FrmClients", "FrmTimeSlip", "FrmTutorial", "FrmActivities"});
  EXPECT_EQ(shell::ReadReopenList(settings), "ACSR");
  // A closed window is stored explicitly, here as "0", rather than left out.
  EXPECT_EQ(settings.ReadString("OpenScreens", "Staff", ""), "0");
  // Writing again clears the earlier flags, so only T and P remain.
  shell::WriteOpenScreens(settings, {"FrmEmployee", "FrmProject"});
  EXPECT_EQ(shell::ReadReopenList(settings), "TP");
}

TEST(RepairIndexFiles, TheCompanysIndexesThenStaffAndMenu) {
  company::Session session;
  session.InstalledFolder = "/inst/";
  EXPECT_EQ(shell::RepairIndexFiles(session),
            (std::vector<std::filesystem::path>{"/inst/Staff.mdx", "/inst/Menu.mdx"}));
  session.CompanyFolder = "/firms/";
  session.CompanyPrefix = "Acme";
  const auto files = shell::RepairIndexFiles(session);
  // Eleven company indexes plus Staff and Menu make 13, and the company's last one sits at index
  // 10.
  ASSERT_EQ(files.size(), 13u);
  EXPECT_EQ(files.front(), "/firms/Acme_Client.mdx");
  EXPECT_EQ(files[10], "/firms/Acme_ArchiveD.mdx");
}

}  // namespace
