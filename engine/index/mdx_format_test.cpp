#include "engine/index/mdx_format.h"

#include <gtest/gtest.h>

namespace qn::mdx {
namespace {

TEST(MdxFormat, NewHeaderBytes) {
  MdxHeader header = NewMdxHeader("Client");
  const auto bytes = EncodeMdxHeader(header);
  const Date today = Today();
  const std::uint8_t expected[] = {2, today.year, today.month, today.day, 'C', 'L', 'I', 'E', 'N', 'T'};
  EXPECT_TRUE(std::equal(std::begin(expected), std::end(expected), bytes.begin()));
  const std::uint8_t constants[] = {2, 0, 0, 4, 1, 0x30, 0x20, 0, 0};
  EXPECT_TRUE(std::equal(std::begin(constants), std::end(constants), bytes.begin() + 20));
  EXPECT_EQ(bytes[512 + 17], 1);  // the sentinel names the tree's root
  std::string error;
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
  ASSERT_TRUE(AddTagEntry(header, "SL_CPROJ", 14, 'C'));
  EXPECT_EQ(header.tagsInUse, 5);
  EXPECT_EQ(header.entries[FindTagEntry(header, "SL_CPROJ")].headerBlock, 14u);
  EXPECT_EQ(header.entries[FindTagEntry(header, "SL_CPROJDT")].headerBlock, 10u);
  RemoveTagEntry(header, "A");
  EXPECT_EQ(header.tagsInUse, 4);
  EXPECT_EQ(header.entries[2].name, "SL_CPROJ");  // the last entry moved into the gap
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
  damaged[23] = 2;  // block size 512
  EXPECT_FALSE(DecodeMdxHeader(damaged, 100, error));
  damaged = bytes;
  damaged[28] = 48;
  EXPECT_FALSE(DecodeMdxHeader(damaged, 100, error));
  damaged = bytes;
  damaged[28] = 1;
  damaged[512 + 32] = 200;  // tag header beyond the file
  EXPECT_FALSE(DecodeMdxHeader(damaged, 100, error));

  TagHeader tag;
  tag.layout = LayoutFor('C', 10);
  tag.root = 6;
  tag.keyExpr = "NAME";
  auto header = EncodeTagHeader(tag);
  auto decoded = DecodeTagHeader(header, 8, error);
  ASSERT_TRUE(decoded) << error;
  EXPECT_EQ(decoded->keyExpr, "NAME");
  EXPECT_FALSE(DecodeTagHeader(header, 7, error));  // root page cut off
  header[12] = 101;
  EXPECT_FALSE(DecodeTagHeader(header, 8, error));

  Node node;
  node.items = {{3, std::string(10, 'a')}};
  auto page = EncodeNode(node, tag.layout);
  ASSERT_TRUE(DecodeNode(page, tag.layout, 8, error));
  page[0] = static_cast<std::uint8_t>(tag.layout.keysPerNode + 1);
  EXPECT_FALSE(DecodeNode(page, tag.layout, 8, error));
}

}  // namespace
}  // namespace qn::mdx
