/*
 * Loads an MDX file into memory, checks its header fields, finds the named tag in the tag table
 * and walks that tag's tree depth first from its root. Leaf items are gathered in tree order, and
 * each broken layout or ordering rule becomes a gtest failure. The walker's seen set stops a block
 * from being visited twice. The first leaf reached fixes the depth that every other leaf must
 * match. Sorted and InTagOrder put other entry lists in an order that can be compared with the
 * walk's output.
 */
#include "tests/mdx_checker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>

namespace testing_support {

namespace {

// Reads width bytes little-endian, starting from the highest one. For example, bytes 0x01 0x02
// with width 2 give 0x0201. f.at throws if the bytes run past the end.
std::uint32_t le(const std::vector<std::uint8_t>& f, std::size_t at, int width) {
  std::uint32_t v = 0;
  for (int i = width - 1; i >= 0; --i) v = v << 8 | f.at(at + static_cast<std::size_t>(i));
  return v;
}

// The first five fields come from the tag header, and out collects leaf items in the order
// visited.
struct Walker {
  const std::vector<std::uint8_t>& file;
  const MdxKeyOrder& order;
  std::size_t keyLength, itemLength, keysPerNode;
  std::vector<MdxEntry> out;
  int leafDepth = -1;
  std::set<std::uint32_t> seen;

  // Returns the greatest key under block.
  std::string walk(std::uint32_t block, int depth, bool isRoot) {
    // A node spans 1024 bytes, two 512-byte blocks, so it must fit whole in the file. Blocks 0 to
    // 3 are rejected as nodes.
    const std::size_t at = std::size_t{block} * 512;
    if (block < 4 || at + 1024 > file.size() || !seen.insert(block).second) {
      ADD_FAILURE() << "block " << block << " outside the file or visited twice";
      return {};
    }
    // The node layout is a count, a zero word, count items starting at offset 8, a trailing
    // pointer, then zero bytes up to 1024.
    const std::size_t count = le(file, at, 4);
    EXPECT_LE(count, keysPerNode) << "block " << block;
    // Stops here so that item reads cannot run past the node.
    if (count > keysPerNode) return {};
    EXPECT_EQ(le(file, at + 4, 4), 0u) << "block " << block;
    const std::size_t trailingAt = at + 8 + count * itemLength;
    const std::uint32_t trailing = le(file, trailingAt, 4);
    for (std::size_t i = trailingAt + 4; i < at + 1024; ++i)
      if (file[i] != 0) {
        ADD_FAILURE() << "bytes after the trailing pointer not zero in block " << block;
        break;
      }
    std::string greatest;
    // A zero trailing pointer marks a leaf.
    if (trailing == 0) {
      if (leafDepth < 0) leafDepth = depth;
      EXPECT_EQ(depth, leafDepth) << "leaf " << block << " at another depth";
      EXPECT_TRUE(count > 0 || isRoot) << "empty leaf " << block << " below the root";
    }
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t item = at + 8 + i * itemLength;
      const std::uint32_t number = le(file, item, 4);
      std::string key(reinterpret_cast<const char*>(&file[item + 4]), keyLength);
      for (std::size_t b = item + 4 + keyLength; b < item + itemLength; ++b)
        if (file[b] != 0) ADD_FAILURE() << "key fill not zero in block " << block;
      if (trailing == 0) {
        if (!out.empty()) {
          const int o = order(out.back().key, key);
          EXPECT_LE(o, 0) << "keys out of order in leaf " << block;
          // Equal keys stand in record order, as a build writes them.
          if (o == 0) {
            EXPECT_LT(out.back().record, number) << "record number sequence error in leaf " << block;
          }
        }
        out.push_back({key, number});
      } else {
        // In an interior node, each item's number is a child block.
        const std::string childMax = walk(number, depth + 1, false);
        EXPECT_EQ(childMax, key) << "interior key of block " << block << " item " << i
                                 << " is not its child's greatest key";
      }
      greatest = key;
    }
    // The trailing pointer is the rightmost child, so its greatest key is this node's greatest
    // key.
    if (trailing != 0) greatest = walk(trailing, depth + 1, false);
    return greatest;
  }
};

}  // namespace

std::vector<MdxEntry> CheckMdxTag(const std::string& mdxPath, const std::string& tagName, const MdxKeyOrder& order) {
  std::ifstream in(mdxPath, std::ios::binary);
  const std::vector<std::uint8_t> file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // 3072 bytes is six blocks, the least this reader accepts.
  if (file.size() < 3072) {
    ADD_FAILURE() << mdxPath << " too short";
    return {};
  }
  EXPECT_EQ(file[0], 2);
  EXPECT_EQ(le(file, 20, 2), 2u);
  EXPECT_EQ(le(file, 22, 2), 1024u);
  EXPECT_EQ(file[25], 48);
  // For example, a 6144-byte file must name block 12.
  EXPECT_EQ(le(file, 32, 4), file.size() / 512) << "next free block is not the end of the file";
  EXPECT_EQ(file.size() % 512, 0u);
  const std::size_t tags = file[28];
  // Tag entries are 32 bytes each, starting at 544. At most 47 are scanned.
  for (std::size_t i = 1; i <= tags && i < 48; ++i) {
    const std::size_t entry = 512 + 32 * i;
    const std::string name(reinterpret_cast<const char*>(&file[entry + 4]));
    if (name != tagName) continue;
    const std::size_t header = std::size_t{le(file, entry, 4)} * 512;
    if (header + 1024 > file.size()) {
      ADD_FAILURE() << "tag header outside the file";
      return {};
    }
    // The tag header holds the root block at 0, key length at 12, keys per node at 14 and item
    // length at 18. The order here follows the field order.
    Walker w{file, order, le(file, header + 12, 2), le(file, header + 18, 2), le(file, header + 14, 2), {}, -1, {}};
    // 1012 is 1024 less the 8-byte node head and the 4-byte trailing pointer. For example, items
    // of 16 bytes give 63 keys per node.
    EXPECT_EQ(w.keysPerNode, 1012 / w.itemLength);
    w.walk(le(file, header, 4), 0, true);
    return w.out;
  }
  ADD_FAILURE() << "no tag " << tagName << " in " << mdxPath;
  return {};
}

std::vector<MdxEntry> Sorted(std::vector<MdxEntry> entries) {
  std::sort(entries.begin(), entries.end(),
            [](const MdxEntry& a, const MdxEntry& b) { return a.key != b.key ? a.key < b.key : a.record < b.record; });
  return entries;
}

std::vector<MdxEntry> InTagOrder(std::vector<MdxEntry> entries, const MdxKeyOrder& order) {
  std::sort(entries.begin(), entries.end(), [&](const MdxEntry& a, const MdxEntry& b) {
    const int o = order(a.key, b.key);
    return o != 0 ? o < 0 : a.record < b.record;
  });
  return entries;
}

}  // namespace testing_support
