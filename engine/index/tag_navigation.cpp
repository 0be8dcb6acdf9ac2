// Moving through a table in key order: the navigation hooks, SyncIndex, Find,
// and IndexInit, which links them all into the storage layer.
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "engine/index/index_area.h"
#include "engine/index/index_error.h"
#include "engine/index/key_maintenance.h"
#include "engine/index/mdx_index.h"
#include "engine/storage/hooks.h"
#include "engine/storage/navigation.h"
#include "engine/storage/runtime.h"

namespace qn {

using namespace mdx;

namespace {

constexpr std::size_t kMaxFindText = 100;
bool Exact = false;
bool KeyFound = false;

// Runs a hook body; an EQuenError stays in the error state and the hook answers `fallback`.
template <typename T, typename F>
T guarded(T fallback, F body) {
  try {
    return body();
  } catch (const EQuenError&) {
    return fallback;
  }
}

bool hasRecord(const TWorkArea& area) { return area.recNo >= 1 && area.recNo <= area.recordCount; }

// The tag lies on the item its path points at.
std::int32_t settle(TagInfo& tag) {
  const auto item = TagTree::current(tag.path);
  tag.bof = tag.eof = false;
  KeyFound = true;
  return static_cast<std::int32_t>(item->number);
}

// Nothing to walk: an empty table or a FOR condition nobody met.
bool emptyTag(const TWorkArea& area, const TagInfo& tag) {
  return area.recordCount < 1 || (tag.key.hasFor() && !tag.header.forMatched);
}

std::int32_t end(TWorkArea& area, TagInfo& tag) {
  tag.bof = tag.eof = true;
  tag.path.clear();
  return area.recordCount + 1;
}

std::int32_t edgeKey(bool top) {
  TWorkArea& area = *Area();
  IndexState& state = RequireState(top ? "TopKey" : "BottomKey");
  if (!state.order) return top || area.recordCount < 1 ? 1 : area.recordCount;
  TagInfo& tag = *state.order;
  RefreshAfterOthers(state);
  if (emptyTag(area, tag)) return end(area, tag);
  TagTree tree = tag.tree(state);
  tag.path = top ? tree.first() : tree.last();
  if (!TagTree::current(tag.path)) return end(area, tag);
  return settle(tag);
}

std::int32_t step(bool forward) {
  TWorkArea& area = *Area();
  IndexState& state = RequireState(forward ? "NextKey" : "PriorKey");
  if (!state.order) {
    if (forward) return area.recNo < area.recordCount ? area.recNo + 1 : area.recNo;
    return area.recNo > 1 ? area.recNo - 1 : area.recNo;
  }
  TagInfo& tag = *state.order;
  if (RefreshAfterOthers(state) && hasRecord(area)) Dbf4RawGo(area.recNo);
  if (emptyTag(area, tag)) return end(area, tag);
  TagTree tree = tag.tree(state);
  if (forward && tag.eof) {
    // After the end the position is the last key, and EOF stays.
    tag.path = tree.last();
    if (!TagTree::current(tag.path)) return end(area, tag);
    const std::int32_t last = settle(tag);
    tag.eof = true;
    return last;
  }
  if (tag.path.empty() || !TagTree::current(tag.path)) {
    SyncTag(state, tag);
    // Beyond the end, or on a record the tag leaves out: either way the last key is next.
    if (tag.eof) return edgeKey(false);
  }
  if (forward ? tree.next(tag.path) : tree.prior(tag.path)) return settle(tag);
  const std::int32_t here = settle(tag);
  (forward ? tag.eof : tag.bof) = true;
  return here;
}

// Reads the record an item of the controlling tag names. An item past the table's end
// belongs to other records (an index kept from an older table): no seek may land there.
void goToRecordOf(const Path& path, IndexState& state, TagInfo& tag, const char* routine) {
  const auto record = static_cast<std::int32_t>(TagTree::current(path)->number);
  // A key beyond the count may be another process's append: the file's size tells.
  if (record > Area()->recordCount) RefreshRecCount();
  const std::int32_t count = Area()->recordCount;
  if (record > count)
    IndexError(kIndexInternal, "Index file corrupted. " + tag.where(state.file) + " names record " +
                                   std::to_string(record) + " of a table of " + std::to_string(count) + " [" + routine + "]");
  Dbf4RawGo(record);
}

// The controlling tag stands on the item of `path`.
void standOn(TagInfo& tag, Path&& path) {
  tag.path = std::move(path);
  settle(tag);
}

// A seek that found nothing leaves the area at end of file, with any error it met.
void toEndKeepingError() {
  if (!Area()) return;
  const std::uint16_t code = ErrorCode;
  GoEOFRecord();
  if (IndexState* state = State(); state && state->order) end(*Area(), *state->order);
  ErrorCode = code;
}

template <typename T>
T withState(T fallback, T (*naturalAnswer)(TWorkArea&), T (*orderedAnswer)(TagInfo&)) {
  TWorkArea* area = Area();
  IndexState* state = State();
  if (!area || !state) return fallback;
  return state->order ? orderedAnswer(*state->order) : naturalAnswer(*area);
}

void afterAppendHook() { guarded(0, [] { return AppendNewKey(), 0; }); }
void beforeReplaceHook() { guarded(0, [] { return RememberKeys(), 0; }); }
void afterReplaceHook() { guarded(0, [] { return CompareKeys(), 0; }); }

// A write that changes no key leaves the index file alone: no space taken, no mark, so
// syncing the file afterwards has nothing to flush.
void beforeWriteHook(std::int32_t record) {
  guarded(0, [record] {
    IndexState& state = RequireState("BeforeWrite");
    if (!KeysWillChange(state, record)) return 0;
    // The room for the keys is taken before the record is written: a disk that filled
    // half way through the keys would leave the tags to a rebuild, and an appended
    // record that others may already have counted to be taken back. Deferred appended
    // keys take theirs when settled.
    if (!state.deferKeys || record <= Area()->recordCount) ReserveKeySpace(state);
    // Marked before the record is written: a writer that dies between its record and its
    // keys leaves a file the next user knows to rebuild.
    state.keysPending = false;
    BeginKeyUpdate(state);
    return 0;
  });
}

void readSemaphore(bool on, bool run) {
  guarded(0, [on, run] {
    IndexState* state = State();
    if (!state) return 0;
    if (on && state->readBrackets++ == 0 && state->semaphore) EnterRead(*state, run);
    if (!on) {
      if (state->readBrackets == 0) IndexError(kIndexInternal, "Non-symmetrical Lock-Unlock [SetReadSemaphoreProc]");
      if (--state->readBrackets == 0 && state->semaphore) state->semaphore->decRead();
    }
    return 0;
  });
}

void lockSemaphore(bool on) {
  guarded(0, [on] {
    IndexState* state = State();
    if (!state) return 0;
    if (on && state->writeBrackets++ == 0) {
      if (state->semaphore) {
        state->semaphore->lockWrite();
        // Others may have written since this process last looked: a replace or an append must
        // start from their tag headers (roots move when a root splits), not from ours, and
        // never from tags a writer that died left torn.
        RefreshForWrite(*state);
      }
    }
    if (!on) {
      if (state->writeBrackets == 0) IndexError(kIndexInternal, "Non-symmetrical Lock-Unlock [SetLockSemaphoreProc]");
      if (--state->writeBrackets == 0) {
        state->file.asLastSeen(false);
        // Pending keys keep the update open, and the file marked, until they are settled.
        if (!state->keysPending && KeysDeferred(*state)) return 0;
        const bool complete = !state->keysPending;
        const auto end = [state, complete] { state->file.endUpdate(complete); };
        const bool keep = state->semaphore && WriteRun::Open();
        // In a write run the update stays open as long as the bracket is kept: its mark is
        // set and cleared, and its changed nodes (waiting in memory meanwhile) written, once
        // for the posts it spans. A process that dies meanwhile leaves the mark.
        if (keep && complete && state->file.updating()) {
          state->semaphore->unlockWrite(true, end);
          return 0;
        }
        try {
          end();
        } catch (const EQuenError&) {
          if (state->semaphore) state->semaphore->unlockWrite();
          throw;
        }
        if (state->semaphore) state->semaphore->unlockWrite(keep);
      }
    }
    return 0;
  });
}

}  // namespace

namespace mdx {

void SyncTag(IndexState& state, TagInfo& tag) {
  PlaceLater(tag);
  if (tag.eof) return;
  const TWorkArea& area = *Area();
  const std::string key = tag.key.make([&] { return tag.where(state.file) + " [SyncIndex-0]"; });
  TagTree tree = tag.tree(state);
  Path path = tree.seek(key);
  if (!TagTree::current(path)) tree.next(path);
  for (;;) {
    const auto item = TagTree::current(path);
    if (!item || tag.key.compare(item->key, key) != 0)
      IndexError(212, "Key: \"" + key + "\" not in index: " + tag.where(state.file) + ". [SyncIndex-1] Record: " +
                          std::to_string(area.recNo));
    if (tag.header.unique || item->number == static_cast<std::uint32_t>(area.recNo)) break;
    if (!tree.next(path))
      IndexError(212, "Record with key: \"" + key + "\" not in index: " + tag.where(state.file) + ". [SyncIndex-2]");
  }
  tag.path = std::move(path);
}

void PlaceLater(TagInfo& tag) {
  tag.path.clear();
  if (!hasRecord(*Area()) || !tag.key.matches()) {
    tag.eof = true;
    return;
  }
  tag.bof = tag.eof = false;
  KeyFound = true;
}

}  // namespace mdx

bool SetExact(bool on) { return std::exchange(Exact, on); }

namespace {

// The descent of a find: the order stands on the first visible record whose key matches the
// text; false when there is none.
bool findFirst(IndexState& state, const std::string& text) {
  TWorkArea& area = *Area();
  TagInfo& tag = *state.order;
  if (area.recordCount < 1) RefreshRecCount();
  std::size_t compared = 0;
  const std::string key = tag.key.searchKey(text.substr(0, kMaxFindText), Exact, compared);
  if (emptyTag(area, tag)) return false;
  TagTree tree = tag.tree(state);
  Path path = tree.seek(key);
  if (!TagTree::current(path) && !tree.next(path)) return false;
  // The first visible record at or after the key.
  for (;;) {
    goToRecordOf(path, state, tag, "Find");
    if (ErrorCode != 0) return false;
    if (RecordVisible()) break;
    if (!tree.next(path)) return false;
  }
  const std::string_view at = TagTree::current(path)->key;
  const bool match = tag.key.type() == 'C' ? std::memcmp(at.data(), key.data(), compared) == 0
                                           : tag.key.compare(at, key) == 0;
  if (!match) return false;
  standOn(tag, std::move(path));
  return true;
}

// A seek in the order that, when it answers true, leaves the order standing on the record it
// read. On a local disk, an index that stands as this process last saw it, nobody at work in
// it, is searched through the nodes this process holds, without the read bracket's locks.
// Empty when that cannot answer: a node not held, or a record found whose key is no longer
// the one found (a writer's post under way); the seek through the bracket answers then.
template <typename Seek>
std::optional<bool> seekInMemory(IndexState& state, Seek seek) {
  if (!state.semaphore || !state.semaphore->idleAsLastSeen()) return std::nullopt;
  struct MemoryOnly {
    MdxFile& file;
    explicit MemoryOnly(MdxFile& held) : file(held) { file.memoryOnly(true); }
    ~MemoryOnly() { file.memoryOnly(false); }
  } memoryOnly{state.file};
  try {
    if (!seek(state)) return false;
    const TagInfo& tag = *state.order;
    const std::string key = tag.key.make([&] { return tag.where(state.file); });
    if (tag.key.matches() && tag.key.compare(TagTree::current(tag.path)->key, key) == 0) return true;
  } catch (const NotInMemory&) {
  } catch (const EQuenError&) {  // asked again under the bracket, which reports what stays
    ErrorCode = 0;
    TakeErrorDetail();
  }
  return std::nullopt;
}

// A seek through the nodes held when it can answer so, else inside the read bracket.
template <typename Seek>
bool seekInOrder(IndexState& state, Seek seek) {
  if (const std::optional<bool> answer = seekInMemory(state, seek)) return *answer;
  ReadBracket bracket(state);  // no writer may change the tree under the descent
  // The count is asked of the file only when others wrote (their keys name their records)
  // or it is empty; a key naming a record beyond it asks again.
  RefreshAfterOthers(state);
  return seek(state);
}

// The record of the first key at or after `text` (`last`: of the last key that begins with
// it or comes before it), read, with the order standing on it; false when there is none.
bool seekNearest(IndexState& state, const std::string& text, bool last) {
  TWorkArea& area = *Area();
  TagInfo& tag = *state.order;
  if (area.recordCount < 1) RefreshRecCount();
  if (emptyTag(area, tag)) return false;
  std::size_t compared = 0;
  std::string key = tag.key.searchKey(text.substr(0, kMaxFindText), false, compared);
  const bool characters = tag.key.type() == 'C';
  // Beyond every key that begins with the text: one seek for an ascending text key.
  if (last && characters && !tag.header.descending) key.replace(compared, std::string::npos, key.size() - compared, '\xFF');
  const auto matches = [&](const Item& item) {
    return characters ? std::memcmp(item.key.data(), key.data(), compared) == 0 : tag.key.compare(item.key, key) == 0;
  };
  TagTree tree = tag.tree(state);
  Path path = tree.seek(key);
  bool beyond = !TagTree::current(path) && !tree.next(path);
  if (last) {
    while (!beyond && matches(*TagTree::current(path)))
      if (!tree.next(path)) beyond = true;
    if (beyond) path = tree.last();
    else if (!tree.prior(path)) return false;
    if (!TagTree::current(path) || tag.key.compare(TagTree::current(path)->key, key) > 0) return false;
  } else if (beyond) {
    return false;
  }
  goToRecordOf(path, state, tag, "SeekNearest");
  if (ErrorCode != 0) return false;
  standOn(tag, std::move(path));
  return true;
}

}  // namespace

bool Find(const std::string& text) {
  if (NoDatabaseInUse("Find")) return false;
  ErrorCode = 0;
  KeyFound = false;
  const bool found = guarded(false, [&] {
    IndexState& state = RequireState("Find");
    if (!state.order) IndexError(kIndexInternal, "Cannot use Find() with index order 0 (natural order) [Find]");
    if (text.empty()) return false;
    return seekInOrder(state, [&](IndexState& seeking) { return findFirst(seeking, text); });
  });
  if (!found) toEndKeepingError();
  KeyFound = found;
  AfterMove();
  return found;
}

bool SeekNearest(const std::string& text, bool last) {
  if (NoDatabaseInUse("SeekNearest")) return false;
  ErrorCode = 0;
  const bool found = guarded(false, [&] {
    IndexState& state = RequireState("SeekNearest");
    if (!state.order) IndexError(kIndexInternal, "Cannot seek in natural order [SeekNearest]");
    return seekInOrder(state, [&](IndexState& seeking) { return seekNearest(seeking, text, last); });
  });
  if (!found) toEndKeepingError();
  AfterMove();
  return found;
}

void IndexInit() {
  IndexHooks.Active = [] {
    IndexState* state = State();
    return state && !state->tags.empty();
  };
  IndexHooks.Sync = [] {
    guarded(0, [] {
      IndexState& state = RequireState("SyncIndex");
      RefreshAfterOthers(state);
      if (state.order) SyncTag(state, *state.order);
      return 0;
    });
  };
  IndexHooks.PlaceLater = [] {
    guarded(0, [] {
      if (IndexState* state = State(); state && state->order) PlaceLater(*state->order);
      return 0;
    });
  };
  IndexHooks.TopKey = [] { return guarded<std::int32_t>(0, [] { return edgeKey(true); }); };
  IndexHooks.BottomKey = [] { return guarded<std::int32_t>(0, [] { return edgeKey(false); }); };
  IndexHooks.NextKey = [] { return guarded<std::int32_t>(0, [] { return step(true); }); };
  IndexHooks.PriorKey = [] { return guarded<std::int32_t>(0, [] { return step(false); }); };
  IndexHooks.KeyEof = [] {
    return withState<bool>(true, [](TWorkArea& a) { return a.eof; }, [](TagInfo& t) { return t.eof; });
  };
  IndexHooks.KeyBof = [] {
    return withState<bool>(true, [](TWorkArea& a) { return a.bof; }, [](TagInfo& t) { return t.bof; });
  };
  IndexHooks.SetKeyBof = [] {
    if (IndexState* state = State(); state && state->order) state->order->bof = true;
  };
  IndexHooks.SetKeyEof = [] {
    if (IndexState* state = State(); state && state->order) state->order->eof = true;
  };
  IndexHooks.AfterAppend = afterAppendHook;
  IndexHooks.BeforeReplace = beforeReplaceHook;
  IndexHooks.BeforeWrite = beforeWriteHook;
  IndexHooks.AfterReplace = afterReplaceHook;
  IndexHooks.BusyFlag = [] { return &KeyFound; };
  IndexHooks.CloseTags = CloseAllTags;
  IndexHooks.ReadSemaphore = readSemaphore;
  IndexHooks.LockSemaphore = lockSemaphore;
  IndexLinked = true;
}

}  // namespace qn
