#include "engine/index/mdx_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <random>

#include "engine/index/expressions.h"
#include "engine/index/index_build.h"
#include "engine/index/mdx_index.h"
#include "engine/storage/navigation.h"
#include "engine/storage/runtime.h"
#include "tests/testing.h"

namespace qn::mdx {
namespace {

using testing_support::MdxEntry;

class MdxFileTest : public testing_support::EngineTest {};

// Appends, rewrites and forgets on more pages than the node cache holds (so its ways are
// evicted and refilled, and it grows on the way): a read always answers the latest node of
// its block, and the file holds them all after the close, with writes held or not.
TEST_F(MdxFileTest, EveryReadGivesTheLatestNodeOfItsBlock) {
  const KeyLayout layout = LayoutFor('C', 8);
  const auto nodeOf = [](std::uint32_t version) {
    Node node(8);
    node.push_back(version, "K");
    return node;
  };
  for (const bool holding : {false, true}) {
    SCOPED_TRACE(holding ? "held" : "written");
    const std::string path = dir.file(holding ? "H.MDX" : "W.MDX");
    std::map<std::uint32_t, std::uint32_t> model;  // block: version
    std::vector<std::uint32_t> blocks;
    std::uint32_t version = 0;
    {
      MdxFile file;
      ASSERT_EQ(file.create(path, "T"), 0);
      if (holding) file.holdWrites();
      std::mt19937 random(11);
      const auto any = [&] { return blocks[random() % blocks.size()]; };
      for (int i = 0; i < 17000; ++i) {
        const std::uint32_t block = file.appendNode(nodeOf(++version), layout, path);
        blocks.push_back(block);
        model[block] = version;
        if (i % 4 == 0) {  // a rewrite, a forget and its rewrite, and reads
          const std::uint32_t changed = any();
          file.writeNode(changed, std::make_shared<const Node>(nodeOf(++version)), layout, path);
          model[changed] = version;
          const std::uint32_t forgotten = any();
          file.forget(forgotten);
          file.writeNode(forgotten, std::make_shared<const Node>(nodeOf(++version)), layout, path);
          model[forgotten] = version;
          for (int r = 0; r < 3; ++r) {
            const std::uint32_t read = any();
            ASSERT_EQ(file.readNode(read, layout, path)->number(0), model[read]) << "block " << read;
          }
        }
      }
      for (const auto& [block, latest] : model) ASSERT_EQ(file.readNode(block, layout, path)->number(0), latest);
      file.endUpdate(true);
      ASSERT_EQ(file.close(), 0);
    }
    MdxFile reopened;
    ASSERT_EQ(reopened.open(path, false), 0);
    EXPECT_EQ(std::uint64_t{reopened.header.nextBlock}, reopened.blocks());
    EXPECT_FALSE(reopened.header.updating);
    for (const auto& [block, latest] : model) ASSERT_EQ(reopened.readNode(block, layout, path)->number(0), latest);
    reopened.close();
  }
}

// What another process reads from the index file once a writer is done: after every append
// on a shared table (its write bracket ended), or after the flush of a table held alone
// (its nodes and header were held until then), the header is whole, unmarked and reaches
// the file's end, and the tag holds every record.
TEST_F(MdxFileTest, AnotherReaderSeesEveryFinishedWriteWhole) {
  StartExpressions();
  IndexInit();
  const std::string table = dir.file("PEOPLE.DBF");
  const std::string mdx = dir.file("PEOPLE.MDX");
  const auto readHeader = [&] {
    std::ifstream in(mdx, std::ios::binary);
    std::array<std::uint8_t, kHeaderBytes> bytes{};
    in.read(reinterpret_cast<char*>(bytes.data()), bytes.size());
    std::string error;
    const auto header = DecodeMdxHeader(bytes, std::filesystem::file_size(mdx) / kBlockBytes, error);
    EXPECT_TRUE(header) << error;
    return header.value_or(MdxHeader{});
  };
  const auto nameOrder = [](const std::string& a, const std::string& b) { return a.compare(b); };
  for (const bool shared : {true, false}) {
    SCOPED_TRACE(shared ? "shared" : "held alone");
    testing_support::createTable(table, {{"NAME", 'C', 10, 0, 0}});
    UseOptions options;
    options.exclusive = true;
    UseTable(table, options);
    ASSERT_TRUE(MakeIndex({{"NAME", "NAME", "", false, false}}, "")) << ErrorDetail;
    CloseAll();
    options.exclusive = !shared;
    UseTable(table, options);
    SetIndexTo("");
    ASSERT_EQ(ErrorCode, 0) << ErrorDetail;
    std::mt19937 random(5);
    std::vector<MdxEntry> model;
    const auto check = [&](const std::string& when) {
      SCOPED_TRACE(when);
      const MdxHeader header = readHeader();
      EXPECT_FALSE(header.updating);
      EXPECT_EQ(std::uint64_t{header.nextBlock} * kBlockBytes, std::filesystem::file_size(mdx));
      EXPECT_EQ(testing_support::Sorted(testing_support::CheckMdxTag(mdx, "NAME", nameOrder)), testing_support::Sorted(model));
    };
    for (std::uint32_t n = 1; n <= 800; ++n) {
      std::string name = "N" + std::to_string(random() % 5000);
      ASSERT_TRUE(testing_support::appendRecord({name})) << ErrorDetail;
      model.push_back({name + std::string(10 - name.size(), ' '), n});
      if (shared && (n < 40 || n % 97 == 0)) check("after append " + std::to_string(n));
    }
    if (!shared) FlushIndex();
    check("at the end");
    CloseAll();
  }
}

// A finished update leaves the written-behind mark of this run of the system: a file in this
// run reads whole, and a close that has put the table on disk syncs the file and clears it.
// Left by a run that is over (a power cut), the mark counts as an update that never
// finished, unless someone holds the file: another system sharing the folder may still be
// writing it.
TEST_F(MdxFileTest, AWrittenBehindMarkCountsAsUnfinishedOnceItsRunIsOver) {
  const std::string path = dir.file("BEHIND.MDX");
  const auto markBytes = [&] {
    std::ifstream in(path, std::ios::binary);
    MarkBytes bytes{};
    in.seekg(kUpdateMarkAt);
    in.read(reinterpret_cast<char*>(bytes.data()), bytes.size());
    return bytes;
  };
  {
    MdxFile file;
    ASSERT_EQ(file.create(path, "T"), 0);
    file.appendNode(Node(8), LayoutFor('C', 8), path);
    file.endUpdate(true);
    MdxFile other;
    ASSERT_EQ(other.open(path, true), 0);
    EXPECT_FALSE(other.header.updating);
    EXPECT_EQ(other.header.writtenBehind, os::bootId());
    file.settle([] { return true; });  // the other, still holding the file, settles at its close
    EXPECT_EQ(markBytes(), EncodeMark(other.header));
    other.close();
    file.settle([] { return false; });  // the table could not be put on disk
    EXPECT_EQ(markBytes(), EncodeMark(other.header));
    file.settle([] { return true; });
    EXPECT_EQ(markBytes(), MarkBytes{});
    ASSERT_EQ(file.close(), 0);
  }
  MdxHeader gone;
  gone.writtenBehind = os::bootId();
  (*gone.writtenBehind)[0] ^= 0xFF;
  {
    std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
    const MarkBytes bytes = EncodeMark(gone);
    out.seekp(kUpdateMarkAt);
    out.write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  EXPECT_TRUE(IndexUnfinished(path));
  MdxFile alone;
  ASSERT_EQ(alone.open(path, true), 0);
  EXPECT_TRUE(alone.unfinished());
  MdxFile beside;
  ASSERT_EQ(beside.open(path, true), 0);
  EXPECT_FALSE(beside.header.updating) << "the file is held: its writer may be alive elsewhere";
  beside.close();
  alone.close();
}

}  // namespace
}  // namespace qn::mdx
