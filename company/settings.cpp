/*
 * Implements the settings helpers. Each typed key is read or written through ini::IniFile with its
 * section, key and default. The folder functions take the per-user settings folder and data folder
 * from the XDG variables, reading the environment again on every call. FindInstalledFolder ties
 * these together: when [Drive] Path is empty it makes the data folder, seeds it from the shipped
 * data and then renews the help pages, comparing sizes and bytes. The first-run mark and the
 * terminology work on the shared "Corrindel.cfg" that ConfigFile names from the session.
 */
#include "company/settings.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "company/file_copy.h"
#include "company/helpers.h"
#include "platform/os/paths.h"

namespace fs = std::filesystem;

namespace company {
namespace {

// An XDG base folder: the variable when it holds an absolute path, else the fallback
// under the home folder.
fs::path xdgFolder(const char* variable, const char* fallback) {
  // A relative value is passed over and the fallback is used instead. When HOME is also unset, the
  // fallback hangs under "/", giving "/.config/Corrindel".
  const char* value = std::getenv(variable);
  if (value && fs::path(value).is_absolute()) return fs::path(value) / "Corrindel";
  const char* home = std::getenv("HOME");
  return fs::path(home ? home : "/") / fallback / "Corrindel";
}

}  // namespace

std::string Read(const ini::IniFile& file, const TextSetting& setting) {
  return file.ReadString(setting.section, setting.key, setting.defaultValue);
}
bool Read(const ini::IniFile& file, const BoolSetting& setting) {
  return file.ReadBool(setting.section, setting.key, setting.defaultValue);
}
int Read(const ini::IniFile& file, const IntSetting& setting) {
  return file.ReadInteger(setting.section, setting.key, setting.defaultValue);
}
fs::path Read(const ini::IniFile& file, const PathSetting& setting) {
  return file.ReadString(setting.section, setting.key, setting.defaultValue.native());
}
void Write(ini::IniFile& file, const TextSetting& setting, std::string_view value) {
  file.WriteString(setting.section, setting.key, value);
}
void Write(ini::IniFile& file, const BoolSetting& setting, bool value) {
  file.WriteBool(setting.section, setting.key, value);
}
void Write(ini::IniFile& file, const IntSetting& setting, int value) {
  file.WriteInteger(setting.section, setting.key, value);
}
void Write(ini::IniFile& file, const PathSetting& setting, const fs::path& value) {
  file.WriteString(setting.section, setting.key, value.native());
}

namespace ini_keys {
IntSetting NotesSplitter(int designPosition) { return {"HXSettings", "NotesSplitter", designPosition}; }
// Mru(2) gives the key "MRU2" under [MRUList], with an empty path as its default.
PathSetting Mru(int number) { return {"MRUList", "MRU" + std::to_string(number), ""}; }
TextSetting Placement(std::string_view entry) { return {"Screens", std::string(entry), ""}; }
}  // namespace ini_keys

namespace cfg_keys {
PathSetting LastRemoteFile(const Session& session) {
  // The default follows the session. With CompanyPrefix "SampleCompany" it is
  // InstalledFolder/SampleCompany.tim, so the session's folder and prefix must be set before this
  // is built.
  return {"HXSettings", "LastRemoteFile", session.InstalledFolder / (session.CompanyPrefix + ".tim")};
}
}  // namespace cfg_keys

fs::path SettingsFolder() { return xdgFolder("XDG_CONFIG_HOME", ".config"); }
fs::path DataFolder() { return xdgFolder("XDG_DATA_HOME", ".local/share"); }

ini::IniFile SettingsFile(const Session& session) {
  std::error_code ignored;  // a folder that cannot be made shows as a failed write
  // The folder is made before the IniFile is built, so a later write has a folder to land in.
  fs::create_directories(SettingsFolder(), ignored);
  return ini::IniFile(SettingsFolder() / session.SettingsIniName);
}

ini::IniFile ConfigFile(const Session& session) {
  const std::string& name = session.SettingsIniName;
  // The name is cut at its first "ini" and "cfg" is appended: "Corrindel.ini" gives
  // "Corrindel.cfg".
  return ini::IniFile(session.InstalledFolder / (name.substr(0, name.find("ini")) + "cfg"));
}

namespace {

bool sameContents(const fs::path& a, const fs::path& b) {
  std::error_code error;
  // Sizes are compared first, so files of different lengths skip the byte-by-byte read. A size
  // that cannot be read always ends as "different", which lets a replacing copy go ahead.
  if (fs::file_size(a, error) != fs::file_size(b, error) || error) return false;
  std::ifstream left(a, std::ios::binary), right(b, std::ios::binary);
  return std::equal(std::istreambuf_iterator<char>(left), std::istreambuf_iterator<char>(),
                    std::istreambuf_iterator<char>(right), std::istreambuf_iterator<char>());
}

// Copies every file of `from` (and its sub-folders) that `to` lacks, and with `replace` every
// file whose contents differ as well.
void copyFolder(const fs::path& from, const fs::path& to, bool replace) {
  std::error_code error;
  // A missing source folder leaves `to` untouched instead of throwing, so a start without shipped
  // data still goes on.
  if (!fs::is_directory(from, error)) return;
  // A folder is listed before its contents, so each sub-folder is made before files are copied
  // into it. Files that `to` holds but `from` lacks are never removed.
  for (auto it = fs::recursive_directory_iterator(from); it != fs::recursive_directory_iterator(); ++it) {
    const fs::path target = to / fs::relative(it->path(), from);
    if (it->is_directory()) fs::create_directories(target);
    else if (it->is_regular_file() && (!fs::exists(target) || (replace && !sameContents(it->path(), target))))
      CopyFileContents(it->path(), target);
  }
}

}  // namespace

// Never overwrites: a file the user already has is kept, even when its contents differ.
void SeedFolder(const fs::path& from, const fs::path& to) { copyFolder(from, to, false); }

fs::path FindInstalledFolder(const ini::IniFile& settings, const fs::path& shippedData) {
  const fs::path folder = Read(settings, ini_keys::DrivePath);
  if (folder.empty()) {
    fs::create_directories(DataFolder());
    // Seeding runs before the help pass, so missing help pages are copied first. The pass then
    // replaces only the pages whose bytes differ from the shipped ones.
    SeedFolder(shippedData, DataFolder());
    // The help belongs to the program, not the user: a newer program brings its own pages.
    copyFolder(shippedData / kHelpFolder, DataFolder() / kHelpFolder, true);
    return DataFolder();
  }
  // A set path goes to os::folderPath, and no data folder is made or seeded.
  return os::folderPath(folder);
}

bool MarkFirstRun(ini::IniFile& config, data::TDateTime today) {
  // A missing key reads as its empty default, so a missing key and an empty one both count as a
  // first run.
  if (!Read(config, cfg_keys::IntroScreen).empty()) return false;
  char text[32];
  // to_chars writes the shortest text that reads back as the same number: 46367 gives "46367" and
  // 46400.5 gives "46400.5".
  const auto end = std::to_chars(text, text + sizeof text, today).ptr;
  Write(config, cfg_keys::IntroScreen, std::string_view(text, static_cast<std::size_t>(end - text)));
  return true;
}

Terminology ReadTerminology(const ini::IniFile& config) {
  Terminology terms;
  ForEachTerm(terms, [&](const char* key, std::string& word) {
    // The key is also the default. Trimming comes before the cut, so surrounding spaces do not use
    // up the 20 characters: "  Patron  " gives "Patron".
    word = LeftText(Trim(config.ReadString("Terminology", key, key)), kMaxTermLength);
  });
  return terms;
}

void WriteTerminology(ini::IniFile& config, const Terminology& terms) {
  // Words are written exactly as held, without the trim or the cut that ReadTerminology applies.
  ForEachTerm(terms, [&](const char* key, const std::string& word) { config.WriteString("Terminology", key, word); });
}

void ApplyOrganizationType(ini::IniFile& config, Terminology& terms) {
  // Only the exact text "Legal Practice" changes the words; a missing key reads as "Other
  // Professional Service".
  if (Read(config, cfg_keys::OrganizationType) == "Legal Practice") {
    terms.TermProject = "Case";
    terms.TermProjects = "Cases";
    terms.TermActivity = "Task";
    terms.TermActivities = "Tasks";
  }
  // The four words are written back whichever type applied. The client and timekeeper words in the
  // file are left as they are.
  config.WriteString("Terminology", "Activity", terms.TermActivity);
  config.WriteString("Terminology", "Activities", terms.TermActivities);
  config.WriteString("Terminology", "Project", terms.TermProject);
  config.WriteString("Terminology", "Projects", terms.TermProjects);
}

}  // namespace company
