#include "engine/index/mdx_tree.h"

#include <algorithm>
#include <iterator>
#include <memory>

#include "engine/index/index_error.h"

namespace qn::mdx {

namespace {

std::uint32_t childAt(const Node& node, std::size_t index) {
  return index < node.items.size() ? node.items[index].number : node.trailing;
}

}  // namespace

std::size_t TagTree::lowerBound(const Node& node, const std::string& key) const {
  const auto at = std::partition_point(node.items.begin(), node.items.end(),
                                       [&](const Item& item) { return compare_(item.key, key) < 0; });
  return static_cast<std::size_t>(at - node.items.begin());
}

// In a leaf the first item not below (key, record). In an interior node several children
// may end on the key: the first of them whose last record is not below `record` holds the
// place, found by a binary search that looks at each candidate's last item.
std::size_t TagTree::entryIndex(const Node& node, const std::string& key, std::uint32_t record,
                                const Path& path) const {
  const auto below = [&](const Item& item) {
    const int order = compare_(item.key, key);
    return order < 0 || (order == 0 && node.leaf() && item.number < record);
  };
  std::size_t lo = static_cast<std::size_t>(std::partition_point(node.items.begin(), node.items.end(), below) -
                                            node.items.begin());
  if (node.leaf()) return lo;
  std::size_t hi = lo;
  while (hi < node.items.size() && compare_(node.items[hi].key, key) == 0) ++hi;
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    if (lastRecord(node.items[mid].number, path) < record)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

std::uint32_t TagTree::lastRecord(std::uint32_t block, const Path& path) const {
  Path below = path;
  descend(below, block, Toward::Last, nullptr);
  const Item* item = current(below);
  return item ? item->number : 0;
}

void TagTree::descend(Path& path, std::uint32_t block, Toward toward, const std::string* key,
                      std::uint32_t record) const {
  for (;;) {
    const bool seen = std::any_of(path.begin(), path.end(), [&](const Frame& f) { return f.block == block; });
    if (seen || path.size() >= kMaxDepth)
      IndexError(kCorruptIndex, "Corrupted index file " + where_ + ": cycle or depth beyond " +
                                    std::to_string(kMaxDepth) + " at block " + std::to_string(block));
    Frame frame{block, file_.readNode(block, tag_.layout, where_), 0};
    const Node& node = *frame.node;
    const std::size_t count = node.items.size();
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

Path TagTree::seek(const std::string& key) const {
  Path path;
  descend(path, tag_.root, Toward::Key, &key);
  return path;
}

Path TagTree::seekEntry(const std::string& key, std::uint32_t record) const {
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

const Item* TagTree::current(const Path& path) {
  if (path.empty()) return nullptr;
  const Frame& leaf = path.back();
  return leaf.index < leaf.node->items.size() ? &leaf.node->items[leaf.index] : nullptr;
}

bool TagTree::empty() const { return current(first()) == nullptr; }

bool TagTree::next(Path& path) const {
  if (path.empty()) return false;
  Frame& leaf = path.back();
  if (leaf.index + 1 < leaf.node->items.size()) {
    ++leaf.index;
    return true;
  }
  Path p = path;
  for (;;) {
    p.pop_back();
    if (p.empty()) return false;
    Frame& f = p.back();
    if (f.index >= f.node->items.size()) continue;  // came up from the rightmost child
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
  if (leaf.index > 0 && !leaf.node->items.empty()) {
    leaf.index = std::min(leaf.index, leaf.node->items.size()) - 1;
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
  frame.node = own;
  return *own;
}

void TagTree::write(const Frame& frame) { file_.writeNode(frame.block, frame.node, tag_.layout, where_); }

bool TagTree::insert(const std::string& key, std::uint32_t record) {
  Path path = seekEntry(key, record);
  if (tag_.unique) {
    const Item* found = current(path);
    Path after = path;
    if (!found && next(after)) found = current(after);
    if (found && compare_(found->key, key) == 0) return false;
    // The key's place may be the end of the leaf before, where an equal key ends.
    Path before = path;
    if (prior(before) && compare_(current(before)->key, key) == 0) return false;
  }
  Frame& leaf = path.back();
  std::vector<Item>& items = edit(leaf).items;
  items.insert(items.begin() + static_cast<std::ptrdiff_t>(leaf.index), Item{record, key});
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
    std::vector<Item>& items = node.items;
    const std::size_t upper = items.size() / 2;
    Node right;
    right.items.assign(std::make_move_iterator(items.end() - static_cast<std::ptrdiff_t>(upper)),
                       std::make_move_iterator(items.end()));
    right.trailing = node.trailing;
    items.resize(items.size() - upper);
    std::string leftMax;
    if (node.leaf()) {
      leftMax = items.back().key;
    } else {
      // The lower half gives up its last item, whose child becomes its trailing pointer.
      node.trailing = items.back().number;
      leftMax = items.back().key;
      items.pop_back();
    }
    const std::uint32_t rightBlock = file_.appendNode(right, tag_.layout, where_);
    write(f);
    if (level == 0) {
      Node root;
      root.items.push_back(Item{f.block, leftMax});
      root.trailing = rightBlock;
      tag_.root = file_.appendNode(root, tag_.layout, where_);
      headerChanged = true;
      return;
    }
    Frame& parent = path[level - 1];
    Node& above = edit(parent);
    if (parent.index < above.items.size())
      above.items[parent.index].number = rightBlock;
    else
      above.trailing = rightBlock;
    above.items.insert(above.items.begin() + static_cast<std::ptrdiff_t>(parent.index), Item{f.block, std::move(leftMax)});
    if (above.items.size() <= tag_.layout.keysPerNode) return write(parent);
    --level;
  }
}

bool TagTree::remove(const std::string& key, std::uint32_t record) {
  Path path = seekEntry(key, record);
  const Item* item = current(path);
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
  for (const Item* item = current(path); item; item = next(path) ? current(path) : nullptr) {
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
  std::vector<Item>& items = edit(leaf).items;
  items.erase(items.begin() + static_cast<std::ptrdiff_t>(leaf.index));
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
    f.node = std::make_shared<const Node>();
    write(f);
    if (level == 0) return;
    Frame& parent = path[level - 1];
    Node& above = edit(parent);
    std::vector<Item>& items = above.items;
    if (parent.index < items.size()) {
      // A keyed child goes with its item; the parent's greatest key stays.
      items.erase(items.begin() + static_cast<std::ptrdiff_t>(parent.index));
      return write(parent);
    }
    if (!items.empty()) {
      // The rightmost child went: the last item's child takes the trailing pointer.
      above.trailing = items.back().number;
      std::string maxKey = items.back().key;
      items.pop_back();
      write(parent);
      return newMaximum(path, level - 1, maxKey);
    }
    above.trailing = 0;  // no children left at all
  }
}

// The greatest key under the node at `level` is now `key`: correct the separator that
// names it, which sits at the first ancestor reached through a keyed item.
void TagTree::newMaximum(Path& path, std::size_t level, const std::string& key) {
  for (; level > 0; --level) {
    Frame& parent = path[level - 1];
    if (parent.index < parent.node->items.size()) {
      if (parent.node->items[parent.index].key == key) return;
      edit(parent).items[parent.index].key = key;
      return write(parent);
    }
  }
}

void TagTree::collapseRoot() {
  for (std::size_t depth = 0; depth < kMaxDepth; ++depth) {
    const NodeRef root = file_.readNode(tag_.root, tag_.layout, where_);
    if (root->leaf() || !root->items.empty()) return;
    tag_.root = root->trailing;
    headerChanged = true;
  }
}

Node& TreeWriter::at(std::size_t level) {
  if (levels_.size() <= level) levels_.resize(level + 1);
  return levels_[level];
}

void TreeWriter::add(const std::string& key, std::uint32_t record) {
  Node& leaf = at(0);
  if (leaf.items.size() == layout_.keysPerNode) {
    const std::string maxKey = leaf.items.back().key;
    const std::uint32_t block = file_.appendNode(leaf, layout_, where_);
    leaf.items.clear();
    pushUp(1, block, maxKey);
  }
  at(0).items.push_back(Item{record, key});
}

void TreeWriter::pushUp(std::size_t level, std::uint32_t block, const std::string& maxKey) {
  for (;; ++level) {
    Node& node = at(level);
    if (node.items.size() < layout_.keysPerNode) {
      node.items.push_back(Item{block, maxKey});
      return;
    }
    // A full node takes the block as its trailing pointer and goes up in turn.
    node.trailing = block;
    block = file_.appendNode(node, layout_, where_);
    node = Node{};
  }
}

std::uint32_t TreeWriter::finish() {
  std::uint32_t block = file_.appendNode(at(0), layout_, where_);
  for (std::size_t level = 1; level < levels_.size(); ++level) {
    Node& node = levels_[level];
    node.trailing = block;
    block = file_.appendNode(node, layout_, where_);
  }
  levels_.clear();
  return block;
}

}  // namespace qn::mdx
