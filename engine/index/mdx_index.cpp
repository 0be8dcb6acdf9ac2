/*
 * Opens, orders, queries and closes the MDX index attached to the current work area. SetIndexTo
 * finds the file, hangs a new IndexState on the area, logs in to the semaphore for a shared table,
 * and reads every tag header inside a read bracket. Any error on that path closes everything
 * again, keeping the first error. CloseAllTags settles pending keys, writes changed headers and
 * closes, keeping only the first failure. The mdx helpers keep the cached tag headers in step with
 * the file after other processes write. IndexUnfinished and ReadTagList read a file directly,
 * without any work area.
 */
#include "engine/index/mdx_index.h"

#include <algorithm>
#include <filesystem>

#include "engine/index/index_area.h"
#include "engine/index/index_error.h"
#include "engine/storage/dbf.h"
#include "engine/storage/file_names.h"
#include "engine/storage/navigation.h"
#include "engine/storage/runtime.h"
#include "engine/storage/text.h"
#include "platform/os/paths.h"

namespace qn {

using namespace mdx;

namespace mdx {

IndexState* State() {
  TWorkArea* area = Area();
  // Null both when no area is selected and when the area's index is not an IndexState.
  return area ? dynamic_cast<IndexState*>(area->index.get()) : nullptr;
}

IndexState& RequireState(const std::string& routine) {
  IndexState* state = State();
  // Raises 221 with the routine's name when the area has no open index.
  if (!state) IndexError(221, "Index not open. (DBF=" + CurrentDbfName() + ") [" + routine + "]");
  return *state;
}

// Puts the controlling tag first, then the others in file order, without listing the order twice;
// the list is empty with no tags.
std::vector<TagInfo*> TagsInSlotOrder(IndexState& state) {
  std::vector<TagInfo*> tags;
  if (state.order) tags.push_back(state.order);
  for (auto& tag : state.tags)
    if (tag.get() != state.order) tags.push_back(tag.get());
  return tags;
}

bool RefreshAfterOthers(IndexState& state) {
  // An exclusive table has no semaphore and never refreshes; otherwise only a change since the
  // last look rereads.
  if (!state.semaphore || !state.semaphore->changed()) return false;
  state.file.rereadHeader();
  // Inside a read no writer is at work: a mark is a writer's that died, whose work the write
  // bracket repairs. Outside one the bracket waits for the writer that is.
  if (state.file.marked())
    RepairInRead(state);
  else
    ReadTagHeaders(state);
  RefreshRecCount();  // the records of the others' new keys
  return true;
}

// Rereads each tag header and clears the cached path, so the next descent starts from the root as
// the file now holds it.
void ReadTagHeaders(IndexState& state) {
  for (auto& tag : state.tags) {
    tag->header = state.file.readTagHeader(tag->headerBlock, tag->where(state.file));
    tag->headerChanged = false;
    tag->path.clear();
  }
}

// Writes only the tag headers marked changed, then always the file header, which comes after them.
void WriteAnchors(IndexState& state) {
  for (auto& tag : state.tags) {
    if (!tag->headerChanged) continue;
    state.file.writeTagHeader(tag->headerBlock, tag->header, tag->where(state.file));
    tag->headerChanged = false;
  }
  state.file.writeHeader();
}

}  // namespace mdx

namespace {

void openTags(TWorkArea& area, IndexState& state) {
  const std::string file = state.file.path().string();
  {
    ReadBracket bracket(state);
    // Inside the bracket no writer of another process is half way through.
    state.file.rereadHeader();
    // Entries run from 1 to tagsInUse; entry 0 is not a tag.
    for (int n = 1; n <= state.file.header.tagsInUse; ++n) {
      const TagEntry& entry = state.file.header.entries[static_cast<std::size_t>(n)];
      auto tag = std::make_unique<TagInfo>();
      tag->number = n;
      tag->name = entry.name;
      tag->headerBlock = entry.headerBlock;
      tag->header = state.file.readTagHeader(entry.headerBlock, tag->where(state.file));
      const std::string invalid = "Invalid dBASE key expression or corrupted index file " + file;
      tag->key = TagKey::Compile(tag->header.keyExpr, tag->header.forExpr, tag->header.descending, kCorruptIndex, invalid);
      // A stored key type that differs from the compiled expression's type counts as corruption.
      if (tag->key.type() != tag->header.layout.keyType) IndexError(kCorruptIndex, invalid + ": key type");
      const std::uint16_t measured = tag->key.length();
      // The stored length always wins. A different measured length is an error only when the table
      // has records, since an empty table has no record to measure.
      tag->key.setLength(tag->header.layout.keyLength);
      if (area.recordCount > 0 && measured != tag->header.layout.keyLength)
        IndexError(266, "Incorrect key length: Must be 1 to 100. " + file);
      state.tags.push_back(std::move(tag));
    }
  }
  // The first tag becomes the controlling order, or natural order when the file holds no tags.
  state.order = state.tags.empty() ? nullptr : state.tags.front().get();
  if (!state.file.marked()) return;
  // A table nobody else holds is better rebuilt anew, alone (the table components do); one
  // that others hold is repaired here, in place, under the write bracket they wait for.
  if (state.semaphore && area.file.heldByOthers())
    RepairShared(state);
  else if (state.file.unfinished())
    IndexError(kCorruptIndex, state.file.unfinishedText());
}

// Runs `body`, keeping an EQuenError in the error state instead of letting it through.
template <typename F>
void keepingErrors(F body) {
  try {
    body();
  } catch (const EQuenError&) {
  }
}

}  // namespace

std::string ResolveMdxName(const std::string& name) {
  const std::string table = CurrentDbfName();
  // A blank name means the table's own name with the MDX extension; otherwise MDX is added only
  // when the name has no extension.
  std::string file = AllTrim(name).empty() ? ForceExt(table, "MDX") : DefaultExt(AllTrim(name), "MDX");
  // A name with no slash, backslash or colon is looked for in the table's folder.
  if (file.find_first_of("\\:/") == std::string::npos) file = SplitPath(table).dir + file;
  return os::findExisting(file).string();
}

void SetIndexTo(const std::string& name) {
  if (NoDatabaseInUse("SetIndexTo")) return;
  CloseAllTags();
  ErrorCode = 0;
  TWorkArea& area = *Area();
  const std::string path = ResolveMdxName(name);
  // A missing file sets error 2 and attaches no index state.
  if (!std::filesystem::exists(path)) return SetError(2, "SetIndexTo(" + name + ")");
  auto owned = std::make_unique<IndexState>();
  IndexState& state = *owned;
  // The state is attached before opening, so CloseAllTags in the catch below finds it and undoes a
  // half-made open.
  area.index = std::move(owned);
  try {
    if (area.shared()) {
      state.semaphore.emplace();
      state.semaphore->login(area);
    }
    const int rc = state.file.open(path, area.shared());
    if (rc != 0) IndexError(static_cast<std::uint16_t>(rc), "Unable to open index: " + path);
    // Nobody else reads it: changed nodes may wait for the flush of a post or the close,
    // and appended keys until the tag is used.
    if (!area.shared()) state.file.holdWrites(), state.deferKeys = true;
    openTags(area, state);
  } catch (const EQuenError&) {
    // CloseAllTags may set an error of its own, so the open's error is saved first and restored
    // after it.
    const std::uint16_t code = ErrorCode;
    const std::string detail = ErrorDetail;
    CloseAllTags();
    ErrorCode = code, LastError = code, ErrorDetail = detail;
    return;
  }
  if (area.recordCount > 0) {
    // With records, the area moves to the first visible one; with none, the controlling tag is set
    // to both ends.
    GoTop();
  } else if (state.order) {  // a file may hold no tags at all
    state.order->bof = state.order->eof = true;
  }
}

void CloseAllTags() {
  IndexState* state = State();
  if (!state) return;
  TWorkArea& area = *Area();
  // Error checking is off while closing, and the step lambda keeps only the first failure's code
  // and detail. Every later step therefore still runs.
  const bool check = SetErrorCheck(false);
  std::uint16_t failure = 0;
  std::string detail;
  auto step = [&](auto body) {
    try {
      body();
    } catch (const EQuenError&) {
      if (failure == 0) failure = ErrorCode, detail = ErrorDetail;
    }
  };
  if (state->file.isOpen()) {
    // An update held open for a write run's kept bracket ends with the bracket.
    if (state->semaphore && state->semaphore->kept()) step([] { Semaphore::ReleaseKept(); });
    // Keys are settled first, so the anchors written next name the roots after the settle.
    step([&] { SettleAllKeys(*state); });
    step([&] {
      // Another process may be reading these headers: write them under the index's byte 0,
      // which another process closing at the same moment holds for a short while.
      const bool shared = area.shared();
      // Retries the byte-0 lock for RegionLockWait and raises 1202 if it never comes. Both the
      // error path and the normal path unlock.
      if (shared && !Retry(RegionLockWait, [&] { return state->file.file().lock(0, 1) == 0; }))
        IndexError(1202, "Could not lock index for writing anchor node " + state->file.path().string());
      try {
        WriteAnchors(*state);
      } catch (...) {
        if (shared) state->file.file().unlock(0, 1);
        throw;
      }
      if (shared) state->file.file().unlock(0, 1);
    });
    // The pages written behind go on disk after the records they index.
    step([&] { state->file.settle([&area] { return area.file.sync() == 0; }); });
    // A close failure is reported only when no earlier step failed.
    if (const int rc = state->file.close(); rc != 0 && failure == 0)
      failure = static_cast<std::uint16_t>(rc), detail = "Error closing index file:  " + state->file.path().string();
  }
  if (state->semaphore) step([&] { state->semaphore->logout(); });
  // The state goes from the area even after failures, and the first failure is raised only after
  // error checking is restored.
  area.index.reset();
  SetErrorCheck(check);
  if (failure != 0) SetError(failure, detail);
}

void FlushIndex() {
  IndexState* state = State();
  if (!state || !state->file.isOpen()) return;
  keepingErrors([&] {
    SettleAllKeys(*state);
    state->file.flush();
  });
}

void SettleIndexKeys() {
  IndexState* state = State();
  if (!state || !state->file.isOpen()) return;
  keepingErrors([&] { SettleAllKeys(*state); });
}

void Set_Order_To(int n) {
  keepingErrors([&] {
    if (NoDatabaseInUse("Set_Order_To")) return;
    IndexState& state = RequireState("Set_Order_To");
    // Accepts 0 to the tag count; 0 picks natural order and returns before any bracket.
    if (n < 0 || n > static_cast<int>(state.tags.size()))
      IndexError(220, "Invalid Index Order Specified: SET_ORDER_TO. [Set_Order_To(" + std::to_string(n) +
                          ")] (DBF=" + CurrentDbfName() + ")");
    state.order = n == 0 ? nullptr : state.tags[static_cast<std::size_t>(n - 1)].get();
    if (!state.order) return;
    ReadBracket bracket(state);
    RefreshAfterOthers(state);  // cached nodes and roots must be the others' latest
    TWorkArea& area = *Area();
    // Rereads the current record, when there is one, before SyncTag places the tag at it.
    if (area.recNo >= 1 && area.recNo <= area.recordCount) Dbf4RawGo(area.recNo);
    SyncTag(state, *state.order);
  });
}

void SetOrderToTag(const std::string& name) {
  keepingErrors([&] {
    if (NoDatabaseInUse("SetOrderToTag")) return;
    // The name is trimmed, cut to kMaxNameLength and upper-cased. An exact name is tried before a
    // prefix, so "SL_C" picks the first matching tag in file order.
    const std::string wanted = Upper(AllTrim(name).substr(0, kMaxNameLength));
    if (wanted.empty()) return Set_Order_To(0);
    IndexState& state = RequireState("SetOrderToTag");
    auto named = [&](auto match) {
      return std::find_if(state.tags.begin(), state.tags.end(), [&](const auto& tag) { return match(tag->name); });
    };
    auto it = named([&](const std::string& tag) { return tag == wanted; });
    if (it == state.tags.end()) it = named([&](const std::string& tag) { return tag.starts_with(wanted); });
    if (it == state.tags.end())
      IndexError(220, "Invalid Index Order Specified: SET_ORDER_TO. [SetOrderToTag(" + name + ")] (DBF=" +
                          CurrentDbfName() + ")");
    Set_Order_To((*it)->number);
  });
}

int CurrentOrder() {
  IndexState* state = State();
  return state && state->order ? state->order->number : 0;
}

std::string MdxName() {
  IndexState* state = State();
  return state ? state->file.path().string() : std::string();
}

std::string TagName(int n) {
  IndexState* state = State();
  if (!state || n < 1 || n > static_cast<int>(state->tags.size())) return {};
  return state->tags[static_cast<std::size_t>(n - 1)]->name;
}

std::string CurrentTagName() { return TagName(CurrentOrder()); }

std::string CurrentTagKey() {
  IndexState* state = State();
  return state && state->order ? state->order->header.keyExpr : std::string();
}

bool CurrentTagDescending() {
  IndexState* state = State();
  return state && state->order && state->order->header.descending;
}

bool IndexUnfinished(const std::string& mdxFile) {
  os::File file;
  // A file that cannot be opened, or a short read of the mark, counts as finished.
  if (file.open(os::findExisting(mdxFile), os::Access::ReadOnly, os::Share::DenyNone) != 0) return false;
  MarkBytes mark{};
  std::size_t got = 0;
  if (file.readAt(kUpdateMarkAt, mark, got) != 0 || got != mark.size()) return false;
  MdxHeader header;
  DecodeMark(mark, header);
  // An update flag counts only while nobody holds the update lock; a writer that still holds it is
  // at work.
  return (header.updating && !file.lockedByOthers(MdxFile::kUpdateLock, 1)) || BehindLost(header, file);
}

std::vector<std::string> ReadTagList(const std::string& mdxFile) {
  std::vector<std::string> lines;
  MdxFile file;
  try {
    // A missing file gives an empty list, and an error part way through returns the lines gathered
    // so far.
    if (file.open(os::findExisting(mdxFile), true) != 0) return lines;
    for (int n = 1; n <= file.header.tagsInUse; ++n) {
      const TagEntry& entry = file.header.entries[static_cast<std::size_t>(n)];
      const TagHeader tag = file.readTagHeader(entry.headerBlock, mdxFile);
      // Entries with an empty name or key expression are skipped.
      if (entry.name.empty() || tag.keyExpr.empty()) continue;
      lines.push_back(entry.name + (tag.descending ? ",T," : ",F,") + (tag.unique ? "T," : "F,") + tag.keyExpr);
      lines.push_back(tag.forExpr);
    }
  } catch (const EQuenError&) {
  }
  file.close();
  return lines;
}

}  // namespace qn
