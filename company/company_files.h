#pragma once
// Companies on disk: a company is a folder holding `<prefix>.hxf` (whose content is never
// read) and the tables `<prefix>_<Table>.dbf` with their memo and index files. Opening one
// sets the session's company values; making one copies the templates of the installed
// folder's "Startfiles/". Paths use "/" and keep their case.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "company/session.h"
#include "engine/dataset/qn_table.h"
#include "platform/ini/ini_file.h"

namespace company {

// The letters A-Z, a-z and digits of a company name, in order.
std::string CompanyPrefixOf(std::string_view name);

// The folder of a company file's path ("." for a bare name) and its prefix: the file name up
// to its first ".", the whole name when it has none.
struct CompanyLocation {
  std::filesystem::path folder;
  std::string prefix;
};
CompanyLocation LocateCompany(const std::filesystem::path& path);

// The 19 files a company must have to open, each behind the prefix ("_Client.dbf", ...).
const std::vector<std::string>& RequiredCompanyFiles();
// True when every required file is a readable file under folder + prefix.
bool HasRequiredFiles(const CompanyLocation& company);

// Opens the company of `path` (a ".hxf" path, or one without extension): when a required
// file is missing, returns false and changes nothing (the caller shows UnableToLoad). Else
// sets CompanyFolder and CompanyPrefix, opens `track` with OpenTrackTable (it stays open
// while the company is), reads COMPNAME into CurrentCompanyName, adds folder + prefix +
// ".hxf" to the recent files of `settings` and returns true; a table that fails to open has
// shown the catalogue's message, and the company still counts as open. A recent-files list
// that cannot be written throws IniFileError with the company open.
bool OpenCompany(Session& session, ini::IniFile& settings, qn::TQnTable& track, const std::filesystem::path& path);
// Closes `track` and clears the three company values.
void CloseCompany(Session& session, qn::TQnTable& track);
// The messages (table text) of a company file that does not open, and of a recent company file
// that is no longer there (the open company stays open).
std::string UnableToLoad(const std::filesystem::path& path);  // "Unable to load Company " + path
std::string CannotBeLocated(const std::filesystem::path& path);

// A new company: the checks before anything is written, then the copies.
struct NewCompany {
  std::string name;    // as typed, 1252 text
  std::filesystem::path folder;
  std::string prefix;  // CompanyPrefixOf(name)
  std::filesystem::path companyFile() const { return folder / (prefix + ".hxf"); }
};
// The dialog's values made into a NewCompany.
NewCompany MakeNewCompany(const std::string& name, const std::filesystem::path& folder);
// Empty when the company can be made, else the warning to show (table text, the file name
// in it converted): a name without a letter or digit, or a company file that exists already.
std::string NewCompanyProblem(const NewCompany& company);
// The number of steps CreateCompany reports to `step` (the status window's maximum).
inline constexpr int kNewCompanySteps = 8;
// Makes the folder (one level) and copies the templates of InstalledFolder / "Startfiles",
// calling `step` after each group, then writes the name and the defaults into the Setup
// record. Throws FileCopyError or std::runtime_error with the message to show ("Unable to
// create " + folder when the folder cannot be made); what was copied so far remains.
void CreateCompany(const Session& session, const NewCompany& company, const std::function<void()>& step);

}  // namespace company
