/*
 * Handles companies on disk: deriving a company's prefix and location, checking its required
 * files, opening and closing it in the session, and creating a new company from templates. Opening
 * checks every required file before it changes any session value. It then retries interrupted
 * work, opens Track, reads the name from Setup, and records the file among the recent files last.
 * Creating makes the folder and copies the company file and then each template group, calling
 * `step` after each group and once more after writing Setup: seven groups plus one, matching
 * kNewCompanySteps.
 */
#include "company/company_files.h"

#include <unistd.h>

#include <filesystem>
#include <stdexcept>

#include "company/catalogue.h"
#include "company/file_copy.h"
#include "company/helpers.h"
#include "company/recent_files.h"
#include "company/table_files.h"
#include "company/transaction.h"
#include "engine/storage/runtime.h"
#include "platform/os/codepage.h"
#include "platform/os/paths.h"

namespace company {

namespace fs = std::filesystem;

namespace {

// Only ASCII ranges match, so bytes of accented 1252 letters fall outside them and are dropped.
bool isAsciiLetterOrDigit(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

// Resolves the path as it exists through os::findExisting, then requires a regular file the
// process can read; an error from is_regular_file counts as false.
bool readableFile(const fs::path& path) {
  const fs::path found = os::findExisting(path);
  std::error_code error;
  return fs::is_regular_file(found, error) && ::access(found.c_str(), R_OK) == 0;
}

// Each group of template copies (template name, company table name) ends with a step.
using Copy = std::pair<const char*, const char*>;
// Seven groups, each followed by one step call. The Invoice and Slip templates are copied twice,
// the second time as the archive tables ArchiveH and ArchiveD.
const std::vector<std::vector<Copy>>& templateGroups() {
  static const std::vector<std::vector<Copy>> groups = {
      {{"Setup.dbf", "_Setup.dbf"}, {"Setup.dbt", "_Setup.dbt"}},
      {{"Activity.dbf", "_Activity.dbf"}, {"Activity.dbt", "_Activity.dbt"},
       {"Client.dbf", "_Client.dbf"}, {"Client.dbt", "_Client.dbt"}},
      {{"Fund.dbf", "_Fund.dbf"}, {"Invoice.dbf", "_Invoice.dbf"}, {"Labels.dbf", "_Labels.dbf"}},
      {{"Labels.dbt", "_Labels.dbt"}, {"PaymentH.dbf", "_PaymentH.dbf"}, {"PaymentD.dbf", "_PaymentD.dbf"},
       {"Project.dbf", "_Project.dbf"}},
      {{"Project.dbt", "_Project.dbt"}, {"Slip.dbf", "_Slip.dbf"}, {"Slip.dbt", "_Slip.dbt"}},
      {{"Track.dbf", "_Track.dbf"}, {"Invoice.dbf", "_ArchiveH.dbf"}},
      {{"Slip.dbf", "_ArchiveD.dbf"}, {"Slip.dbt", "_ArchiveD.dbt"}},
  };
  return groups;
}

// Opens the freshly copied Setup table without creating it or an index, and fills its first
// record.
void writeSetup(const NewCompany& company) {
  qn::TQnTable setup("TblTemp");
  setup.TableLanguage = qn::TQnTableLanguage::tlAnsi;
  setup.CreateIfNotFound = false;
  setup.CreateIndex = qn::TCreateIndexType::ciNever;
  setup.SetTable(company.folder.native(), company.prefix + "_Setup.dbf");
  setup.Open();
  setup.First();
  setup.Edit();
  setup.FieldByName("COMPNAME").SetAsString(company.name);
  setup.FieldByName("MRVKEY").SetAsString("");
  setup.FieldByName("CWSTATUS").SetAsBoolean(false);
  setup.FieldByName("ACCTGTYPE").SetAsInteger(2);  // accrual basis
  setup.Post();
  setup.Close();
}

}  // namespace

// For example, "A-1 Plumbing Co." gives "A1PlumbingCo".
std::string CompanyPrefixOf(std::string_view name) {
  std::string prefix;
  for (char c : name)
    if (isAsciiLetterOrDigit(c)) prefix += c;
  return prefix;
}

CompanyLocation LocateCompany(const fs::path& path) {
  const fs::path folder = path.parent_path();
  const std::string file = path.filename().native();
  // For example, "data/Acme.hxf" gives "data" and "Acme", "Acme.v2.hxf" gives "Acme", and a bare
  // "Acme" gives "." and "Acme".
  return {folder.empty() ? "." : folder, file.substr(0, file.find('.'))};
}

const std::vector<std::string>& RequiredCompanyFiles() {
  static const std::vector<std::string> files = {
      "_Client.dbf",  "_Fund.dbf",     "_Slip.dbf",     "_Activity.dbf", "_Project.dbf",  "_Setup.dbf",   "_Track.dbf",
      "_PaymentD.dbf", "_PaymentH.dbf", "_Invoice.dbf", "_ArchiveH.dbf", "_ArchiveD.dbf", "_Client.dbt",  "_Slip.dbt",
      "_Activity.dbt", "_Setup.dbt",   "_Project.dbt",  "_Labels.dbt",   "_ArchiveD.dbt"};
  return files;
}

// Stops at the first file that is missing or unreadable.
bool HasRequiredFiles(const CompanyLocation& company) {
  for (const std::string& file : RequiredCompanyFiles())
    if (!readableFile(company.folder / (company.prefix + file))) return false;
  return true;
}

bool OpenCompany(Session& session, ini::IniFile& settings, qn::TQnTable& track, const fs::path& path) {
  const CompanyLocation company = LocateCompany(path);
  // Checked before any session value is set, so a failed open leaves the session as it was.
  if (!HasRequiredFiles(company)) return false;
  session.CompanyPrefix = company.prefix;
  session.CompanyFolder = company.folder;
  // Work left unfinished by a crash that could not be completed before is tried once more.
  RetryInterruptedWork();
  OpenTrackTable(session, track);
  {
    qn::TQnTable setup("TblTemp");
    if (OpenSetupTable(session, setup)) {
      setup.First();
      // A Setup table without records gives an empty company name.
      session.CurrentCompanyName = setup.Eof() ? std::string() : Trim(setup.FieldByName("COMPNAME").AsString());
    }
  }
  // Last, so a settings file that cannot be written leaves the company fully open.
  AddToRecentFiles(settings, company.folder / (company.prefix + ".hxf"));
  return true;
}

void CloseCompany(Session& session, qn::TQnTable& track) {
  // Track is closed before the company values are cleared.
  track.Close();
  session.CompanyPrefix.clear();
  session.CompanyFolder.clear();
  session.CurrentCompanyName.clear();
}

std::string UnableToLoad(const fs::path& path) { return "Unable to load Company " + os::pathText(path); }

std::string CannotBeLocated(const fs::path& path) {
  return "The selected company file, " + os::pathText(path) +
         ", Cannot be located.  Please select another company file.";
}

NewCompany MakeNewCompany(const std::string& name, const fs::path& folder) {
  return {name, os::folderPath(folder), CompanyPrefixOf(Trim(name))};
}

std::string NewCompanyProblem(const NewCompany& company) {
  // An empty prefix would make ".hxf" and "_Setup.dbf": a company that can never be opened.
  if (company.prefix.empty()) return "The company name must hold at least one letter or digit.";
  if (fs::exists(os::findExisting(company.companyFile()))) return os::pathText(company.companyFile()) + " already exists!";
  return {};
}

void CreateCompany(const Session& session, const NewCompany& company, const std::function<void()>& step) {
  std::error_code error;
  // Only one level is made; when the parent is missing, create_directory fails and this throws.
  if (!fs::is_directory(company.folder, error) && !fs::create_directory(company.folder, error))
    throw std::runtime_error("Unable to create " + os::pathText(company.folder));
  const fs::path templates = session.InstalledFolder / "Startfiles";
  auto copy = [&](const std::string& from, const std::string& to) {
    const fs::path target = company.folder / to;
    // A table made anew must not take over an index or memo file an earlier one left.
    if (to.ends_with(".dbf") && RemoveTableFiles(target).outcome != TableRemoval::Removed)
      throw std::runtime_error("Unable to create " + os::pathText(target));
    CopyFileContents(os::findExisting(templates / from), target);
  };
  // The company file is copied before the groups and gets no step of its own.
  copy("Defaulthxf.dbf", company.prefix + ".hxf");
  // Seven group steps plus the one after writeSetup give the eight calls of kNewCompanySteps.
  for (const std::vector<Copy>& group : templateGroups()) {
    for (const auto& [from, to] : group) copy(from, company.prefix + to);
    step();
  }
  writeSetup(company);
  step();
}

}  // namespace company
