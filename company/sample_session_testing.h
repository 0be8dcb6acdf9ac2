#pragma once
// Test support: a session on a copy of the shipped sample company, with the installed
// folder's Staff table, in a scratch folder.
#include <filesystem>

#include "company/session.h"

namespace company_testing {

// `data`: the shipped data folder (CORRINDEL_DATA_DIR).
inline company::Session SampleSession(const std::filesystem::path& scratch, const std::filesystem::path& data) {
  namespace fs = std::filesystem;
  const fs::path company = scratch / "Sample", installed = scratch / "installed";
  fs::copy(data / "Sample", company);
  fs::create_directories(installed);
  for (const auto& entry : fs::directory_iterator(data))
    if (entry.is_regular_file() && entry.path().stem() == "Staff") fs::copy_file(entry.path(), installed / entry.path().filename());
  company::Session session;
  session.CompanyFolder = company.string() + "/";
  session.CompanyPrefix = "SampleCompany";
  session.CurrentCompanyName = "Sample Company";
  session.InstalledFolder = installed.string() + "/";
  session.SettingsIniName = "Corrindel.ini";
  session.Terms = {"Client", "Clients", "Activity", "Activities", "Project", "Projects", "Timekeeper", "Timekeepers"};
  return session;
}

}  // namespace company_testing
