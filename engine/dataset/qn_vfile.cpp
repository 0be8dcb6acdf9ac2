/*
 * Keeps a table entirely in memory, in an engine virtual file whose structure is built from the
 * DbfFields lines, and can move its records to and from the DBF named by DbfFileName. OpenArea
 * lays the fields out in one typed record buffer and opens the virtual file over it under a fresh
 * alias. AfterOpenArea applies the append mode and key maker and can load the DBF, and
 * BeforeCloseArea writes back before the buffer is released. ReadFromDisk and WriteToDisk open the
 * DBF in a second area and copy one record at a time with copyRecord, switching the selected area
 * between memory and disk for each record. modified_ is set by the edit commands and MarkChanged,
 * and it is cleared after a load or after a write in which no record was refused.
 */
#include "engine/dataset/qn_vfile.h"

#include <algorithm>

#include "engine/dataset/field_lines.h"
#include "engine/dataset/utilities.h"
#include "engine/storage/field_access.h"
#include "engine/storage/file_names.h"
#include "engine/storage/locks.h"
#include "engine/storage/navigation.h"
#include "engine/storage/record.h"
#include "engine/storage/record_commands.h"
#include "engine/storage/runtime.h"
#include "engine/storage/vfile.h"

namespace qn {

namespace {

// OpenArea refuses a field list longer than this.
constexpr std::size_t kMaxFieldLines = 255;

// Aliases of the memory tables and their disk files: one counter for the process, so two
// opened at once never share one.
std::string nextAlias() {
  // The first alias is "*1*", the next "*2*"; the counter is never reset.
  static std::uint32_t counter = 0;
  return "*" + std::to_string(++counter) + "*";
}

// Bytes a field takes in the memory record: C needs its width plus one, D needs 11, N/F need a
// double (8) when they have decimals and an int32 (4) otherwise, and L needs 1.
std::uint16_t memorySlotSize(const TFieldDef& def) {
  switch (def.type) {
    case 'C': return static_cast<std::uint16_t>(def.width + 1);
    case 'D': return 11;
    case 'N': case 'F': return def.decimals > 0 ? 8 : 4;
    case 'L': return 1;
    default: return 4;
  }
}

// Virtual areas address fields by the offset OpenArea assigned, others by their slot.
std::uint8_t* slotIn(TWorkArea& area, const TFieldDesc& f) { return area.typed + (area.isVirtual ? f.offset : f.slot); }

// 'M' counts as numeric here but is always read and written as an integer below.
bool numeric(char type) { return type == 'N' || type == 'F' || type == 'M'; }

// Copies the typed record of one area into another's, field by field by name; a field
// without a partner of a kind it converts to stays as it was (blank).
void copyRecord(TWorkArea& from, TWorkArea& to) {
  // Byte 0 lies before every field, because offsets start at 1, so it carries the record's own
  // state; the tests expect a deleted mark to survive a copy.
  to.typed[0] = from.typed[0];
  for (const TFieldDesc& target : to.fields) {
    // The match is on exact name equality; with duplicate names the first one wins.
    const auto source = std::find_if(from.fields.begin(), from.fields.end(),
                                     [&](const TFieldDesc& f) { return f.name == target.name; });
    if (source == from.fields.end()) continue;
    const std::uint8_t* in = slotIn(from, *source);
    std::uint8_t* out = slotIn(to, target);
    if (source->type == 'C' && target.type == 'C') {
      // The text is cut and space-padded to the target width, so "Alexander" into width 4 gives
      // "Alex".
      std::string text = SlotString(in).substr(0, target.width);
      text.resize(target.width, ' ');
      SetSlotString(out, text, target.width);
    } else if (source->type == 'D' && target.type == 'D') {
      SetSlotString(out, SlotString(in), 10);
    } else if (source->type == 'L' && target.type == 'L') {
      out[0] = in[0];
    } else if (numeric(source->type) && numeric(target.type)) {
      const bool inDouble = source->type != 'M' && source->decimals > 0;
      const bool outDouble = target.type != 'M' && target.decimals > 0;
      const double v = inDouble ? SlotDouble(in) : SlotInt(in);
      if (outDouble)
        SetSlotDouble(out, v);
      else
        SetSlotInt(out, inDouble ? static_cast<std::int32_t>(std::clamp(v, -2147483648.0, 2147483647.0)) : SlotInt(in));
    }
  }
}

// Steps a progress window a hundred times over a long copy.
class CopyProgress {
 public:
  // The window is made only for 100 records or more, so every_ is at least 1 whenever modulo runs;
  // with 250 records every_ is 2, giving 125 steps.
  CopyProgress(bool show, std::int32_t count, const std::string& caption)
      : window_(show && count >= 100 ? ShowProgress(caption) : nullptr), every_(count / 100) {}
  void at(std::int32_t record) {
    if (window_ && record % every_ == 0) window_->Step();
  }

 private:
  std::unique_ptr<ProgressWindow> window_;
  std::int32_t every_;
};

}  // namespace

TQnLLDataSet::~TQnLLDataSet() {
  // Close runs here so an open table is still saved; errors go to HandleException so none leave
  // the destructor.
  try {
    Close();
  } catch (const std::exception& e) {
    HandleException(e);
  }
}

// modified_ is set only after the operation returns, so a throwing command leaves the flag
// unchanged.
void TQnLLDataSet::changing(const char* name, void (*operation)()) {
  if (!GetCanModify()) return;
  SelectArea(name);
  operation();
  modified_ = true;
}

void TQnLLDataSet::s_AppendWithLock() { changing("s_AppendWithLock", qn::Append); }
void TQnLLDataSet::s_DeleteWithLock() { changing("s_DeleteWithLock", DeleteRec); }
void TQnLLDataSet::s_RestoreWithLock() { changing("s_RestoreWithLock", RecallRec); }
void TQnLLDataSet::s_ReplaceWithLock() { changing("s_ReplaceWithLock", Replace); }

// The default key maker captures this, so it must not be used after the dataset is gone.
KeyMaker TQnLLDataSet::keyMaker() {
  if (KeyMakerAddress) return KeyMakerAddress;
  return [this] {
    SelectArea("KeyMaker");
    return FieldAsText(1);
  };
}

bool TQnLLDataSet::OpenArea(const std::string&) {
  if (DbfFields.empty()) {
    ShowEngineWarning(kFieldListEmpty);
    return false;
  }
  // A list that is too long or malformed fails without a warning.
  if (DbfFields.size() > kMaxFieldLines || !WellFormedFieldLines(DbfFields)) return false;
  std::vector<TFieldDef> defs;
  // Size starts at 1 to keep byte 0 free; each field's offset is the running size.
  std::uint16_t size = 1;
  for (const std::string& line : DbfFields) {
    TFieldDef def;
    // Lines that do not parse are skipped rather than failing the open.
    if (!ParseDbfFieldLine(line, def, true, Name())) continue;
    def.offset = size;
    size = static_cast<std::uint16_t>(size + memorySlotSize(def));
    defs.push_back(def);
  }
  // The previous check setting is restored at the end; in between, success is read from ErrorCode.
  const bool check = DisableErrorChecks();
  // The virtual file works on record_.data(), so the buffer must stay unresized until USE("") in
  // BeforeCloseArea.
  record_.assign(size, 0);
  // This builds a command such as "*1* VIRTUAL FILE ASCENDING".
  std::string command = nextAlias() + " VIRTUAL FILE";
  if (appendMode_ == LStatusType::ASCENDING) command += " ASCENDING";
  if (appendMode_ == LStatusType::DESCENDING) command += " DESCENDING";
  USE(command, record_.data(), size);
  if (ErrorCode == 0) AddStru(defs);
  SetErrorCheck(check);
  return ErrorCode == 0;
}

void TQnLLDataSet::AfterOpenArea() {
  const bool sorted = appendMode_ == LStatusType::ASCENDING || appendMode_ == LStatusType::DESCENDING;
  // Sorted modes are set before loading so records read from disk arrive in key order; the other
  // modes are applied only after the load.
  if (sorted) Set_VFileMode_To(appendMode_);
  Set_VFileKey_To(keyMaker());
  modified_ = false;
  if (PopulateFromDisk) ReadFromDisk();
  // ReadFromDisk closes its disk area, so the table's area is selected again.
  SelectArea("AfterOpenArea");
  if (!sorted) Set_VFileMode_To(appendMode_);
}

void TQnLLDataSet::BeforeCloseArea() {
  // The write happens while the virtual file is still open; only then is it closed and its buffer
  // freed.
  if (SaveToDisk && modified_) WriteToDisk();
  TQnCDataSet::BeforeCloseArea();
  SelectArea("BeforeCloseArea");
  USE("");
  record_.clear();
}

void TQnLLDataSet::SetAppendMode(LStatusType mode) {
  appendMode_ = mode;
  // On a closed table the mode is only stored for AfterOpenArea.
  if (!Active()) return;
  SelectArea("SetAppendMode");
  if (mode == LStatusType::ASCENDING || mode == LStatusType::DESCENDING) {
    Set_VFileKey_To(keyMaker());
    SortVFile(mode);
    First();
  } else {
    Set_VFileMode_To(mode);
  }
}

int TQnLLDataSet::openDisk() {
  // Select(0) picks a free area; a failure there or in UseTable yields 0.
  Select(0);
  if (ErrorCode != 0) return 0;
  UseTable(DbfFileName(), {nextAlias()});
  return ErrorCode == 0 ? SelectedArea() : 0;
}

bool TQnLLDataSet::ReadFromDisk() {
  SelectArea("ReadFromDisk");
  // The DBF's records are appended to what the table already holds; a DBF that cannot be opened
  // still returns true.
  if (DbfFileName().empty() || !FileExist(DbfFileName())) return false;
  const int memory = AreaNumber();
  const int disk = openDisk();
  if (disk != 0) {
    CopyProgress progress(ShowProgress, RecCount(), "Reading from disk...");
    // The progress window may have run callbacks that changed the selection, so the disk area is
    // selected again.
    Select(disk);  // the window may have run anything
    for (qn::GoTop(); !dEOF(); SKIP(1)) {
      if (!(HideDeletedRecs && Deleted())) {
        // The reference is taken while the disk area is selected, before switching to memory.
        TWorkArea& from = *Area();
        Select(memory);
        qn::ClearRecord();
        copyRecord(from, *Area());
        qn::Append();
        Select(disk);
      }
      progress.at(qn::RecNo());
    }
    CloseArea();
  }
  SelectArea("ReadFromDisk");
  qn::GoTop();
  // Loading does not count as a change.
  modified_ = false;
  if (Active()) First();
  return true;
}

void TQnLLDataSet::WriteToDisk() {
  SelectArea("WriteToDisk");
  if (DbfFileName().empty()) return;
  const int memory = AreaNumber();
  const std::int32_t back = qn::RecNo();
  // CreateFromDbfFields builds the file anew from the field lines, so the records already in it
  // are replaced.
  const int disk = qn::CreateFromDbfFields(DbfFields, DbfFileName(), Name()) ? openDisk() : 0;
  SelectArea("WriteToDisk");
  // modified_ is untouched here, so a later close with SaveToDisk tries again.
  if (disk == 0) return ShowEngineWarningFmt(kCouldNotCreate, {DbfFileName()});
  CopyProgress progress(ShowProgress, RecCount(), "Writing to disk...");
  SelectArea("WriteToDisk");  // the window may have run anything
  bool refused = false;
  for (qn::GoTop(); !dEOF(); SKIP(1)) {
    if (!(HideDeletedRecs && Deleted())) {
      TWorkArea& from = *Area();
      Select(disk);
      qn::ClearRecord();
      copyRecord(from, *Area());
      // Each append runs under the append lock; a refused lock drops that record and notes it.
      if (ALock()) {
        qn::Append();
        Unlock();
      } else {
        refused = true;
      }
      Select(memory);
    }
    progress.at(qn::RecNo());
  }
  Select(disk);
  CloseArea();
  SelectArea("WriteToDisk");
  // The cursor is restored only if that record number still exists.
  if (back >= 1 && back <= RecCount()) GO(back);
  if (refused) ShowEngineWarningFmt(kLockFailed, {"Insert"});
  // One refusal keeps the table modified, so a later save writes everything again.
  modified_ = refused;
}

}  // namespace qn
