#pragma once
// Test support: a small sample company (the hand-written firms, a few slips, no notes) with
// the installed folder's templates and timekeepers, opened as the main program opens it.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "company/catalogue_testing.h"
#include "company/sample_company.h"
#include "company/session.h"
#include "company/templates.h"

namespace company {

class SampleCompanyFixture : public CatalogueFixture {
 protected:
  void SetUp() override {
    CatalogueFixture::SetUp();
    ::setenv("XDG_CONFIG_HOME", dir.file("config").c_str(), 1);  // the user's own settings stay untouched
    const std::filesystem::path installed = dir.path() / "installed", folder = dir.path() / "sample";
    WriteTemplates(installed);
    WriteSampleStaff(installed);
    WriteSampleCompany(folder, "Sample", sample);
    session.InstalledFolder = installed;
    session.CompanyFolder = folder;
    session.CompanyPrefix = "Sample";
    session.CurrentCompanyName = "Sample Company";
    session.CurrentUserID = "000";
    session.CurrentUserLevel = 9;
    session.Terms = {"Client", "Clients", "Activity", "Activities", "Project", "Projects", "Timekeeper", "Timekeepers"};
  }
  void TearDown() override {
    ::unsetenv("XDG_CONFIG_HOME");
    CatalogueFixture::TearDown();
  }
  std::string tablePath(const std::string& name) const { return session.CompanyFolder / ("Sample_" + name + ".dbf"); }
  // The lines of `facts`, a Python expression over t(name) (a company table's records as
  // python3-dbfread reads them) giving a list.
  std::string dbfread(const std::string& facts) {
    int exit = 0;
    const std::string out = testing_support::runPython(
        "import dbfread\n"
        "def t(name): return list(dbfread.DBF(" + testing_support::pythonQuote((session.CompanyFolder / "Sample_").string()) +
        " + name + '.dbf', encoding='cp1252'))\n"
        "for line in " + facts + ":\n    print(line)\n",
        exit);
    EXPECT_EQ(exit, 0) << out;
    return out;
  }

  // What the company holds: a fixture that needs more sets it before this SetUp runs. Dated
  // for a fixed day, so that every run sees the same dates.
  SampleOptions sample{0, 24, false, 2002, data::EncodeDate(2025, 12, 31)};
  Session session;
};

}  // namespace company
