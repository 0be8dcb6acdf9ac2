/*
 * Builds the payroll time file by walking staff records in SSN order. For timekeepers inside the
 * ID range it gathers their slips of the date range, keyed by SL_EMPLOY, and drops expense
 * activities. Each timekeeper's hours then become one line, or one line per slip. OpenTables must
 * run before TimekeeperIds or Lines. Lines leaves the staff table in SSN order, while
 * TimekeeperIds leaves it in ID order.
 */
#include "company/billing/payroll.h"

#include <algorithm>
#include <map>
#include <optional>
#include <stdexcept>

#include "company/catalogue.h"
#include "company/dated_slips.h"
#include "company/export_fields.h"
#include "company/helpers.h"
#include "engine/storage/runtime.h"
#include "engine/storage/text.h"
#include "platform/os/errors.h"
#include "platform/os/replacing_file.h"

namespace company::billing {
namespace {

constexpr int kExpenseActivity = 3;
// An empty date picker reaches this many days either side of today.
constexpr double kEmptyRangeDays = 3650;

std::string text(qn::TQnTable& table, const char* field) { return Trim(table.FieldByName(field).AsString()); }

}  // namespace

// Cuts the four-place text back to its shortest form. 7.5 gives "7.5000", then "7.5". 100 gives
// "100.0000", then "100.", then "100", since the zero loop stops at the point.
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
  // Both forms keep four fields: ("111", "D1", true, 8) gives "111\tD1\t8\t", and with false it
  // gives "111\tD1\t\t8".
  return ssn + "\t" + department + "\t" + (salaried ? h + "\t" : "\t" + h);
}

std::pair<data::TDateTime, data::TDateTime> MonthOf(data::TDateTime day) {
  int year = 0, month = 0, d = 0;
  data::DecodeDate(day, year, month, d);
  // The day before the next month's first is this month's last. For 14 Feb 2004 the next first is
  // 1 Mar 2004, so the range ends on 29 Feb. December rolls into January of the next year.
  const data::TDateTime next = month == 12 ? data::EncodeDate(year + 1, 1, 1) : data::EncodeDate(year, month + 1, 1);
  return {data::EncodeDate(year, month, 1), next - 1};
}

PayrollExport::PayrollExport(const Session& session) : session_(session) {}

bool PayrollExport::OpenTables() {
  if (!OpenStaffTable(session_, tblStaff_) || !OpenSlipTable(session_, tblSlip_) ||
      !OpenActivityTable(session_, tblActivity_))
    return false;
  // The activity lookup in Lines seeks by code under this index.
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
  // Each staff ID is trimmed and upper-cased the same way before the comparison, so the range "
  // baker" to "baker " takes BAKER alone.
  const std::string begin = qn::Upper(Trim(criteria.beginId)), end = qn::Upper(Trim(criteria.endId));

  struct Timekeeper {
    std::string id, ssn;
    bool salaried;
  };
  struct Activity {
    std::string code, department;
    bool expense = false;
  };
  struct Slip {
    int record;
    data::Currency hours;
    const Activity* activity;
  };
  // Each code looked up once; one the table lacks counts by its date alone, with no department.
  std::map<std::string, Activity> activities;
  const auto activityOf = [&](const std::string& code) -> const Activity& {
    // try_emplace adds each code once, and later slips reuse the cached entry. Map nodes keep
    // their addresses, so the Activity pointers stored in slips stay valid as more codes arrive.
    const auto [at, added] = activities.try_emplace(code);
    if (added) {
      at->second.code = code;
      if (tblActivity_.FindKey(tblActivity_.KeyOf({{"ACTIVITY", code}}))) {
        at->second.department = text(tblActivity_, "ACTEXPACCT");
        at->second.expense = tblActivity_.FieldByName("ACTTYPE").AsInteger() == kExpenseActivity;
      }
    }
    return at->second;
  };

  // The timekeepers of the file in SSN order, and those out of its ID range as nullopt.
  std::vector<std::optional<Timekeeper>> timekeepers;
  // The qualifying slips of each timekeeper, by SL_EMPLOY as its tag keys it (trailing blanks
  // aside: the IDs are stored as they are keyed).
  std::map<std::string, std::vector<Slip>> slipsOf;
  tblStaff_.SetIndexName("SSN");
  for (tblStaff_.First(); !tblStaff_.Eof(); tblStaff_.Next()) {
    const std::string id = tblStaff_.FieldByName("EMPNUMBER").AsString(), ssn = text(tblStaff_, "SSN");
    const std::string upperId = qn::Upper(Trim(id));
    // A skipped timekeeper still takes a slot, so advance is called once per staff record whatever
    // the range.
    if (upperId < begin || upperId > end || ssn.empty()) {
      timekeepers.emplace_back();
      continue;
    }
    timekeepers.push_back(Timekeeper{id, ssn, text(tblStaff_, "EMPPAYTYPE") == "S"});
    // The empty entry under the untrimmed ID marks whose slips are gathered; a slip of anybody
    // else finds no entry and is dropped.
    slipsOf[id];
  }

  VisitSlipsDated(tblSlip_, from, to, [&] {
    const auto owner = slipsOf.find(tblSlip_.FieldByName("SL_EMPLOY").AsString());
    if (owner == slipsOf.end()) return;
    const Activity& activity = activityOf(text(tblSlip_, "SL_ACT"));
    // Expense slips never enter the list, so they count in neither the detailed lines nor the
    // total.
    if (activity.expense) return;
    // Equal keys stand in record order: the tag's order within a timekeeper.
    owner->second.push_back({tblSlip_.RecNo(), tblSlip_.FieldByName("SL_HOURS").AsCurrency(), &activity});
  });

  std::vector<std::string> lines;
  for (const std::optional<Timekeeper>& timekeeper : timekeepers) {
    if (advance) advance();
    if (!timekeeper) continue;
    std::vector<Slip>& slips = slipsOf[timekeeper->id];
    // Record numbers are distinct, so this sort restores record order whatever order the visit
    // delivered the slips in.
    std::sort(slips.begin(), slips.end(), [](const Slip& a, const Slip& b) { return a.record < b.record; });
    // A field holding a separator would split its line: the record is named and nothing written.
    const auto add = [&](const Activity* activity, data::Currency hours) {
      // The SSN is checked before the department. A throw here abandons every line built so far,
      // since the vector is only returned at the end.
      if (HoldsSeparator(timekeeper->ssn, kPayrollField))
        throw std::runtime_error(ExportRecordRefusal("Social Security #",
                                                     session_.Terms.TermTimekeeper + " " + Trim(timekeeper->id),
                                                     kPayrollField, FilePath()));
      const std::string department = activity ? activity->department : std::string();
      if (HoldsSeparator(department, kPayrollField))
        throw std::runtime_error(ExportRecordRefusal("PR Expense Account", session_.Terms.TermActivity + " " + activity->code,
                                                     kPayrollField, FilePath()));
      lines.push_back(PayrollLine(timekeeper->ssn, department, timekeeper->salaried, hours, decimalSeparator));
    };
    // Every gathered slip adds to the total, zero-hour slips included, but only positive hours
    // write. ADAMS's 6 and 4 March hours give two detailed lines or one summary line of 10. DIAZ's
    // lone 0-hour slip writes nothing.
    data::Currency total;
    for (const Slip& slip : slips) {
      total += slip.hours;
      if (criteria.detailed && slip.hours > data::Currency()) add(slip.activity, slip.hours);
    }
    if (!criteria.detailed && total > data::Currency()) add(nullptr, total);
  }
  return lines;
}

void PayrollExport::Write(const std::vector<std::string>& lines) const {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  const std::filesystem::path path = FilePath();
  // A nonzero return is the failure's error code, carried into both the message and the thrown
  // error.
  if (const int error = os::replaceFileContents(path, bytes, os::Readers::OwnerOnly))
    throw os::DosError("Cannot write " + os::pathText(path) + ": " + qn::ErrorText(static_cast<std::uint16_t>(error)), error);
}

}  // namespace company::billing
