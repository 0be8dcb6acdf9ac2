#include "engine/dataset/qn_table.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>

#include "engine/dataset/pack_table.h"
#include "engine/dataset/utilities.h"
#include "engine/index/expr_compiler.h"
#include "engine/index/expr_eval.h"
#include "engine/index/decimal_text.h"
#include "engine/index/index_build.h"
#include "engine/index/mdx_index.h"
#include "engine/index/semaphore.h"
#include "engine/storage/dbf.h"
#include "engine/storage/field_access.h"
#include "engine/storage/locks.h"
#include "engine/storage/memo_file.h"
#include "engine/storage/memo_stream.h"
#include "engine/storage/navigation.h"
#include "engine/storage/record.h"
#include "engine/storage/record_commands.h"
#include "engine/storage/runtime.h"
#include "engine/storage/text.h"
#include "engine/storage/work_area.h"

namespace qn {

namespace {

[[noreturn]] void raiseError() { RaiseEngineError(GetErrorText()); }
void raiseOnError() {
  if (ErrorCode != 0) raiseError();
}

double number(const std::string& text) {
  double value = 0;
  const std::string trimmed = AllTrim(text);
  std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), value);
  return value;
}

// The value of a key expression on the current typed record, as a key is given for it.
std::string keyValue(TExprRec* expr) {
  const void* result = Evaluate(expr);
  if (expr->type == 'C') return static_cast<const char*>(result);
  if (expr->type == 'L') return *static_cast<const bool*>(result) ? "T" : "F";
  // Fixed, as the tag keeps it: the shortest form writes 100000 as "1e+05".
  return FixedText(*static_cast<const double*>(result), expr->type == 'N' ? expr->decimals : 0);
}

// The memo blocks the engine's record names.
std::vector<std::int32_t> memoBlocks(const TWorkArea& area) {
  std::vector<std::int32_t> blocks;
  for (const TFieldDesc& field : area.fields)
    if (field.type == 'M') blocks.push_back(SlotInt(area.typed + field.slot));
  return blocks;
}

bool holds(const std::vector<std::int32_t>& blocks, std::int32_t block) {
  return std::find(blocks.begin(), blocks.end(), block) != blocks.end();
}

// Writes `text` as a new memo of the current area, as a memo stream of the dataset does.
std::int32_t writeMemo(const std::string& text, bool oem) {
  const std::int32_t block = CreateBlobDescriptor(oem, 0, BlobMode::Write);
  if (block == 0) raiseError();
  WriteBlobStream({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
  if (!DestroyBlobDescriptor()) raiseError();
  return block;
}

// Puts a value into the field's slot of the engine's record as the dataset's field and its
// buffer would: text cut at the width (and at a zero byte), numbers checked against what the
// field holds, dates through the current date style.
void putValue(const TFieldDesc& field, std::uint8_t* slot, const TypedValue& value, bool oem,
              std::vector<std::int32_t>& fresh) {
  using Kind = TypedValue::Kind;
  const auto refuse = [&](const std::string& why) -> void {
    throw EQuenError(why + " for field '" + field.name + "'");
  };
  const bool null = value.kind == Kind::Null;
  switch (field.type) {
    case 'C': {
      if (!null && value.kind != Kind::Text) return refuse("A text is needed");
      const std::size_t length =
          null ? 0 : std::min({value.text.find('\0'), value.text.size(), std::size_t{field.width}});
      return SetSlotString(slot, value.text.substr(0, length), field.width);
    }
    case 'D':
      if (!null && value.kind != Kind::Date) return refuse("A date is needed");
      return SetSlotString(slot, DateSlotText(null || !std::isfinite(value.number) ? 0 : std::trunc(value.number)), 10);
    case 'N':
    case 'F': {
      if (!null && value.kind != Kind::Number) return refuse("A number is needed");
      const double number = null ? 0 : field.decimals > 0 ? value.number : std::round(value.number);
      const NumberRange range = NumberFieldRange(field.width, field.decimals);
      const bool fits = std::isfinite(number) &&
                        (field.decimals > 0 || (number >= std::numeric_limits<std::int32_t>::min() &&
                                                number <= std::numeric_limits<std::int32_t>::max())) &&
                        ((range.min == 0 && range.max == 0) || (number >= range.min && number <= range.max));
      if (!fits) return refuse("Value out of range");
      if (field.decimals > 0) return SetSlotDouble(slot, number);
      return SetSlotInt(slot, static_cast<std::int32_t>(number));
    }
    case 'L':
      if (!null && value.kind != Kind::Boolean) return refuse("A flag is needed");
      slot[0] = !null && value.number != 0 ? 1 : 0;
      return;
    default: {
      if (!null && value.kind != Kind::Text) return refuse("A text is needed");
      const std::int32_t block = null || value.text.empty() ? 0 : writeMemo(value.text, oem);
      if (block != 0) fresh.push_back(block);
      return SetSlotInt(slot, block);
    }
  }
}

}  // namespace

// Follows the master's current record.
class TQnTable::MasterLink : public data::DataLink {
 public:
  explicit MasterLink(TQnTable& detail) : detail_(detail) {}

 protected:
  void ActiveChanged() override { detail_.followMaster(); }
  void DataSetChanged() override { detail_.followMaster(); }

 private:
  TQnTable& detail_;
};

TQnTable::TQnTable(std::string name) : TQnDbf(std::move(name)) {}

TQnTable::~TQnTable() {
  masterLink_.reset();
  Close();
  freeExpressions();
}

void TQnTable::SetTable(const std::string& folder, const std::string& fileName) {
  SetDbfFileName((std::filesystem::path(folder) / fileName).string());
}

// Order, keys and the visible records.

void TQnTable::AfterOpenArea() {
  TQnDbf::AfterOpenArea();
  applyOrder();
}

void TQnTable::BeforeCloseArea() {
  fieldNumbers_.clear();
  writesHeld_ = false;
  if (TWorkArea* area = Area()) area->filterFunc = area->whileFunc = nullptr;
  freeExpressions();
  TQnDbf::BeforeCloseArea();
}

void TQnTable::freeExpressions() {
  for (TExprRec** expr : {&keyExpr_, &filterExpr_}) {
    if (*expr) FreeExpr(*expr);
    *expr = nullptr;
  }
}

// Sets the order on the selected area and compiles the tag's key and the filter.
void TQnTable::applyOrder() {
  freeExpressions();
  if (!indexName_.empty()) {
    SetOrderToTag(indexName_);
    if (ErrorCode != 0) return;
    keyExpr_ = AssignExpr(CurrentTagKey());
    if (!keyExpr_) return SetError(220, "No key expression for tag " + indexName_ + " [IndexName]");
  } else if (IndexActive()) {
    Set_Order_To(0);
  }
  if (!filterText_.empty()) {
    filterExpr_ = AssignExpr(filterText_);
    if (!filterExpr_) return;
    if (filterExpr_->type != 'L') return SetError(220, "Filter is not a condition: " + filterText_ + " [Filter]");
  }
  installFilter();
}

// The range bounds the walks (the engine stops a SKIP at the first key outside it); the
// filters hide records inside it.
void TQnTable::installFilter() {
  TWorkArea* area = Area();
  if (!area) return;
  if (filterExpr_ || filterCallback_)
    area->filterFunc = [this] { return visible(); };
  else
    area->filterFunc = nullptr;
  if (range_)
    area->whileFunc = [this] { return inRange(); };
  else
    area->whileFunc = nullptr;
}

bool TQnTable::visible() {
  if (filterExpr_ && !*static_cast<const bool*>(Evaluate(filterExpr_))) return false;
  return !filterCallback_ || filterCallback_(*this);
}

// Seeks the range's first (last) key; a record the filters hide moves on inside the range.
// A descending tag orders the bounds the other way: it walks in from its end instead.
void TQnTable::enterRange(bool top) {
  SelectArea("SetRange");
  if (CurrentTagDescending()) {
    top ? qn::GoTop() : qn::GoBottom();
    while (!dEOF() && !dBOF() && !inRange()) SKIP(top ? 1 : -1);
    return;
  }
  const std::string& bound = top ? range_->start : range_->end;
  if (bound.empty())
    top ? qn::GoTop() : qn::GoBottom();
  else
    SeekNearest(bound, !top);
  if (!dEOF() && inRange() && !RecordVisible()) SKIP(top ? 1 : -1);
}

void TQnTable::InternalFirst() {
  if (range_) enterRange(true);
  TQnDbf::InternalFirst();
}

void TQnTable::InternalLast() {
  if (range_) enterRange(false);
  TQnDbf::InternalLast();
}

int TQnTable::RecordCount() {
  if (!range_ && !filterExpr_ && !filterCallback_) return TQnDbf::RecordCount();
  SelectArea("RecordCount");
  TWorkArea& area = *Area();
  // The walk must not disturb the dataset: its position, its notification and an edit's
  // values in the engine's record are put back afterwards.
  const std::int32_t here = area.recNo;
  const std::vector<std::uint8_t> record(area.typed, area.typed + area.typedSize);
  std::function<void()> notify = std::move(area.afterMove);
  area.afterMove = nullptr;
  const ReadRun run;
  int count = 0;
  if (range_)
    enterRange(true);
  else
    qn::GoTop();
  for (; !dEOF() && ErrorCode == 0 && (!range_ || inRange()); SKIP(1))
    if (RecordVisible()) ++count;
  if (here >= 1 && here <= area.recordCount) GO(here);
  std::copy(record.begin(), record.end(), area.typed);
  area.afterMove = std::move(notify);
  return count;
}

// Field by field whatever the order: the windows' locate dialogs search any field, without
// case and by prefix, which a seek on the controlling tag cannot answer.
bool TQnTable::Locate(const std::string& keyFields, const std::vector<std::string>& keyValues,
                      data::LocateOptions options) {
  return TQnCDataSet::Locate(keyFields, keyValues, options);
}

bool TQnTable::inRange() {
  if (!range_ || !keyExpr_) return true;
  const std::string key = keyValue(keyExpr_);
  if (keyExpr_->type != 'C') {
    const double value = number(key);
    return (range_->start.empty() || value >= number(range_->start)) &&
           (range_->end.empty() || value <= number(range_->end));
  }
  return key.compare(0, range_->start.size(), range_->start) >= 0 &&
         (range_->end.empty() || key.compare(0, range_->end.size(), range_->end) <= 0);
}

void TQnTable::refreshView() {
  if (!Active()) return;
  CheckBrowseMode();
  SelectArea("Refresh");
  installFilter();
  First();
}

void TQnTable::SetIndexName(const std::string& tag) {
  indexName_ = tag;
  if (!Active()) return;
  CheckBrowseMode();
  SelectArea("IndexName");
  applyOrder();
  raiseOnError();
  if (masterLink_) return followMaster();
  First();
}

bool TQnTable::FindKey(const std::string& key) {
  CheckBrowseMode();
  const data::Bookmark start = IsEmpty() ? data::Bookmark{} : GetBookmark();
  if (FindExact(key)) return true;
  if (!start.empty()) GotoBookmark(start);
  return false;
}

bool TQnTable::FindNearest(const std::string& key) {
  CheckBrowseMode();
  if (!keyExpr_) throw EQuenError(Name() + ": FindNearest needs an index order");
  SelectArea("FindNearest");
  const bool found = SeekNearest(key, false);
  const std::string failure = ErrorCode != 0 ? GetErrorText() : std::string();
  if (found && !RecordVisible()) SKIP(1);
  if (dEOF()) {
    Last();
    Next();
    if (!failure.empty()) RaiseEngineError(failure);
    return false;
  }
  SyncWithArea();
  return true;
}

// The key is built in the engine's record buffer; nothing is edited, so nothing is locked.
void TQnTable::SetKey() {
  CheckBrowseMode();
  if (!keyExpr_) throw EQuenError(Name() + ": SetKey needs an index order");
  keyStart_ = IsEmpty() ? data::Bookmark{} : GetBookmark();
  SelectArea("SetKey");
  qn::ClearRecord();
  RecordToBuffer(ActiveBuffer());
  SetState(data::DataSetState::SetKey);
}

std::string TQnTable::KeyOf(const std::vector<std::pair<std::string, std::string>>& fieldValues) {
  SetKey();
  std::string key;
  try {
    for (const auto& [name, value] : fieldValues) FieldByName(name).SetAsString(value);
    key = keyOfRecord();
  } catch (...) {
    SetState(data::DataSetState::Browse);
    backToKeyStart();
    throw;
  }
  SetState(data::DataSetState::Browse);
  backToKeyStart();
  return key;
}

// The key of the values written in the key state, each field at its stored width (a short
// text or a blank date keyed as a table keeps it).
std::string TQnTable::keyOfRecord() {
  SelectArea("GotoKey");
  PackCurrentRecord();
  UnpackCurrentRecord();
  return keyValue(keyExpr_);
}

// Back to the record the dataset stood on when the key state began.
void TQnTable::backToKeyStart() {
  if (keyStart_.empty())
    First();
  else
    GotoBookmark(keyStart_);
}

bool TQnTable::GotoKey() {
  if (State() != data::DataSetState::SetKey) throw EQuenError(Name() + ": GotoKey without SetKey");
  const std::string key = keyOfRecord();
  SetState(data::DataSetState::Browse);
  const bool found = FindExact(key);
  if (!found) backToKeyStart();
  return found;
}

void TQnTable::SetRange(const std::string& start, const std::string& end) {
  if (indexName_.empty()) throw EQuenError(Name() + ": a range needs an index order (IndexName)");
  range_ = std::make_unique<Range>(Range{start, end});
  refreshView();
}

void TQnTable::CancelRange() {
  range_.reset();
  refreshView();
}

void TQnTable::SetFilter(const std::string& expression) {
  filterText_ = AllTrim(expression);
  if (!Active()) return;
  CheckBrowseMode();
  SelectArea("Filter");
  applyOrder();
  raiseOnError();
  First();
}

void TQnTable::SetFilterCallback(FilterCallback accept) {
  filterCallback_ = std::move(accept);
  refreshView();
}

void TQnTable::SetMasterSource(data::DataSet* master, const std::string& masterFields) {
  masterFields_ = masterFields;
  masterLink_.reset();
  if (!master) return CancelRange();
  masterLink_ = std::make_unique<MasterLink>(*this);
  masterLink_->SetDataSet(master);
  followMaster();
}

void TQnTable::followMaster() {
  data::DataSet* master = masterLink_ ? masterLink_->Dataset() : nullptr;
  if (!Active() || !master || !master->Active() || State() != data::DataSetState::Browse) return;
  std::string key;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = masterFields_.find(';', start);
    data::Field& field = master->FieldByName(AllTrim(masterFields_.substr(start, end - start)));
    std::string value = field.AsString();
    if (field.DataType() == data::FieldType::String) value.resize(static_cast<std::size_t>(field.Size()), ' ');
    key += value;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  SetRange(key, key);
}

// Writes: the record lock of an edit, and every change on disk at once.

void TQnTable::InternalEdit() {
  SelectArea("Edit");
  if (!RLock() && !shareHoldersLock()) {
    // The caller may wait for the record: whoever holds it may wait for a bracket kept here.
    Semaphore::ReleaseKept();
    throw EQuenError(FmtLoadEngineStr(kLockFailed, {"Edit"}));
  }
  try {
    TQnDbf::InternalEdit();
  } catch (...) {
    SelectArea("Edit");
    Unlock();
    throw;
  }
}

const TWorkArea* TQnTable::holderArea() const {
  if (!LockHolder || LockHolder->AreaNumber() == 0) return nullptr;
  return WorkAreas[static_cast<std::size_t>(LockHolder->AreaNumber())].get();
}

bool TQnTable::shareHoldersLock() {
  const TWorkArea* holder = holderArea();
  return holder && ShareRLock(*holder);
}

void TQnTable::RecordWritten() { saveToDisk(); }

void TQnTable::InternalCancel() {
  TQnDbf::InternalCancel();
  SelectArea("Cancel");
  Unlock();
}

void TQnTable::InternalDelete() {
  // A shared lock lets the record change, never go: the holder keeps it.
  SelectArea("Delete");
  if (const TWorkArea* holder = holderArea(); holder && HoldsLock(*holder, Area()->recNo))
    throw EQuenError(FmtLoadEngineStr(kLockFailed, {"Delete"}));
  TQnDbf::InternalDelete();
  saveToDisk();
}

void TQnTable::saveToDisk() {
  SelectArea("SaveToDisk");
  if (writesHeld_) {
    // Each write's keys still go into the tags one by one, so the index comes out as it would
    // post by post; only the header, end mark and nodes wait.
    SettleIndexKeys();
    return raiseOnError();
  }
  TWorkArea& area = *Area();
  // Inside a write run the header and end mark wait for its end: once per table, not per post.
  if (WriteRun::Open())
    FinishLater(area);
  else if (const int rc = FinishDbf(area); rc != 0)
    SetError(static_cast<std::uint16_t>(rc), "File:  " + area.fileName + " [SaveToDisk]");
  else
    FlushRecord(area);
  if (ErrorCode == 0) FlushIndex();
  raiseOnError();
}

// Writes straight through the engine.

int TQnTable::fieldNumber(const std::string& name) {
  const auto [known, fresh] = fieldNumbers_.try_emplace(name, 0);
  if (fresh) known->second = FieldMap()->IndexOf(name);
  if (known->second == 0) throw EQuenError("There is no field '" + name + "' in " + DbfFileName());
  return known->second;
}

void TQnTable::putValues(const std::vector<TypedValue>& values, std::vector<std::int32_t>& fresh) {
  const bool oem = TableLanguage == TQnTableLanguage::tlOem;
  try {
    for (const TypedValue& value : values) {
      const int n = fieldNumber(value.field);
      SelectArea("PutValues");
      const TFieldDesc& field = Area()->fields[static_cast<std::size_t>(n - 1)];
      putValue(field, Area()->typed + field.slot, value, oem, fresh);
    }
  } catch (...) {
    SelectArea("PutValues");
    for (const std::int32_t block : fresh) ReleaseMemo(block);
    ErrorCode = 0;
    throw;
  }
}

void TQnTable::store(void (*write)(), const std::vector<std::int32_t>& stored, const std::vector<std::int32_t>& fresh,
                     bool unlock) {
  const auto refused = [&] {
    const std::uint16_t code = ErrorCode;
    const std::string detail = ErrorDetail;
    SelectArea("Store");
    for (const std::int32_t block : fresh)
      if (!holds(stored, block)) ReleaseMemo(block);
    if (unlock) Unlock();
    ErrorCode = code;
    ErrorDetail = detail;
  };
  try {
    write();
  } catch (...) {
    refused();
    throw;
  }
  if (ErrorCode != 0) {
    refused();
    raiseError();
  }
  const std::vector<std::int32_t> kept = memoBlocks(*Area());
  if (unlock) Unlock();
  saveToDisk();  // raises without giving back any memo, as a post does
  SelectArea("Store");
  for (const std::vector<std::int32_t>* blocks : {&stored, &fresh})
    for (const std::int32_t block : *blocks)
      if (block != 0 && !holds(kept, block)) ReleaseMemo(block);
  ErrorCode = 0;
}

TQnTable::Write TQnTable::ReplaceRecord(std::int32_t n, const std::vector<TypedValue>& values) {
  SelectArea("ReplaceRecord");
  TWorkArea& area = *Area();
  ErrorCode = 0;
  if (n > area.recordCount && area.shared()) CountRecordsFromFile(area);
  if (n < 1 || n > area.recordCount) return Write::Gone;
  GetDbfRecord(area, n);
  raiseOnError();
  if (area.raw[0] == '*') return Write::Gone;
  UnpackRecord(area, area.typed);
  // A record lock and the append lock kept for a write run exclude each other.
  if (area.lockState == LockState::Append && ReleaseAppendLock(area) != 0) raiseError();
  const bool held = HoldsLock(area, n);
  if (!held && !RLock() && !shareHoldersLock()) {
    ErrorCode = 0;
    // The caller may wait for the record: whoever holds it may wait for a bracket kept here.
    Semaphore::ReleaseKept();
    return Write::Locked;
  }
  const std::vector<std::int32_t> stored = memoBlocks(area);
  std::vector<std::int32_t> fresh;
  try {
    putValues(values, fresh);
  } catch (...) {
    SelectArea("ReplaceRecord");
    if (!held) Unlock();
    throw;
  }
  store(qn::Replace, stored, fresh, !held);
  return Write::Written;
}

std::int32_t TQnTable::AppendRecord(const std::vector<TypedValue>& values) {
  SelectArea("AppendRecord");
  TWorkArea& area = *Area();
  ErrorCode = 0;
  const bool kept = area.lockState == LockState::Append;
  if (area.shared() && !kept && !ALock()) {
    ErrorCode = 0;
    Semaphore::ReleaseKept();
    return 0;
  }
  // Inside a write run the append lock stays for the run's next appends and its end.
  const bool unlock = area.shared() && !kept && !WriteRun::Open();
  qn::ClearRecord();
  std::vector<std::int32_t> fresh;
  try {
    putValues(values, fresh);
  } catch (...) {
    SelectArea("AppendRecord");
    if (unlock) Unlock();
    throw;
  }
  store(qn::Append, {}, fresh, unlock);
  return Area()->recNo;
}

TQnTable::HeldWrites::HeldWrites(TQnTable& table) : table_(table) {
  if (!table.Active() || !table.Exclusive()) throw EQuenError(table.Name() + ": only an exclusive table holds its writes");
  table.writesHeld_ = true;
}

void TQnTable::HeldWrites::Finish() {
  table_.writesHeld_ = false;
  table_.saveToDisk();
  table_.writesHeld_ = true;
}

// Table maintenance.

void TQnTable::AddIndex(const std::string& tagName, const std::string& keyExpr) {
  if (Active()) throw EQuenError(Name() + ": AddIndex needs the table closed");
  const int remembered = SelectedArea();
  Select(0);
  if (ErrorCode == 0) {
    UseTable(DbfFileName(), {UniqueAlias(Name())});
    if (ErrorCode == 0 && AddIndexTag({tagName, keyExpr, "", false, false}, false)) StoreProductionIndexFlag(true);
    const std::uint16_t code = ErrorCode;
    const std::string detail = ErrorDetail;
    CloseArea();
    if (code != 0) ErrorCode = code, ErrorDetail = detail;
  }
  const std::uint16_t code = ErrorCode;
  Select(remembered);
  ErrorCode = code;
  raiseOnError();
}

void TQnTable::Pack() {
  CheckBrowseMode();
  SelectArea("Pack");
  if (!Exclusive()) {
    SetError(225, DbfFileName() + " [Pack]");
    raiseError();
  }
  const std::string mdx = MdxName();
  CloseAllTags();
  PackTable();
  if (ErrorCode == 0 && !mdx.empty()) {
    SetIndexTo(mdx);
    if (ErrorCode == 0) Reindex();
  }
  if (ErrorCode == 0) applyOrder();
  raiseOnError();
  First();
}

}  // namespace qn
