/*
 * Tests the settings helpers against a scratch home. The XDG variables point into a temporary
 * folder, and a small shipped data folder holds a staff table and one sample company file. The
 * tests cover where the settings and config files lie, the defaults of an empty file, seeding and
 * help renewal, a set drive path, the first-run mark, terminology with the organisation type, and
 * reading a damaged settings file.
 */
#include "company/settings.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>

#include "tests/scratch_dir.h"

namespace {

using namespace company;

// Makes the parent folders first so a file can be placed anywhere in the scratch tree; binary mode
// keeps the bytes exactly as given.
void put(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string contents(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A home of its own: the XDG folders point into a scratch folder.
class SettingsTest : public ::testing::Test {
 protected:
  // The third argument 1 overwrites any value already in the environment, so SettingsFolder() and
  // DataFolder() land in the scratch folder.
  void SetUp() override {
    ::setenv("XDG_CONFIG_HOME", dir.file("config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", dir.file("data").c_str(), 1);
    // SettingsFile and ConfigFile both build their file names from this name.
    session.SettingsIniName = "Corrindel.ini";
    // Each test starts from the same shipped folder: a top-level staff table and one sample
    // company file in a sub-folder.
    put(shipped / "Staff.dbf", "shipped staff");
    put(shipped / "Sample" / "SampleCompany.hxf", "sample");
  }
  // Unsetting after each test keeps later code from resolving folders inside this scratch folder.
  void TearDown() override {
    ::unsetenv("XDG_CONFIG_HOME");
    ::unsetenv("XDG_DATA_HOME");
  }
  testing_support::ScratchDir dir;
  // This member is declared after `dir`, so `dir` is built before this initialiser uses its path.
  std::filesystem::path shipped = dir.path() / "shipped";
  Session session;
};

TEST_F(SettingsTest, AFreshInstallationStartsWithTheDefaultsAndASeededDataFolder) {
  // The file is still empty, so each Read below returns its key's default.
  ini::IniFile settings = SettingsFile(session);
  EXPECT_EQ(settings.FileName(), dir.path() / "config" / "Corrindel" / "Corrindel.ini");
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "config" / "Corrindel"));
  EXPECT_TRUE(Read(settings, ini_keys::Hints));
  EXPECT_TRUE(Read(settings, ini_keys::ToolBar));
  EXPECT_TRUE(Read(settings, ini_keys::StatusBar));
  EXPECT_EQ(Read(settings, ini_keys::LoginName), "Administrator");
  EXPECT_EQ(Read(settings, ini_keys::ReportFont), "Arial");

  const std::filesystem::path data = dir.path() / "data" / "Corrindel";
  // No [Drive] Path is set, so the data folder is made and seeded here.
  EXPECT_EQ(FindInstalledFolder(settings, shipped), data);
  EXPECT_EQ(contents(data / "Sample/SampleCompany.hxf"), "sample");
  session.InstalledFolder = data;
  // The config file takes the ini name with "cfg" for "ini" and lies in the installed folder.
  EXPECT_EQ(ConfigFile(session).FileName(), data / "Corrindel.cfg");
}

// The user's files stay as they are; the help pages follow the program's.
TEST_F(SettingsTest, SeedingCopiesWhatTheDataFolderLacksAndRenewsTheHelp) {
  const auto data = dir.path() / "data" / "Corrindel";
  // The preset data-folder files cover four cases: a user file the shipped folder also has, a help
  // page that changed, one that did not change, and one no longer shipped.
  put(data / "Staff.dbf", "the user's staff");
  put(shipped / "help" / "FrmClient.html", "this version's page");
  put(data / "help" / "FrmClient.html", "the last version's page");
  put(shipped / "help" / "FrmSlip.html", "same page");
  put(data / "help" / "FrmSlip.html", "same page");
  put(data / "help" / "Retired.html", "a page no longer shipped");
  ini::IniFile settings = SettingsFile(session);
  // Seeding keeps the user's staff table and adds the missing sample file. The help pass replaces
  // only the changed page and leaves the retired page in place.
  FindInstalledFolder(settings, shipped);
  EXPECT_EQ(contents(data / "Staff.dbf"), "the user's staff");
  EXPECT_EQ(contents(data / "Sample" / "SampleCompany.hxf"), "sample");
  EXPECT_EQ(contents(data / "help" / "FrmClient.html"), "this version's page");
  EXPECT_EQ(contents(data / "help" / "FrmSlip.html"), "same page");
  EXPECT_EQ(contents(data / "help" / "Retired.html"), "a page no longer shipped");
  // No shipped folder (yet): the data folder is used as it is.
  EXPECT_NO_THROW(FindInstalledFolder(settings, dir.path() / "nowhere"));
}

TEST_F(SettingsTest, TheDrivePathIsTheInstalledFolderAsWritten) {
  struct Case {
    const char* path;
    const char* folder;
  };
  ini::IniFile settings = SettingsFile(session);
  // For the second case, the surrounding spaces and the trailing slash are expected to be gone;
  // spaces inside a path stay.
  for (const Case& c : {Case{"/srv/Corrindel/Shared Data", "/srv/Corrindel/Shared Data"},
                        {" /srv/Corrindel/ ", "/srv/Corrindel"}, {"/mnt/HX", "/mnt/HX"}}) {
    Write(settings, ini_keys::DrivePath, c.path);
    EXPECT_EQ(FindInstalledFolder(settings, shipped).native(), c.folder) << c.path;
  }
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "data")) << "no data folder is made for a set path";
}

TEST_F(SettingsTest, TheFirstRunIsMarkedOnce) {
  // With the installed folder at the scratch root, the config file is dir/Corrindel.cfg.
  session.InstalledFolder = dir.path();
  ini::IniFile config = ConfigFile(session);
  EXPECT_TRUE(MarkFirstRun(config, 46367));
  EXPECT_EQ(Read(config, cfg_keys::IntroScreen), "46367");
  // The second call finds the key set, returns false and keeps the first date.
  EXPECT_FALSE(MarkFirstRun(config, 46368));
  EXPECT_EQ(Read(config, cfg_keys::IntroScreen), "46367");
  // Deleting the key makes the next start a first run again.
  put(config.FileName(), "[Screens]\n[HXSettings]\nOrganizationType=Legal Practice\n");
  // The file was just rewritten without the key, and IniFile reads the file on each use. This call
  // therefore sees the key missing and stores the fractional date.
  EXPECT_TRUE(MarkFirstRun(config, 46400.5));
  EXPECT_EQ(Read(config, cfg_keys::IntroScreen), "46400.5");
}

TEST_F(SettingsTest, TerminologyAndTheOrganisationType) {
  session.InstalledFolder = dir.path();
  ini::IniFile config = ConfigFile(session);
  Terminology terms = ReadTerminology(config);
  EXPECT_EQ(terms.TermClient, "Client");
  EXPECT_EQ(terms.TermTimekeepers, "Timekeepers");
  // The long word is cut to its first 20 characters, "A word much longer t". Project is not in the
  // file, so it falls back to its key.
  put(config.FileName(), "[Terminology]\nClient=  Patron  \nClients=A word much longer than twenty\n");
  terms = ReadTerminology(config);
  EXPECT_EQ(terms.TermClient, "Patron");
  EXPECT_EQ(terms.TermClients, "A word much longer t");
  EXPECT_EQ(terms.TermProject, "Project");

  struct Case {
    const char* type;
    const char* project;
    const char* activities;
  };
  // An unknown type and an empty one both keep the words. Each case rewrites the whole file first,
  // so words written by the previous case do not carry over.
  for (const Case& c : {Case{"Legal Practice", "Case", "Tasks"}, {"Accounting Practice", "Project", "Activities"},
                        {"", "Project", "Activities"}}) {
    put(config.FileName(), std::string("[HXSettings]\nOrganizationType=") + c.type + "\n");
    Terminology words;
    words.TermProject = "Project";
    words.TermActivities = "Activities";
    ApplyOrganizationType(config, words);
    EXPECT_EQ(words.TermProject, c.project) << c.type;
    EXPECT_EQ(config.ReadString("Terminology", "Activities", ""), c.activities) << c.type;
  }
  terms.TermTimekeeper = "Lawyer";
  // `terms` still holds the words read earlier, so Patron comes back along with the new Lawyer.
  WriteTerminology(config, terms);
  EXPECT_EQ(ReadTerminology(config).TermTimekeeper, "Lawyer");
  EXPECT_EQ(ReadTerminology(config).TermClient, "Patron");
}

TEST_F(SettingsTest, ADamagedSettingsFileReadsAsDefaults) {
  ini::IniFile settings = SettingsFile(session);
  // The length is passed explicitly so the embedded NUL byte stays in the text. A very long line
  // of x's follows before the real section.
  put(settings.FileName(), std::string("Hints=0\n\x00\xFF\xFE[HXSettings\n", 18) + std::string(100000, 'x') +
                               "\n[HXSettings]\nToolBar=yes\nClient Index=99999999999\nStaff Index=3");
  // Hints=0 stands before any section header, so it does not belong to [HXSettings] and the
  // default true holds.
  EXPECT_TRUE(Read(settings, ini_keys::Hints)) << "a key without section";
  EXPECT_TRUE(Read(settings, ini_keys::ToolBar));
  // 99999999999 does not fit an int, so the default 0 is expected.
  EXPECT_EQ(Read(settings, ini_keys::ClientIndex), 0);
  EXPECT_EQ(Read(settings, ini_keys::StaffIndex), 3) << "no final line break";
  // The splitter key is absent, so its design position 180 comes back.
  EXPECT_EQ(Read(settings, ini_keys::NotesSplitter(180)), 180);
  // A write into the damaged file must leave the other keys readable, as the Staff Index check
  // after it shows.
  Write(settings, ini_keys::Mru(2), "/home/jane/Acme.hxf");
  EXPECT_EQ(Read(settings, ini_keys::Mru(2)), "/home/jane/Acme.hxf");
  EXPECT_EQ(Read(settings, ini_keys::StaffIndex), 3);
}

}  // namespace
