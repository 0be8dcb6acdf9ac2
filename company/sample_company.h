#pragma once
// The sample company the program opens on its first start, and the large company of the
// benchmarks, written from a fixed seed: firms (some with names outside ASCII, stored in
// Windows-1252), contacts, timekeepers, projects, activities and a year of slips with the
// invoices, payments, funds, project totals and queued labels that follow from them by the
// program's own rules. The year ends on the day it is written for: last month's work waits
// to be billed and this month's is open. Only the dates depend on that day, so every build
// of one day ships the same data and every day the same figures. The tables' indexes are
// built through the table catalogue.
#include <filesystem>
#include <string>

#include "platform/data/date_time.h"

namespace company {

struct SampleOptions {
  int clients = 0;      // 0: the hand-written firms only
  int slips = 0;        // 0: every timekeeper's working days of the year
  bool notes = true;    // memo notes on slips, clients and projects
  unsigned seed = 2002;
  data::TDateTime today = 0;  // the day the sample is written for; 0: the current date
};

// Writes `folder`/`prefix`.hxf and the company's tables beside it, replacing old ones.
// Throws std::runtime_error on a failure.
void WriteSampleCompany(const std::filesystem::path& folder, const std::string& prefix, const SampleOptions& options);

// Writes the installed folder's Staff.dbf with the administrator and the timekeepers of the
// sample company's slips.
void WriteSampleStaff(const std::filesystem::path& installedFolder);

}  // namespace company
