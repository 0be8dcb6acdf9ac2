/*
 * Stages a remote data file's clients, activities, projects and slips in memory tables for review,
 * and merges the ticked ones into the open company's tables in one transaction. Load reads the
 * file through a sink that appends every wanted record already ticked. It then unticks the records
 * the user lacks rights for, and the slips whose fingerprint is already in the company's list of
 * merged slips. The review calls act on each staged table's current record, with rights answers
 * cached per key. OpenTables must succeed before Merge, which walks the sections in
 * kStagedSections order so that later projects and slips can link to list records decided earlier.
 */
#include "company/remote_retrieval.h"

#include <sodium.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <stdexcept>

#include "company/catalogue.h"
#include "company/client_rules.h"
#include "company/helpers.h"
#include "company/layouts.h"
#include "company/remote_tables.h"
#include "company/slip_number.h"
#include "company/staged_slips.h"
#include "company/transaction.h"
#include "engine/storage/field_access.h"
#include "engine/storage/record.h"
#include "engine/storage/record_commands.h"
#include "engine/storage/text.h"
#include "engine/storage/work_area.h"
#include "platform/os/codepage.h"

namespace company {
namespace {

struct Kind {
  Table table;
  const char* id;         // the ID field, nullptr for slips
  const char* newKey;     // the rights key to create a record of the kind
  const char* changeKey;  // to change one: the key of its own window ("" for slips: never changed)
  const char* memoryName;
};

// The array is indexed by the section's numeric value, so its entries must stay in the order of
// RemoteSection's values; the Timekeepers slot only fills the gap.
const Kind& kindOf(RemoteSection section) {
  static const Kind kinds[] = {{Table::Client, "NUMBER", "C11", "C10", "_vClient.dbf"},
                               {Table::Activity, "ACTIVITY", "A11", "A10", "_vActivity.dbf"},
                               {Table::Client, nullptr, "", "", ""},  // timekeepers are not staged
                               {Table::Project, "PJ_CODE", "P11", "P10", "_vProject.dbf"},
                               {Table::Slip, nullptr, "C13", "", "_vSlip.dbf"}};
  return kinds[static_cast<int>(section)];
}

// Linear search of the company's layout by exact field name; nullptr when the table has no such
// field, and the staged column then keeps its own definition.
const FieldLayout* companyField(Table table, const std::string& name) {
  const auto& fields = Layout(table).fields;
  const auto it = std::find_if(fields.begin(), fields.end(), [&](const FieldLayout& f) { return f.name == name; });
  return it == fields.end() ? nullptr : &*it;
}

// Staged fields the merge does not take over: the file's own bookkeeping and the rate
// default, which a new client gets from the company's rule instead.
bool bookkeeping(const std::string& name) {
  return name == "REMOTESTAT" || name == "SELECTED" || name == "NOTE" || name == "B_RATEDEF";
}

// Dispatches on the target's type: integers go through the float accessors, and dates and all
// other types are copied as text.
void copyValue(data::Field& from, data::Field& to) {
  switch (to.DataType()) {
    case data::FieldType::Boolean: to.SetAsBoolean(from.AsBoolean()); break;
    case data::FieldType::Integer:
    case data::FieldType::Float: to.SetAsFloat(from.AsFloat()); break;
    case data::FieldType::Date: to.SetAsString(from.AsString()); break;  // an empty date stays empty
    default: to.SetAsString(from.AsString());
  }
}

// Staged values are read through the dataset's current record: a grid bound to the table
// moves the engine's record as it paints.
std::string trimmedField(qn::TQnVFile& table, const char* name) { return Trim(table.FieldByName(name).AsString()); }
// Both helpers read the staged table's current record, so callers position it first.
bool ticked(qn::TQnVFile& table) { return table.FieldByName("SELECTED").AsBoolean(); }
bool mergedBefore(qn::TQnVFile& table) { return trimmedField(table, "REMOTESTAT") == kMergedBeforeStatus; }

// The list of fingerprints of the slips merged into the company, one a line.
std::filesystem::path mergedSlipsFile(const Session& session) {
  return session.CompanyFolder / (session.CompanyPrefix + "_RemoteSlips.txt");
}

// A 16-byte libsodium generic hash, returned as 32 lowercase hex characters (the buffer holds 33
// for the terminator).
std::string fingerprint(const std::string& text) {
  // sodium_init returns a non-negative value when the library is already initialised, so calling
  // it on every fingerprint is harmless; only a negative result throws.
  if (sodium_init() < 0) throw std::runtime_error("The hash library cannot start.");
  unsigned char hash[16];
  crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(text.data()), text.size(), nullptr, 0);
  char hex[2 * sizeof hash + 1];
  sodium_bin2hex(hex, sizeof hex, hash, sizeof hash);
  return hex;
}

// The ID of the company's record that `id` names, as the company spells it; throws, naming
// what is missing, when there is none. A record stored with it is then always found.
std::string existingId(qn::TQnTable& table, const char* field, const std::string& id, const std::string& word) {
  // The lookup upper-cases the ID and relies on the table's open index being the ID tag that
  // OpenTables set. On success the table is left on the found record, which linked reads next.
  if (id.empty()) throw std::runtime_error("it has no " + word);
  if (!table.FindKey(qn::Upper(id))) throw std::runtime_error("the " + word + " " + id + " does not exist");
  return Trim(table.FieldByName(field).AsString());
}

// Only the three list sections are passed here; anything other than clients or activities gets the
// project term.
const std::string& termOf(const Terminology& terms, RemoteSection section) {
  switch (section) {
    case RemoteSection::Clients: return terms.TermClient;
    case RemoteSection::Activities: return terms.TermActivity;
    default: return terms.TermProject;
  }
}

// Leaves a walk of a staged table's records with its controls back on.
struct Walk {
  // The destructor re-enables controls even when the walk is left by an exception, as Merge does
  // when it rethrows TransactionRefused; the walk's position is not restored.
  explicit Walk(qn::TQnVFile& walked) : table(walked) { table.DisableControls(); }
  ~Walk() { table.EnableControls(); }
  qn::TQnVFile& table;
};

}  // namespace

// A list record as the merge leaves it: its ID as the company spells it and, for a project,
// its client.
struct RemoteRetrieval::Linked {
  std::string id, client;
};

// What the merge has decided so far, all of it written by its transaction at the end: the
// list records it changes or adds (by section, by their upper-cased ID), the slips' numbers
// and the fingerprints of the slips.
struct RemoteRetrieval::Merging {
  // The records are keyed by upper-cased ID, so "abc" and "ABC" in one file count as the same
  // record. slips is created only when the first slip reaches staging.
  explicit Merging(const Session& session) : transaction(session, "merge of remote data") {}
  Transaction transaction;
  std::map<RemoteSection, std::map<std::string, Linked>> records;
  std::optional<StagedSlips> slips;
  std::string prints;  // one a line
};

// Each remote column takes the company field's type, width and decimals when the company table has
// a field of that name. Otherwise it keeps the column's own. For example, a company field of kind
// 'F', width 10, 2 decimals gives "NAME, N, 10, 2".
std::vector<std::string> StagedFieldLines(RemoteSection section) {
  std::vector<std::string> lines;
  for (const RemoteColumn& c : RemoteColumns(section)) {
    char type = c.type;
    int width = c.width, decimals = c.decimals;
    if (const FieldLayout* f = companyField(kindOf(section).table, c.name)) {
      type = f->kind == 'F' || f->kind == 'S' ? 'N' : f->kind;
      width = f->width;
      decimals = f->decimals;
    }
    lines.push_back(std::string(c.name) + ", " + type + ", " + std::to_string(width) + ", " + std::to_string(decimals));
  }
  // The tick column is appended after all remote columns as a one-character logical field.
  lines.push_back("SELECTED, L, 1, 0");
  return lines;
}

// Sets up each staged memory table before opening it. List sections get an ascending key on their
// ID field; slips get no key maker.
RemoteRetrieval::RemoteRetrieval(const Session& session, RightsCheck mayUse)
    : session_(session), mayUse_(std::move(mayUse)) {
  Heading.Terms = DefaultRemoteTerms();
  for (RemoteSection s : kStagedSections) {
    qn::TQnVFile& t = Table(s);
    const Kind& kind = kindOf(s);
    t.DbfFields = StagedFieldLines(s);
    t.SetDbfFileName(kind.memoryName);
    t.HideDeletedRecs = true;
    t.TableLanguage = qn::TQnTableLanguage::tlAnsi;
    if (kind.id) {
      const std::string id = kind.id;
      t.SetAppendMode(qn::LStatusType::ASCENDING);
      // The ID is captured by value so the key maker still has it after the constructor returns.
      t.KeyMakerAddress = [id] { return qn::SlotString(qn::FieldAddress(qn::FieldNo(id))); };
    }
    t.Open();
  }
}

RemoteRetrieval::~RemoteRetrieval() {
  for (RemoteSection s : kStagedSections) Table(s).Close();
}

// The && chain stops at the first table that fails to open. An index tag is set only on a table
// that opened, and the track table gets none. These tags are what the later FindKey calls search
// by.
bool RemoteRetrieval::OpenTables() {
  const auto open = [](qn::TQnTable& table, bool opened, const char* tag) {
    if (opened && tag) table.SetIndexName(tag);
    return opened;
  };
  WaitForSlipAppends(tblSlip_);
  return open(tblSlip_, OpenSlipTable(session_, tblSlip_), "SL_NUMBER") &&
         open(tblProject_, OpenProjectTable(session_, tblProject_), "PJ_CODE") &&
         open(tblActivity_, OpenActivityTable(session_, tblActivity_), "ACTIVITY") &&
         open(tblClient_, OpenClientTable(session_, tblClient_), "NUMBER") &&
         open(tblStaff_, OpenStaffTable(session_, tblStaff_), "EMPNUMBER") &&
         open(tblTrack_, OpenTrackTable(session_, tblTrack_), nullptr);
}

// Any section other than the three list ones, Timekeepers included, gives the slip table, so
// callers pass only staged sections.
qn::TQnVFile& RemoteRetrieval::Table(RemoteSection section) {
  switch (section) {
    case RemoteSection::Clients: return VClients;
    case RemoteSection::Activities: return VActivities;
    case RemoteSection::Projects: return VProjects;
    default: return VSlips;
  }
}

qn::TQnTable& RemoteRetrieval::companyTable(RemoteSection section) {
  switch (section) {
    case RemoteSection::Clients: return tblClient_;
    case RemoteSection::Activities: return tblActivity_;
    case RemoteSection::Projects: return tblProject_;
    default: return tblSlip_;
  }
}

// The staging is reset and refilled by a local sink whose lifetime brackets the file read.
RemoteFileResult RemoteRetrieval::Load(const std::filesystem::path& path) {
  struct Stager : RemoteDataSink {
    explicit Stager(RemoteRetrieval& r) : retrieval(r) {
      for (RemoteSection s : kStagedSections) {
        qn::TQnVFile& table = retrieval.Table(s);
        table.DisableControls();
        // Closing and reopening each memory table starts it empty. Its work area is selected while
        // the section's RemoteFields is built.
        table.Close();
        table.Open();
        qn::Select(table.AreaNumber());
        fields[static_cast<int>(s)].emplace(s);
      }
    }
    // Re-enables controls and rewinds each table; it also runs when the read throws.
    ~Stager() override {
      for (RemoteSection s : kStagedSections) {
        qn::TQnVFile& table = retrieval.Table(s);
        table.EnableControls();
        table.First();
      }
    }
    void Heading(const RemoteHeading& heading) override { retrieval.Heading = heading; }
    void Section(RemoteSection section) override {
      if (retrieval.OnSection) retrieval.OnSection(section);
    }
    void Record(RemoteSection section, const RemoteRecord& record) override {
      // Timekeepers are never staged, and records whose status column is "O" are skipped.
      if (section == RemoteSection::Timekeepers) return;
      if (std::get<std::string>(record[RemoteStatusColumn(section)]) == "O") return;
      qn::Select(retrieval.Table(section).AreaNumber());
      qn::ClearRecord();
      fields[static_cast<int>(section)]->Store(record);
      // The tick is written straight into the record buffer before Append, so every staged record
      // starts ticked.
      qn::FieldAddress(qn::FieldNo("SELECTED"))[0] = 1;
      qn::Append();
    }
    RemoteRetrieval& retrieval;
    // Indexed by the section's numeric value, like kindOf; the Timekeepers slot stays empty.
    std::optional<RemoteFields> fields[5];
  };
  // The heading is reset so that a file failing before its heading does not keep the previous
  // file's one.
  Heading = {DefaultRemoteTerms(), {}};
  RemoteFileResult result;
  {
    // The inner block destroys the sink, re-enabling controls, before the ticking passes below
    // walk the tables.
    Stager stager(*this);
    result = ReadRemoteDataFile(path, stager);
  }
  loadFailed_ = !result.ok();
  // Only sections with some refused right are walked; SetTick then unticks each record the user
  // may not create or change. Other records keep their load-time tick.
  for (RemoteSection s : kStagedSections)
    if (!RefusalNote(s).empty()) TickAll(s, true);  // leaves the refused ones unticked
  // Runs after the ticking pass so that slips merged before end up unticked.
  markMergedBefore();
  return result;
}

// A slip whose print the company holds is marked and left unticked: merging it again is
// the user's own choice.
void RemoteRetrieval::markMergedBefore() {
  // With no list, or an empty one, the count stays zero and nothing is walked.
  const std::set<std::string> merged = mergedPrints();
  mergedBefore_ = 0;
  if (merged.empty()) return;
  eachSlipPrint([&](const std::string& print) {
    if (!merged.contains(print)) return;
    ++mergedBefore_;
    // Marks the slip "M" and unticks it. Both fields are left out of the fingerprint, so marking
    // does not change the print.
    VSlips.Edit();
    VSlips.FieldByName("REMOTESTAT").SetAsString(kMergedBeforeStatus);
    VSlips.FieldByName("SELECTED").SetAsBoolean(false);
    VSlips.Post();
  });
}

// One per staged slip, in staged order: its fields and how many equal slips came before it,
// so two equal slips of one file are two slips, and the same file gives the same prints.
std::vector<std::string> RemoteRetrieval::slipPrints() {
  std::vector<std::string> prints;
  eachSlipPrint([&](const std::string& print) { prints.push_back(print); });
  return prints;
}

// Equal slips are counted by their texts' fingerprints, not the texts: a fraction of the
// memory for a file of many slips.
void RemoteRetrieval::eachSlipPrint(const std::function<void(const std::string&)>& each) {
  // seen maps the fingerprint of a slip's text to how many equal slips came before it. For three
  // identical slips the texts hashed are text+"0", text+"1" and text+"2", giving three distinct
  // prints; the same file read again gives the same three.
  std::map<std::string, int> seen;
  qn::TQnVFile& t = VSlips;
  t.DisableControls();
  for (t.First(); !t.Eof(); t.Next()) {
    std::string text;
    for (int i = 0; i < t.FieldCount(); ++i) {
      data::Field& f = t.Fields(i);
      // The tick and status are left out, so ticking or marking a slip never changes its print.
      if (f.FieldName() == "SELECTED" || f.FieldName() == "REMOTESTAT") continue;
      // A date by its day number: the date style may change between two retrievals.
      text += (f.DataType() == data::FieldType::Date ? std::to_string(f.AsDateTime()) : f.AsString()) + '\t';
    }
    // The post-increment makes the first occurrence add "0".
    each(fingerprint(text + std::to_string(seen[fingerprint(text)]++)));
  }
  t.First();
  t.EnableControls();
}

// A missing or unreadable list gives an empty stream and thus an empty set; each line is trimmed
// before it is compared.
std::set<std::string> RemoteRetrieval::mergedPrints() const {
  std::set<std::string> prints;
  std::ifstream in(mergedSlipsFile(session_));
  for (std::string line; std::getline(in, line);) prints.insert(Trim(line));
  return prints;
}

// The list of fingerprints with the merge's own added, written with its records.
void RemoteRetrieval::stagePrints(Merging& merging) const {
  const std::filesystem::path list = mergedSlipsFile(session_);
  std::string text;
  // The existing list is read whole, in binary, so its content is kept byte for byte. Failing to
  // read it raises TransactionRefused, which Merge reports as nothing changed.
  if (std::error_code ignored; std::filesystem::exists(list, ignored)) {
    std::ifstream in(list, std::ios::binary);
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (!in.is_open() || in.bad())
      throw TransactionRefused("The list of merged slips (" + os::pathText(list) + ") cannot be read.");
  }
  // Adds a missing final newline so the first new print starts its own line: "a1\n" stays as it
  // is, "a1" becomes "a1\n".
  if (!text.empty() && text.back() != '\n') text += '\n';
  // The list is written by the transaction, together with the merged records.
  merging.transaction.StageFile(list, text + merging.prints);
}

// For three slips it reads "3 slips of this file were merged into this company before. Do you want
// to merge them again? (No leaves them unticked.)"
std::string RemoteRetrieval::MergedBeforeQuestion() const {
  if (mergedBefore_ == 0) return {};
  return (mergedBefore_ == 1 ? std::string("1 slip of this file was")
                             : std::to_string(mergedBefore_) + " slips of this file were") +
         " merged into this company before.  Do you want to merge " + (mergedBefore_ == 1 ? "it" : "them") +
         " again?  (No leaves " + (mergedBefore_ == 1 ? "it" : "them") + " unticked.)";
}

void RemoteRetrieval::TickMergedBefore() {
  // SetTick can still refuse a slip the user may not create. The status stays "M", so Merge only
  // counts the ones left unticked.
  const Walk walk(VSlips);
  for (VSlips.First(); !VSlips.Eof(); VSlips.Next())
    if (mergedBefore(VSlips)) SetTick(RemoteSection::Slips, true);
  VSlips.First();
}

// Counts by walking each table, so the total matches the records Merge visits and reports to its
// progress callback.
int RemoteRetrieval::StagedCount() {
  int count = 0;
  for (RemoteSection s : kStagedSections) {
    qn::TQnVFile& t = Table(s);
    t.DisableControls();
    for (t.First(); !t.Eof(); t.Next()) ++count;
    t.First();
    t.EnableControls();
  }
  return count;
}

std::string RemoteRetrieval::CompanyQuestion() const {
  const std::string file = Trim(Heading.CompanyName), open = Trim(session_.CurrentCompanyName);
  // Compares trimmed names exactly, letter case included.
  if (file == open) return {};
  return "This remote data file was written for the company \"" + file + "\", but the open company is \"" + open +
         "\".  Do you want to retrieve its data into \"" + open + "\"?";
}

// Slips always create. A list record creates when the company lacks its upper-cased trimmed ID.
// The lookup moves the company table's current record.
bool RemoteRetrieval::creates(RemoteSection section) {
  const Kind& kind = kindOf(section);
  if (!kind.id) return true;
  return !companyTable(section).FindKey(qn::Upper(trimmedField(Table(section), kind.id)));
}

bool RemoteRetrieval::may(const char* key) const {
  // With no checker, or an empty key such as a slip's change key, the answer is yes without
  // asking.
  if (!mayUse_ || !*key) return true;
  // try_emplace inserts only on the first request for a key, so mayUse_ is called at most once per
  // key for the life of this object.
  const auto [at, asked] = allowed_.try_emplace(key, false);
  if (asked) at->second = mayUse_(key);
  return at->second;
}

std::string RemoteRetrieval::refusalText(RemoteSection section, bool creating) const {
  const Terminology& t = session_.Terms;
  const std::string what = section == RemoteSection::Clients      ? t.TermClients
                           : section == RemoteSection::Activities ? t.TermActivities
                           : section == RemoteSection::Projects   ? t.TermProjects
                                                                  : "slips";
  return creating ? "The user you are logged in as may not add new " + what + ", so new ones cannot be merged."
                  : "The user you are logged in as may not change " + what +
                        ", so changes to existing ones cannot be merged.";
}

// Checks the create key, then the change key, joining both texts with two spaces; for slips only
// the create text can appear.
std::string RemoteRetrieval::RefusalNote(RemoteSection section) const {
  const Kind& kind = kindOf(section);
  std::string note;
  for (const bool creating : {true, false})
    if (!may(creating ? kind.newKey : kind.changeKey))
      note += (note.empty() ? "" : "  ") + refusalText(section, creating);
  return note;
}

// Works on the current staged record: creates decides whether the create or the change key
// applies.
std::string RemoteRetrieval::Refusal(RemoteSection section) {
  if (Table(section).IsEmpty()) return {};
  const bool creating = creates(section);
  const Kind& kind = kindOf(section);
  return may(creating ? kind.newKey : kind.changeKey) ? std::string() : refusalText(section, creating);
}

bool RemoteRetrieval::SetTick(RemoteSection section, bool on) {
  qn::TQnVFile& t = Table(section);
  if (t.IsEmpty()) return false;
  // Only ticking is checked; unticking is always allowed. A refused tick is still written, as
  // false.
  const bool refused = on && !Refusal(section).empty();
  t.Edit();
  t.FieldByName("SELECTED").SetAsBoolean(on && !refused);
  t.Post();
  return !refused;
}

void RemoteRetrieval::Toggle(RemoteSection section) {
  if (!Table(section).IsEmpty()) SetTick(section, !ticked(Table(section)));
}

// Ticking skips slips marked merged before; unticking clears every record. The table is back on
// its first record afterwards.
void RemoteRetrieval::TickAll(RemoteSection section, bool on) {
  qn::TQnVFile& t = Table(section);
  t.DisableControls();
  for (t.First(); !t.Eof(); t.Next())
    if (!on || !mergedBefore(t)) SetTick(section, on);
  t.First();
  t.EnableControls();
}

// The line that names a record in the outcome; a slip is named by its start date, client and
// activity.
std::string RemoteRetrieval::describe(RemoteSection section) {
  qn::TQnVFile& t = Table(section);
  const Terminology& terms = session_.Terms;
  switch (section) {
    case RemoteSection::Clients:
      return terms.TermClient + " " + trimmedField(t, "NUMBER") + " (" + trimmedField(t, "NAME") + ")";
    case RemoteSection::Activities: return terms.TermActivity + " " + trimmedField(t, "ACTIVITY");
    case RemoteSection::Projects: return terms.TermProject + " " + trimmedField(t, "PJ_CODE");
    default:
      return "Slip of " + t.FieldByName("SL_DATEBEG").AsString() + " for " + terms.TermClient + " " +
             trimmedField(t, "SL_CLIENT") + ", " + terms.TermActivity + " " + trimmedField(t, "SL_ACT");
  }
}

// Records decided earlier in this merge are taken first, because the company table does not hold
// them until commit. That way a slip may name a client added by the same file.
RemoteRetrieval::Linked RemoteRetrieval::linked(const Merging& merging, RemoteSection section, const std::string& id) {
  if (const auto decided = merging.records.find(section); decided != merging.records.end())
    if (const auto it = decided->second.find(qn::Upper(id)); it != decided->second.end()) return it->second;
  Linked record{existingId(companyTable(section), kindOf(section).id, id, termOf(session_.Terms, section)), {}};
  // existingId has just left the project table on the found project, so its client can be read
  // here.
  if (section == RemoteSection::Projects) record.client = Trim(tblProject_.FieldByName("PJ_CLIENT").AsString());
  return record;
}

void RemoteRetrieval::mergeList(Merging& merging, RemoteSection section) {
  qn::TQnVFile& staged = Table(section);
  qn::TQnTable& table = companyTable(section);
  const std::string idField = kindOf(section).id;
  const std::string id = trimmedField(staged, idField.c_str());
  // Both checks throw before the company table is touched. A duplicate fails, while the first
  // record with that ID stays merged.
  if (id.empty()) throw std::runtime_error("it has no ID");
  auto& decided = merging.records[section];
  if (decided.contains(qn::Upper(id))) throw std::runtime_error("the file holds it twice; the first was merged");
  // The project's client is resolved before any edit, so a missing client fails the project
  // without a pending append.
  const std::string owner = section == RemoteSection::Projects
                                ? linked(merging, RemoteSection::Clients, trimmedField(staged, "PJ_CLIENT")).id
                                : std::string();
  const bool found = table.FindKey(qn::Upper(id));
  if (found) {
    // A record another user holds raises TransactionRefused, which abandons the whole merge rather
    // than this record only.
    if (!merging.transaction.Lock(table, "Waiting for a record another user is editing..."))
      throw TransactionRefused("The " + termOf(session_.Terms, section) + " " +
                               Trim(table.FieldByName(idField).AsString()) + " is in use by another user or window.");
    table.Edit();
  } else {
    // A new record takes the staged spelling of the ID. A new client also gets fixed defaults, and
    // B_RATEDEF is excluded from the copy, so the default set here stands.
    table.Append();
    table.FieldByName(idField).SetAsString(id);
    if (section == RemoteSection::Clients) {
      table.FieldByName("B_RATEDEF").SetAsInteger(1);
      table.FieldByName("ACTIVE").SetAsString("Y");
      table.FieldByName("CYCLE").SetAsInteger(1);
      table.FieldByName("TERMS").SetAsString(kClientTerms[0]);
      table.FieldByName("SETUPDATE").SetAsDateTime(CurrentDate());
    }
  }
  for (int i = 0; i < staged.FieldCount(); ++i) {
    data::Field& from = staged.Fields(i);
    const std::string& name = from.FieldName();
    // The ID field is never copied, so a found record keeps the company's spelling. Staged fields
    // the company table lacks are skipped.
    if (name == idField || bookkeeping(name)) continue;
    if (data::Field* to = table.FindField(name)) copyValue(from, *to);
  }
  // Overrides the copied PJ_CLIENT with the client ID as the company spells it.
  if (!owner.empty()) table.FieldByName("PJ_CLIENT").SetAsString(owner);
  // Read back from the table, so later links use the company's spelling of the ID.
  Linked record{Trim(table.FieldByName(idField).AsString()), owner};
  found ? merging.transaction.StageEdit(table) : merging.transaction.StageAppend(table);
  decided.emplace(qn::Upper(id), std::move(record));
}

void RemoteRetrieval::mergeSlip(Merging& merging) {
  qn::TQnVFile& staged = VSlips;
  const Terminology& terms = session_.Terms;
  // What the company's windows could never have stored is refused before a number is taken.
  const int status = staged.FieldByName("SL_STATUS").AsInteger();
  if (status < 0 || status > 2)
    throw std::runtime_error("its status " + std::to_string(status) + " is not Pending, On Hold or Ready To Bill");
  const std::string client = linked(merging, RemoteSection::Clients, trimmedField(staged, "SL_CLIENT")).id;
  const std::string activity = linked(merging, RemoteSection::Activities, trimmedField(staged, "SL_ACT")).id;
  const std::string timekeeper =
      existingId(tblStaff_, "EMPNUMBER", trimmedField(staged, "SL_EMPLOY"), terms.TermTimekeeper);
  const std::string stagedProject = trimmedField(staged, "SL_PROJECT");
  // A slip with no project stores an empty project; otherwise the project must exist or have been
  // decided in this merge.
  const Linked project = stagedProject.empty() ? Linked{} : linked(merging, RemoteSection::Projects, stagedProject);
  // Billed on another client's project, the slip would print that project on this client's invoice.
  if (!project.id.empty() && qn::Upper(project.client) != qn::Upper(client))
    throw std::runtime_error("the " + terms.TermProject + " " + project.id + " belongs to the " + terms.TermClient +
                             " " + project.client);

  // StagedSlips is created on the first slip that passes its checks, with the transaction and the
  // track table.
  if (!merging.slips) merging.slips.emplace(merging.transaction, tblTrack_);
  tblSlip_.Append();
  for (int i = 0; i < staged.FieldCount(); ++i) {
    data::Field& from = staged.Fields(i);
    if (bookkeeping(from.FieldName())) continue;
    if (data::Field* to = tblSlip_.FindField(from.FieldName())) copyValue(from, *to);
  }
  // The link fields are overwritten with the company's spellings. The staged NOTE goes to the
  // slip's client description, and the timer and invoice fields get fixed values.
  tblSlip_.FieldByName("SL_CLIENT").SetAsString(client);
  tblSlip_.FieldByName("SL_ACT").SetAsString(activity);
  tblSlip_.FieldByName("SL_EMPLOY").SetAsString(timekeeper);
  tblSlip_.FieldByName("SL_PROJECT").SetAsString(project.id);
  tblSlip_.FieldByName("SL_DESCCLN").SetAsString(trimmedField(staged, "NOTE"));
  tblSlip_.FieldByName("SL_TIMERON").SetAsInteger(0);
  tblSlip_.FieldByName("SL_INVOICE").SetAsFloat(-1);
  merging.slips->Stage(tblSlip_);
}

// An exception from progress leaves Merge before Commit, so nothing is written.
MergeOutcome RemoteRetrieval::Merge(const std::function<void(int done, int total)>& progress) {
  MergeOutcome outcome;
  const int total = StagedCount();
  // prints is computed before the walk; the slip walk indexes it by position (at), and both walks
  // go from First to Eof of VSlips.
  const std::vector<std::string> prints = slipPrints();
  Merging merging(session_);
  try {
    int done = 0;
    for (RemoteSection s : kStagedSections) {
      qn::TQnVFile& t = Table(s);
      const Walk walk(t);
      std::size_t at = 0;
      for (t.First(); !t.Eof(); t.Next(), ++at) {
        // Every visited record counts toward progress, ticked or not.
        if (progress) progress(++done, total);
        if (!ticked(t)) {
          if (mergedBefore(t)) ++outcome.leftOutMergedBefore;
          continue;
        }
        const std::string what = describe(s);
        try {
          // Rights are checked again for each ticked record when it is merged.
          if (!Refusal(s).empty()) {
            outcome.notMerged.push_back(what + ": " + Refusal(s));
            continue;
          }
          if (s == RemoteSection::Slips) {
            mergeSlip(merging);
            merging.prints += prints[at] + '\n';
          } else {
            mergeList(merging, s);
          }
          outcome.merged.push_back(what);
        } catch (const std::exception& e) {
          // Cancels the failed record's pending edit or append, so the next record starts from a
          // browsing table.
          qn::TQnTable& table = companyTable(s);
          if (table.State() == data::DataSetState::Edit || table.State() == data::DataSetState::Insert) table.Cancel();
          if (dynamic_cast<const TransactionRefused*>(&e)) throw;  // refuses the whole merge
          outcome.notMerged.push_back(what + ": " + e.what());
        }
      }
      t.First();
    }
    // The counter and the print list are staged only once a slip has reached staging.
    if (merging.slips) {
      merging.slips->StageCounter();
      stagePrints(merging);
    }
  } catch (const TransactionRefused& refusal) {
    // A refusal returns with both lists empty.
    return {{}, {}, std::string("The merge of remote data was not done: ") + refusal.what() + "  Nothing was changed."};
  }
  try {
    // Records the commit could not write are added to the not-merged lines. TransactionRefused
    // replaces the whole outcome; TransactionIncomplete keeps the outcome and sets problem.
    const std::vector<std::string> left = merging.transaction.Commit();
    outcome.notMerged.insert(outcome.notMerged.end(), left.begin(), left.end());
  } catch (const TransactionRefused& refusal) {
    return {{}, {}, refusal.what()};
  } catch (const TransactionIncomplete& error) {
    outcome.problem = error.what();
  }
  return outcome;
}

}  // namespace company
