#pragma once
// One tag's B-tree inside an MDX file: descent, stepping, insertion with splits, removal
// with separator updates, and the bottom-up writer of a build.
//
// What every operation keeps true (and what a reader may rely on): keys ascend within each
// node and from node to node by the tag's comparison; each interior item holds a child
// block and that child's greatest key; an interior node's trailing pointer leads to its
// rightmost child; all leaves are at one depth; no node other than an empty tree's root
// leaf is empty of children. Nodes are never merged or reused; new ones are appended.
//
// A damaged tree (blocks outside the file, overfull nodes, cycles, too deep) raises 222 and
// never loops: every descent is bounded and refuses a block already on its path.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/index/mdx_file.h"
#include "engine/index/mdx_format.h"

namespace qn::mdx {

// The tag's order of two keys of keyLength bytes: < 0, 0 or > 0.
using KeyCompare = std::function<int(std::string_view a, std::string_view b)>;

// One visited node and the item position in it; in an interior node index == item count
// stands for the trailing pointer, in a leaf for "after the last item".
// The node is shared with the file's cache and other paths; an operation that changes it
// takes its own copy first (TagTree::edit).
struct Frame {
  std::uint32_t block = 0;
  NodeRef node;
  std::size_t index = 0;
};
using Path = std::vector<Frame>;

constexpr std::size_t kMaxDepth = 32;

class TagTree {
 public:
  TagTree(MdxFile& file, TagHeader& tag, KeyCompare compare, std::string where)
      : file_(file), tag_(tag), compare_(std::move(compare)), where_(std::move(where)) {}

  // The path to the first item whose key is >= key (the leaf index may be after its last
  // item when every key is smaller).
  Path seek(std::string_view key) const;
  Path first() const;
  Path last() const;
  // Moves to the next (prior) item; false and the path unchanged when there is none.
  bool next(Path& path) const;
  bool prior(Path& path) const;
  // The item the path points at; its key views the leaf the path holds.
  static std::optional<Item> current(const Path& path);

  // The path to the first item not below (key, record): equal keys stand in record order.
  Path seekEntry(std::string_view key, std::uint32_t record) const;
  // Inserts among the equal keys in record order, as a build stores them; false (nothing
  // written) when the tag is unique and holds the key.
  bool insert(std::string_view key, std::uint32_t record);
  // Removes the item (key, record); false when there is none.
  bool remove(std::string_view key, std::uint32_t record);
  // Removes the first item of the record whatever its key, by a walk of the whole tag: for
  // an entry whose key was made another way. False when the tag has none.
  bool removeRecord(std::uint32_t record);
  bool empty() const;

  // Set when the root moved (the tag header must be written).
  bool headerChanged = false;

 private:
  enum class Toward { Key, Entry, First, Last };
  void descend(Path& path, std::uint32_t block, Toward toward, const std::string_view* key,
               std::uint32_t record = 0) const;
  std::size_t lowerBound(const Node& node, std::string_view key) const;
  std::size_t entryIndex(const Node& node, std::string_view key, std::uint32_t record, const Path& path) const;
  std::uint32_t lastRecord(std::uint32_t block, const Path& path) const;
  void erase(Path& path);
  void split(Path& path, std::size_t level);
  void removeChild(Path& path, std::size_t level);
  void newMaximum(Path& path, std::size_t level, std::string_view key);
  Node& edit(Frame& frame);
  void write(const Frame& frame);
  void collapseRoot();

  MdxFile& file_;
  TagHeader& tag_;
  KeyCompare compare_;
  std::string where_;
};

// Writes a tree bottom-up from items in ascending order, after the end of the file. Nodes
// go out in batches of pages; nothing else may append to the file until finish.
class TreeWriter {
 public:
  TreeWriter(MdxFile& file, const KeyLayout& layout, std::string where)
      : file_(file), layout_(layout), where_(std::move(where)) {}
  void add(std::string_view key, std::uint32_t record);
  // Writes the partial nodes and answers the root block.
  std::uint32_t finish();

 private:
  void pushUp(std::size_t level, std::uint32_t block, std::string_view maxKey);
  Node& at(std::size_t level);
  // Encodes a node into the batch and answers the block it will have.
  std::uint32_t emit(const Node& node);
  void writeBatch();

  MdxFile& file_;
  KeyLayout layout_;
  std::string where_;
  std::vector<Node> levels_;
  std::string maxKey_;
  std::vector<std::uint8_t> batch_;
  std::uint32_t batchBlock_ = 0;  // the block of the batch's first page
};

}  // namespace qn::mdx
