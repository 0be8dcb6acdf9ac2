#include "engine/index/mdx_tree.h"

#include <algorithm>
#include <memory>

#include "engine/index/index_error.h"

namespace qn::mdx {

namespace {

std::uint32_t childAt(const Node& node, std::size_t index) {
  return index < node.size() ? node.number(index) : node.trailing;
}

}  // namespace

// The first index in [lo, hi) where `below` turns false.
template <typename Below>
std::size_t partitionPoint(std::size_t lo, std::size_t hi, Below below) {
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    if (below(mid))
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

std::size_t TagTree::lowerBound(const Node& node, std::string_view key) const {
  return partitionPoint(0, node.size(), [&](std::size_t i) { return compare_(node.key(i), key) < 0; });
}

// In a leaf the first item not below (key, record). In an interior node several children
// may end on the key: the first of them whose last record is not below `record` holds the
// place, found by a binary search that looks at each candidate's last item.
std::size_t TagTree::entryIndex(const Node& node, std::string_view key, std::uint32_t record,
                                const Path& path) const {
  const std::size_t lo = partitionPoint(0, node.size(), [&](std::size_t i) {
    const int order = compare_(node.key(i), key);
    return order < 0 || (order == 0 && node.leaf() && node.number(i) < record);
  });
  if (node.leaf()) return lo;
  std::size_t hi = lo;
  while (hi < node.size() && compare_(node.key(hi), key) == 0) ++hi;
  return partitionPoint(lo, hi, [&](std::size_t i) { return lastRecord(node.number(i), path) < record; });
}

std::uint32_t TagTree::lastRecord(std::uint32_t block, const Path& path) const {
  Path below = path;
  descend(below, block, Toward::Last, nullptr);
  const auto item = current(below);
  return item ? item->number : 0;
}

void TagTree::descend(Path& path, std::uint32_t block, Toward toward, const std::string_view* key,
                      std::uint32_t record) const {
  for (;;) {
    const bool seen = std::any_of(path.begin(), path.end(), [&](const Frame& f) { return f.block == block; });
    if (seen || path.size() >= kMaxDepth)
      IndexError(kCorruptIndex, "Corrupted index file " + where_ + ": cycle or depth beyond " +
                                    std::to_string(kMaxDepth) + " at block " + std::to_string(block));
    Frame frame{block, file_.readNode(block, tag_.layout, where_), 0};
    const Node& node = *frame.node;
    const std::size_t count = node.size();
    switch (toward) {
      case Toward::Key: frame.index = lowerBound(node, *key); break;
      case Toward::Entry: frame.index = entryIndex(node, *key, record, path); break;
      case Toward::First: frame.index = 0; break;
      case Toward::Last: frame.index = node.leaf() && count > 0 ? count - 1 : count; break;
    }
    path.push_back(std::move(frame));
    if (node.leaf()) return;
    block = childAt(node, path.back().index);
  }
}

Path TagTree::seek(std::string_view key) const {
  Path path;
  descend(path, tag_.root, Toward::Key, &key);
  return path;
}

Path TagTree::seekEntry(std::string_view key, std::uint32_t record) const {
  Path path;
  descend(path, tag_.root, Toward::Entry, &key, record);
  return path;
}

Path TagTree::first() const {
  Path path;
  descend(path, tag_.root, Toward::First, nullptr);
  if (!current(path)) next(path);
  return path;
}

Path TagTree::last() const {
  Path path;
  descend(path, tag_.root, Toward::Last, nullptr);
  if (!current(path)) prior(path);
  return path;
}

std::optional<Item> TagTree::current(const Path& path) {
  if (path.empty()) return std::nullopt;
  const Frame& leaf = path.back();
  if (leaf.index >= leaf.node->size()) return std::nullopt;
  return leaf.node->item(leaf.index);
}

bool TagTree::empty() const { return !current(first()); }

bool TagTree::next(Path& path) const {
  if (path.empty()) return false;
  Frame& leaf = path.back();
  if (leaf.index + 1 < leaf.node->size()) {
    ++leaf.index;
    return true;
  }
  Path p = path;
  for (;;) {
    p.pop_back();
    if (p.empty()) return false;
    Frame& f = p.back();
    if (f.index >= f.node->size()) continue;  // came up from the rightmost child
    ++f.index;
    descend(p, childAt(*f.node, f.index), Toward::First, nullptr);
    if (current(p)) break;
  }
  path = std::move(p);
  return true;
}

bool TagTree::prior(Path& path) const {
  if (path.empty()) return false;
  Frame& leaf = path.back();
  if (leaf.index > 0 && !leaf.node->empty()) {
    leaf.index = std::min(leaf.index, leaf.node->size()) - 1;
    return true;
  }
  Path p = path;
  for (;;) {
    p.pop_back();
    if (p.empty()) return false;
    Frame& f = p.back();
    if (f.index == 0) continue;
    --f.index;
    descend(p, childAt(*f.node, f.index), Toward::Last, nullptr);
    if (current(p)) break;
  }
  path = std::move(p);
  return true;
}

// The frame's node to change: the cache lets go of it first, so a failed write leaves the
// cache as the file is, and a node someone else still holds is copied.
Node& TagTree::edit(Frame& frame) {
  file_.forget(frame.block);
  auto own = frame.node.use_count() == 1 ? std::const_pointer_cast<Node>(frame.node) : std::make_shared<Node>(*frame.node);
  own->reserve(tag_.layout.keysPerNode + 1u);
  frame.node = own;
  return *own;
}

void TagTree::write(const Frame& frame) { file_.writeNode(frame.block, frame.node, tag_.layout, where_); }

bool TagTree::insert(std::string_view key, std::uint32_t record) {
  Path path = seekEntry(key, record);
  if (tag_.unique) {
    auto found = current(path);
    Path after = path;
    if (!found && next(after)) found = current(after);
    if (found && compare_(found->key, key) == 0) return false;
    // The key's place may be the end of the leaf before, where an equal key ends.
    Path before = path;
    if (prior(before) && compare_(current(before)->key, key) == 0) return false;
  }
  Frame& leaf = path.back();
  Node& items = edit(leaf);
  items.insert(leaf.index, record, key);
  const bool newLast = leaf.index + 1 == items.size();
  if (items.size() > tag_.layout.keysPerNode) return split(path, path.size() - 1), true;
  write(leaf);
  // Only the rightmost leaf takes a new greatest key; a damaged separator is mended here.
  if (newLast) newMaximum(path, path.size() - 1, key);
  return true;
}

// The node at `level` holds one item too many: its upper half moves to a new node appended
// at the end, the parent's pointer to it now leads to the new node, and the parent receives
// (old block, greatest key of the lower half) in front of that pointer.
void TagTree::split(Path& path, std::size_t level) {
  for (;;) {
    Frame& f = path[level];
    Node& node = edit(f);
    Node right = node.takeUpper(node.size() / 2);
    right.trailing = node.trailing;
    std::string leftMax(node.back().key);
    if (!node.leaf()) {
      // The lower half gives up its last item, whose child becomes its trailing pointer.
      node.trailing = node.back().number;
      node.pop_back();
    }
    const std::uint32_t rightBlock = file_.appendNode(right, tag_.layout, where_);
    write(f);
    if (level == 0) {
      Node root(tag_.layout.keyLength);
      root.push_back(f.block, leftMax);
      root.trailing = rightBlock;
      tag_.root = file_.appendNode(root, tag_.layout, where_);
      headerChanged = true;
      return;
    }
    Frame& parent = path[level - 1];
    Node& above = edit(parent);
    if (parent.index < above.size())
      above.setNumber(parent.index, rightBlock);
    else
      above.trailing = rightBlock;
    above.insert(parent.index, f.block, leftMax);
    if (above.size() <= tag_.layout.keysPerNode) return write(parent);
    --level;
  }
}

bool TagTree::remove(std::string_view key, std::uint32_t record) {
  Path path = seekEntry(key, record);
  auto item = current(path);
  if (!item || item->number != record || compare_(item->key, key) != 0) {
    // Equal keys another writer left out of record order: look through all of them.
    path = seek(key);
    if (!current(path) && !next(path)) return false;
    for (;;) {
      item = current(path);
      if (compare_(item->key, key) != 0) return false;
      if (item->number == record) break;
      if (!next(path)) return false;
    }
  }
  erase(path);
  return true;
}

bool TagTree::removeRecord(std::uint32_t record) {
  Path path = first();
  for (auto item = current(path); item; item = next(path) ? current(path) : std::nullopt) {
    if (item->number == record) {
      erase(path);
      return true;
    }
  }
  return false;
}

void TagTree::erase(Path& path) {
  const std::size_t level = path.size() - 1;
  Frame& leaf = path[level];
  Node& items = edit(leaf);
  items.erase(leaf.index);
  if (items.empty()) {
    removeChild(path, level);
  } else {
    write(leaf);
    if (leaf.index == items.size()) newMaximum(path, level, items.back().key);
  }
  collapseRoot();
}

// The node at `level` has no children left: zero it and drop it from its parent, up to the
// root, which becomes an empty leaf.
void TagTree::removeChild(Path& path, std::size_t level) {
  for (;; --level) {
    Frame& f = path[level];
    f.node = std::make_shared<const Node>(tag_.layout.keyLength);
    write(f);
    if (level == 0) return;
    Frame& parent = path[level - 1];
    Node& above = edit(parent);
    if (parent.index < above.size()) {
      // A keyed child goes with its item; the parent's greatest key stays.
      above.erase(parent.index);
      return write(parent);
    }
    if (!above.empty()) {
      // The rightmost child went: the last item's child takes the trailing pointer.
      above.trailing = above.back().number;
      std::string maxKey(above.back().key);
      above.pop_back();
      write(parent);
      return newMaximum(path, level - 1, maxKey);
    }
    above.trailing = 0;  // no children left at all
  }
}

// The greatest key under the node at `level` is now `key`: correct the separator that
// names it, which sits at the first ancestor reached through a keyed item.
void TagTree::newMaximum(Path& path, std::size_t level, std::string_view key) {
  for (; level > 0; --level) {
    Frame& parent = path[level - 1];
    if (parent.index < parent.node->size()) {
      if (parent.node->key(parent.index) == key) return;
      edit(parent).setKey(parent.index, key);
      return write(parent);
    }
  }
}

void TagTree::collapseRoot() {
  for (std::size_t depth = 0; depth < kMaxDepth; ++depth) {
    const NodeRef root = file_.readNode(tag_.root, tag_.layout, where_);
    if (root->leaf() || !root->empty()) return;
    tag_.root = root->trailing;
    headerChanged = true;
  }
}

namespace {

constexpr std::size_t kBatchPages = 32;

}  // namespace

Node& TreeWriter::at(std::size_t level) {
  while (levels_.size() <= level) levels_.emplace_back(layout_.keyLength);
  return levels_[level];
}

std::uint32_t TreeWriter::emit(const Node& node) {
  if (batch_.empty()) {
    batchBlock_ = static_cast<std::uint32_t>(file_.blocks());
    batch_.reserve(kBatchPages * kPageBytes);
  }
  const auto block = static_cast<std::uint32_t>(batchBlock_ + batch_.size() / kBlockBytes);
  const auto page = EncodeNode(node, layout_);
  batch_.insert(batch_.end(), page.begin(), page.end());
  if (batch_.size() == kBatchPages * kPageBytes) writeBatch();
  return block;
}

void TreeWriter::writeBatch() {
  if (batch_.empty()) return;
  // The blocks were handed out before the write: the file must not have grown meanwhile.
  if (file_.appendPages(batch_, where_) != batchBlock_)
    IndexError(kIndexInternal, "Index file grew during a build: " + where_);
  batch_.clear();
}

void TreeWriter::add(std::string_view key, std::uint32_t record) {
  Node& leaf = at(0);
  if (leaf.size() == layout_.keysPerNode) {
    maxKey_.assign(leaf.back().key);
    const std::uint32_t block = emit(leaf);
    leaf.clear();
    pushUp(1, block, maxKey_);
  }
  at(0).push_back(record, key);
}

void TreeWriter::pushUp(std::size_t level, std::uint32_t block, std::string_view maxKey) {
  for (;; ++level) {
    Node& node = at(level);
    if (node.size() < layout_.keysPerNode) {
      node.push_back(block, maxKey);
      return;
    }
    // A full node takes the block as its trailing pointer and goes up in turn.
    node.trailing = block;
    block = emit(node);
    node.clear();
  }
}

std::uint32_t TreeWriter::finish() {
  std::uint32_t block = emit(at(0));
  for (std::size_t level = 1; level < levels_.size(); ++level) {
    Node& node = levels_[level];
    node.trailing = block;
    block = emit(node);
  }
  writeBatch();
  levels_.clear();
  return block;
}

}  // namespace qn::mdx
