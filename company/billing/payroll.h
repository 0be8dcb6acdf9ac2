#pragma once
// The payroll time export: the hours timekeepers recorded on slips, as "TimeCloc.txt" in the
// installed folder for a payroll system to import.
//
// One line per timekeeper (summarized) or per slip with hours (detailed), CR LF each, four
// TAB-separated fields: the SSN, the department (the slip activity's ACTEXPACCT in the
// detailed form, else empty), then the hours in the third field for a salaried timekeeper
// (EMPPAYTYPE "S") or in the fourth for anybody else. Expense activities (type 3) carry no
// working time and are left out; slips count whatever their status. A timekeeper without an
// SSN is skipped. The file holds Social Security numbers: it is replaced whole and only its
// owner may read it.
#include <functional>
#include <string>
#include <vector>

#include "company/session.h"
#include "engine/dataset/qn_table.h"
#include "platform/data/currency.h"
#include "platform/data/date_time.h"

namespace company::billing {

struct PayrollCriteria {
  std::string beginId, endId;  // timekeeper IDs, both included, compared without regard to case
  // The slip dates, both included; 0 (an empty picker) reaches ten years from today.
  data::TDateTime from = 0, to = 0;
  bool detailed = false;
};

// The hours as their shortest decimal text ("7.5", "8", "0.25") with `decimalSeparator`.
std::string PayrollHoursText(data::Currency hours, char decimalSeparator);
// One line of the file, without its line end.
std::string PayrollLine(const std::string& ssn, const std::string& department, bool salaried,
                        data::Currency hours, char decimalSeparator);

// The first and the last day of the month `day` falls in.
std::pair<data::TDateTime, data::TDateTime> MonthOf(data::TDateTime day);

class PayrollExport {
 public:
  explicit PayrollExport(const Session& session);
  // Staff, Slip and Activity (by ACTIVITY) through the catalogue.
  bool OpenTables();
  // Every timekeeper's ID in ID order.
  std::vector<std::string> TimekeeperIds();
  int TimekeeperCount();

  // The lines of the file, timekeepers in SSN order and each one's slips in record order;
  // `advance` is called once per timekeeper. Only the slips of the date range are read.
  std::vector<std::string> Lines(const PayrollCriteria& criteria, char decimalSeparator,
                                 const std::function<void()>& advance = {});
  std::filesystem::path FilePath() const { return session_.InstalledFolder / "TimeCloc.txt"; }
  // Writes the lines with CR LF; a failure throws os::DosError and leaves the old file.
  void Write(const std::vector<std::string>& lines) const;

 private:
  const Session& session_;
  qn::TQnTable tblStaff_{"TblStaff"}, tblSlip_{"TblSlip"}, tblActivity_{"TblActivity"};
};

}  // namespace company::billing
