#include "engine/index/key_maintenance.h"

#include <utility>

#include "engine/index/index_area.h"
#include "engine/index/index_build.h"
#include "engine/index/index_error.h"
#include "engine/storage/runtime.h"

namespace qn::mdx {

namespace {

// Inserts the current record's key into the tag when the record belongs to it; true when
// the tag received it.
bool insertKey(IndexState& state, TagInfo& tag, const std::string& key, std::uint32_t record) {
  if (tag.key.hasFor() && !tag.header.forMatched) {
    tag.header.forMatched = true;
    tag.headerChanged = true;
  }
  TagTree tree = tag.tree(state);
  const bool inserted = tree.insert(key, record);
  tag.headerChanged |= tree.headerChanged;
  return inserted;
}

// Removes the record's entry. One stored under a key made another way (by another program,
// or a blank date keyed differently) is found by a walk of the tag, so no record is ever
// listed twice and no key outlives its record. That holds for a unique tag too, though
// there the walk may only prove that the record rightly had no entry.
bool removeKey(IndexState& state, TagInfo& tag, const std::string& key, std::uint32_t record) {
  TagTree tree = tag.tree(state);
  const bool removed = tree.remove(key, record) || tree.removeRecord(record);
  tag.headerChanged |= tree.headerChanged;
  return removed;
}

// Writes the headers; the controlling tag finds the current record again at its next step.
void finish(IndexState& state) {
  WriteAnchors(state);
  for (auto& tag : state.tags) tag->path.clear();
  if (state.order) PlaceLater(*state.order);
}

std::size_t depthOf(IndexState& state, TagInfo& tag) {
  if (tag.depth == 0 || tag.depthRoot != tag.header.root) {
    tag.depth = tag.storedTree(state.file).first().size();
    tag.depthRoot = tag.header.root;
  }
  return tag.depth;
}

// Keys of the tags that will not be settled: the file stays marked for a rebuild.
void dropPending(IndexState& state) {
  for (auto& tag : state.tags) tag->pending.reset(), tag->pendingCount = 0;
  if (state.writeBrackets > 0)
    state.keysPending = true;  // the write bracket's end keeps the mark
  else
    state.file.endUpdate(false);
}

// Sorts the record's keys into the pending sorters; the tags' trees stay as they are. A
// sorter that fails drops every pending key and keeps the mark.
void deferKeys(IndexState& state, std::uint32_t record) {
  std::vector<std::pair<TagInfo*, std::string>> keys;  // all made before any is kept
  try {
    for (auto& tag : state.tags) {
      if (tag->key.matches())
        keys.emplace_back(tag.get(), tag->key.make([&] { return tag->where(state.file) + " [AppendNewKey]"; }));
    }
  } catch (const EQuenError&) {
    state.keysPending = false;  // no tag holds the new record
    throw;
  }
  try {
    for (auto& [tag, key] : keys) {
      if (!tag->pending) tag->pending = std::make_unique<KeySorter>(tag->header.layout, tag->header.descending);
      tag->pending->add(key, record);
      ++tag->pendingCount;
      if (tag->key.hasFor() && !tag->header.forMatched) tag->header.forMatched = tag->headerChanged = true;
    }
  } catch (const EQuenError&) {
    dropPending(state);
    throw;
  }
  WriteAnchors(state);
  // The controlling tag stands on the new record; the next move through it finds its place.
  if (TagInfo* order = state.order) {
    order->path.clear();
    if (order->key.matches())
      order->bof = order->eof = false;
    else
      order->eof = true;
  }
}

// Rebuilds the tag bottom-up from the merge of its items with the pending ones: on equal
// keys the tree's items come first, as their records are older.
void rebuild(IndexState& state, TagInfo& tag, KeySorter& sorter) {
  TagTree stored = tag.storedTree(state.file);
  Path at = stored.first();
  std::optional<Item> item = TagTree::current(at);
  TreeWriter writer(state.file, tag.header.layout, tag.where(state.file));
  std::string last;
  bool any = false;
  const auto put = [&](std::string_view key, std::uint32_t record) {
    if (tag.header.unique) {
      if (any && tag.key.compare(key, last) == 0) return;  // the first record of a key stays
      last.assign(key);
      any = true;
    }
    writer.add(key, record);
  };
  const auto putStoredUpTo = [&](const std::string_view* key) {
    while (item && (!key || tag.key.compare(item->key, *key) <= 0)) {
      put(item->key, item->number);
      item = stored.next(at) ? TagTree::current(at) : std::nullopt;
    }
  };
  sorter.drain([&](std::string_view key, std::uint32_t record) {
    putStoredUpTo(&key);
    put(key, record);
  });
  putStoredUpTo(nullptr);
  tag.header.root = writer.finish();
  tag.headerChanged = true;
}

void settle(IndexState& state, TagInfo& tag) {
  const std::unique_ptr<KeySorter> sorter = std::move(tag.pending);
  const std::size_t count = std::exchange(tag.pendingCount, 0);
  // An import into an empty or small tag is built anew; a few keys go in one by one, in
  // order, so that neighbours share the cached leaves.
  TagTree stored = tag.storedTree(state.file);
  std::size_t items = 0;
  Path at = stored.first();
  for (bool more = TagTree::current(at).has_value(); more && items <= count; more = stored.next(at)) ++items;
  const bool anew = items <= count;
  const KeyLayout& layout = tag.header.layout;
  const std::uint64_t bytes = IndexSpaceNeeded(layout.keyLength, layout.keysPerNode,
                                               static_cast<std::int64_t>(anew ? items + count : count));
  state.file.reserve(bytes / kPageBytes + depthOf(state, tag) + 2);
  if (anew) {
    rebuild(state, tag, *sorter);
  } else {
    sorter->drain([&](std::string_view key, std::uint32_t record) { stored.insert(key, record); });
    tag.headerChanged |= stored.headerChanged;
  }
  WriteAnchors(state);
}

}  // namespace

TagTree TagInfo::tree(IndexState& state) {
  if (pending) {
    try {
      settle(state, *this);
    } catch (const EQuenError&) {
      dropPending(state);
      throw;
    }
  }
  return storedTree(state.file);
}

bool KeysDeferred(const IndexState& state) {
  for (const auto& tag : state.tags)
    if (tag->pending) return true;
  return false;
}

void SettleAllKeys(IndexState& state) {
  for (auto& tag : state.tags)
    if (tag->pending) tag->tree(state);
  // Outside a write bracket only pending keys keep an update open, even when each tag's use
  // has settled its own since.
  if (state.writeBrackets == 0 && !state.file.heldForUpdate()) state.file.endUpdate(!state.keysPending);
}

void ReserveKeySpace(IndexState& state) {
  // Nodes are only ever appended: a key can split each level of its tag and add a root.
  std::uint64_t pages = 0;
  for (auto& tag : state.tags) pages += depthOf(state, *tag) + (tag->pending ? 2 : 1);
  state.file.reserve(pages);
}

void AppendNewKey() {
  IndexState& state = RequireState("AppendNewKey");
  const auto record = static_cast<std::uint32_t>(Area()->recNo);
  state.keysPending = true;
  if (state.deferKeys) {
    deferKeys(state, record);
    state.keysPending = false;
    return;
  }
  std::vector<std::pair<TagInfo*, std::string>> received;
  try {
    for (TagInfo* tag : TagsInSlotOrder(state)) {
      if (!tag->key.matches()) continue;
      const std::string key = tag->key.make([&] { return tag->where(state.file) + " [AppendNewKey]"; });
      if (insertKey(state, *tag, key, record)) received.emplace_back(tag, key);
    }
  } catch (const EQuenError&) {
    const std::uint16_t code = ErrorCode;
    const std::string detail = ErrorDetail;
    for (auto it = received.rbegin(); it != received.rend(); ++it) {
      if (!removeKey(state, *it->first, it->second, record)) {
        WriteAnchors(state);
        IndexError(kIndexInternal, "Index file corrupted. " + it->first->where(state.file) + " [AppendNewKey]");
      }
    }
    WriteAnchors(state);
    state.keysPending = false;  // undone whole: no tag holds the new record
    IndexError(code, detail);
  }
  finish(state);
  state.keysPending = false;
}

// The keys are built here, before a replace, and nowhere on a move: only a replace compares
// them.
void RememberKeys() {
  IndexState& state = RequireState("BeforeReplace");
  TWorkArea& area = *Area();
  const bool present = area.recNo >= 1 && area.recNo <= area.recordCount;
  for (auto& tag : state.tags) {
    const auto where = [&] {
      return tag->where(state.file) + " [StoreKeys]\r\nRecCount: " + std::to_string(area.recordCount) +
             " RecNo: " + std::to_string(area.recNo);
    };
    tag->oldKey = present ? tag->key.make(where) : tag->key.blank();
    tag->oldMember = present && tag->key.matches();
  }
}

bool KeysWillChange(IndexState& state, std::int32_t record) {
  TWorkArea& area = *Area();
  // RECNO() in a key or condition answers the number the record is about to have.
  struct Restore {
    std::int32_t& recNo;
    std::int32_t was;
    ~Restore() { recNo = was; }
  } restore{area.recNo, std::exchange(area.recNo, record)};
  if (record > area.recordCount) {
    for (auto& tag : state.tags)
      if (tag->key.matches()) return true;
    return false;
  }
  bool changes = false;
  for (auto& tag : state.tags) {
    tag->newMember = tag->key.matches();
    tag->newKey = tag->newMember ? tag->key.make([&] { return tag->where(state.file) + " [CompareKeys]"; }) : std::string();
    changes |= tag->newMember != tag->oldMember || (tag->newMember && tag->newKey != tag->oldKey);
  }
  return changes;
}

void CompareKeys() {
  IndexState& state = RequireState("CompareKeys");
  const auto record = static_cast<std::uint32_t>(Area()->recNo);
  state.keysPending = true;
  for (TagInfo* tag : TagsInSlotOrder(state)) {
    const bool member = tag->newMember;
    if (member && tag->oldMember && tag->newKey == tag->oldKey) continue;
    if (tag->oldMember) removeKey(state, *tag, tag->oldKey, record);
    if (member) insertKey(state, *tag, tag->newKey, record);
    tag->oldKey = tag->newKey;
    tag->oldMember = member;
  }
  finish(state);
  state.keysPending = false;
}

}  // namespace qn::mdx
