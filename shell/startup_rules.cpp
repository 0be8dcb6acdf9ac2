/*
 * Decides, without a screen, the company path from the command line, which windows reopen at start
 * through per-window flags in the settings, and the files of the index repair. RepairIndexFiles is
 * the one list that the held-table check, the NUL blanking and the deletion all walk. The first
 * two swap each .mdx for the .dbf beside it.
 */
#include "shell/startup_rules.h"

#include <stdexcept>
#include <system_error>

#include "company/nul_text.h"
#include "company/settings.h"
#include "engine/storage/file_names.h"
#include "platform/os/codepage.h"
#include "platform/os/file.h"
#include "platform/os/paths.h"

namespace shell {
namespace {

// Any letter not listed falls to the reports key; in ReopenedWindows that is only 'R'.
const company::BoolSetting& OpenScreensKey(char letter) {
  namespace k = company::ini_keys;
  switch (letter) {
    case 'A': return k::OpenActivity;
    case 'C': return k::OpenClient;
    case 'T': return k::OpenStaff;
    case 'P': return k::OpenProject;
    case 'S': return k::OpenSlip;
    default: return k::OpenReports;
  }
}

std::string Trim(const std::string& text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  // Only blanks are trimmed, not tabs: "  /x y  " gives "/x y".
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

std::filesystem::path JoinCommandLine(const std::vector<std::string>& arguments) {
  if (arguments.empty() || arguments.front().empty()) return {};
  std::string joined;
  // Arguments the shell split at blanks are rejoined with single blanks, so a run of blanks in the
  // real path becomes one. Only the first seven count: "/a" to "i" gives "/a b c d e f g".
  for (std::size_t i = 0; i < arguments.size() && i < 7; ++i) joined += (i ? " " : "") + arguments[i];
  return Trim(joined);
}

const std::vector<ReopenedWindow>& ReopenedWindows() {
  static const std::vector<ReopenedWindow> windows{
      {'A', "FrmActivities", "ViewActivities1"}, {'C', "FrmClients", "ViewClients1"},
      {'T', "FrmEmployee", "ViewStaffMembers1"},  {'P', "FrmProject", "ViewProjects1"},
      {'S', "FrmTimeSlip", "InputTimeExpenseEntries1"}, {'R', "FrmReports", "PrintReportsButton"}};
  return windows;
}

std::string ReadReopenList(const ini::IniFile& settings) {
  std::string letters;
  for (const ReopenedWindow& window : ReopenedWindows())
    if (company::Read(settings, OpenScreensKey(window.letter))) letters += window.letter;
  return letters;
}

void WriteOpenScreens(ini::IniFile& settings, const std::vector<std::string>& openWindows) {
  for (const ReopenedWindow& window : ReopenedWindows()) {
    bool open = false;
    // Duplicate names and names outside the list change nothing. Every listed window is written,
    // so one that is absent is stored as closed.
    for (const std::string& name : openWindows) open = open || name == window.name;
    company::Write(settings, OpenScreensKey(window.letter), open);
  }
}

std::vector<std::filesystem::path> RepairIndexFiles(const company::Session& session) {
  std::vector<std::filesystem::path> files;
  // Without a company prefix, only the installed folder's Staff and Menu files are listed.
  if (!session.CompanyPrefix.empty())
    for (const char* table : {"Client", "Activity", "Project", "Slip", "Invoice", "PaymentD", "PaymentH", "Fund",
                              "Labels", "ArchiveH", "ArchiveD"})
      files.emplace_back(session.CompanyFolder / (session.CompanyPrefix + "_" + table + ".mdx"));
  files.emplace_back(session.InstalledFolder / "Staff.mdx");
  files.emplace_back(session.InstalledFolder / "Menu.mdx");
  return files;
}

std::string TableHeldByOthers(const company::Session& session) {
  for (std::filesystem::path file : RepairIndexFiles(session)) {
    file.replace_extension(".dbf");
    os::File table;
    // A table that cannot be opened is skipped rather than reported as held.
    if (table.open(os::findExisting(file), os::Access::ReadOnly, os::Share::DenyNone) != 0) continue;
    if (table.heldByOthers()) return file.filename().string();
  }
  return {};
}

std::string BlankRepairTablesNulText(const company::Session& session) {
  std::string blanked, failed;
  for (std::filesystem::path file : RepairIndexFiles(session)) {
    file.replace_extension(".dbf");
    if (!qn::FileExist(file.string())) continue;
    try {
      // A table that throws is recorded with its reason, and the remaining tables are still
      // processed.
      for (const std::string& record : company::BlankNulText(file)) blanked += "\n" + record;
    } catch (const std::runtime_error& error) {
      failed += "\n" + os::pathText(file) + ": " + error.what();
    }
  }
  std::string text;
  if (!blanked.empty())
    text = "Text that no index can hold (a NUL byte) was replaced by blanks in:" + blanked +
           "\nCheck these records and correct them where needed.";
  // The failures follow the blanking report, with a blank line between them only when both are
  // present.
  if (!failed.empty()) text += (text.empty() ? "" : "\n\n") + std::string("These tables could not be checked:") + failed;
  return text;
}

bool DeleteRepairIndexFiles(const company::Session& session) {
  bool deleted = true;
  for (const std::filesystem::path& file : RepairIndexFiles(session)) {
    std::error_code error;
    // The error_code overload reports a failure instead of throwing, so one failed deletion does
    // not stop the rest.
    std::filesystem::remove(os::findExisting(file), error);
    deleted = deleted && !error;
  }
  return deleted;
}

}  // namespace shell
