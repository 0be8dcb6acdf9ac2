#pragma once
// Numbered work areas: the engine's dBase command set acts on the area named by CurrentArea.
//
// Slots 1-33 are for callers, 34 and 35 for the engine itself. A slot is empty or holds one
// open table (or virtual file) with its header copy, field table, raw and typed record,
// position, locks, conditions and the private state of the layers above (memo, index,
// virtual file), which those layers own through LayerState.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/storage/dbf_format.h"
#include "engine/storage/hooks.h"
#include "platform/os/file.h"

namespace qn {

constexpr int kAreaCount = 35;
constexpr int kCallerAreas = 33;

// One field of an open table. `offset` is the field's place in the raw record (the first
// field at 1), `slot` its place in the typed record (the first field at 1).
struct TFieldDesc {
  std::string name;
  char type = ' ';
  std::uint8_t width = 0;
  std::uint8_t decimals = 0;
  std::uint16_t offset = 0;
  std::uint16_t slot = 0;
};

// A field definition for creating a table or a virtual file's structure.
struct TFieldDef {
  std::string name;
  char type = 'C';
  std::uint8_t width = 0;
  std::uint8_t decimals = 0;
  std::uint16_t offset = 0;  // virtual files: the field's place in the caller's record
};

// Private per-area state of a layer above the storage layer.
struct LayerState {
  virtual ~LayerState() = default;
};

// Read and write filters: may change the stored (OEM) bytes of a record in place.
using RecordFilter = std::function<void(std::uint8_t* data, std::size_t length)>;

enum class ChangeState : std::uint8_t { Closed = 0, Unchanged = 1, Rewritten = 2, Appended = 3 };
enum class LockState : std::uint8_t { None = 0, Append = 2, Records = 3 };
enum class LStatusType : std::uint8_t { FIFO = 0, LIFO = 1, INSERTION = 2, ASCENDING = 3, DESCENDING = 4 };

// The records of a table as a read run sees them: read in pieces on first use and kept for
// the run, while no other process may write (see ReadRun). Piece p lies in slot p % slots, so
// a table larger than the slots keeps the pieces it used last.
struct HeldRecords {
  std::unique_ptr<std::uint8_t[]> bytes;  // the slots, one piece each
  std::vector<std::int64_t> pieces;       // the piece each slot holds, -1: none
  std::size_t size = 0;                   // bytes of all the records
  std::size_t maxSlots = 0;               // the slots the budget allows
  std::size_t piecesRead = 0;             // by the run so far
  std::int32_t last = 0;                  // the record read last, 0: none yet
};

struct TWorkArea {
  // The table part.
  std::string fileName;
  dbf::Prolog prolog{};
  bool hasMemo = false;
  std::uint16_t headerLength = 0;
  std::uint16_t recordLength = 0;
  std::vector<TFieldDesc> fields;
  ChangeState changeState = ChangeState::Closed;
  // The record written last is held on disk by the memo file's log: the table needs no sync.
  bool recordLogged = false;
  // The day (yyyymmdd) whose date this area last found in the file's header or wrote there:
  // a rewrite on that day leaves the header alone.
  std::int32_t headerDay = 0;
  std::vector<std::uint8_t> ownRaw;
  std::uint8_t* raw = nullptr;  // the raw record; a virtual file's is its typed record
  std::int32_t recordCount = 0;
  std::int32_t recNo = 0;
  bool eof = true;
  bool bof = true;
  bool oem = false;
  RecordFilter writeFilter;
  RecordFilter readFilter;
  os::File file;

  // Virtual files.
  bool isVirtual = false;
  TVFileOp vfileOp = TVFileOp::None;
  std::int32_t vfileTarget = 0;
  LStatusType appendMode = LStatusType::FIFO;
  std::uint8_t memoryPool = 1;
  std::unique_ptr<LayerState> vfile;

  // The typed record (TRecordBuffer) and who owns it.
  std::uint8_t* typed = nullptr;
  std::uint16_t typedSize = 0;
  std::vector<std::uint8_t> ownTyped;

  std::function<bool()> filterFunc;
  TExprRec* filterExpr = nullptr;
  std::function<void()> afterMove;
  std::string alias;
  std::function<bool()> whileFunc;
  TExprRec* whileExpr = nullptr;
  std::unique_ptr<LayerState> memo;

  LockState lockState = LockState::None;
  std::vector<std::int32_t> lockedRecords;  // newest first

  std::vector<std::uint8_t> swap;  // a second typed record for Replace
  std::unique_ptr<HeldRecords> heldRecords;  // inside a read run
  bool inReadRun = false;  // counted in by a ReadRun
  bool exclusive = false;
  bool usedExclusive = false;  // opened EXCLUSIVE by USE, not reopened so by the index layer
  std::unique_ptr<LayerState> index;

  std::uint8_t version() const { return prolog[0]; }
  // Where record n starts in the file (n = count + 1: just after the last record).
  std::uint64_t recordOffset(std::int32_t n) const {
    return headerLength + static_cast<std::uint64_t>(n - 1) * recordLength;
  }
  std::uint8_t fieldCount() const { return static_cast<std::uint8_t>(fields.size()); }
  bool shared() const { return !exclusive; }
};

extern std::array<std::unique_ptr<TWorkArea>, kAreaCount + 1> WorkAreas;  // [0] unused
extern std::uint8_t CurrentArea;
extern bool ReopenedExclusive;
extern RecordFilter ReadFilterHook;
extern RecordFilter WriteFilterHook;

// The current area's table, or nullptr for an empty slot.
TWorkArea* Area();

void Select(int n);
int SelectedArea();

// USE with the dBase command text: "<file> [ALIAS <alias>] [EXCLUSIVE]", or a virtual file
// ("<name> LINKED LIST [TO HEAP] [FIFO|LIFO|INSERTION|ASCENDING|DESCENDING] [ALIAS x]").
// Buffer/size: the caller's typed record, or nullptr and 0 to let the area own one.
void USE(const std::string& command, std::uint8_t* buffer = nullptr, std::uint16_t size = 0);
void UseWithFilters(const std::string& command, std::uint8_t* buffer, std::uint16_t size,
                    RecordFilter readFilter, RecordFilter writeFilter);

// USE with the path and the options apart, so no folder or file name changes how a table
// opens. An empty alias means the upper-cased base name.
struct UseOptions {
  std::string alias;
  bool exclusive = false;
  std::uint8_t* buffer = nullptr;
  std::uint16_t size = 0;
};
void UseTable(const std::string& path, const UseOptions& options);

void CloseArea();
void CloseAll();
bool NoDatabaseInUse(const std::string& routine);
std::string CurrentDbfName();
std::string GetAlias();
int ReopenDbf(bool exclusive);
bool IndexActive();
bool IsWhileOn();
bool WhileTrue();
bool RecordVisible();
void AfterMove();
// The current area's index section and its number, or nullptr for an empty slot.
std::unique_ptr<LayerState>* AreaIndexSection(int& areaNumber);
// The open area (1-33) with this alias (case-insensitive), 0 when none.
int AreaOfAlias(const std::string& alias);

// Sends an operation (with its record number) to the virtual-file layer for a virtual
// area; 1101 when that layer is not started.
void VFileOperation(TWorkArea& area, TVFileOp op, std::int32_t target, const std::string& routine);

// The table as the engine's messages name it: Database "<file>".
inline std::string DatabaseInMessage(const TWorkArea& area) { return "Database \"" + area.fileName + "\""; }

// Shut-down of the work-area layer: closes every area, swallowing engine errors.
void ShutdownWorkAreas();

}  // namespace qn
