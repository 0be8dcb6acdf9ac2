#include "company/billing/payroll.h"

#include <cmath>
#include <stdexcept>

#include "company/catalogue.h"
#include "company/export_fields.h"
#include "company/helpers.h"
#include "engine/storage/runtime.h"
#include "engine/storage/text.h"
#include "platform/os/errors.h"
#include "platform/os/replacing_file.h"

namespace company::billing {
namespace {

constexpr int kExpenseActivity = 3;
constexpr double kEmptyRangeDays = 3650;

std::string text(qn::TQnTable& table, const char* field) { return Trim(table.FieldByName(field).AsString()); }

}  // namespace

std::string PayrollHoursText(data::Currency hours, char decimalSeparator) {
  std::string digits = hours.ToString(4);
  while (digits.back() == '0') digits.pop_back();
  if (digits.back() == '.') digits.pop_back();
  for (char& c : digits)
    if (c == '.') c = decimalSeparator;
  return digits;
}

std::string PayrollLine(const std::string& ssn, const std::string& department, bool salaried, data::Currency hours,
                        char decimalSeparator) {
  const std::string h = PayrollHoursText(hours, decimalSeparator);
  return ssn + "\t" + department + "\t" + (salaried ? h + "\t" : "\t" + h);
}

std::pair<data::TDateTime, data::TDateTime> MonthOf(data::TDateTime day) {
  int year = 0, month = 0, d = 0;
  data::DecodeDate(day, year, month, d);
  const data::TDateTime next = month == 12 ? data::EncodeDate(year + 1, 1, 1) : data::EncodeDate(year, month + 1, 1);
  return {data::EncodeDate(year, month, 1), next - 1};
}

PayrollExport::PayrollExport(const Session& session) : session_(session) {}

bool PayrollExport::OpenTables() {
  if (!OpenStaffTable(session_, tblStaff_) || !OpenSlipTable(session_, tblSlip_) ||
      !OpenActivityTable(session_, tblActivity_))
    return false;
  tblSlip_.SetIndexName("SL_EMPLOY");
  tblActivity_.SetIndexName("ACTIVITY");
  return true;
}

std::vector<std::string> PayrollExport::TimekeeperIds() {
  std::vector<std::string> ids;
  tblStaff_.SetIndexName("EMPNUMBER");
  for (tblStaff_.First(); !tblStaff_.Eof(); tblStaff_.Next()) ids.push_back(text(tblStaff_, "EMPNUMBER"));
  return ids;
}

int PayrollExport::TimekeeperCount() { return tblStaff_.RecordCount(); }

std::vector<std::string> PayrollExport::Lines(const PayrollCriteria& criteria, char decimalSeparator,
                                              const std::function<void()>& advance) {
  const data::TDateTime today = CurrentDate();
  const data::TDateTime from = criteria.from != 0 ? criteria.from : today - kEmptyRangeDays;
  const data::TDateTime to = criteria.to != 0 ? criteria.to : today + kEmptyRangeDays;
  const std::string begin = qn::Upper(Trim(criteria.beginId)), end = qn::Upper(Trim(criteria.endId));

  // A slip of an activity the table lacks counts by its date alone, with no department.
  const auto qualifies = [&](std::string& department) {
    const data::TDateTime date = std::floor(tblSlip_.FieldByName("SL_DATEBEG").AsDateTime());
    if (date < from || date > to) return false;
    department.clear();
    if (!tblActivity_.FindKey(tblActivity_.KeyOf({{"ACTIVITY", text(tblSlip_, "SL_ACT")}}))) return true;
    department = text(tblActivity_, "ACTEXPACCT");
    return tblActivity_.FieldByName("ACTTYPE").AsInteger() != kExpenseActivity;
  };

  std::vector<std::string> lines;
  tblStaff_.SetIndexName("SSN");
  for (tblStaff_.First(); !tblStaff_.Eof(); tblStaff_.Next()) {
    if (advance) advance();
    const std::string id = text(tblStaff_, "EMPNUMBER"), ssn = text(tblStaff_, "SSN");
    const std::string upperId = qn::Upper(id);
    if (upperId < begin || upperId > end || ssn.empty()) continue;
    const bool salaried = text(tblStaff_, "EMPPAYTYPE") == "S";
    if (!tblSlip_.FindKey(tblSlip_.KeyOf({{"SL_EMPLOY", tblStaff_.FieldByName("EMPNUMBER").AsString()}}))) continue;
    data::Currency total;
    std::string department;
    // A field holding a separator would split its line: the record is named and nothing written.
    const auto add = [&](const std::string& lineDepartment, data::Currency hours) {
      if (HoldsSeparator(ssn, kPayrollField))
        throw std::runtime_error(ExportRecordRefusal("Social Security #", session_.Terms.TermTimekeeper + " " + id,
                                                     kPayrollField, FilePath()));
      if (HoldsSeparator(lineDepartment, kPayrollField))
        throw std::runtime_error(ExportRecordRefusal(
            "PR Expense Account", session_.Terms.TermActivity + " " + text(tblSlip_, "SL_ACT"), kPayrollField, FilePath()));
      lines.push_back(PayrollLine(ssn, lineDepartment, salaried, hours, decimalSeparator));
    };
    for (; !tblSlip_.Eof() && text(tblSlip_, "SL_EMPLOY") == id; tblSlip_.Next()) {
      if (!qualifies(department)) continue;
      const data::Currency hours = tblSlip_.FieldByName("SL_HOURS").AsCurrency();
      total += hours;
      if (criteria.detailed && hours > data::Currency()) add(department, hours);
    }
    if (!criteria.detailed && total > data::Currency()) add({}, total);
  }
  return lines;
}

void PayrollExport::Write(const std::vector<std::string>& lines) const {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  const std::string path = FilePath();
  if (const int error = os::replaceFileContents(path, bytes, os::Readers::OwnerOnly))
    throw os::DosError("Cannot write " + path + ": " + qn::ErrorText(static_cast<std::uint16_t>(error)), error);
}

}  // namespace company::billing
