#pragma once
// The index layer's private state of one work area (its LayerState) and the helpers the
// navigation, maintenance and build files share. Not for callers outside engine/index.
//
// Deferred keys: on a file held exclusively an append only sorts its keys into each tag's
// pending sorter. TagInfo::tree is the one way to a tag's tree, and it settles the tag's
// pending keys first, so every seek, move, sync, replace and rebuild sees them;
// SettleAllKeys (flush and close) settles the rest. While any wait, the update that the
// first append began stays open, so the file keeps its update mark and lock: a process that
// dies with keys pending leaves a file the next open knows to rebuild.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/index/index_sort.h"
#include "engine/index/mdx_file.h"
#include "engine/index/mdx_tree.h"
#include "engine/index/semaphore.h"
#include "engine/index/tag_key.h"
#include "engine/storage/runtime.h"
#include "engine/storage/work_area.h"

namespace qn::mdx {

struct IndexState;

// One open tag: its header copy, key maker and position.
struct TagInfo {
  int number = 0;  // entry index in the tag table
  std::string name;
  std::uint32_t headerBlock = 0;
  TagHeader header;
  bool headerChanged = false;
  TagKey key;
  Path path;  // the position; empty when none
  bool bof = true;
  bool eof = true;
  // Remembered before a replace: the old key and whether the record belonged to the tag.
  std::string oldKey;
  bool oldMember = false;
  // Made right before a replace writes its record, from the record as it will be stored.
  std::string newKey;
  bool newMember = false;
  // Keys of appended records not yet in the tree, and how many.
  std::unique_ptr<KeySorter> pending;
  std::size_t pendingCount = 0;
  // The tree's depth, known for the root it was measured under (a node's height never
  // changes, so a root block always has the same depth).
  std::uint32_t depthRoot = 0;
  std::size_t depth = 0;

  std::string where(const MdxFile& file) const { return file.path().string() + " [tag: " + name + "]"; }
  KeyCompare order() {
    return [this](std::string_view a, std::string_view b) { return key.compare(a, b); };
  }
  // The tree with every pending key settled into it: the way every reader and writer of
  // the tag takes.
  TagTree tree(IndexState& state);
  // The tree as the file holds it, pending keys left out.
  TagTree storedTree(MdxFile& file) { return TagTree(file, header, order(), where(file)); }
};

struct IndexState : LayerState {
  MdxFile file;
  std::vector<std::unique_ptr<TagInfo>> tags;  // in entry order
  TagInfo* order = nullptr;                    // the controlling tag; nullptr in natural order
  std::optional<Semaphore> semaphore;          // while logged in (shared tables)
  int readBrackets = 0;
  int writeBrackets = 0;
  // Set while a key maintenance hook changes the tags; still set when the write bracket
  // ends, the hook failed half-way and the file keeps its update mark.
  bool keysPending = false;
  // Appended keys wait in the tags' pending sorters (nobody else reads the file).
  bool deferKeys = false;
};

// Enters a read of a shared index (the semaphore's incRead). When it finds a count left by
// a process that died inside its bracket, or others' counts and the file marked, it first
// takes the write bracket to re-read the index and to rebuild it in place if it was left
// unfinished. However it ends, the read is entered once for the caller to leave.
void EnterRead(IndexState& state, bool run);
// Inside the write bracket of a shared index: re-reads the tag headers when others changed
// the index or one of them died holding it (and the record count), and repairs a file left
// unfinished.
void RefreshForWrite(IndexState& state);
// Takes the write bracket to re-read the index and repair it when it was left unfinished.
void RepairShared(IndexState& state);
// The same from inside a read of this process, which steps out meanwhile and enters again.
void RepairInRead(IndexState& state);
// Inside the write bracket: starts the file's update, first repairing a shared file that a
// dead writer left marked.
void BeginKeyUpdate(IndexState& state);
// Rebuilds every open tag at the end of the file, each keeping its header block, and reads
// the new headers; the caller runs the file's update.
void RebuildOpenTags(IndexState& state);
// Re-reads every open tag's header; positions are dropped.
void ReadTagHeaders(IndexState& state);
// The status window of a repair of the table's index, shown until the answer is released;
// nullptr when the front end shows none.
std::shared_ptr<void> ShowRepairWindow(const std::string& table);

// Index reads of a shared table are counted in the semaphore file.
class ReadBracket {
 public:
  explicit ReadBracket(IndexState& state) : state_(state) {
    if (!state_.semaphore) return;
    try {
      EnterRead(state_, false);
    } catch (const EQuenError&) {
      state_.semaphore->decRead();  // balances the depth the failed count-in kept
      throw;
    }
  }
  ~ReadBracket() {
    if (state_.semaphore) {
      try {
        state_.semaphore->decRead();
      } catch (const EQuenError&) {  // the error state keeps it
      }
    }
  }
  ReadBracket(const ReadBracket&) = delete;
  ReadBracket& operator=(const ReadBracket&) = delete;

 private:
  IndexState& state_;
};

// The current area's state, or nullptr when it has no open index.
IndexState* State();
// "Index not open" (221) unless the current area has an open index.
IndexState& RequireState(const std::string& routine);

// Tags in the order key maintenance visits them: the controlling tag first.
std::vector<TagInfo*> TagsInSlotOrder(IndexState& state);

// Re-reads every tag header, and the table's record count, when another process changed the
// index; true when it did. A file a dead writer left half written is repaired first. The
// count is fresh for every key the tags hold: a move need not ask the file's size.
bool RefreshAfterOthers(IndexState& state);
// Writes changed tag headers and the file header.
void WriteAnchors(IndexState& state);

// Some tag holds pending keys.
bool KeysDeferred(const IndexState& state);
// Settles every tag's pending keys and ends the update they kept open. A failure drops
// every pending key, leaves the file marked for a rebuild and raises.
void SettleAllKeys(IndexState& state);

// Positions the tag on the current record (SyncIndex); a record outside the table or
// outside the FOR condition leaves the tag at end of file.
void SyncTag(IndexState& state, TagInfo& tag);
// Leaves the tag as SyncTag would, but for its place among the keys, which the next step
// finds: a GO or a post needs no descent.
void PlaceLater(TagInfo& tag);

}  // namespace qn::mdx
