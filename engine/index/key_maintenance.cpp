#include "engine/index/key_maintenance.h"

#include <utility>

#include "engine/index/index_area.h"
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
  TagTree tree = tag.tree(state.file);
  const bool inserted = tree.insert(key, record);
  tag.headerChanged |= tree.headerChanged;
  return inserted;
}

// Removes the record's entry. One stored under a key made another way (by another program,
// or a blank date keyed differently) is found by a walk of the tag, so no record is ever
// listed twice. A unique tag may rightly lack the record: no walk there.
bool removeKey(IndexState& state, TagInfo& tag, const std::string& key, std::uint32_t record) {
  TagTree tree = tag.tree(state.file);
  const bool removed = tree.remove(key, record) || (!tag.header.unique && tree.removeRecord(record));
  tag.headerChanged |= tree.headerChanged;
  return removed;
}

// Writes the headers and puts the controlling tag on the current record again.
void finish(IndexState& state) {
  WriteAnchors(state);
  for (auto& tag : state.tags) tag->path.clear();
  if (state.order) SyncTag(state, *state.order);
}

}  // namespace

void ReserveKeySpace(IndexState& state) {
  // Nodes are only ever appended: a key can split each level of its tag and add a root.
  std::uint64_t pages = 0;
  for (auto& tag : state.tags) pages += tag->tree(state.file).first().size() + 1;
  state.file.reserve(pages);
}

void AppendNewKey() {
  IndexState& state = RequireState("AppendNewKey");
  const auto record = static_cast<std::uint32_t>(Area()->recNo);
  state.keysPending = true;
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
