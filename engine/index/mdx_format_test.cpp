/*
 * Checks the MDX byte format from both sides: a fresh header and its tag-name tree, the key layout
 * chosen for each key type and length, the refusal of damaged headers, tag headers and node pages,
 * and the Node that holds its items end to end in one buffer. Most tests build a value with
 * NewMdxHeader or LayoutFor, encode it, patch bytes at fixed offsets, and check whether decoding
 * accepts it. The last test drives a Node with random edits and compares it after each step with a
 * plain vector of (number, key) pairs.
 */
#include "engine/index/mdx_format.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace qn::mdx {
namespace {

TEST(MdxFormat, NewHeaderBytes) {
  MdxHeader header = NewMdxHeader("Client");
  const auto bytes = EncodeMdxHeader(header);
  const Date today = Today();
  // The header starts with 2, then today's year, month and day as single bytes, then the base name
  // in upper case ("Client" is stored as CLIENT).
  const std::uint8_t expected[] = {2, today.year, today.month, today.day, 'C', 'L', 'I', 'E', 'N', 'T'};
  EXPECT_TRUE(std::equal(std::begin(expected), std::end(expected), bytes.begin()));
  // From offset 20 the header holds fixed values; offset 28, the count of tags in use, is 0 in a
  // fresh file.
  const std::uint8_t constants[] = {2, 0, 0, 4, 1, 0x30, 0x20, 0, 0};
  EXPECT_TRUE(std::equal(std::begin(constants), std::end(constants), bytes.begin() + 20));
  EXPECT_EQ(bytes[512 + 17], 1);  // the sentinel names the tree's root
  std::string error;
  // The second argument bounds the block numbers the header may point at; a tag header beyond it
  // is refused, as the damaged-header test shows.
  auto decoded = DecodeMdxHeader(bytes, 6, error);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->baseName, "CLIENT");
  EXPECT_EQ(decoded->tagsInUse, 0);
}

TEST(MdxFormat, KeyLayouts) {
  struct Case {
    char type;
    std::uint16_t length, keyLength, itemLength, perNode;
  };
  // N and D ignore the requested length: their keys are always 12 and 8 bytes. A C key of length 1
  // gets an 8-byte item. Every per-node count here equals floor(1012 / itemLength); for example
  // 1012 / 52 = 19.46 gives 19.
  for (const Case& c : {Case{'C', 48, 48, 52, 19}, Case{'N', 0, 12, 20, 50}, Case{'D', 0, 8, 12, 84},
                        Case{'C', 1, 1, 8, 126}, Case{'C', 100, 100, 104, 9}}) {
    const KeyLayout layout = LayoutFor(c.type, c.length);
    EXPECT_EQ(layout.keyLength, c.keyLength) << c.type << c.length;
    EXPECT_EQ(layout.itemLength, c.itemLength) << c.type << c.length;
    EXPECT_EQ(layout.keysPerNode, c.perNode) << c.type << c.length;
  }
}

TEST(MdxFormat, NameTreeAndTagEntries) {
  MdxHeader header = NewMdxHeader("T");
  // Names are stored in upper case, so "b" becomes B. Entry 1 is the first tag, and later names
  // hang below it as smaller or greater children, with parent pointing back at 1.
  ASSERT_TRUE(AddTagEntry(header, "b", 4, 'C'));
  ASSERT_TRUE(AddTagEntry(header, "A", 6, 'N'));
  ASSERT_TRUE(AddTagEntry(header, "C", 8, 'D'));
  EXPECT_EQ(header.entries[1].name, "B");
  EXPECT_EQ(header.entries[1].smaller, 2);
  EXPECT_EQ(header.entries[1].greater, 3);
  EXPECT_EQ(header.entries[2].parent, 1);
  EXPECT_EQ(header.entries[3].parent, 1);
  // Only a tag of exactly the same name is replaced.
  ASSERT_TRUE(AddTagEntry(header, "SL_CPROJDT", 10, 'C'));
  ASSERT_TRUE(AddTagEntry(header, "SL_CPROJ", 12, 'C'));
  // Re-adding SL_CPROJ replaces that entry and keeps the count at 5. SL_CPROJDT, which only begins
  // with the same text, stays as it was.
  ASSERT_TRUE(AddTagEntry(header, "SL_CPROJ", 14, 'C'));
  EXPECT_EQ(header.tagsInUse, 5);
  EXPECT_EQ(header.entries[FindTagEntry(header, "SL_CPROJ")].headerBlock, 14u);
  EXPECT_EQ(header.entries[FindTagEntry(header, "SL_CPROJDT")].headerBlock, 10u);
  // Removing A (entry 2) moves the last entry, SL_CPROJ (entry 5), into slot 2 and drops the count
  // to 4.
  RemoveTagEntry(header, "A");
  EXPECT_EQ(header.tagsInUse, 4);
  EXPECT_EQ(header.entries[2].name, "SL_CPROJ");  // the last entry moved into the gap
  // Fills the table up to kMaxTags. The add after that fails and leaves the count unchanged.
  for (int i = header.tagsInUse; i < kMaxTags; ++i) ASSERT_TRUE(AddTagEntry(header, "T" + std::to_string(i), 4, 'C'));
  EXPECT_FALSE(AddTagEntry(header, "ONEMORE", 4, 'C'));
  EXPECT_EQ(header.tagsInUse, kMaxTags);
  std::string error;
  auto round = DecodeMdxHeader(EncodeMdxHeader(header), 100, error);
  ASSERT_TRUE(round) << error;
  EXPECT_EQ(round->entries[kMaxTags].name, header.entries[kMaxTags].name);
}

TEST(MdxFormat, DamagedHeadersAndNodesAreRefused) {
  std::string error;
  auto bytes = EncodeMdxHeader(NewMdxHeader("T"));
  auto damaged = bytes;
  // Offset 23 holds 4 in a fresh header; 2 there is refused.
  damaged[23] = 2;  // block size 512
  EXPECT_FALSE(DecodeMdxHeader(damaged, 100, error));
  damaged = bytes;
  // Offset 28 counts tags in use; 48 is refused.
  damaged[28] = 48;
  EXPECT_FALSE(DecodeMdxHeader(damaged, 100, error));
  damaged = bytes;
  damaged[28] = 1;
  // Entry 1 sits at 512 + 32, and its first bytes hold the tag header's block number. Block 200
  // lies past the 100-block bound.
  damaged[512 + 32] = 200;  // tag header beyond the file
  EXPECT_FALSE(DecodeMdxHeader(damaged, 100, error));

  TagHeader tag;
  tag.layout = LayoutFor('C', 10);
  tag.root = 6;
  tag.keyExpr = "NAME";
  auto header = EncodeTagHeader(tag);
  // The root at block 6 needs a bound of 8; with 7 its page does not fit.
  auto decoded = DecodeTagHeader(header, 8, error);
  ASSERT_TRUE(decoded) << error;
  EXPECT_EQ(decoded->keyExpr, "NAME");
  EXPECT_FALSE(DecodeTagHeader(header, 7, error));  // root page cut off
  // Offset 12 holds the key length; 101 is past the 100 limit.
  header[12] = 101;
  EXPECT_FALSE(DecodeTagHeader(header, 8, error));

  Node node(tag.layout.keyLength);
  node.push_back(3, std::string(10, 'a'));
  auto page = EncodeNode(node, tag.layout);
  ASSERT_TRUE(DecodeNode(page, tag.layout, 8, error));
  // The first byte of a node page is its item count; one more than keysPerNode is refused.
  page[0] = static_cast<std::uint8_t>(tag.layout.keysPerNode + 1);
  EXPECT_FALSE(DecodeNode(page, tag.layout, 8, error));
}

// Item sizes other writers store are read as stored when they can hold the key; sizes that
// cannot are refused. Our own tags are written with the sizes of LayoutFor.
TEST(MdxFormat, StoredItemSizesAreUsedWhenTheyHoldTheKey) {
  struct Case {
    char type;
    std::uint16_t keyLength, itemLength, perNode;
    bool accepted;
  };
  // The refused cases: N items of 12 bytes cannot hold the 4-byte number and a 12-byte key. 64
  // items of 16 bytes exceed the 63 that 1012 bytes hold. Both of these fail, and so does a count
  // of 1.
  const Case cases[] = {
      {'N', 12, 16, 63, true},  {'N', 12, 20, 50, true},  {'D', 8, 12, 84, true},   {'C', 10, 14, 72, true},
      {'C', 48, 52, 19, true},  {'N', 12, 12, 84, false}, {'C', 10, 16, 64, false}, {'C', 10, 14, 1, false},
      {'C', 100, 104, 9, true}, {'C', 10, 1012, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.type) + " item " + std::to_string(c.itemLength) + " x " + std::to_string(c.perNode));
    TagHeader tag;
    tag.layout = LayoutFor(c.type, c.keyLength);
    tag.root = 6;
    tag.keyExpr = "K";
    auto bytes = EncodeTagHeader(tag);
    // Overwrites the stored per-node count (bytes 14–15) and item length (bytes 18–19), each
    // little-endian, over the header LayoutFor wrote.
    bytes[14] = static_cast<std::uint8_t>(c.perNode), bytes[15] = static_cast<std::uint8_t>(c.perNode >> 8);
    bytes[18] = static_cast<std::uint8_t>(c.itemLength), bytes[19] = static_cast<std::uint8_t>(c.itemLength >> 8);
    std::string error;
    const auto decoded = DecodeTagHeader(bytes, 8, error);
    ASSERT_EQ(decoded.has_value(), c.accepted) << error;
    if (!decoded) continue;
    EXPECT_EQ(decoded->layout.itemLength, c.itemLength);
    EXPECT_EQ(decoded->layout.keysPerNode, c.perNode);
    // A full node of the stored size round-trips.
    Node node(decoded->layout.keyLength);
    // Record numbers run from 1 to perNode, so the last item read back must carry perNode.
    for (std::uint16_t i = 0; i < c.perNode; ++i) node.push_back(i + 1u, std::string(decoded->layout.keyLength, 'k'));
    const auto page = EncodeNode(node, decoded->layout);
    const auto back = DecodeNode(page, decoded->layout, 8, error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->size(), c.perNode);
    EXPECT_EQ(back->back().number, c.perNode);
  }
  // Decoding keeps a stored 16-byte N item, but our own N layout still writes 20.
  EXPECT_EQ(LayoutFor('N', 12).itemLength, 20) << "our own numeric items";
}

// Nodes keep their keys end to end in one buffer: every item read from a random page must be
// the bytes at its place in the page, the page must come back byte for byte, and edits must
// agree with a plain list of (number, key) pairs.
TEST(MdxFormat, FlatNodesReadAndEditLikeAListOfItems) {
  // A fixed seed keeps the random pages and edits the same on every run.
  std::mt19937 random(11);
  const auto randomKey = [&](std::size_t length) {
    std::string k(length, '\0');
    for (char& c : k) c = static_cast<char>(random() % 256);
    return k;
  };
  for (const KeyLayout layout : {LayoutFor('C', 40), LayoutFor('C', 10), LayoutFor('N', 12), LayoutFor('C', 100)}) {
    SCOPED_TRACE(std::to_string(layout.keyLength));
    std::array<std::uint8_t, kPageBytes> page{};
    // Between 1 and keysPerNode items, so the first page is never empty.
    const std::size_t count = 1 + random() % layout.keysPerNode;
    page[0] = static_cast<std::uint8_t>(count);
    std::vector<std::pair<std::uint32_t, std::string>> model;
    for (std::size_t i = 0; i < count; ++i) {
      // Each item is a 4-byte little-endian record number followed by the key, at kNodeItemsStart
      // + i * itemLength. The rest of the page stays zero, so re-encoding must give the same
      // bytes.
      const std::size_t at = kNodeItemsStart + i * layout.itemLength;
      model.emplace_back(static_cast<std::uint32_t>(random()), randomKey(layout.keyLength));
      for (int b = 0; b < 4; ++b) page[at + static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(model.back().first >> (8 * b));
      std::memcpy(page.data() + at + 4, model.back().second.data(), layout.keyLength);
    }
    std::string error;
    auto node = DecodeNode(page, layout, 8, error);
    ASSERT_TRUE(node) << error;
    const auto same = [&] {
      ASSERT_EQ(node->size(), model.size());
      for (std::size_t i = 0; i < model.size(); ++i) {
        EXPECT_EQ(node->number(i), model[i].first) << i;
        EXPECT_EQ(node->key(i), model[i].second) << i;
      }
    };
    same();
    EXPECT_EQ(EncodeNode(*node, layout), page);

    for (int step = 0; step < 300; ++step) {
      // On an empty model `at` is 0 and the switch always picks insert. Erase, setKey and
      // takeUpper therefore always get a valid index.
      const std::size_t at = model.empty() ? 0 : random() % model.size();
      switch (model.empty() ? 0 : random() % 4) {
        case 0: {
          const std::string k = randomKey(layout.keyLength);
          const auto n = static_cast<std::uint32_t>(random());
          node->insert(at, n, k);
          model.insert(model.begin() + static_cast<long>(at), {n, k});
          break;
        }
        case 1:
          node->erase(at);
          model.erase(model.begin() + static_cast<long>(at));
          break;
        case 2: {
          // A short key is stored zero-filled, as the page holds it.
          std::string k = randomKey(layout.keyLength / 2);
          node->setKey(at, k);
          k.resize(layout.keyLength, '\0');
          model[at].second = k;
          break;
        }
        default: {
          // takeUpper moves the last size/2 items into a new node; with one item, upper is 0 and
          // nothing moves.
          const std::size_t upper = model.size() / 2;
          const Node right = node->takeUpper(upper);
          ASSERT_EQ(right.size(), upper);
          for (std::size_t i = 0; i < upper; ++i) {
            EXPECT_EQ(right.number(i), model[model.size() - upper + i].first);
            EXPECT_EQ(right.key(i), model[model.size() - upper + i].second);
          }
          model.resize(model.size() - upper);
        }
      }
      same();
    }
  }
}

}  // namespace
}  // namespace qn::mdx
