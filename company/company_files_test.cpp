/*
 * These tests cover making, opening and closing companies and the recent-files list, all against
 * templates written into an "Installed" folder under the fixture's directory. Most tests make a
 * company with create() and then open it through OpenCompany with the fixture's session, settings
 * file and track table. Opening fills the session's folder, prefix and company name and activates
 * track. CloseCompany clears all three and deactivates track. Each test that ends by checking
 * warnings expects the fixture's warnings to stay empty.
 */
#include "company/company_files.h"

#include "company/catalogue_testing.h"
#include "company/file_copy.h"
#include "company/recent_files.h"
#include "company/settings.h"
#include "company/templates.h"
#include "platform/os/codepage.h"

namespace company {
namespace {

namespace fs = std::filesystem;

class CompanyFilesTest : public CatalogueFixture {
 protected:
  // Points the session's installed folder at a fresh folder that holds the written templates, so
  // every company made below starts from them.
  void SetUp() override {
    CatalogueFixture::SetUp();
    installed = dir.path() / "Installed";
    WriteTemplates(installed);
    session.InstalledFolder = installed;
  }
  // Makes a company as the New Company command does, counting the steps.
  NewCompany create(const std::string& name, const fs::path& folder) {
    NewCompany company = MakeNewCompany(name, folder);
    EXPECT_EQ(NewCompanyProblem(company), "");
    int steps = 0;
    // The callback counts progress calls. A count other than kNewCompanySteps fails the test, but
    // the company is still returned.
    CreateCompany(session, company, [&] { ++steps; });
    EXPECT_EQ(steps, kNewCompanySteps);
    return company;
  }
  fs::path installed;
  Session session;
  // The settings file lives in the fixture's folder. RecentFiles reads the list from it and
  // AddToRecentFiles writes the list to it.
  ini::IniFile settings{dir.path() / "Corrindel.ini"};
  qn::TQnTable track{"TblTrack"};
};

TEST_F(CompanyFilesTest, ANewCompanyHasEveryFileAndItsSetupValuesAndOpens) {
  const NewCompany company = create("Smith & Jones, CPA", session.InstalledFolder / "SmithJonesCPA");
  EXPECT_EQ(company.prefix, "SmithJonesCPA");
  EXPECT_EQ(company.folder, installed / "SmithJonesCPA");
  EXPECT_TRUE(fs::exists(company.folder / "SmithJonesCPA.hxf"));
  EXPECT_TRUE(fs::exists(company.folder / "SmithJonesCPA_Labels.dbf"));
  for (const std::string& file : RequiredCompanyFiles()) EXPECT_TRUE(fs::exists(company.folder / ("SmithJonesCPA" + file))) << file;
  // Once made, the same company is refused because its .hxf now exists. The message gives the
  // folder converted to code page 1252.
  EXPECT_EQ(NewCompanyProblem(company), os::utf8To1252(company.folder.native()) + "/SmithJonesCPA.hxf already exists!");

  ASSERT_TRUE(OpenCompany(session, settings, track, company.companyFile()));
  EXPECT_EQ(session.CompanyFolder, installed / "SmithJonesCPA");
  EXPECT_EQ(session.CompanyPrefix, "SmithJonesCPA");
  EXPECT_EQ(session.CurrentCompanyName, "Smith & Jones, CPA");
  EXPECT_TRUE(track.Active());
  EXPECT_EQ(RecentFiles(settings)[0], company.companyFile());
  qn::TQnTable setup("TblSetup");
  ASSERT_TRUE(OpenSetupTable(session, setup));
  setup.First();
  // The test expects creation to set ACCTGTYPE, CWSTATUS and MRVKEY, while USERFIELD1 keeps the
  // template's value.
  EXPECT_EQ(setup.FieldByName("ACCTGTYPE").AsInteger(), 2);
  EXPECT_FALSE(setup.FieldByName("CWSTATUS").AsBoolean());
  EXPECT_EQ(setup.FieldByName("MRVKEY").AsString(), "");
  EXPECT_EQ(setup.FieldByName("USERFIELD1").AsString(), "Custom Field 1") << "the template's other values stay";
  setup.Close();
  CloseCompany(session, track);
  EXPECT_FALSE(track.Active());
  // Joining the three session fields checks that all of them are empty at once.
  EXPECT_EQ(session.CompanyFolder.string() + session.CompanyPrefix + session.CurrentCompanyName, "");
  EXPECT_TRUE(warnings.empty());
}

TEST_F(CompanyFilesTest, NamesWithoutLettersOrDigitsAndMissingFoldersAreRefused) {
  // None of these names holds an ASCII letter or digit. Bytes above 127 are dropped like blanks,
  // as the "Mller2" prefix below shows.
  for (const std::string name : {"", "  ", "&, -- !", "\xE9\xE8"}) {
    const NewCompany company = MakeNewCompany(name, session.InstalledFolder.string());
    EXPECT_EQ(company.prefix, "");
    EXPECT_EQ(NewCompanyProblem(company), "The company name must hold at least one letter or digit.") << name;
  }
  EXPECT_EQ(MakeNewCompany("  M\xFCller 2 ", "/x/y").prefix, "Mller2");
  EXPECT_EQ(MakeNewCompany("A", "/x/y").companyFile(), "/x/y/A.hxf");
  // A trailing slash on the folder gives the same company file path.
  EXPECT_EQ(MakeNewCompany("A", "/x/y/").companyFile(), "/x/y/A.hxf");
  const NewCompany deep = MakeNewCompany("Deep", session.InstalledFolder / "no/such/");
  // The inner catch checks the message and then rethrows, so EXPECT_THROW still sees the
  // runtime_error. The line after it checks that the missing nested folders were not made.
  EXPECT_THROW(
      {
        try {
          CreateCompany(session, deep, [] {});
        } catch (const std::runtime_error& error) {
          EXPECT_EQ(std::string(error.what()), "Unable to create " + os::utf8To1252(deep.folder.native()));
          throw;
        }
      },
      std::runtime_error);
  EXPECT_FALSE(fs::exists(installed / "no"));
}

TEST_F(CompanyFilesTest, ThePrefixEndsAtTheFirstDotAndTheNineteenFilesDecide) {
  const NewCompany made = create("Acme", dir.path() / "Co");
  // The prefix ends at the first dot, so "Acme.2002.hxf" opens as "Acme". The recent list then
  // stores folder/Acme.hxf, not the path that was opened.
  fs::rename(made.companyFile(), made.folder / "Acme.2002.hxf");
  const fs::path path = made.folder / "Acme.2002.hxf";
  ASSERT_TRUE(OpenCompany(session, settings, track, path));
  EXPECT_EQ(session.CompanyPrefix, "Acme");
  EXPECT_EQ(RecentFiles(settings)[0], made.folder / "Acme.hxf") << "the list names folder + prefix + \".hxf\"";
  CloseCompany(session, track);
  // Without extension the whole name is the prefix (New Company opens it so).
  ASSERT_TRUE(OpenCompany(session, settings, track, made.folder / "Acme"));
  CloseCompany(session, track);

  fs::remove(made.folder / "Acme_Labels.dbf");
  EXPECT_TRUE(OpenCompany(session, settings, track, path)) << "Labels.dbf is its opener's business";
  CloseCompany(session, track);
  // Each required file is hidden in turn. Opening must fail and leave the session and track
  // cleared, and the file is then restored for the next round.
  for (const std::string& file : RequiredCompanyFiles()) {
    const fs::path full = made.folder / ("Acme" + file);
    fs::rename(full, full.native() + ".away");
    EXPECT_FALSE(OpenCompany(session, settings, track, path)) << file;
    EXPECT_EQ(session.CompanyPrefix + session.CompanyFolder.string(), "") << file;
    EXPECT_FALSE(track.Active());
    fs::rename(full.native() + ".away", full);
  }
  // A company file in a folder that is a file, or in no folder at all.
  EXPECT_FALSE(OpenCompany(session, settings, track, made.folder / "Acme_Track.dbf/Acme.hxf"));
  EXPECT_FALSE(OpenCompany(session, settings, track, "/no/such/folder/Acme.hxf"));
  // Swaps Acme_Slip.dbf for a directory of that name, so the table's name exists but the table
  // cannot be opened.
  fs::create_directory(made.folder / "Acme_Slip.dbf.dir");
  fs::rename(made.folder / "Acme_Slip.dbf", made.folder / "Acme_Slip.dbf.file");
  fs::rename(made.folder / "Acme_Slip.dbf.dir", made.folder / "Acme_Slip.dbf");
  EXPECT_FALSE(OpenCompany(session, settings, track, path)) << "a folder in place of a table";
  EXPECT_EQ(UnableToLoad(path), "Unable to load Company " + os::utf8To1252(path.native()));
  EXPECT_TRUE(warnings.empty());
}

TEST_F(CompanyFilesTest, RecentFilesPutTheNewestFirstWithoutRepeats) {
  struct Case {
    std::vector<fs::path> opened;
    std::array<fs::path, kRecentFiles> list;
  } cases[] = {
      {{"/a.hxf"}, {"/a.hxf", "", "", ""}},
      {{"/a.hxf", "/a.hxf"}, {"/a.hxf", "", "", ""}},
      {{"/a.hxf", "/b.hxf", "/a.hxf"}, {"/a.hxf", "/b.hxf", "", ""}},
      {{"/a.hxf", "/b.hxf", "/c.hxf", "/d.hxf", "/e.hxf"}, {"/e.hxf", "/d.hxf", "/c.hxf", "/b.hxf"}},
      {{"/a.hxf", "/b.hxf", "/c.hxf", "/d.hxf", "/b.hxf"}, {"/b.hxf", "/d.hxf", "/c.hxf", "/a.hxf"}},
      {{"/A.hxf", "/a.hxf"}, {"/a.hxf", "/A.hxf", "", ""}},
  };
  // The settings file is removed before each case, so every case starts from an empty list. For
  // example, a,b,c,d,b gives b,d,c,a: the repeat moves to the front and the oldest entry drops off
  // the four-entry list.
  for (const Case& c : cases) {
    fs::remove(settings.FileName());
    for (const fs::path& path : c.opened) AddToRecentFiles(settings, path);
    EXPECT_EQ(RecentFiles(settings), c.list) << c.opened.back();
  }
  // Gaps in a hand-edited list close up.
  fs::remove(settings.FileName());
  // Only entries 2 and 4 are set, with 1 and 3 blank. Adding n puts it first, and b and d follow
  // it with no gap.
  Write(settings, ini_keys::Mru(2), "/b.hxf");
  Write(settings, ini_keys::Mru(4), "/d.hxf");
  AddToRecentFiles(settings, "/n.hxf");
  EXPECT_EQ(RecentFiles(settings), (std::array<fs::path, kRecentFiles>{"/n.hxf", "/b.hxf", "/d.hxf", ""}));
  EXPECT_EQ(CannotBeLocated("/b.hxf"),
            "The selected company file, /b.hxf, Cannot be located.  Please select another company file.");
}

}  // namespace
}  // namespace company
