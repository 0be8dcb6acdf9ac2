#include "company/conversion.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <set>
#include <stdexcept>

#include "company/catalogue.h"
#include "company/counters.h"
#include "company/file_copy.h"
#include "company/helpers.h"
#include "company/layouts.h"
#include "company/menu_rights.h"
#include "company/passwords.h"
#include "company/transaction.h"
#include "company/user_files.h"
#include "engine/dataset/qn_table.h"
#include "engine/storage/file_names.h"
#include "engine/storage/runtime.h"
#include "engine/storage/sync_batch.h"
#include "engine/storage/text.h"
#include "engine/storage/work_area.h"
#include "platform/data/currency.h"
#include "platform/os/codepage.h"
#include "platform/os/file.h"
#include "platform/os/paths.h"
#include "platform/os/replacing_file.h"

namespace company {
namespace {

namespace fs = std::filesystem;

// A failure of one step: the table it concerns and why.
struct StepFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A table of the company that cannot be copied or written (a full disk): nothing is converted.
struct ConversionRefused : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::string trimmed(data::DataSet& table, const char* field) { return Trim(table.FieldByName(field).AsString()); }

// A flag of the old tables: a logical field, or a number that is 1 when set.
bool flagSet(data::DataSet& table, const char* field) {
  data::Field& f = table.FieldByName(field);
  return f.DataType() == data::FieldType::Boolean ? f.AsBoolean() : f.AsInteger() == 1;
}

// NAME1 ... NAMEn (with `suffix` after the number).
std::vector<std::string> numbered(const std::string& name, int count, const std::string& suffix = "") {
  std::vector<std::string> names;
  for (int i = 1; i <= count; ++i) names.push_back(name + std::to_string(i) + suffix);
  return names;
}

std::vector<std::string> join(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Why the engine failed: the exception's text, else the engine's error, else `fallback`.
std::string reasonOf(const std::string& what, const std::string& fallback) {
  const std::string reason = !what.empty() ? what : qn::ErrorCode != 0 ? qn::GetErrorText() : fallback;
  qn::ErrorCode = 0;
  return reason;
}

// A source table, read-only: no index is made or used, nothing is created.
void openSource(qn::TQnTable& table, const fs::path& folder, const std::string& fileName) {
  table.Close();
  table.ReadOnly = true;
  table.CreateIfNotFound = false;
  table.CreateIndex = qn::TCreateIndexType::ciNever;
  table.IndexList.clear();
  table.TableLanguage = qn::TQnTableLanguage::tlAnsi;
  table.HideDeletedRecs = true;
  table.SetTable(folder.string() + "/", fileName);
  std::string reason;
  try {
    table.Open();
  } catch (const std::exception& error) {
    reason = error.what();
  }
  if (!table.Active()) {
    table.Close();
    throw StepFailure(fileName + ": " + reasonOf(reason, "the table cannot be opened"));
  }
}

// A company table through its catalogue opener (which shows why it failed).
void openTarget(bool (*opener)(const Session&, qn::TQnTable&), const Session& session, qn::TQnTable& table) {
  if (!opener(session, table)) throw ConversionRefused(table.DbfFileName() + ": the table cannot be opened");
}

// Writes one target record: `fill` sets its fields after Append (or Edit), then it is posted.
// A failure leaves no half record in the buffer; a post the engine refuses refuses the
// conversion.
template <class Fill>
void writeRecord(qn::TQnTable& target, bool append, Fill fill) {
  try {
    append ? target.Append() : target.Edit();
    fill();
  } catch (...) {
    if (target.State() != data::DataSetState::Browse) target.Cancel();
    throw;
  }
  try {
    target.Post();
  } catch (const std::exception& error) {
    if (target.State() != data::DataSetState::Browse) target.Cancel();
    throw ConversionRefused(target.DbfFileName() + ": " + reasonOf(error.what(), "the record cannot be written"));
  }
}

// A field of a table's layout as the engine opened it.
const qn::TFieldDesc* fieldOf(qn::TQnTable& table, const std::string& name) {
  for (const qn::TFieldDesc& f : qn::WorkAreas.at(static_cast<std::size_t>(table.AreaNumber()))->fields)
    if (qn::Upper(f.name) == name) return &f;
  return nullptr;
}

// The current record of a source table as stored. The engine reads what it cannot hold as
// something else (an unreadable date as a blank one, a number beyond 32 bits as the largest),
// so what the conversion refuses is looked for in these bytes.
class StoredRecord {
 public:
  explicit StoredRecord(qn::TQnTable& table)
      : table_(table), area_(*qn::WorkAreas.at(static_cast<std::size_t>(table.AreaNumber()))) {
    bytes_.resize(area_.recordLength);
    std::size_t got = 0;
    const int rc = area_.file.readAt(area_.recordOffset(table.RecNo()),
                                     {reinterpret_cast<std::uint8_t*>(bytes_.data()), bytes_.size()}, got);
    if (rc != 0 || got != bytes_.size()) throw std::runtime_error("record " + std::to_string(table.RecNo()) + " cannot be read");
  }
  // The field's bytes without the blanks that pad them (and the NULs some writers pad text
  // with; in a date they are damage).
  std::string_view field(const std::string& name) const {
    const qn::TFieldDesc& f = desc(name);
    std::string_view bytes = std::string_view(bytes_).substr(f.offset, f.width);
    while (!bytes.empty() && (bytes.back() == ' ' || (bytes.back() == '\0' && f.type == 'C'))) bytes.remove_suffix(1);
    return bytes;
  }
  char type(const std::string& name) const { return desc(name).type; }
  const qn::TFieldDesc& desc(const std::string& name) const {
    if (const qn::TFieldDesc* f = fieldOf(table_, name)) return *f;
    throw std::runtime_error("the field " + name + " is missing");
  }

 private:
  qn::TQnTable& table_;
  const qn::TWorkArea& area_;
  std::string bytes_;
};

// A stored date as dBase keeps it: blank, or a day of the calendar as YYYYMMDD.
bool readableDate(std::string_view stored) {
  if (stored.empty()) return true;
  if (stored.size() != 8 || stored.find_first_not_of("0123456789") != std::string_view::npos) return false;
  const auto number = [&](std::size_t at, std::size_t n) { return std::stoi(std::string(stored.substr(at, n))); };
  const int year = number(0, 4), month = number(4, 2), day = number(6, 2);
  constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return year >= 1 && month >= 1 && month <= 12 && day >= 1 && day <= kDays[month - 1] + (month == 2 && leap);
}

bool hasControlCharacter(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 32 || c == 127; });
}

// A stored value as a message shows it: control characters as "?", a long one cut to `shown`.
std::string inQuotes(std::string_view value, std::size_t shown = 40) {
  std::string text(value.substr(0, shown));
  std::replace_if(text.begin(), text.end(), [](char c) { return hasControlCharacter({&c, 1}); }, '?');
  return "\"" + text + (value.size() > shown ? "...\"" : "\"");
}

// Text as a field of `width` characters holds it: control characters (a NUL too, which would
// end it) become blanks, and what lies past the width is cut.
std::string fittedText(std::string_view stored, std::size_t width) {
  std::string text(stored.substr(0, width));
  std::replace_if(text.begin(), text.end(), [](char c) { return hasControlCharacter({&c, 1}); }, ' ');
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

// Why a stored number cannot be held by a field of the engine's kind `field` (its width and
// decimals; without decimals a 32-bit whole number); empty when it can. The engine would
// read a larger number as the largest it holds.
std::string numberUnfit(std::string_view stored, const qn::TFieldDesc& field) {
  const std::string_view text = stored.substr(std::min(stored.find_first_not_of(' '), stored.size()));
  if (text.empty()) return {};
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || end != text.data() + text.size()) return "is not a number";
  const int integerDigits = field.width - (field.decimals > 0 ? field.decimals + 1 : 0);
  double largest = std::pow(10.0, integerDigits) - std::pow(10.0, -field.decimals);
  if (field.decimals == 0) largest = std::min(largest, double{INT32_MAX});
  if (std::abs(value) <= largest) return {};
  char largestText[64];
  const auto written = std::to_chars(std::begin(largestText), std::end(largestText), largest,
                                     std::chars_format::fixed, field.decimals);
  return "is beyond the largest number the company holds there, " + std::string(largestText, written.ptr);
}

// The codes a copied field may hold: blank or 0, or from `first` to `last`.
struct CodeRange {
  const char* field;
  int first, last;
};
constexpr CodeRange kCodeRanges[] = {{"B_RATEDEF", 1, 5}, {"B_RATESRC", 1, 4}, {"SL_RATESRC", 1, 4}};

// What a step refuses in a source record besides unreadable dates and over-long memos, which
// every copied field is checked for.
struct Checks {
  std::vector<std::string> keys = {};      // the record's own ID, unique as the tags compare it
  std::vector<std::string> plain = {};     // IDs of other records and fields exported a line each
  std::vector<std::string> counters = {};  // next numbers
  std::vector<std::string> numbers = {};   // numbers copied to fields of other names
  std::vector<std::pair<std::string, std::string>> renamed = {};  // text copied to a field of another name
  bool keyNamesFiles = false;  // the ID is part of file names (a timekeeper's)
};

class Converter {
 public:
  Converter(Session& session, fs::path folder) : session_(session), folder_(std::move(folder)) {}

  void setup(StepOutcome& out);
  void activities(StepOutcome& out);
  void clients(StepOutcome& out);
  void timekeepers(StepOutcome& out);
  void counters(StepOutcome& out);
  void projects(StepOutcome& out);
  void slips(StepOutcome& out);
  void invoices(StepOutcome& out);
  void payments(StepOutcome& out);

  // The source table the step reads, named in a failure.
  const std::string& source() const { return source_; }

 private:
  // Why the current source record cannot be converted as it is; empty when it can. The
  // target is the table the record goes to.
  std::string refusal(const std::vector<std::string>& copied, const Checks& checks) {
    const StoredRecord stored(v3_);
    for (const std::string& name : checks.counters)
      if (!ParseCounter(stored.field(name))) return name + " " + inQuotes(stored.field(name)) + " is not a number from 0 to 99999999";
    for (const std::string& name : copied) {
      const char type = stored.type(name);
      if (type == 'D' && !readableDate(stored.field(name))) return name + " " + inQuotes(stored.field(name)) + " is no date";
      if (type == 'M' && v3_.FieldByName(name).AsString().size() > kLongestMemo)
        return "the memo " + name + " is longer than the " + IntText(static_cast<std::int64_t>(kLongestMemo)) + " bytes a memo may hold";
      if (type == 'N' || type == 'F') {
        const qn::TFieldDesc* target = fieldOf(newTable_, name);
        if (std::string why = numberUnfit(stored.field(name), target ? *target : stored.desc(name)); !why.empty())
          return name + " " + inQuotes(stored.field(name)) + " " + why;
      }
    }
    for (const std::string& name : checks.numbers)
      if (std::string why = numberUnfit(stored.field(name), stored.desc(name)); !why.empty())
        return name + " " + inQuotes(stored.field(name)) + " " + why;
    for (const CodeRange& code : kCodeRanges) {
      if (std::find(copied.begin(), copied.end(), code.field) == copied.end()) continue;
      const int value = v3_.FieldByName(code.field).AsInteger();
      if (value != 0 && (value < code.first || value > code.last))
        return std::string(code.field) + " " + inQuotes(stored.field(code.field)) + " is not a code from " +
               std::to_string(code.first) + " to " + std::to_string(code.last);
    }
    for (const auto* names : {&checks.keys, &checks.plain})
      for (const std::string& name : *names) {
        const std::string_view value = stored.field(name);
        if (hasControlCharacter(value)) return name + " " + inQuotes(value) + " holds a control character";
        if (const int width = newTable_.FieldByName(name).Size(); value.size() > static_cast<std::size_t>(width))
          return name + " " + inQuotes(value) + " is longer than the " + std::to_string(width) + " characters it may have";
      }
    if (checks.keyNamesFiles)
      for (const std::string& name : checks.keys)
        if (!IsFileNameId(stored.field(name)))
          return name + " " + inQuotes(stored.field(name)) + " is part of file names, so it cannot hold \"..\" or any of / \\ : * ? \" < > |";
    return {};
  }
  // The record's ID as the tags compare it (its key fields upper-cased, trimmed and joined).
  std::string key(const Checks& checks) {
    std::string joined;
    for (const std::string& name : checks.keys) joined += qn::Upper(trimmed(v3_, name.c_str())) + '\t';
    return joined;
  }
  // "record 3 (ACME)": the source record by its number and ID.
  std::string record(const Checks& checks) {
    std::string ids;
    for (const std::string& name : checks.keys) ids += (ids.empty() ? "" : " ") + inQuotes(trimmed(v3_, name.c_str()));
    return "record " + std::to_string(v3_.RecNo()) + (ids.empty() ? "" : " (" + ids + ")");
  }
  // True when the record may be converted; otherwise it is listed as refused. The texts of
  // `copied` that their fields cannot hold as they are are fitted, and listed as changed.
  bool accepted(const std::vector<std::string>& copied, const Checks& checks, StepOutcome& out) {
    std::string why = refusal(copied, checks);
    if (why.empty() && !checks.keys.empty() && !checks.keyNamesFiles && !keys_.insert(key(checks)).second)
      why = "an earlier record has the same ID";
    if (!why.empty()) out.refused.push_back(record(checks) + ": " + why);
    fitted_.clear();
    const StoredRecord stored(v3_);
    std::vector<std::pair<std::string, std::string>> texts;  // source and target field
    for (const std::string& name : copied) texts.emplace_back(name, name);
    texts.insert(texts.end(), checks.renamed.begin(), checks.renamed.end());
    for (const auto& [name, targetName] : texts) {
      const qn::TFieldDesc* target = fieldOf(newTable_, targetName);
      if (!why.empty() || stored.type(name) != 'C' || !target) continue;
      const std::string_view old = stored.field(name);
      const std::string text = fittedText(old, target->width);
      if (text == old) continue;
      fitted_[targetName] = text;
      out.changed.push_back(record(checks) + ": " + name + " " + inQuotes(old, old.size()) + " became " +
                            inQuotes(text, text.size()) + (name == targetName ? "" : " in " + targetName));
    }
    return why.empty();
  }
  // Copies `fields` of the current source record, the texts accepted() fitted as fitted.
  void copyFields(data::DataSet& from, data::DataSet& to, const std::vector<std::string>& fields) {
    for (const std::string& name : fields) copyField(from, name, to, name);
  }
  void copyField(data::DataSet& from, const std::string& source, data::DataSet& to, const std::string& target) {
    if (const auto text = fitted_.find(target); text != fitted_.end())
      to.FieldByName(target).SetAsString(text->second);
    else
      CopyFieldValue(from.FieldByName(source), to.FieldByName(target));
  }

  // Opens the source and walks it from its first record, calling `each` per record.
  template <class Each>
  void walk(const char* fileName, Each each) {
    source_ = fileName;
    openSource(v3_, folder_, fileName);
    for (v3_.First(); !v3_.Eof(); v3_.Next()) each();
  }
  // Appends one target record per accepted source record: `fields` copied, then `rest` sets
  // the others.
  template <class Rest>
  void appendEach(const char* fileName, StepOutcome& out, const std::vector<std::string>& fields, const Checks& checks,
                  Rest rest) {
    keys_.clear();
    walk(fileName, [&] {
      if (!accepted(fields, checks, out)) return;
      writeRecord(newTable_, true, [&] {
        copyFields(v3_, newTable_, fields);
        rest();
      });
      ++out.converted;
    });
  }
  // The first source record edits the target's one record.
  template <class Fill>
  void editFirst(const char* fileName, qn::TQnTable& target, StepOutcome& out, const std::vector<std::string>& fields,
                 const Checks& checks, Fill fill) {
    source_ = fileName;
    openSource(v3_, folder_, fileName);
    v3_.First();
    if (v3_.Eof() || !accepted(fields, checks, out)) return;
    target.First();
    if (target.Eof()) throw StepFailure(target.DbfFileName() + ": the table has no record");
    writeRecord(target, false, fill);
    ++out.converted;
  }

  Session& session_;
  fs::path folder_;
  std::string source_;
  std::set<std::string> keys_;  // the IDs the step converted
  std::map<std::string, std::string> fitted_;  // field, text: the current record's fitted texts
  qn::TQnTable v3_{"Tblv3"}, newTable_{"TblvNew"};
};

void Converter::setup(StepOutcome& out) {
  openTarget(OpenSetupTable, session_, newTable_);
  const std::vector<std::string> fields =
      join({{"COMPNAME", "COMPADD1", "COMPADD2", "COMPCITY", "COMPST", "COMPZIP", "COMPPH", "COMPFAX"},
            numbered("USERFIELD", 5),
            {"DEFTAXRATE", "INVMESS1"}});
  editFirst("crsetup.dbf", newTable_, out, fields, {}, [&] { copyFields(v3_, newTable_, fields); });
  session_.CurrentCompanyName = trimmed(newTable_, "COMPNAME");
}

void Converter::activities(StepOutcome& out) {
  openTarget(OpenActivityTable, session_, newTable_);
  appendEach("cract.dbf", out,
             join({{"ACTIVITY", "DESC", "TAXABLE", "TAXRATE", "FLATAMOUNT"}, numbered("ACTRATE", 5),
                   numbered("ACTRATED", 5)}),
             {.keys = {"ACTIVITY"}},
             [&] {
               newTable_.FieldByName("ACTTYPE").SetAsInteger(trimmed(v3_, "ACTTYPE") == "B" ? 1 : 3);
               newTable_.FieldByName("TAXRATENO").SetAsInteger(0);
               newTable_.FieldByName("DEFSTAT").SetAsInteger(2);
               newTable_.FieldByName("DEFHOURS").SetAsFloat(0);
             });
}

void Converter::clients(StepOutcome& out) {
  openTarget(OpenClientTable, session_, newTable_);
  std::vector<std::string> fields;
  for (const char* slot : {"D_ACT", "D_HOURS", "D_RATE", "D_TOTAL", "D_CYCLE", "D_EMPLOY", "D_PROJECT"})
    fields = join({fields, numbered(slot, 5)});
  fields = join({fields, numbered("B_RATE", 5), numbered("B_RATE", 5, "D"),
                 {"B_RATEDEF", "B_RATESRC", "NUMBER", "NAME", "SADD", "SADD2", "SCITY", "SSTATE", "SZIP", "PHONE",
                  "EXTENSION", "FAX", "CONTACT", "ACTIVE", "MISC1", "MISC2", "MISC3", "MEMO", "SETUPDATE", "BEEPER",
                  "CYCLE", "TERMS"}});
  Checks checks{.keys = {"NUMBER"}, .renamed = {{"MISC4", "MISC6"}, {"MISC5", "MISC7"}}};
  for (const char* slot : {"D_ACT", "D_EMPLOY", "D_PROJECT"}) checks.plain = join({checks.plain, numbered(slot, 5)});
  appendEach("crclient.dbf", out, fields, checks, [&] {
    copyField(v3_, "MISC4", newTable_, "MISC6");
    copyField(v3_, "MISC5", newTable_, "MISC7");
    newTable_.FieldByName("TAXABLE").SetAsBoolean(true);
  });
}

void Converter::timekeepers(StepOutcome& out) {
  // The old security records by timekeeper ID: password and level.
  std::map<std::string, std::pair<std::string, int>> security;
  walk("crempms.dbf", [&] {
    security[trimmed(v3_, "EMPNUMBER")] = {trimmed(v3_, "EMPPASS"), v3_.FieldByName("EMPLEVEL").AsInteger()};
  });
  openTarget(OpenStaffTable, session_, newTable_);
  std::set<std::string> ids;  // as the tag compares them
  for (newTable_.First(); !newTable_.Eof(); newTable_.Next()) ids.insert(qn::Upper(trimmed(newTable_, "EMPNUMBER")));
  const std::vector<std::string> fields =
      join({{"EMPNAME", "EMPNUMBER", "SSN"}, numbered("EMPRATE", 4, "D"), numbered("EMPRATE", 5)});
  const Checks checks{.keys = {"EMPNUMBER"}, .plain = {"SSN"}, .keyNamesFiles = true};
  walk("cremploy.dbf", [&] {
    const std::string id = trimmed(v3_, "EMPNUMBER");
    if (id == "000") return;  // the installation's administrator stays as it is
    if (!accepted(fields, checks, out)) return;
    if (!ids.insert(qn::Upper(id)).second) return out.skipped.push_back(id + " is already a timekeeper");
    const auto found = security.find(id);
    writeRecord(newTable_, true, [&] {
      copyFields(v3_, newTable_, fields);
      CopyFieldValue(v3_.FieldByName("EMTRATE5D"), newTable_.FieldByName("EMPRATE5D"));
      newTable_.FieldByName("EMPPAYTYPE").SetAsString("S");
      const int level = found == security.end() ? 1 : std::clamp(found->second.second, 1, kAdministratorLevel);
      newTable_.FieldByName("EMPLEVEL").SetAsInteger(level);
      SetStaffPassword(newTable_, found == security.end() ? "" : found->second.first);
    });
    ++out.converted;
  });
}

void Converter::counters(StepOutcome& out) {
  openTarget(OpenTrackTable, session_, newTable_);
  const std::vector<std::string> fields = {"NEXTSLIP", "NEXTINV"};
  editFirst("crtrack.dbf", newTable_, out, fields, {.counters = fields}, [&] { copyFields(v3_, newTable_, fields); });
}

void Converter::projects(StepOutcome& out) {
  openTarget(OpenProjectTable, session_, newTable_);
  appendEach("crprojct.dbf", out,
             {"PJ_CODE", "PJ_DESC", "PJ_CLIENT", "PJ_ESTDATE", "PJ_ESTHOUR", "PJ_ESTCOST", "PJ_STARTDT", "PJ_TOTHOUR",
              "PJ_DONEDT", "PJ_TOTCHG"},
             {.keys = {"PJ_CLIENT", "PJ_CODE"}}, [] {});
}

void Converter::slips(StepOutcome& out) {
  openTarget(OpenSlipTable, session_, newTable_);
  appendEach("crslip.dbf", out,
             {"SL_CLIENT", "SL_NUMBER", "SL_ACT", "SL_RATESRC", "SL_DATEBEG", "SL_TIMEBEG", "SL_TIMEEND", "SL_HOURS",
              "SL_RATE", "SL_TOTAL", "SL_EMPLOY", "SL_PROJECT", "SL_TAXABLE", "SL_DESCINT", "SL_DESCCLN", "SL_INVOICE",
              "SL_EXPAMT"},
             {.plain = {"SL_CLIENT", "SL_ACT", "SL_EMPLOY", "SL_PROJECT"}},
             [&] {
               newTable_.FieldByName("SL_ACCTIME").SetAsFloat(0);
               newTable_.FieldByName("SL_TIMERON").SetAsInteger(0);
               const int status = flagSet(v3_, "SL_BILLED") ? 9 : flagSet(v3_, "SL_DONE") ? 2 : 0;
               newTable_.FieldByName("SL_STATUS").SetAsInteger(status);
             });
}

void Converter::invoices(StepOutcome& out) {
  openTarget(OpenInvoiceTable, session_, newTable_);
  appendEach("crinvoic.dbf", out, {"INV_CLIENT", "INV_NUMBER", "INV_DATE", "INV_TAXAMT", "INV_DUE"},
             {.plain = {"INV_CLIENT"}}, [&] {
    const data::Currency total = v3_.FieldByName("INV_TOTAL").AsCurrency();
    newTable_.FieldByName("INV_OTOTAL").SetAsCurrency(total);
    newTable_.FieldByName("INV_UTOTAL").SetAsCurrency(total - v3_.FieldByName("INV_PAID").AsCurrency());
    newTable_.FieldByName("POSTEDSTAT").SetAsInteger(0);
    newTable_.FieldByName("STMTPRINT").SetAsBoolean(false);
  });
}

void Converter::payments(StepOutcome& out) {
  qn::TQnTable details("TblvNewTemp");
  openTarget(OpenPaymentHTable, session_, newTable_);
  openTarget(OpenPaymentDTable, session_, details);
  long unique = 0;
  const std::vector<std::string> fields = {"PMT_CLIENT", "PMT_CHECK", "PMT_DESC", "PMT_AMOUNT", "PMT_DATE"};
  walk("crpmt.dbf", [&] {
    if (!accepted(fields, {.plain = {"PMT_CLIENT"}, .numbers = {"PMT_INVOIC"}}, out)) return;
    ++unique;
    writeRecord(newTable_, true, [&] {
      copyFields(v3_, newTable_, fields);
      newTable_.FieldByName("PMT_TYPE").SetAsInteger(1);
      newTable_.FieldByName("PMT_ADJ").SetAsCurrency(data::Currency());
      newTable_.FieldByName("PMT_FUND").SetAsCurrency(data::Currency());
      newTable_.FieldByName("POSTEDSTAT").SetAsInteger(0);
      newTable_.FieldByName("STMTPRINT").SetAsBoolean(false);
      newTable_.FieldByName("PMT_UNIQUE").SetAsFloat(static_cast<double>(unique));
    });
    writeRecord(details, true, [&] {
      details.FieldByName("UNIQUE").SetAsFloat(static_cast<double>(unique));
      CopyFieldValue(v3_.FieldByName("PMT_AMOUNT"), details.FieldByName("AMTPOSTED"));
      CopyFieldValue(v3_.FieldByName("PMT_INVOIC"), details.FieldByName("INVNUM"));
    });
    ++out.converted;
  });
}

using Step = void (Converter::*)(StepOutcome&);

struct StepDef {
  const char* status;
  Step run;
};

const std::vector<StepDef>& steps() {
  static const std::vector<StepDef> all = {
      {"Converting Company Settings...", &Converter::setup},
      {"Converting Activities...", &Converter::activities},
      {"Converting Clients...", &Converter::clients},
      {"Converting Timekeepers...", &Converter::timekeepers},
      {"Converting Unique Numbers...", &Converter::counters},
      {"Converting Projects...", &Converter::projects},
      {"Converting Time Slips...", &Converter::slips},
      {"Converting Invoices...", &Converter::invoices},
      {"Converting Payments...", &Converter::payments},
  };
  return all;
}

// "Converting Activities..." names the step "Activities".
std::string stepName(const std::string& status) {
  constexpr std::string_view lead = "Converting ", tail = "...";
  return status.substr(lead.size(), status.size() - lead.size() - tail.size());
}

std::string records(int n) { return std::to_string(n) + (n == 1 ? " record" : " records"); }

// The tables the steps write, each through its opener.
struct Target {
  Table kind;
  bool (*open)(const Session&, qn::TQnTable&);
};
constexpr Target kTargets[] = {{Table::Staff, OpenStaffTable},       {Table::Setup, OpenSetupTable},
                               {Table::Activity, OpenActivityTable}, {Table::Client, OpenClientTable},
                               {Table::Track, OpenTrackTable},       {Table::Project, OpenProjectTable},
                               {Table::Slip, OpenSlipTable},         {Table::Invoice, OpenInvoiceTable},
                               {Table::PaymentH, OpenPaymentHTable}, {Table::PaymentD, OpenPaymentDTable}};

// The steps write into copies of the company's tables in a folder beside them (and beside the
// installed folder's Staff table); one transaction of renames then puts every copy in place.
// Stopped at any point before that transaction's journal is written, the conversion leaves
// the company as it was (a copy left behind is cleared by the next conversion); after it,
// the next open completes the renames. The installed Staff table, which the login opens
// before any company, is put in place by one rename of its table alone: its copy names no
// index, so the next open rebuilds the index beside it, and no open finds the old index with
// the new table.
class StagedTables {
 public:
  explicit StagedTables(const Session& session)
      : session_(session),
        company_(session.CompanyFolder / (session.CompanyPrefix + "_Conversion")),
        installed_(session.InstalledFolder / (session.CompanyPrefix + "_Conversion")) {}
  ~StagedTables() {
    if (!placed_) discard();
  }
  StagedTables(const StagedTables&) = delete;
  StagedTables& operator=(const StagedTables&) = delete;

  // Copies every table the steps write; the session that opens the copies. Throws
  // ConversionRefused.
  Session copy() {
    discard();
    std::error_code error;
    fs::create_directories(company_, error);
    if (!error) fs::create_directories(installed_, error);
    if (error) throw ConversionRefused(os::pathText(company_) + ": " + error.message());
    for (const Target& target : kTargets) {
      qn::TQnTable table("TblvCheck");
      if (!target.open(session_, table)) throw ConversionRefused(Layout(target.kind).name + ": the table cannot be opened");
      table.Close();
      const bool installed = target.kind == Table::Staff;
      const std::string base =
          installed ? (session_.InstalledFolder / Layout(target.kind).name).string()
                    : (session_.CompanyFolder / (session_.CompanyPrefix + "_" + Layout(target.kind).name)).string();
      for (const char* extension : {".dbf", ".dbt", ".mdx"}) {
        if (!qn::FileExist(base + extension) || (installed && std::string_view(extension) == ".mdx")) continue;
        const fs::path file = os::findExisting(base + extension);
        const fs::path copy = (installed ? installed_ : company_) / file.filename();
        try {
          CopyFileContents(file, copy);
        } catch (const FileCopyError& refused) {
          throw ConversionRefused(refused.what());
        }
        files_.push_back({copy, file});
      }
    }
    Session staged = session_;
    staged.CompanyFolder = company_;
    staged.InstalledFolder = installed_;
    return staged;
  }

  // Puts the copies in place as one transaction. Throws ConversionRefused or
  // TransactionRefused (nothing changed), or TransactionIncomplete (the next open completes it).
  void place() {
    unindexStaff();
    for (const fs::path& folder : {company_, installed_})
      if (const int rc = os::syncFolder(folder); rc != 0)
        throw ConversionRefused("the converted tables could not be written: " + qn::ErrorText(static_cast<std::uint16_t>(rc)));
    Transaction transaction(session_, "conversion");
    for (const auto& [copy, file] : files_) transaction.StageRename(copy, file);
    try {
      transaction.Commit();
    } catch (const TransactionIncomplete&) {
      placed_ = true;  // the journal holds the copies now
      throw;
    }
    placed_ = true;
  }

 private:
  // The Staff copy's index goes, and its header names none.
  void unindexStaff() {
    const std::string staff = (installed_ / (Layout(Table::Staff).name + ".dbf")).string();
    std::error_code ignored;
    fs::remove(os::findExisting(qn::ForceExt(staff, "MDX")), ignored);
    try {
      ClearProductionIndexFlag(staff);
    } catch (const std::runtime_error& refused) {
      throw ConversionRefused(refused.what());
    }
  }

  void discard() {
    std::error_code ignored;
    fs::remove_all(company_, ignored);
    fs::remove_all(installed_, ignored);
  }

  const Session& session_;
  fs::path company_, installed_;
  std::vector<std::pair<fs::path, fs::path>> files_;  // copy, the file it replaces
  bool placed_ = false;
};

}  // namespace

const std::vector<std::string>& ConversionSteps() {
  static const std::vector<std::string> texts = [] {
    std::vector<std::string> all;
    for (const StepDef& step : steps()) all.push_back(step.status);
    return all;
  }();
  return texts;
}

bool HasSourceData(const fs::path& folder) {
  std::error_code error;
  return fs::is_regular_file(os::findExisting(folder / "crsetup.dbf"), error);
}

std::string CompanyContents(const Session& session) {
  struct Kind {
    bool (*open)(const Session&, qn::TQnTable&);
    std::string name;
  };
  const Kind kinds[] = {{OpenClientTable, session.Terms.TermClients},
                        {OpenActivityTable, session.Terms.TermActivities},
                        {OpenProjectTable, session.Terms.TermProjects},
                        {OpenSlipTable, "Time Slips"},
                        {OpenInvoiceTable, "Invoices"},
                        {OpenPaymentHTable, "Payments"}};
  std::string held;
  for (const Kind& kind : kinds) {
    qn::TQnTable table("TblvNew");
    if (!kind.open(session, table))
      return "Unable to check whether the company is empty: " + table.DbfFileName() + " cannot be opened.";
    table.First();
    if (!table.Eof()) held += (held.empty() ? "" : ", ") + kind.name;
  }
  if (held.empty()) return {};
  return "The open company already holds data (" + held +
         ").  Convert your v3.x data into a new, empty company, so that nothing is converted twice.";
}

namespace {

std::size_t countOf(const std::vector<StepOutcome>& steps, std::vector<std::string> StepOutcome::*list) {
  std::size_t n = 0;
  for (const StepOutcome& step : steps) n += (step.*list).size();
  return n;
}

}  // namespace

bool ConversionOutcome::complete() const {
  return refusal.empty() &&
         std::all_of(steps.begin(), steps.end(), [](const StepOutcome& s) { return s.failure.empty() && s.refused.empty(); });
}

std::string ConversionOutcome::Summary() const {
  std::string text = refusal;
  for (const StepOutcome& step : steps) {
    if (!text.empty()) text += '\n';
    text += step.name + ": " + records(step.converted);
    for (const std::string& skipped : step.skipped) text += "; skipped " + skipped;
    for (const std::string& changed : step.changed) text += "; changed " + changed;
    for (const std::string& refused : step.refused) text += "; refused " + refused;
    if (!step.failure.empty()) text += "; FAILED: " + step.failure;
  }
  const std::size_t changed = countOf(steps, &StepOutcome::changed), refused = countOf(steps, &StepOutcome::refused);
  if (changed + refused > 0)
    text += "\nIn all: " + std::to_string(changed) + (changed == 1 ? " value" : " values") + " changed, " +
            records(static_cast<int>(refused)) + " refused.";
  return text;
}

ConversionOutcome ConvertData(Session& session, const fs::path& folder,
                              const std::function<void(const std::string& status)>& beforeStep) {
  ConversionOutcome outcome;
  StagedTables staged(session);
  try {
    Session target = staged.copy();
    {
      // Every copy is synced once, before the renames' journal is written.
      qn::SyncBatch batch;
      Converter converter(target, folder);
      for (const StepDef& step : steps()) {
        if (!outcome.steps.empty() && beforeStep) beforeStep(step.status);
        StepOutcome& out = outcome.steps.emplace_back();
        out.name = stepName(step.status);
        try {
          (converter.*step.run)(out);
        } catch (const StepFailure& failure) {
          out.failure = failure.what();
        } catch (const ConversionRefused&) {
          throw;
        } catch (const std::exception& error) {
          out.failure = converter.source() + ": " + reasonOf(error.what(), "the step failed");
        }
        qn::ErrorCode = 0;
      }
      if (const int rc = batch.Finish(); rc != 0)
        throw ConversionRefused("the converted tables could not be written: " + qn::ErrorText(static_cast<std::uint16_t>(rc)));
    }
    staged.place();
    session.CurrentCompanyName = target.CurrentCompanyName;
    const fs::path list = session.CompanyFolder / (session.CompanyPrefix + "_Conversion.txt");
    if (os::replaceFileContents(list, os::utf8From1252(outcome.Summary() + "\n")) == 0) outcome.listFile = list;
  } catch (const ConversionRefused& refused) {
    qn::ErrorCode = 0;
    outcome.refusal = std::string("The conversion was not done: ") + refused.what() + "  Nothing was changed.";
  } catch (const TransactionRefused& refused) {
    outcome.refusal = refused.what();
  } catch (const TransactionIncomplete& unfinished) {
    outcome.refusal = unfinished.what();
  }
  return outcome;
}

}  // namespace company
