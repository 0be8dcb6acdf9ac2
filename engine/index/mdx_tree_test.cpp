/*
 * Tests TagTree and TreeWriter against one tag in a fresh MDX file. They cover bottom-up builds at
 * node-boundary sizes walked both ways, random inserts and removes matched against a multimap
 * model, record order among equal keys with a unique tag's refusals, a root leaf split, and
 * damaged root pages. Every comparison goes through check(), which saves the header and rereads
 * the file with CheckMdxTag.
 */
#include "engine/index/mdx_tree.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>

#include "engine/index/index_error.h"
#include "engine/index/mdx_file.h"
#include "engine/storage/runtime.h"
#include "tests/mdx_checker.h"
#include "tests/testing.h"

namespace qn::mdx {
namespace {

using testing_support::CheckMdxTag;
using testing_support::MdxEntry;
using testing_support::Sorted;

// Plain byte order, given to both the tree and the checker so they agree on key order.
int byteOrder(std::string_view a, std::string_view b) { return a.compare(b); }

// One C tag "T" with 40-byte keys (23 per node) in a fresh file.
class TreeTest : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    path = dir.file("T.MDX");
    // A blank page is appended for the tag header before the empty root leaf, so headerBlock comes
    // first and the root follows it.
    ASSERT_EQ(file.create(path, "T"), 0);
    tag.layout = LayoutFor('C', 40);
    tag.keyExpr = "NAME";
    Page empty{};
    headerBlock = file.appendPage(empty, "T");
    tag.root = file.appendNode(Node(40), tag.layout, "T");
    ASSERT_TRUE(AddTagEntry(file.header, "T", headerBlock, 'C'));
  }
  void TearDown() override {
    file.close();
    EngineTest::TearDown();
  }
  // What another reader sees: the header is written when the update ends.
  void save() {
    // The root may have moved, so the header is rewritten; the update is then ended and reopened
    // so later changes keep going.
    file.writeTagHeader(headerBlock, tag, "T");
    file.endUpdate(true);
    file.beginUpdate();
  }
  std::vector<MdxEntry> check() {
    save();
    return CheckMdxTag(path, "T", byteOrder);
  }
  static std::string key(int n) {
    // Zero-padded to eight digits plus 32 spaces makes 40 bytes whose byte order matches numeric
    // order, e.g. key(42) is "00000042" followed by spaces.
    std::string k = std::to_string(n);
    return std::string(8 - std::min<std::size_t>(8, k.size()), '0') + k + std::string(32, ' ');
  }

  std::string path;
  MdxFile file;
  TagHeader tag;
  std::uint32_t headerBlock = 0;
};

TEST_F(TreeTest, BottomUpBuildsOfEverySizeCheckAndStepBothWays) {
  const std::size_t perNode = tag.layout.keysPerNode;
  // Sizes sit on node boundaries: 0 leaves the root an empty leaf, perNode fills one leaf, perNode
  // + 1 needs a root over two leaves, and perNode * perNode (529 at 23 per node) fills a second
  // level.
  for (std::size_t count : {std::size_t{0}, std::size_t{1}, perNode, perNode + 1, perNode * perNode,
                            perNode * perNode + 1, std::size_t{3000}}) {
    SCOPED_TRACE(count);
    TreeWriter writer(file, tag.layout, "T");
    std::vector<MdxEntry> expected;
    for (std::size_t i = 0; i < count; ++i) {
      // i / 2 gives each key two items with ascending records, the order equal keys must keep.
      writer.add(key(static_cast<int>(i / 2)), static_cast<std::uint32_t>(i + 1));
      expected.push_back({key(static_cast<int>(i / 2)), static_cast<std::uint32_t>(i + 1)});
    }
    tag.root = writer.finish();
    EXPECT_EQ(check(), expected);
    TagTree tree(file, tag, byteOrder, "T");
    std::size_t forward = 0, backward = 0;
    Path p = tree.first();
    // After the loop, next has failed and left the path unchanged, so a second call must fail too.
    if (TagTree::current(p)) do ++forward; while (tree.next(p));
    EXPECT_FALSE(tree.next(p));
    p = tree.last();
    if (TagTree::current(p)) do ++backward; while (tree.prior(p));
    EXPECT_EQ(forward, count);
    EXPECT_EQ(backward, count);
  }
}

TEST_F(TreeTest, RandomInsertsAndRemovesKeepAValidTreeEqualToTheModel) {
  TagTree tree(file, tag, byteOrder, "T");
  std::mt19937 random(7);
  std::multimap<std::string, std::uint32_t> model;
  std::uint32_t nextRecord = 1;
  auto removeSome = [&](std::size_t n, bool fromTheTop) {
    for (std::size_t i = 0; i < n && !model.empty(); ++i) {
      // The multimap keeps equal keys in insertion order, which is record order here, so the top
      // item is the tree's last item; removing those empties rightmost leaves and exercises
      // removeChild and newMaximum.
      auto it = fromTheTop ? std::prev(model.end()) : std::next(model.begin(), static_cast<long>(random() % model.size()));
      ASSERT_TRUE(tree.remove(it->first, it->second));
      model.erase(it);
    }
  };
  for (int round = 0; round < 12; ++round) {
    for (int i = 0; i < 400; ++i) {
      // 400 inserts over 150 keys make runs of equal keys that cross leaves.
      const std::string k = key(static_cast<int>(random() % 150));  // many duplicates
      ASSERT_TRUE(tree.insert(k, nextRecord));
      model.emplace(k, nextRecord++);
    }
    removeSome(150, false);
    removeSome(60, true);  // empties rightmost leaves
    // Keys stay below 150, so key(999) is absent.
    ASSERT_FALSE(tree.remove(key(999), 1));
    std::vector<MdxEntry> expected;
    for (const auto& [k, r] : model) expected.push_back({k, r});
    EXPECT_EQ(Sorted(check()), Sorted(expected)) << "round " << round;
  }
  removeSome(model.size(), false);
  EXPECT_TRUE(check().empty());
  // Once all items are gone the tree must still accept an insert, so removal must leave a usable
  // root.
  EXPECT_TRUE(tree.empty());
  ASSERT_TRUE(tree.insert(key(5), 1));
  EXPECT_EQ(check(), (std::vector<MdxEntry>{{key(5), 1}}));
}

// Equal keys take their places by record number, also when they fill several nodes and
// arrive out of order; a unique tag refuses a second record of a key.
TEST_F(TreeTest, EqualKeysStandInRecordOrderAndAUniqueTagRefusesADuplicate) {
  TagTree tree(file, tag, byteOrder, "T");
  // Record 5 arrives last but must stand before 10 and 11.
  for (std::uint32_t r : {10u, 11u, 5u}) ASSERT_TRUE(tree.insert(key(1), r));
  EXPECT_EQ(check(), (std::vector<MdxEntry>{{key(1), 5}, {key(1), 10}, {key(1), 11}}));
  // Three nodes' worth of one key, inserted from both ends towards the middle.
  std::set<std::uint32_t> records = {1};
  // With 23 per node, many is 69: the pairs 1000+i and 1068-i for i < 34 fill in every record from
  // 1000 to 1068 except 1034.
  const std::uint32_t many = 3u * tag.layout.keysPerNode;
  for (std::uint32_t i = 0; i < many / 2; ++i) {
    for (std::uint32_t r : {1000 + i, 1000 + many - 1 - i}) {
      ASSERT_TRUE(tree.insert(key(2), r));
      records.insert(r);
    }
  }
  ASSERT_TRUE(tree.insert(key(2), 1));
  // 1000 + 23 is removed and reinserted in the middle of the run.
  ASSERT_TRUE(tree.remove(key(2), 1000 + many / 3));
  ASSERT_TRUE(tree.insert(key(2), 1000 + many / 3));
  std::vector<MdxEntry> expected = {{key(1), 5}, {key(1), 10}, {key(1), 11}};
  for (std::uint32_t r : records) expected.push_back({key(2), r});
  EXPECT_EQ(check(), expected);
  tag.unique = true;
  // Record 12 would go after 11 and record 2 before 5, so both ends of the equal run are checked.
  EXPECT_FALSE(tree.insert(key(1), 12));
  EXPECT_FALSE(tree.insert(key(1), 2));
  EXPECT_TRUE(tree.insert(key(3), 12));
}

TEST_F(TreeTest, ARootLeafSplitsIntoHalvesUnderANewRoot) {
  TagTree tree(file, tag, byteOrder, "T");
  for (int i = 0; i < tag.layout.keysPerNode; ++i) ASSERT_TRUE(tree.insert(key(i), static_cast<std::uint32_t>(i + 1)));
  const std::uint64_t before = file.blocks();
  ASSERT_TRUE(tree.insert(key(100), 100));
  // Four blocks for the two appended nodes.
  EXPECT_EQ(file.blocks(), before + 4);  // the new leaf and the new root
  EXPECT_TRUE(tree.headerChanged);
  const Node root = *file.readNode(tag.root, tag.layout, "T");
  ASSERT_EQ(root.size(), 1u);
  // takeUpper(24 / 2) leaves twelve items on each side.
  EXPECT_EQ(file.readNode(root.number(0), tag.layout, "T")->size(), 12u);
  EXPECT_EQ(file.readNode(root.trailing, tag.layout, "T")->size(), 12u);
  EXPECT_EQ(check().size(), 24u);
}

TEST_F(TreeTest, DamagedNodesRaiseCorruptIndexInsteadOfWalking) {
  TreeWriter writer(file, tag.layout, "T");
  // 100 keys fill five leaves, so the root is an interior node.
  for (int i = 0; i < 100; ++i) writer.add(key(i), static_cast<std::uint32_t>(i + 1));
  tag.root = writer.finish();
  TagTree tree(file, tag, byteOrder, "T");
  struct Case {
    const char* name;
    std::function<void(Page&)> damage;
  };
  const Case cases[] = {
      {"overfull", [](Page& p) { p[0] = 200; }},
      {"child outside", [](Page& p) { p[8] = 0xFF, p[9] = 0xFF, p[10] = 0x7F; }},
      {"cycle", [&](Page& p) { p[8] = static_cast<std::uint8_t>(tag.root), p[9] = static_cast<std::uint8_t>(tag.root >> 8); }},
  };
  Page original;
  file.readPage(tag.root, original, "T");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case damages a fresh copy of the root page, so damage never stacks. The cycle case
    // points a child at the root's own block, which descend refuses.
    Page page = original;
    c.damage(page);
    file.writePage(tag.root, page, "T");
    // Reset so that only this throw's code is checked.
    ErrorCode = 0;
    EXPECT_THROW(tree.first(), EQuenError);
    EXPECT_EQ(ErrorCode, kCorruptIndex);
  }
}

}  // namespace
}  // namespace qn::mdx
