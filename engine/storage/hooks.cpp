/*
 * Defines the shared hook tables, empty at start, and ResetHooks, which empties them again and
 * clears IndexLinked.
 */
#include "engine/storage/hooks.h"

namespace qn {

TIndexHooks IndexHooks;
bool IndexLinked = false;
TExprHooks ExprHooks;
TMemoHooks MemoHooks;
TVFileHook VFileHook = nullptr;

void ResetHooks() {
  IndexHooks = {};
  IndexLinked = false;
  ExprHooks = {};
  MemoHooks = {};
  VFileHook = nullptr;
}

}  // namespace qn
