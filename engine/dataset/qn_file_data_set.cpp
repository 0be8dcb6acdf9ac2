#include "engine/dataset/qn_file_data_set.h"

#include <algorithm>

#include "engine/dataset/utilities.h"
#include "engine/index/mdx_index.h"
#include "engine/index/semaphore.h"
#include "engine/storage/dbf_format.h"
#include "engine/storage/field_access.h"
#include "engine/storage/file_names.h"
#include "engine/storage/locks.h"
#include "engine/storage/memo_file.h"
#include "engine/storage/navigation.h"
#include "engine/storage/record.h"
#include "engine/storage/record_commands.h"
#include "engine/storage/runtime.h"
#include "engine/storage/text.h"
#include "engine/storage/work_area.h"
#include "platform/os/errors.h"
#include "platform/os/paths.h"

namespace qn {

std::chrono::milliseconds AloneWait{1000};

namespace {

// Held (OFD lock on the table) by whoever rebuilds the index; between the append lock and
// the record locks.
constexpr std::uint64_t kBuildTurn = LockBase + 2;
constexpr int kBuildPoll = 100;  // milliseconds
constexpr std::size_t kMaxFindKey = 100;
constexpr std::size_t kMaxLocateKey = 255;
constexpr std::size_t kAliasMax = 64;

// Sets an engine switch for one call and puts it back, also when the call fails.
template <typename T>
class SwitchFor {
 public:
  SwitchFor(T& target, T value) : target_(target), saved_(target) { target_ = value; }
  ~SwitchFor() { target_ = saved_; }
  SwitchFor(const SwitchFor&) = delete;
  SwitchFor& operator=(const SwitchFor&) = delete;

 private:
  T& target_;
  T saved_;
};

bool indexFileError(std::uint16_t code) { return code == 2 || code == 222 || code == 223; }

}  // namespace

void StoreProductionIndexFlag(bool on) {
  TWorkArea* area = Area();
  if (!area || ProductionIndexFlag() == on) return;
  SetProductionIndexFlag(on);
  if (ProductionIndexFlag() != on) return;  // a table without the flag (virtual, version 2)
  const std::uint8_t byte = on ? 1 : 0;
  if (const int rc = area->file.writeAt(dbf::kProductionIndexFlag, {&byte, 1}); rc != 0)
    SetError(static_cast<std::uint16_t>(rc), "File:  " + area->fileName + " [StoreProductionIndexFlag]");
}

void ClearProductionIndexFlag(const std::string& dbfPath) {
  os::File file;
  std::uint8_t version = 0;
  std::size_t got = 0;
  int rc = file.open(dbfPath, os::Access::ReadWrite, os::Share::DenyNone);
  if (rc == 0) rc = file.readAt(0, {&version, 1}, got);
  // Only a table's header takes the byte: any other file stays as it is.
  if (rc == 0 && (got != 1 || !dbf::acceptedVersion(version))) rc = 210;
  const std::uint8_t clear = 0;
  if (rc == 0) rc = file.writeAt(dbf::kProductionIndexFlag, {&clear, 1});
  if (rc != 0) throw EQuenError(ErrorText(static_cast<std::uint16_t>(rc)) + "\r\nFile:  " + dbfPath + " [ClearProductionIndexFlag]");
}

std::string UniqueAlias(const std::string& componentName) {
  const std::string name = AllTrim(componentName).substr(0, kAliasMax);
  if (name.empty() || AreaOfAlias(name) == 0) return name;
  for (int n = 2;; ++n) {
    const std::string number = "_" + std::to_string(n);
    const std::string alias = name.substr(0, kAliasMax - number.size()) + number;
    if (AreaOfAlias(alias) == 0) return alias;
  }
}

void TQnFileDataSet::SetExclusive(bool exclusive) {
  if (exclusive == exclusive_) return;
  const bool active = Active();
  Close();
  exclusive_ = exclusive;
  if (active) Open();
}

std::vector<TTagDef> TQnFileDataSet::TagDefs() const {
  std::vector<TTagDef> defs;
  for (std::size_t i = 0; i + 1 < IndexList.size(); i += 2) {
    const std::string& line = IndexList[i];
    const std::size_t comma = std::min(line.find(','), line.size());
    const auto flag = [&](std::size_t at) { return at < line.size() && line[at] == 'T'; };
    TTagDef def;
    def.name = line.substr(0, std::min<std::size_t>(comma, 10));
    def.descending = flag(comma + 1);
    def.unique = flag(comma + 3);
    def.keyExpr = line.size() > comma + 5 ? line.substr(comma + 5, 220) : std::string();
    def.forExpr = IndexList[i + 1].substr(0, 220);
    defs.push_back(def);
  }
  defs.push_back({});
  return defs;
}

// Opening.

bool TQnFileDataSet::OpenArea(const std::string& fileName) {
  if (CreateIfNotFound && !FileExist(fileName) && !CreateFromDbfFields())
    ShowEngineWarningFmt(kCouldNotCreate, {DbfFileName()});
  // While another program rebuilds the index (it holds the build turn) the table waits
  // for it, then opens with the new index.
  for (;;) {
    {
      SwitchFor fix(AutoFixRecCountOn, AutoFixRecCount);
      SwitchFor mode(OpenModeOverride, ReadOnly ? (exclusive_ ? 0 : 64) : OpenModeOverride);
      UseTable(fileName, {UniqueAlias(Name()), exclusive_});
    }
    if (ErrorCode != 0) {
      if (ErrorCode != os::kSharingViolation || !os::LockedByAnyone(os::findExisting(fileName), kBuildTurn, 1))
        return false;
    } else if (!Area()->file.lockedByOthers(kBuildTurn, 1) && indexStep()) {
      break;
    } else {
      CloseArea();
    }
    waitForIndexBuild(fileName);
  }
  if (ErrorCode == 0) return true;
  // The table does not stay open behind a failed open.
  const std::uint16_t code = ErrorCode;
  const std::string detail = ErrorDetail;
  CloseArea();
  ErrorCode = code;
  ErrorDetail = detail;
  return false;
}

void TQnFileDataSet::waitForIndexBuild(const std::string& fileName) {
  const std::string path = os::findExisting(fileName).string();
  std::unique_ptr<ProgressWindow> window = ShowProgress ? qn::ShowProgress("Waiting for the index of " + path + "...") : nullptr;
  for (int polls = 1; os::LockedByAnyone(path, kBuildTurn, 1); ++polls) {
    Delay(kBuildPoll);
    if (window && polls % 10 == 0) window->Step();
  }
  ErrorCode = 0;
}

bool TQnFileDataSet::indexStep() {
  TCreateIndexType mode = CreateIndex;
  // An index file beside a table whose header names none was not kept with its records (a
  // table made anew from a template keeps the old table's index file): it is built afresh.
  const bool named = ProductionIndexFlag();
  if (IndexList.size() >= 2) {
    if (!ReadOnly) StoreProductionIndexFlag(true);
  } else if (!named) {
    return true;
  } else {
    mode = TCreateIndexType::ciNever;
  }
  const std::string mdx = ResolveMdxName("");
  if (mode == TCreateIndexType::ciNever) {
    SetIndexTo(mdx);
    return true;
  }

  const bool check = DisableErrorChecks();
  struct RestoreCheck {
    bool on;
    ~RestoreCheck() { SetErrorCheck(on); }
  } restore{check};
  // A sound index is not rebuilt on request while others use the table.
  if (!FileExist(mdx) || !named)
    mode = TCreateIndexType::ciAlways;
  else if (Area()->file.heldByOthers() && mode != TCreateIndexType::ciNotFound)
    mode = TCreateIndexType::ciNotFound;
  ErrorCode = 0;
  if (mode == TCreateIndexType::ciVerifyHeader) {
    mode = ReadTagList(mdx) == IndexList ? TCreateIndexType::ciNotFound : TCreateIndexType::ciAlways;
    ErrorCode = 0;
  }
  if (mode == TCreateIndexType::ciNotFound) {
    SetIndexTo(mdx);
    if (!indexFileError(ErrorCode)) return true;
  }
  // A stored index that would not open is rebuilt, and the user is told which and why.
  const bool damaged = ErrorCode != 0;
  const std::string why = damaged ? GetErrorText() : "File not found";
  ErrorCode = 0;
  // Said aloud: a program ended (or a disk filled) in the middle of an update.
  const bool unfinished = IndexUnfinished(mdx);
  switch (buildIndex(mdx)) {
    case Build::OtherBuilds: return false;
    case Build::OthersHoldTheTable:
      ShowWarningFmt("The index %s cannot be rebuilt while others use the table; it opens without it (%s)",
                     {mdx, why});
      return true;
    case Build::Built:
      if (unfinished)
        ShowWarningFmt("The index %s was left unfinished by an interrupted update and has been rebuilt", {mdx});
      else if (damaged)
        ShowWarningFmt("The index %s could not be opened and is rebuilt (%s)", {mdx, why});
      return true;
    case Build::NotBuilt: return true;
  }
  return true;
}

TQnFileDataSet::Build TQnFileDataSet::buildIndex(const std::string& mdxFile) {
  TWorkArea& area = *Area();
  // The build turn is held from before the table is taken alone until the new index is open:
  // whoever opens meanwhile waits for it instead of opening without an index.
  if (area.file.lock(kBuildTurn, 1) != 0) return Build::OtherBuilds;
  struct ReleaseTurn {
    TWorkArea& area;
    ~ReleaseTurn() {
      if (area.file.isOpen()) area.file.unlock(kBuildTurn, 1);
    }
  } release{area};
  // Those who opened just before the turn was taken see it and step back. The count comes
  // from the file: a writer that died never wrote it into the header.
  const bool shared = area.shared();
  RefreshRecCount();
  if (shared && !Retry(AloneWait, [] { return ReopenDbf(true) == 0; })) return Build::OthersHoldTheTable;
  const int number = SelectedArea();
  bool canMake = true;
  if (OnBeforeMakeIndex) OnBeforeMakeIndex(mdxFile, canMake);
  Select(number);
  if (!canMake) {
    if (shared) ReopenDbf(false);
    StoreProductionIndexFlag(false);
    return Build::NotBuilt;
  }
  {
    std::unique_ptr<ProgressWindow> progress = ShowProgress ? qn::ShowProgress("Indexing " + mdxFile + "...") : nullptr;
    if (progress) SetBuildProgress([window = progress.get()] { window->Step(); }, 100);
    struct ClearProgress {
      ~ClearProgress() { SetBuildProgress(nullptr, 0); }
    } clear;
    MakeIndex(TagDefs(), mdxFile);
  }
  std::uint16_t code = ErrorCode;
  std::string detail = ErrorDetail;
  Select(number);
  // Shared again before the index opens, so that it logs in to the semaphore file.
  if (const int rc = shared ? ReopenDbf(false) : 0; rc != 0 && code == 0)
    code = static_cast<std::uint16_t>(rc), detail = "Cannot_Reopen_Database_Sharable " + mdxFile;
  if (OnAfterMakeIndex) OnAfterMakeIndex(mdxFile);
  Select(number);
  ErrorCode = code;
  ErrorDetail = detail;
  if (ErrorCode == 0) SetIndexTo(mdxFile);
  return ErrorCode == 0 ? Build::Built : Build::NotBuilt;
}

// Locked writes.

void TQnFileDataSet::lockedWrite(const char* slotName, bool (*lock)(), void (*operation)(),
                                 const TQnLockFailedEvent& event, const char* word) {
  if (!GetCanModify()) return;
  SelectArea(slotName);
  // The record lock an edit holds outlives a failed write: the record stays in edit, and
  // nobody else may take it until the post succeeds or is cancelled.
  const bool editLock = State() == data::DataSetState::Edit && HoldsLock(*Area(), Area()->recNo);
  for (;;) {
    if (lock()) {
      operation();
      const std::uint16_t code = ErrorCode;
      const std::string detail = ErrorDetail;
      if (code == 0 || !editLock) Unlock();
      if (code != 0) {
        ErrorCode = code;
        ErrorDetail = detail;
        RaiseEngineError(GetErrorText());
      }
      return;
    }
    // Refused: the holder may wait for a bracket kept here, and the handler may wait for it.
    Semaphore::ReleaseKept();
    bool retry = false;
    if (event) event(*this, retry);
    SelectArea(slotName);
    if (!retry) throw EQuenError(FmtLoadEngineStr(kLockFailed, {word}));
  }
}

void TQnFileDataSet::s_AppendWithLock() {
  lockedWrite("s_AppendWithLock", ALock, qn::Append, OnALockFailedOnInsert, "Insert");
}
void TQnFileDataSet::s_DeleteWithLock() {
  lockedWrite("s_DeleteWithLock", RLock, qn::DeleteRec, OnRLockFailedOnDelete, "Delete");
}
void TQnFileDataSet::s_RestoreWithLock() {
  lockedWrite("s_RestoreWithLock", RLock, qn::RecallRec, OnRLockFailedOnRestore, "Restore");
}
void TQnFileDataSet::s_ReplaceWithLock() {
  lockedWrite("s_ReplaceWithLock", RLock, qn::Replace, OnRLockFailedOnPost, "Post");
}

// Edit, post and cancel: the record's memos.

std::vector<std::int32_t> TQnFileDataSet::recordMemos() {
  std::vector<std::int32_t> blocks;
  const TDbfFieldProps* map = FieldMap();
  for (int n = 1; map && n <= map->FieldCount(); ++n)
    if (map->FieldType(n) == 'M') blocks.push_back(SlotInt(map->FieldBuffer(n)));
  return blocks;
}

void TQnFileDataSet::InternalEdit() {
  TQnCDataSet::InternalEdit();
  storedMemos_ = recordMemos();
  // The record as stored now, unless a memo stream already put its new memo in the buffer.
  if (!memoPending_) RecordToBuffer(ActiveBuffer());
}

void TQnFileDataSet::InternalInsert() {
  TQnCDataSet::InternalInsert();
  storedMemos_.clear();
}

void TQnFileDataSet::MemoWriteEnded(int fieldNo, std::int32_t block, const MemoRefusal* refusal) {
  memoPending_ = true;
  if (refusal) {
    refusedMemos_[fieldNo] = *refusal;
    return;
  }
  refusedMemos_.erase(fieldNo);
  if (block != 0) freshMemos_.push_back(block);
}

void TQnFileDataSet::CheckMemoWrites() const {
  if (refusedMemos_.empty()) return;
  const MemoRefusal& refusal = refusedMemos_.begin()->second;
  ErrorCode = refusal.code;
  throw EQuenError(refusal.text);
}

void TQnFileDataSet::InternalPost() {
  CheckMemoWrites();
  if (State() == data::DataSetState::Insert) BufferToRecord(ActiveBuffer(), -1);
  SelectArea("InternalPost");
  const std::vector<std::int32_t> kept = recordMemos();
  TQnCDataSet::InternalPost();
  try {
    RecordWritten();
  } catch (...) {
    // Whether the record reached the disk is not known: no memo goes back (its blocks stay
    // taken), so neither the old nor the new record can name a block given out again.
    endMemoEdit();
    throw;
  }
  // The record is written: the memos it no longer points to go back. One that cannot be
  // found (a damaged pointer) is left where it is: the post itself stands.
  std::vector<std::int32_t> unused = storedMemos_;
  unused.insert(unused.end(), freshMemos_.begin(), freshMemos_.end());
  SelectArea("InternalPost");
  const std::uint16_t code = ErrorCode;
  for (const std::int32_t block : unused)
    if (block != 0 && std::find(kept.begin(), kept.end(), block) == kept.end()) ReleaseMemo(block);
  ErrorCode = code;
  endMemoEdit();
}

void TQnFileDataSet::InternalCancel() {
  TQnCDataSet::InternalCancel();
  SelectArea("InternalCancel");
  for (const std::int32_t block : freshMemos_)
    if (block != 0 && std::find(storedMemos_.begin(), storedMemos_.end(), block) == storedMemos_.end())
      ReleaseMemo(block);
  ErrorCode = 0;
  endMemoEdit();
}

void TQnFileDataSet::endMemoEdit() {
  storedMemos_.clear();
  freshMemos_.clear();
  refusedMemos_.clear();
  memoPending_ = false;
}

// Seeks.

bool TQnFileDataSet::seek(const std::string& key, bool exact) {
  SelectArea(exact ? "FindExact" : "Find");
  const bool previous = exact ? SetExact(true) : false;
  const bool found = qn::Find(key.substr(0, kMaxFindKey));
  const std::string failure = ErrorCode != 0 ? GetErrorText() : std::string();
  if (exact) SetExact(previous);
  SelectArea(exact ? "FindExact" : "Find");
  if (dEOF())
    Last();
  else
    SyncWithArea();
  // A seek the index could not answer is no "not found".
  if (!failure.empty()) RaiseEngineError(failure);
  return found;
}

bool TQnFileDataSet::Find(const std::string& key) { return seek(key, false); }
bool TQnFileDataSet::FindExact(const std::string& key) { return seek(key, true); }

bool TQnFileDataSet::Locate(const std::string& keyFields, const std::vector<std::string>& keyValues,
                            data::LocateOptions options) {
  SelectArea("Locate");
  if (!IndexActive()) return TQnCDataSet::Locate(keyFields, keyValues, options);
  std::string key;
  for (const std::string& value : keyValues) key += value;
  key = key.substr(0, kMaxLocateKey);
  return options & data::loPartialKey ? Find(key) : FindExact(key);
}

}  // namespace qn
