#pragma once
// The procedure tables through which the storage layer reaches the layers above it: the
// index layer, the expression evaluator, the memo layer and the virtual-file manager. Each
// of those layers fills its table when it starts; an empty slot means "not linked".
// Every index hook acts on the current work area.
#include <cstdint>
#include <string>

namespace qn {

struct TWorkArea;
struct TExprRec;  // a compiled expression, owned by the expression layer

struct TIndexHooks {
  bool (*Active)() = nullptr;              // an order (tag 1) is open for the current area
  void (*Sync)() = nullptr;                // the order follows the record loaded
  // After GO: the order finds the record's place when a step needs it, so a post or a look
  // at the record takes neither a descent of the tag nor the index's read bracket.
  void (*PlaceLater)() = nullptr;
  std::int32_t (*NextKey)() = nullptr;     // record of the next key, unchanged at the last
  std::int32_t (*PriorKey)() = nullptr;
  std::int32_t (*TopKey)() = nullptr;      // record of the first key, or count + 1
  std::int32_t (*BottomKey)() = nullptr;
  bool (*KeyEof)() = nullptr;
  bool (*KeyBof)() = nullptr;
  void (*AfterAppend)() = nullptr;         // insert the new record's keys
  void (*BeforeReplace)() = nullptr;       // remember the old keys
  // Right before the record is written as `record` (count + 1 for an append), inside the
  // write bracket, with the raw and typed record holding it as the file will: the index
  // layer makes the keys the write changes and, only if it changes any, takes their disk
  // space and marks the index as being updated. An error means nothing may be written.
  void (*BeforeWrite)(std::int32_t record) = nullptr;
  void (*AfterReplace)() = nullptr;        // update the changed keys
  void (*SetKeyBof)() = nullptr;
  void (*SetKeyEof)() = nullptr;
  bool* (*BusyFlag)() = nullptr;           // the index layer's positioning flag
  void (*CloseTags)() = nullptr;
  void (*ReadSemaphore)(bool on, bool run) = nullptr;  // run: a read run, else one move
  // The write bracket around a record and its keys: readers of other processes wait.
  void (*LockSemaphore)(bool on) = nullptr;
};

struct TExprHooks {
  TExprRec* (*Compile)(const std::string& source) = nullptr;
  void (*Free)(TExprRec* expr) = nullptr;
  // Evaluates on the current record; for a condition the result points to a bool.
  const void* (*Evaluate)(TExprRec* expr) = nullptr;
  std::string (*Source)(const TExprRec* expr) = nullptr;
};

// Memo layer. Open gets the table's file name without extension.
struct TMemoHooks {
  void (*Assign)(std::int32_t block) = nullptr;
  void (*Pack)() = nullptr;
  void (*Open)(const std::string& baseName) = nullptr;
  void (*Close)() = nullptr;
  void (*CopyA)() = nullptr;
  void (*CopyB)() = nullptr;
  void (*Zap)() = nullptr;
  void (*Add)() = nullptr;
  // The memo at block of the current record holds value in one of its lines (upper-cased
  // first when upperCase).
  bool (*Contains)(std::int32_t block, const std::string& value, bool upperCase) = nullptr;
  // Right before `record` of `area` is written (its raw record as stored; count + 1 for an
  // append): the post's new memos go on disk, a rewrite's record logged beside them, and then
  // `logged` is true and the table needs no sync for it. 0 or an error: nothing is written.
  int (*BeforeRecordWrite)(TWorkArea& area, std::int32_t record, bool appending, bool& logged) = nullptr;
};

// Operation codes the storage layer sends to the virtual-file dispatcher.
enum class TVFileOp : std::uint8_t { None = 0, Close = 1, Delete = 2, Go = 3, Open = 4, Write = 8, Recall = 9 };
using TVFileHook = void (*)(TWorkArea& area);

extern TIndexHooks IndexHooks;
extern bool IndexLinked;
extern TExprHooks ExprHooks;
extern TMemoHooks MemoHooks;
extern TVFileHook VFileHook;

// Calls a hook the index layer may have left unset.
inline void CallHook(void (*hook)()) {
  if (hook) hook();
}

// Empties every table (engine start-up).
void ResetHooks();

}  // namespace qn
