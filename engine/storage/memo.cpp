/*
 * Points four memo hooks at the memo-file routines for open, close, memo search and the step
 * before each record write.
 */
#include "engine/storage/memo.h"

#include "engine/storage/hooks.h"
#include "engine/storage/memo_file.h"
#include "engine/storage/memo_lines.h"

namespace qn {

void StartMemo() {
  MemoHooks.Open = OpenMemofile;
  MemoHooks.Close = CloseMemofile;
  MemoHooks.Contains = MemoContains;
  MemoHooks.BeforeRecordWrite = MemoBeforeRecordWrite;
}

}  // namespace qn
