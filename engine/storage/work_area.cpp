/*
 * Holds every work area in an array indexed by area number, along with the current area number,
 * and opens and closes them. USE upper-cases its command and either builds a virtual-file area,
 * which it announces to VFileHook, or opens a DBF table, checking buffer size, alias and memo
 * before moving to the top. CloseArea shuts down index tags, table, locks, memo and expressions,
 * then drops the area. CloseAll and ShutdownWorkAreas reach each area by making it current first.
 * Other routines evaluate while and filter conditions, run the after-move procedure, and pass
 * virtual-file operations to VFileHook through the area's vfileOp and vfileTarget.
 */
#include "engine/storage/work_area.h"

#include <algorithm>
#include <cstring>

#include "engine/storage/dbf.h"
#include "engine/storage/file_names.h"
#include "engine/storage/locks.h"
#include "engine/storage/navigation.h"
#include "engine/storage/record.h"
#include "engine/storage/record_commands.h"
#include "engine/storage/runtime.h"
#include "engine/storage/text.h"

namespace qn {

// Slot 0 is never used; areas are numbered from 1. Slots past kCallerAreas (34 and 35) are closed
// only by ShutdownWorkAreas.
std::array<std::unique_ptr<TWorkArea>, kAreaCount + 1> WorkAreas;
std::uint8_t CurrentArea = 1;
bool ReopenedExclusive = false;
RecordFilter ReadFilterHook;
RecordFilter WriteFilterHook;

namespace {

constexpr std::size_t kAliasMax = 64;

// Another open area (1-33) than the current one has this alias.
bool aliasTaken(const std::string& alias) {
  for (int n = 1; n <= kCallerAreas; ++n)
    if (n != CurrentArea && WorkAreas[n] && Upper(WorkAreas[n]->alias) == Upper(alias)) return true;
  return false;
}

void reportAliasTaken(const std::string& alias) {
  SetError(220, "Alias name \"" + alias + "\" already in use." + " [USE]");
}

// Text after " ALIAS " up to the next blank; the command is cut before " ALIAS ".
std::string takeAlias(std::string& command) {
  const auto at = command.find(" ALIAS ");
  if (at == std::string::npos) return {};
  // 7 is the length of " ALIAS ". The command is cut there, so what remains is the file name and
  // options.
  std::string rest = LTrim(command.substr(at + 7));
  command.erase(at);
  // Without a later blank, find returns npos and min gives kAliasMax, so up to 64 characters are
  // taken; USE's trailing blank normally ends the alias.
  return rest.substr(0, std::min(rest.find(' '), kAliasMax));
}

std::string describeUse(const std::string& command, std::uint16_t size) {
  return "[USE(" + command + ",<@Buffer>," + std::to_string(size) + ")]";
}

void openVirtualFile(std::string command, std::uint8_t* buffer, std::uint16_t size) {
  const std::string original = command;
  // VFileHook must be installed (StartVirtualFiles) before any virtual USE.
  if (!VFileHook) return SetError(1101, "[USE(" + original + ",<@Buffer>,<size>)]");
  if (!buffer) return SetError(220, "NIL buffer pointer [USE(" + original + ",Nil,<size>)]");
  RemoveText(command, " LINKED LIST");
  RemoveText(command, " VIRTUAL FILE");
  std::string alias = takeAlias(command);
  if (alias.empty()) {
    const std::string first = AllTrim(command);
    // Without ALIAS, the alias is the first word up to a blank or dot: "DATA.TMP VIRTUAL FILE "
    // gives DATA.
    alias = first.substr(0, std::min({first.find(' '), first.find('.'), kAliasMax}));
  }
  alias = alias.substr(0, kAliasMax);
  if (aliasTaken(alias)) return reportAliasTaken(alias);

  auto area = std::make_unique<TWorkArea>();
  area->alias = alias;
  area->isVirtual = true;
  area->exclusive = true;
  // typed and raw share the caller's buffer, so a virtual record's deletion byte 0 is read from
  // the same memory (see RecordVisible).
  std::memset(buffer, 0, size);
  area->typed = area->raw = buffer;
  area->typedSize = area->recordLength = size;
  area->bof = area->eof = true;
  static const std::pair<const char*, std::uint8_t> kPools[] = {
      {" TO EMS", 2}, {" TO EXT", 3}, {" TO XMS", 3}, {" TO HEAP", 1}, {" TO BIGGEST", 5}};
  // Each pool word found sets memoryPool and is removed, so only the file name is left. When
  // several are found, the last in the table wins.
  for (const auto& [word, pool] : kPools)
    if (command.find(word) != std::string::npos) {
      area->memoryPool = pool;
      RemoveText(command, word);
    }
  static const std::pair<const char*, LStatusType> kModes[] = {
      {" FIFO", LStatusType::FIFO}, {" LIFO", LStatusType::LIFO}, {" INSERTION", LStatusType::INSERTION},
      {" ASCENDING", LStatusType::ASCENDING}, {" DESCENDING", LStatusType::DESCENDING}};
  TWorkArea& opened = *area;
  // The area goes into the current slot before the hook runs, so the hook finds it there. `opened`
  // stays valid because only ownership moved.
  WorkAreas[CurrentArea] = std::move(area);
  opened.vfileOp = TVFileOp::Open;
  // The Open step runs before the mode words are read, so the area's appendMode at that moment is
  // its default. When several mode words appear, the last one in kModes wins.
  VFileHook(opened);
  for (const auto& [word, mode] : kModes)
    if (command.find(word) != std::string::npos) {
      opened.appendMode = mode;
      RemoveText(command, word);
    }
  // What is left after the option words, such as "WORK", becomes the file name.
  opened.fileName = RTrim(command);
}

// Opens a table in the current (empty) slot. `command` is only for messages.
void openTable(const std::string& fileName, std::string alias, bool exclusive, std::uint8_t* buffer,
               std::uint16_t size, const std::string& command) {
  // Buffer and size must be given together or not at all. With neither, the area allocates its own
  // typed record.
  if ((!buffer && size != 0) || (buffer && size == 0))
    return SetError(220, "Buffer is NIL or size is zero, attempting to open " + command + " [USE]");
  const std::string full = DefaultExt(FullPath(fileName), "DBF");
  if (alias.empty()) alias = Upper(JustName(full)).substr(0, kAliasMax);

  auto area = std::make_unique<TWorkArea>();
  // FileMode is global state read by OpenDbf. It is set only for this call and put back to the
  // default afterwards; an override of -1 means none.
  FileMode = exclusive ? kOpenReadWriteExclusive : DefaultOpenMode;
  if (OpenModeOverride != -1) FileMode = OpenModeOverride;
  area->oem = !AnsiTables;
  OpenDbf(*area, full);
  FileMode = DefaultOpenMode;
  // On failure the new area is dropped here and the slot stays empty.
  if (ErrorCode != 0 || !area->file.isOpen()) return;

  area->alias = alias.substr(0, kAliasMax);
  area->exclusive = area->usedExclusive = exclusive;
  const std::uint16_t needed = RecordBufferSize(*area);
  if (buffer) {
    area->typed = buffer;
    area->typedSize = size;
  } else {
    area->ownTyped.assign(needed, 0);
    area->typed = area->ownTyped.data();
    area->typedSize = needed;
  }
  TWorkArea& opened = *area;
  // The area is stored before the checks because CloseArea works on the current slot; the size and
  // alias failures rely on it to close the opened table.
  WorkAreas[CurrentArea] = std::move(area);
  // The caller's buffer must be exactly the table's record buffer size, or the open fails with
  // 266.
  if (opened.typedSize != needed) {
    CloseArea();
    return SetError(266, "Database record/buffer size mismatch: " + command + " [USE()]" + "\n\r" +
                             "Record Size=" + std::to_string(needed) + ", Buffer Size=" + std::to_string(size));
  }
  if (aliasTaken(opened.alias)) {
    // The alias is copied first because CloseArea destroys the area.
    const std::string taken = opened.alias;
    CloseArea();
    return reportAliasTaken(taken);
  }
  opened.writeFilter = WriteFilterHook;
  opened.readFilter = ReadFilterHook;
  // The memo file first: its open may write again records a power cut took from the table.
  if (opened.hasMemo && MemoHooks.Open) {
    const SplitName parts = SplitPath(opened.fileName);
    MemoHooks.Open(parts.dir + parts.name);
    if (ErrorCode != 0) {
      // Code and detail are saved because CloseArea can set an error of its own.
      const std::uint16_t code = ErrorCode;
      const std::string why = ErrorDetail;
      CloseArea();
      SetError(code, "Problem with memo " + describeUse(command, size) + ": " + why);
      return;
    }
  }
  if (opened.recordCount < 1) {
    std::memset(opened.typed, 0, opened.typedSize);
    // An empty table starts blank at both BOF and EOF.
    ClearRecord();
    opened.bof = opened.eof = true;
  } else {
    GoTop();
  }
  // The swap buffer has the same size as the typed record.
  opened.swap.assign(opened.typedSize, 0);
}

}  // namespace

TWorkArea* Area() { return WorkAreas[CurrentArea].get(); }

void Select(int n) {
  ErrorCode = 0;
  if (n >= 1 && n <= kCallerAreas) {
    CurrentArea = static_cast<std::uint8_t>(n);
  } else if (n == 0) {
    for (int free = 1; free <= kCallerAreas; ++free)
      if (!WorkAreas[free]) {
        CurrentArea = static_cast<std::uint8_t>(free);
        return;
      }
    SetError(220, "No free workarea available [Select(0)]");
  } else {
    SetError(220, "Invalid workarea selected = [Select(" + std::to_string(n) + ")]");
  }
}

int SelectedArea() { return CurrentArea; }

void USE(const std::string& text, std::uint8_t* buffer, std::uint16_t size) {
  ErrorCode = 0;
  // The current area is closed first in every case, so USE("") only closes.
  CloseArea();
  std::string command = AllTrim(text);
  if (command.empty()) return;
  // Upper-casing makes every option word match in any case. The trailing blank lets " ALIAS " and
  // other word-and-blank searches match at the very end.
  command = Upper(command) + " ";
  if (command.find("LINKED LIST") != std::string::npos || command.find("VIRTUAL FILE") != std::string::npos)
    return openVirtualFile(command, buffer, size);
  const bool exclusive = RemoveWord(" EXCLUSIVE", command);
  const std::string alias = takeAlias(command);
  command = AllTrim(command);
  // The command is passed twice: once as the file name and once for messages.
  openTable(command, alias, exclusive, buffer, size, command);
}

void UseWithFilters(const std::string& command, std::uint8_t* buffer, std::uint16_t size,
                    RecordFilter readFilter, RecordFilter writeFilter) {
  ReadFilterHook = std::move(readFilter);
  WriteFilterHook = std::move(writeFilter);
  // The destructor clears both hooks even when USE throws, so the filters reach only this open,
  // which copies them into the area.
  struct Clear {
    ~Clear() {
      ReadFilterHook = nullptr;
      WriteFilterHook = nullptr;
    }
  } clear;
  USE(command, buffer, size);
}

void UseTable(const std::string& path, const UseOptions& options) {
  ErrorCode = 0;
  CloseArea();
  if (AllTrim(path).empty()) return;
  openTable(path, Upper(options.alias), options.exclusive, options.buffer, options.size, path);
}

void CloseArea() {
  TWorkArea* area = Area();
  if (!area) return;
  try {
    // Index tags close first. FinishDbf runs before Unlock and CloseDbf comes last, and the
    // FinishDbf result becomes an error only when no earlier error was set.
    if (IndexActive() && IndexHooks.CloseTags) IndexHooks.CloseTags();
    // Header and end mark are written while this area's locks still stand.
    const int finished = FinishDbf(*area);
    Unlock();
    area->swap.clear();
    if (area->hasMemo && MemoHooks.Close && area->memo) MemoHooks.Close();
    if (ExprHooks.Free) {
      if (area->filterExpr) ExprHooks.Free(area->filterExpr);
      if (area->whileExpr) ExprHooks.Free(area->whileExpr);
    }
    area->filterExpr = area->whileExpr = nullptr;
    const std::string file = area->fileName;
    CloseDbf(*area);
    if (finished != 0 && ErrorCode == 0)
      SetError(static_cast<std::uint16_t>(finished), "File:  " + file + " [CloseDbf(" + file + ")]");
  } catch (...) {
    // A throw still empties the slot before the exception leaves, so the area is not left
    // half-closed.
    WorkAreas[CurrentArea].reset();
    throw;
  }
  WorkAreas[CurrentArea].reset();
}

void CloseAll() {
  ErrorCode = 0;
  for (int n = 1; n <= kCallerAreas; ++n) {
    CurrentArea = static_cast<std::uint8_t>(n);
    CloseArea();
  }
  // Area 1 is current afterwards, whatever was current before.
  CurrentArea = 1;
}

bool NoDatabaseInUse(const std::string& routine) {
  if (Area()) return false;
  SetError(215, "No database in use [" + routine + "]  WorkArea = " + std::to_string(CurrentArea));
  return true;
}

std::string CurrentDbfName() { return Area() ? Area()->fileName : std::string(); }
std::string GetAlias() { return Area() ? Area()->alias : std::string(); }

int ReopenDbf(bool exclusive) {
  TWorkArea* area = Area();
  // 6 means no table or a virtual file; 5 means the table was opened exclusive by USE. Any other
  // nonzero value is setShare's own result.
  if (!area || area->isVirtual) return 6;
  if (area->usedExclusive) return 5;
  const int rc = area->file.setShare(exclusive ? os::Share::Exclusive : os::Share::DenyNone);
  if (rc != 0) return rc;
  area->exclusive = exclusive;
  ReopenedExclusive = exclusive;
  return 0;
}

bool IndexActive() { return IndexLinked && IndexHooks.Active && Area() && IndexHooks.Active(); }

bool IsWhileOn() {
  const TWorkArea* area = Area();
  return area && (area->whileFunc || area->whileExpr);
}

bool WhileTrue() {
  TWorkArea* area = Area();
  if (!area) return true;
  bool result = true;
  // When both are set, the expression's result replaces the function's.
  if (area->whileFunc) result = area->whileFunc();
  if (area->whileExpr && ExprHooks.Evaluate)
    result = *static_cast<const bool*>(ExprHooks.Evaluate(area->whileExpr));
  return result;
}

bool RecordVisible() {
  TWorkArea* area = Area();
  if (!area) return true;
  // A virtual record counts as deleted when byte 0 is nonzero; a DBF record only when byte 0 is
  // '*'.
  if (HideDeleted && (area->isVirtual ? area->raw[0] != 0 : area->raw[0] == '*')) return false;
  if (!area->filterFunc && !area->filterExpr) return true;
  // The filter may select another area, so the current area number is restored afterwards.
  const std::uint8_t remembered = CurrentArea;
  bool visible = true;
  if (area->filterFunc)
    visible = area->filterFunc();
  else if (ExprHooks.Evaluate)
    visible = *static_cast<const bool*>(ExprHooks.Evaluate(area->filterExpr));
  CurrentArea = remembered;
  return visible;
}

void AfterMove() {
  TWorkArea* area = Area();
  if (!area || !area->afterMove) return;
  const std::uint8_t number = CurrentArea;
  const std::int32_t record = area->recNo;
  bool* busy = IndexLinked && IndexHooks.BusyFlag ? IndexHooks.BusyFlag() : nullptr;
  const bool busyWas = busy ? *busy : false;
  // The procedure is taken out of the area while it runs, so the moves it makes do not run it
  // again. It is put back, even on a throw, only if the slot still holds an area.
  std::function<void()> procedure = std::move(area->afterMove);
  area->afterMove = nullptr;
  auto restore = [&] {
    CurrentArea = number;
    if (busy) *busy = busyWas;
    if (WorkAreas[number]) WorkAreas[number]->afterMove = procedure;
  };
  try {
    procedure();
  } catch (...) {
    restore();
    throw;
  }
  restore();
  // A procedure that moved the record leaves error 224, reported with the file name.
  if (ErrorCode == 0 && area->recNo != record) ErrorCode = 224;
  if (ErrorCode != 0) SetError(ErrorCode, area->fileName);
}

std::unique_ptr<LayerState>* AreaIndexSection(int& areaNumber) {
  areaNumber = CurrentArea;
  return Area() ? &Area()->index : nullptr;
}

int AreaOfAlias(const std::string& alias) {
  const std::string wanted = Upper(alias);
  for (int n = 1; n <= kCallerAreas; ++n)
    if (WorkAreas[n] && Upper(WorkAreas[n]->alias) == wanted) return n;
  return 0;
}

// The operation is passed in the area's own fields, which the hook reads back.
void VFileOperation(TWorkArea& area, TVFileOp op, std::int32_t target, const std::string& routine) {
  if (!VFileHook) return SetError(1101, "[" + routine + "]");
  area.vfileOp = op;
  area.vfileTarget = target;
  VFileHook(area);
}

void ShutdownWorkAreas() {
  try {
    // Areas 34 and 35 are closed before the caller areas. An engine error stops the closing
    // without being passed on.
    for (int n : {34, 35}) {
      CurrentArea = static_cast<std::uint8_t>(n);
      CloseArea();
    }
    CloseAll();
  } catch (const EQuenError&) {
    // Closing stops quietly at an engine error while the engine shuts down.
  }
}

}  // namespace qn
