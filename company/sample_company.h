#pragma once
// The sample company the program opens on its first start, and the large company of the
// benchmarks, written from a fixed seed so every build ships the same data: firms (some
// with names outside ASCII, stored in Windows-1252), contacts, timekeepers, projects,
// activities and a year of slips with the invoices, payments and funds that follow from
// them. The tables' indexes are built through the table catalogue.
#include <filesystem>
#include <string>

namespace company {

struct SampleOptions {
  int clients = 0;      // 0: the hand-written firms only
  int slips = 0;        // 0: every timekeeper's working days of the year
  bool notes = true;    // memo notes on slips, clients and projects
  unsigned seed = 2002;
};

// Writes `folder`/`prefix`.hxf and the company's tables beside it, replacing old ones.
// Throws std::runtime_error on a failure.
void WriteSampleCompany(const std::filesystem::path& folder, const std::string& prefix, const SampleOptions& options);

// Writes the installed folder's Staff.dbf with the administrator and the timekeepers of the
// sample company's slips.
void WriteSampleStaff(const std::filesystem::path& installedFolder);

}  // namespace company
