/*
 * Moves the records of the remote data file into five engine virtual files and back. RemoteFields
 * binds a section's columns to the fields of whichever work area is selected when it is built, and
 * copies a RemoteRecord into or out of that area's record buffer. Load appends each parsed record
 * through it with plain engine calls. Save walks each area and hands the records to
 * RemoteDataWriter, and ResetTimeEntries rebuilds the lists. All three run inside Quiet, while the
 * constructor sets the sort keys, the insert and post rules, and the unsaved flag that every post
 * or delete raises.
 */
#include "company/remote_tables.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include "engine/storage/dates.h"
#include "engine/storage/field_access.h"
#include "engine/storage/navigation.h"
#include "engine/storage/record.h"
#include "engine/storage/record_commands.h"
#include "engine/storage/runtime.h"
#include "engine/storage/work_area.h"
#include "platform/os/codepage.h"

namespace company {
namespace {

// Numbers with decimals hold Number and numbers without decimals hold Whole, so an 'N' field of 2
// digits and 0 decimals fits Whole, not Number. 'L' holds YesNo and 'D' holds Date. Every other
// form, status included, needs a character field.
bool fits(RemoteForm form, char type, int decimals) {
  const bool number = type == 'N' || type == 'F';
  switch (form) {
    case RemoteForm::Number: return number && decimals > 0;
    case RemoteForm::Whole: return number && decimals == 0;
    case RemoteForm::YesNo: return type == 'L';
    case RemoteForm::Date: return type == 'D';
    default: return type == 'C';
  }
}

// Reads n characters starting at `at` as a decimal number, and from_chars leaves v at 0 when they
// hold no digits. For "20260315", part(0,4) is 2026, part(4,2) is 3 and part(6,2) is 15. The text
// must hold at + n characters.
int part(const std::string& text, std::size_t at, std::size_t n) {
  int v = 0;
  std::from_chars(text.data() + at, text.data() + at + n, v);
  return v;
}

// The ID a sorted list is ordered by.
// The name each table carries (nothing is read from or written to such a file) and the ID
// a sorted list is ordered by, in section order.
struct TableOf {
  const char* name;
  const char* id;
};
// Indexed by the section's integer value, so the entries follow RemoteSection's order. Slips have
// no ID, so that table gets no sort key and keeps records in the order they were appended.
constexpr TableOf kTables[] = {{"vclient.dbf", "NUMBER"},  {"vactivity.dbf", "ACTIVITY"},
                               {"vstaff.dbf", "EMPNUMBER"}, {"vproject.dbf", "PJ_CODE"},
                               {"vslip.dbf", nullptr}};

void setStatus(data::DataSet& table, const char* status) { table.FieldByName("REMOTESTAT").SetAsString(status); }

// A posted change of a record that came from the office marks it changed.
void markChanged(data::DataSet& table) {
  if (table.FieldByName("REMOTESTAT").AsString() == "O") setStatus(table, "C");
}

}  // namespace

// Each column is looked up by name in the work area selected now, so the caller must select the
// table's area first. fields_ gets one entry per column, 0 where no field exists, to stay aligned
// with RemoteColumns by index. A missing status field is allowed. Only the first column whose
// field is missing or ill-typed is named in error_, and engine error 220 is set once at the end.
RemoteFields::RemoteFields(RemoteSection section) : section_(section) {
  for (const RemoteColumn& c : RemoteColumns(section)) {
    const int n = qn::FieldNo(c.name);
    fields_.push_back(n);
    if (n == 0 && c.form == RemoteForm::Status) continue;
    if (error_.empty() && (n == 0 || !fits(c.form, qn::FieldType(n), qn::FieldDec(n))))
      error_ = std::string("The table has no fitting field ") + c.name + " for " +
               std::string(RemoteSectionHeader(section)) + ".";
  }
  if (!error_.empty()) qn::SetError(220, error_ + " [RemoteFields]");
}

// Fills the current area's record buffer, and the caller appends afterwards. Each value must hold
// the variant alternative of its column's form, or std::get throws. A "YYYYMMDD" date is stored in
// the engine's date style, and an empty one stays empty. Text is cut to the field width and padded
// with blanks. A 25-character value in a 20-character field keeps 20 characters, and its column
// name is returned.
std::vector<std::string> RemoteFields::Store(const RemoteRecord& record) const {
  std::vector<std::string> cut;
  const auto columns = RemoteColumns(section_);
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const int n = fields_[i];
    if (n == 0) continue;
    std::uint8_t* slot = qn::FieldAddress(n);
    const RemoteValue& v = record[i];
    switch (columns[i].form) {
      case RemoteForm::Number: qn::SetSlotDouble(slot, std::get<double>(v)); break;
      case RemoteForm::Whole: qn::SetSlotInt(slot, std::get<std::int32_t>(v)); break;
      case RemoteForm::YesNo: slot[0] = std::get<bool>(v) ? 1 : 0; break;
      case RemoteForm::Date: {
        const std::string& date = std::get<std::string>(v);
        qn::SetSlotString(slot, date.empty() ? date : qn::DateFrom(part(date, 0, 4), part(date, 4, 2), part(date, 6, 2)), 10);
        break;
      }
      default: {
        const auto width = static_cast<std::size_t>(qn::FieldLen(n));
        const std::string& whole = std::get<std::string>(v);
        if (whole.size() > width) cut.emplace_back(columns[i].name);
        std::string text = whole.substr(0, width);
        text.resize(width, ' ');
        qn::SetSlotString(slot, text, width);
      }
    }
  }
  return cut;
}

// A column without a field reads as "O". An empty date comes from Dtos as eight blanks and becomes
// an empty string. Text loses its trailing blanks. An all-blank value becomes empty, since
// find_last_not_of gives npos and npos + 1 is 0.
void RemoteFields::Read(RemoteRecord& record) const {
  const auto columns = RemoteColumns(section_);
  record.resize(columns.size());
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const int n = fields_[i];
    if (n == 0) {
      record[i] = std::string("O");
      continue;
    }
    const std::uint8_t* slot = qn::FieldAddress(n);
    switch (columns[i].form) {
      case RemoteForm::Number: record[i] = qn::SlotDouble(slot); break;
      case RemoteForm::Whole: record[i] = qn::SlotInt(slot); break;
      case RemoteForm::YesNo: record[i] = slot[0] != 0; break;
      case RemoteForm::Date: {
        const std::string date = qn::Dtos(qn::SlotString(slot));
        record[i] = date == std::string(8, ' ') ? std::string() : date;
        break;
      }
      default: {
        std::string text = qn::SlotString(slot);
        text.erase(text.find_last_not_of(' ') + 1);
        record[i] = std::move(text);
      }
    }
  }
}

// Load, save and reset work on the engine directly: the tables' rules, scroll events and
// data links are off meanwhile, and the tables are back in line (at their first record, or
// where they stood) when it ends.
class RemoteTables::Quiet {
 public:
  // Saves each table's three handlers and its position (an empty table gets no bookmark), then
  // clears the handlers and turns off the data links.
  explicit Quiet(RemoteTables& tables) : tables_(tables) {
    for (RemoteSection s : kRemoteSections) {
      qn::TQnVFile& t = tables_.Table(s);
      Saved& saved = saved_[static_cast<int>(s)];
      saved = {t.AfterInsert, t.BeforePost, t.AfterScroll, t.IsEmpty() ? data::Bookmark{} : t.GetBookmark()};
      t.AfterInsert = t.BeforePost = t.AfterScroll = nullptr;
      t.DisableControls();
    }
  }
  // Data links come back first. Each table then returns to its saved record if that bookmark is
  // still valid, and to its first record otherwise, as after a reload. The handlers are restored
  // last, so AfterScroll is still unset while the table moves.
  ~Quiet() {
    for (RemoteSection s : kRemoteSections) {
      qn::TQnVFile& t = tables_.Table(s);
      const Saved& saved = saved_[static_cast<int>(s)];
      t.EnableControls();
      if (!saved.at.empty() && t.BookmarkValid(saved.at))
        t.GotoBookmark(saved.at);
      else
        t.First();
      t.AfterInsert = saved.afterInsert;
      t.BeforePost = saved.beforePost;
      t.AfterScroll = saved.afterScroll;
    }
  }

 private:
  struct Saved {
    data::DataSet::NotifyEvent afterInsert, beforePost, afterScroll;
    data::Bookmark at;
  };
  RemoteTables& tables_;
  Saved saved_[5];
};

// Sets up each table before opening it. For the four lists this includes an ascending append mode
// keyed on the ID field, so an appended record lands in ID order. n is the ID column's index plus
// one, the engine's 1-based field number, so the field lines must follow the column order.
RemoteTables::RemoteTables() {
  Heading.Terms = DefaultRemoteTerms();
  for (RemoteSection s : kRemoteSections) {
    qn::TQnVFile& t = Table(s);
    t.DbfFields = RemoteFieldLines(s);
    const TableOf& of = kTables[static_cast<int>(s)];
    t.SetDbfFileName(of.name);
    t.HideDeletedRecs = true;
    // The text is the file's Windows-1252 as it stands: a lookup must not translate it.
    t.TableLanguage = qn::TQnTableLanguage::tlAnsi;
    if (const char* id = of.id) {
      const auto columns = RemoteColumns(s);
      const int n = static_cast<int>(std::find_if(columns.begin(), columns.end(), [id](const RemoteColumn& c) {
                                       return std::string_view(c.name) == id;
                                     }) - columns.begin()) + 1;
      t.SetAppendMode(qn::LStatusType::ASCENDING);
      t.KeyMakerAddress = [n] { return qn::SlotString(qn::FieldAddress(n)); };
    }
    t.Open();
  }
  // These rules run only for records inserted through the table. A new client gets rate source 1,
  // rate default 1 and "N". A new activity is taxable, with DEFSTAT 2, ACTTYPE 1 and "N". A new
  // project is "N". Timekeepers and slips get no insert rule.
  VClients.AfterInsert = [](data::DataSet& t) {
    t.FieldByName("B_RATESRC").SetAsInteger(1);
    setStatus(t, "N");
    t.FieldByName("B_RATEDEF").SetAsInteger(1);
  };
  VActivities.AfterInsert = [](data::DataSet& t) {
    t.FieldByName("TAXABLE").SetAsString("Y");
    setStatus(t, "N");
    t.FieldByName("DEFSTAT").SetAsInteger(2);
    t.FieldByName("ACTTYPE").SetAsInteger(1);
  };
  VProjects.AfterInsert = [](data::DataSet& t) { setStatus(t, "N"); };
  VClients.BeforePost = VActivities.BeforePost = VProjects.BeforePost = markChanged;
  // The lambda captures this, which is why copying the tables is deleted.
  for (RemoteSection s : kRemoteSections) Table(s).AfterPost = Table(s).AfterDelete = [this](data::DataSet&) {
    unsaved_ = true;
  };
}

RemoteTables::~RemoteTables() {
  for (RemoteSection s : kRemoteSections) Table(s).Close();
}

qn::TQnVFile& RemoteTables::Table(RemoteSection section) {
  switch (section) {
    case RemoteSection::Clients: return VClients;
    case RemoteSection::Activities: return VActivities;
    case RemoteSection::Timekeepers: return VTimekeepers;
    case RemoteSection::Projects: return VProjects;
    case RemoteSection::Slips: break;
  }
  return VSlips;
}

void RemoteTables::reopen(qn::TQnVFile& table) {
  table.Close();
  table.Open();
}

// Clearing the buffer first keeps values of the previous record out of fields that Store skips.
// Append then places the record by the table's sort key.
std::vector<std::string> RemoteTables::append(qn::TQnVFile& table, const RemoteFields& fields,
                                              const RemoteRecord& record) {
  qn::Select(table.AreaNumber());
  qn::ClearRecord();
  std::vector<std::string> cut = fields.Store(record);
  qn::Append();
  return cut;
}

// Quiet comes first, so the rules leave the statuses read from the file untouched. The loader
// empties every table and builds its RemoteFields with that area selected. A cut value is listed
// by section, by its 1-based record number in that section and by up to 40 characters of its first
// column, as in "[Clients] record 2 (B2): NAME". unsaved_ is cleared whether or not the load
// succeeded.
RemoteFileResult RemoteTables::Load(const std::filesystem::path& path) {
  Quiet quiet(*this);
  struct Loader : RemoteDataSink {
    explicit Loader(RemoteTables& t) : tables(t) {
      for (RemoteSection s : kRemoteSections) {
        qn::TQnVFile& table = tables.Table(s);
        tables.reopen(table);
        qn::Select(table.AreaNumber());
        fields[static_cast<int>(s)].emplace(s);
      }
    }
    void Heading(const RemoteHeading& heading) override { tables.Heading = heading; }
    void Section(RemoteSection section) override {
      if (tables.OnSection) tables.OnSection(section);
    }
    void Record(RemoteSection section, const RemoteRecord& record) override {
      const int at = ++count[static_cast<int>(section)];
      for (const std::string& field : tables.append(tables.Table(section), *fields[static_cast<int>(section)], record))
        tables.overlong_.push_back(std::string(RemoteSectionHeader(section)) + " record " + std::to_string(at) + " (" +
                                   std::get<std::string>(record[0]).substr(0, 40) + "): " + field);
    }
    RemoteTables& tables;
    std::optional<RemoteFields> fields[5];
    int count[5] = {};
  } loader(*this);
  Heading = {DefaultRemoteTerms(), {}};
  overlong_.clear();
  const RemoteFileResult result = ReadRemoteDataFile(path, loader);
  loadFailed_ = !result.ok();
  unsaved_ = false;
  return result;
}

RemoteFileResult RemoteTables::Save(const std::filesystem::path& path) {
  const std::string message = "Unable to save Remote Data to " + os::pathText(path);
  // Refused before any file is opened, so neither the source of the partial load nor any other
  // target is written.
  if (loadFailed_)
    return {message, "The file that was opened did not load completely, so saving could lose its records. "
                     "Nothing was written."};
  // Runs before Quiet, so any edit the table completes here still goes through the tables' rules.
  for (RemoteSection s : kRemoteSections) Table(s).CheckBrowseMode();
  Quiet quiet(*this);
  RemoteDataWriter writer(path);
  writer.Heading(Heading);
  RemoteRecord record;
  for (RemoteSection s : kRemoteSections) {
    writer.Section(s);
    qn::TQnVFile& table = Table(s);
    qn::Select(table.AreaNumber());
    qn::HideDeleted = table.HideDeletedRecs;
    const RemoteFields fields(s);
    for (qn::GoTop(); !qn::dEOF(); qn::SKIP(1)) {
      fields.Read(record);
      // Every slip is written as "N", even one loaded as "C".
      if (s == RemoteSection::Slips) record[RemoteStatusColumn(s)] = std::string("N");
      writer.Record(record);
    }
    if (OnSection) OnSection(s);
  }
  // An empty reason means the file was replaced, and only then is the unsaved flag cleared.
  const std::string why = writer.Commit();
  if (why.empty()) {
    unsaved_ = false;
    return {};
  }
  return {message, why + ". The file on disk was left as it was."};
}

// Timekeepers are left as they are. Each list is read whole into memory through one RemoteFields
// and reopened empty. It is then appended back through a new RemoteFields built after the reopen,
// and the sorted append restores ID order.
void RemoteTables::ResetTimeEntries() {
  Quiet quiet(*this);
  unsaved_ = true;
  reopen(VSlips);
  for (RemoteSection s : {RemoteSection::Clients, RemoteSection::Activities, RemoteSection::Projects}) {
    // Rebuilt rather than rewritten in place: a rewrite in a sorted list may move a record
    // among others of the same ID, and a walk could then miss one.
    qn::TQnVFile& table = Table(s);
    qn::Select(table.AreaNumber());
    qn::HideDeleted = table.HideDeletedRecs;
    const RemoteFields fields(s);
    std::vector<RemoteRecord> records;
    for (qn::GoTop(); !qn::dEOF(); qn::SKIP(1)) {
      fields.Read(records.emplace_back());
      records.back()[RemoteStatusColumn(s)] = std::string("O");
    }
    reopen(table);
    qn::Select(table.AreaNumber());
    const RemoteFields reopened(s);
    for (const RemoteRecord& record : records) append(table, reopened, record);
  }
}

}  // namespace company
