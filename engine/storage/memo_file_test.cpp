#include "engine/storage/memo_file.h"

#include <fstream>
#include <functional>
#include <iterator>
#include <map>

#include "engine/storage/memo.h"
#include "engine/storage/memo_free_chain.h"
#include "engine/storage/memo_testing.h"
#include "engine/storage/navigation.h"
#include "engine/storage/runtime.h"
#include "tests/file_bytes.h"

namespace {

using namespace qn;
using memo_testing::createMemoTable;
using memo_testing::readMemo;
using memo_testing::writeMemo;
using Bytes = std::vector<std::uint8_t>;

void patch(const std::string& path, std::uint64_t offset, const Bytes& bytes) {
  os::File file;
  ASSERT_EQ(file.open(path, os::Access::ReadWrite, os::Share::DenyNone), 0);
  ASSERT_EQ(file.writeAt(offset, bytes), 0);
}

class MemoFileTest : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    AnsiTables = true;
    StartMemo();
  }
  std::string use(memo::Format format) {
    const std::string path = dir.file("notes.dbf");
    createMemoTable(path, format);
    USE(path);
    EXPECT_EQ(ErrorCode, 0) << ErrorDetail;
    return dir.file("notes." + memo::ExtensionOf(format));
  }
  // Opens a new notes.dbf whose dBase IV memo file has blocks of `blockSize`.
  void useWithBlocksOf(std::uint16_t blockSize) {
    createMemoTable(dir.file("notes.dbf"), memo::Format::DBase4);
    CreateMemoFile(dir.file("notes.DBT"), 0x8B, blockSize, "test");
    USE(dir.file("notes.dbf"));
    ASSERT_EQ(ErrorCode, 0) << ErrorDetail;
  }
  // Closes notes.dbf, makes its memo file's header state `blockSize` and opens it again: true
  // when the open took it, with each memo of `memos` (block and text) read back; else false,
  // refused as a file written with another block size.
  bool reopenStating(std::uint16_t blockSize, const std::map<std::int32_t, std::string>& memos) {
    CloseArea();
    patch(dir.file("notes.DBT"), 20, {static_cast<std::uint8_t>(blockSize), static_cast<std::uint8_t>(blockSize >> 8)});
    ErrorCode = 0;
    USE(dir.file("notes.dbf"));
    if (ErrorCode == 0) {
      for (const auto& [block, text] : memos) EXPECT_EQ(readMemo(block), text);
      CloseArea();
      return true;
    }
    EXPECT_EQ(ErrorCode, 1003);
    EXPECT_NE(ErrorDetail.find("notes.DBT holds memos written with another block size than the " +
                               std::to_string(blockSize) + " bytes its header states"),
              std::string::npos)
        << ErrorDetail;
    EXPECT_EQ(Area(), nullptr);
    return false;
  }
};

TEST_F(MemoFileTest, FirstMemoOfEachFormatAsStored) {
  {
    const std::string dbt = use(memo::Format::DBase3);
    EXPECT_EQ(writeMemo("Hello"), 1);
    const Bytes bytes = testing_support::ReadFileBytes(dbt);
    ASSERT_EQ(bytes.size(), 512u + 7);
    EXPECT_EQ(Bytes(bytes.begin() + 512, bytes.end()), (Bytes{'H', 'e', 'l', 'l', 'o', 0x1A, 0x1A}));
    EXPECT_EQ(bytes[0], 2);  // next free block
    EXPECT_EQ(writeMemo("World"), 2);
    CloseArea();
  }
  {
    const std::string dbt = use(memo::Format::DBase4);
    EXPECT_EQ(writeMemo("Hello"), 1);
    const Bytes bytes = testing_support::ReadFileBytes(dbt);
    ASSERT_EQ(bytes.size(), 512u + 13);
    EXPECT_TRUE(std::all_of(bytes.begin() + 24, bytes.begin() + 56, [](auto b) { return b == 0; }));
    EXPECT_EQ(Bytes(bytes.begin() + 56, bytes.begin() + 64), (Bytes{1, 0, 0, 0, 0, 0, 0, 0}));  // a shared writer's count
    EXPECT_TRUE(std::all_of(bytes.begin() + 64, bytes.begin() + 512, [](auto b) { return b == 0; }));
    EXPECT_EQ(Bytes(bytes.begin() + 512, bytes.end()), (Bytes{0xFF, 0xFF, 8, 0, 13, 0, 0, 0, 'H', 'e', 'l', 'l', 'o'}));
    EXPECT_EQ(bytes[0], 2);
    EXPECT_EQ(bytes[20], 0);
    EXPECT_EQ(bytes[21], 2);  // the block size is left alone
    CloseArea();
  }
  {
    const std::string fpt = use(memo::Format::FoxPro);
    EXPECT_EQ(writeMemo("Hello"), 1);
    const Bytes bytes = testing_support::ReadFileBytes(fpt);
    EXPECT_EQ(Bytes(bytes.begin() + 512, bytes.end()), (Bytes{0, 0, 0, 1, 0, 0, 0, 5, 'H', 'e', 'l', 'l', 'o'}));
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 8), (Bytes{0, 0, 0, 2, 0, 0, 2, 0}));
  }
}

TEST_F(MemoFileTest, BadAddressesAndDamagedMemosAreError1003) {
  const std::string dbt = use(memo::Format::DBase4);
  const std::int32_t good = writeMemo("text");
  ASSERT_EQ(good, 1);
  ASSERT_EQ(writeMemo(std::string(600, 'x')), 2);
  struct Case {
    const char* what;
    std::int32_t block;
    Bytes header;  // written at block 2 first, when given
  };
  const Case cases[] = {
      {"past the end", 9, {}},
      {"far past the end", 2147483647, {}},
      {"most negative", -2147483647 - 1, {}},
      {"length below its header", 2, {0xFF, 0xFF, 8, 0, 7, 0, 0, 0}},
      {"length past the end", 2, {0xFF, 0xFF, 8, 0, 0xFF, 0xFF, 0, 0}},
      {"no block header and no end mark before the file's end", 2, {'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x'}},
  };
  for (const auto& c : cases) {
    if (!c.header.empty()) patch(dbt, 1024, c.header);
    ErrorCode = 0;
    EXPECT_EQ(readMemo(c.block), "") << c.what;
    EXPECT_EQ(ErrorCode, 1003) << c.what;
    EXPECT_NE(ErrorDetail.find("notes.DBT Record # 0 [CreateBlobDescriptor]"), std::string::npos) << ErrorDetail;
  }
  ErrorCode = 0;
  EXPECT_EQ(readMemo(0), "");
  EXPECT_EQ(readMemo(-1), "text");
  EXPECT_EQ(ErrorCode, 0);
}

TEST_F(MemoFileTest, UnreadableHeadersFailTheOpen) {
  const std::string path = dir.file("notes.dbf");
  struct Case {
    const char* what;
    std::function<void()> damage;
    std::uint16_t error;
  };
  const std::string dbt = dir.file("notes.DBT");
  const auto blockSize = [&](std::uint16_t size) {
    return [&, size] { patch(dbt, 20, {static_cast<std::uint8_t>(size), static_cast<std::uint8_t>(size >> 8)}); };
  };
  const Case cases[] = {
      {"block size 0", blockSize(0), 1003},
      {"block size 1", blockSize(1), 1003},
      {"block size 520", blockSize(520), 1003},
      {"block size 65535", blockSize(65535), 1003},
      {"cut inside the header", [&] { std::filesystem::resize_file(dbt, 10); }, 1003},
      {"missing", [&] { std::filesystem::remove(dbt); }, 2},
  };
  for (const auto& c : cases) {
    createMemoTable(path, memo::Format::DBase4);
    c.damage();
    USE(path);
    EXPECT_EQ(ErrorCode, c.error) << c.what;
    EXPECT_NE(ErrorDetail.find("Problem with memo [USE("), std::string::npos) << c.what << ": " << ErrorDetail;
    EXPECT_EQ(Area(), nullptr) << c.what;
  }
  // Block sizes in whole 64-byte units are dBase IV's own.
  createMemoTable(path, memo::Format::DBase4);
  blockSize(1024)();
  USE(path);
  EXPECT_EQ(ErrorCode, 0) << ErrorDetail;
}

// Memos written with one block size under a header stating another: each record would read
// another memo's text, or none. The open is refused with the damaged-file error naming the
// file; memos that fit their stated block size open and read back.
TEST_F(MemoFileTest, MemosWrittenWithAnotherBlockSizeRefuseTheOpen) {
  struct Case {
    std::uint16_t written, stated;
    int memos;
  };
  const Case cases[] = {{512, 512, 3}, {1024, 1024, 3}, {512, 1024, 3}, {512, 2048, 1}, {1024, 512, 3}, {2048, 1024, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.written) + " written, " + std::to_string(c.stated) + " stated");
    useWithBlocksOf(c.written);
    std::map<std::int32_t, std::string> memos;
    for (int n = 1; n <= c.memos; ++n) {
      const std::string text = "memo " + std::to_string(n) + std::string(n * 300, 'x');
      memos[writeMemo(text)] = text;
    }
    EXPECT_EQ(reopenStating(c.stated, memos), c.written == c.stated);
  }
}

// The same with the first memo deleted: its block is a free run, so the header block and
// the first block show nothing wrong. The blocks after it, the file's last blocks, the free
// chain's first run and the blocks the records name do. Long memos first and last hide all but
// the records' blocks. A file with a free first block under its true size opens.
TEST_F(MemoFileTest, AHeaderThatLiesIsRefusedWhenTheFirstMemoWasDeleted) {
  struct Case {
    const char* what;
    std::uint16_t written, stated;
    std::size_t firstLength, lastLength;  // the deleted first memo, and one written after the notes
  };
  const Case cases[] = {
      {"true size", 512, 512, 100, 0},
      {"true size, long first and last memos", 512, 512, 10000, 20000},
      {"twice the size", 512, 1024, 100, 0},
      {"twice the size, long first memo", 512, 1024, 20000, 0},
      {"twice the size, long first and last memos", 512, 1024, 10000, 20000},
      {"three times the size", 512, 1536, 100, 0},
      {"from 64 to 256", 64, 256, 3000, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    useWithBlocksOf(c.written);
    ReleaseMemo(writeMemo(std::string(c.firstLength, 'f')));
    std::map<std::int32_t, std::string> notes;
    for (int n = 1; n <= 40; ++n) {
      const std::string text = "note " + std::to_string(n);
      const std::int32_t block = writeMemo(text);
      notes[block] = text;
      ASSERT_TRUE(testing_support::appendRecord({"n", std::to_string(block)}));
    }
    if (c.lastLength > 0) writeMemo(std::string(c.lastLength, 'l'));
    EXPECT_EQ(reopenStating(c.stated, notes), c.written == c.stated);
  }
}

// The states a writer killed inside a memo write leaves: its change counted, its text stored,
// the free chain not yet. The next writers carry on, and no memo is overwritten.
TEST_F(MemoFileTest, AChainAKilledWriterLeftIsRepairedByTheNextWrite) {
  Bytes orphan = {0xFF, 0xFF, 8, 0, 14, 0, 0, 0, 'o', 'r', 'p', 'h', 'a', 'n'};
  struct Case {
    const char* what;
    std::uint64_t offset;  // where the killed writer's bytes went
    Bytes bytes;
    std::map<std::int32_t, std::string> memos;  // every memo a record may still name
  };
  const Case cases[] = {
      {"a new memo at the old end, which the chain's last link names", 5 * 512, orphan,
       {{1, "one"}, {3, "three"}, {4, "four"}, {5, "orphan"}}},
      {"a new memo in the free run the header names", 2 * 512, orphan,
       {{1, "one"}, {2, "orphan"}, {3, "three"}, {4, "four"}}},
      {"the header naming a stored memo", 0, {1, 0, 0, 0}, {{1, "one"}, {3, "three"}, {4, "four"}}},
  };
  for (const auto& c : cases) {
    const std::string dbt = use(memo::Format::DBase4);
    for (const char* text : {"one", "two", "three", "four"}) writeMemo(text);
    ReleaseMemo(2);  // the chain: header -> run at 2 -> the end at 5
    ASSERT_EQ(ErrorCode, 0) << ErrorDetail;
    const Bytes count = testing_support::ReadFileBytes(dbt);
    patch(dbt, 56, {static_cast<std::uint8_t>(count[56] + 1)});
    patch(dbt, c.offset, c.bytes);
    std::map<std::int32_t, std::string> memos = c.memos;
    for (int round = 0; round < 2; ++round) {  // the second after a reopening
      const std::int32_t streamed = writeMemo("streamed " + std::to_string(round));
      const std::int32_t whole = WriteMemo("whole " + std::to_string(round));
      ASSERT_NE(streamed, 0) << c.what << ": " << ErrorDetail;
      ASSERT_NE(whole, 0) << c.what << ": " << ErrorDetail;
      EXPECT_TRUE(memos.emplace(streamed, "streamed " + std::to_string(round)).second) << c.what;
      EXPECT_TRUE(memos.emplace(whole, "whole " + std::to_string(round)).second) << c.what;
      for (const auto& [block, text] : memos) EXPECT_EQ(readMemo(block), text) << c.what << ", block " << block;
      CloseArea();
      USE(dir.file("notes.dbf"));
    }
    // The chain is whole again: its last link names the file's end.
    const auto blocks = static_cast<std::uint32_t>(memo::BlocksFor(std::filesystem::file_size(dbt), 512));
    memo::FreeChain chain(memo::Format::DBase4, 512);
    auto& file = static_cast<TMemoDescriptor*>(Area()->memo.get())->file;
    ASSERT_EQ(chain.Load(file, blocks), 0);
    const std::uint64_t lastLink = chain.runs().empty() ? 0 : std::uint64_t{chain.runs().back().block} * 512;
    Bytes link(4);
    std::size_t got = 0;
    ASSERT_EQ(file.readAt(lastLink, link, got), 0);
    EXPECT_EQ(memo::DecodeNextFree(memo::Format::DBase4, std::span(link).first<4>()), blocks) << c.what;
    CloseArea();
  }
}

// A release is not synced: a power cut may keep any part of its writes. Whatever part it
// kept, the chain the next writer reads gives out no block a memo still holds; the blocks
// whose release was lost only stay taken.
TEST_F(MemoFileTest, AReleaseThatAPowerCutToreOnlyKeepsBlocksTaken) {
  const std::string dbt = use(memo::Format::DBase4);
  // A memo a block each; more blocks than the first one's length, so its header read as a
  // link would name a run the file could hold.
  for (int n = 1; n <= 16; ++n) writeMemo("memo " + std::to_string(n));
  ReleaseMemo(2);
  ReleaseMemo(4);  // the chain: header -> 2 -> 4 -> the end
  ASSERT_EQ(ErrorCode, 0) << ErrorDetail;
  const Bytes before = testing_support::ReadFileBytes(dbt);
  ReleaseMemo(1);  // merges with the run at 2: the header and the link at 1 change
  ASSERT_EQ(ErrorCode, 0) << ErrorDetail;
  CloseArea();
  const Bytes after = testing_support::ReadFileBytes(dbt);
  ASSERT_EQ(before.size(), after.size());
  // The stretches the release changed.
  std::vector<std::pair<std::size_t, std::size_t>> changed;
  for (std::size_t i = 0; i < after.size(); ++i) {
    if (before[i] == after[i]) continue;
    if (!changed.empty() && i <= changed.back().second + 8)
      changed.back().second = i;
    else
      changed.emplace_back(i, i);
  }
  ASSERT_GE(changed.size(), 2u);
  for (unsigned kept = 0; kept < 1u << changed.size(); ++kept) {
    SCOPED_TRACE("kept stretches " + std::to_string(kept));
    Bytes torn = before;
    for (std::size_t s = 0; s < changed.size(); ++s)
      if (kept & (1u << s))
        std::copy(after.begin() + static_cast<std::ptrdiff_t>(changed[s].first),
                  after.begin() + static_cast<std::ptrdiff_t>(changed[s].second + 1),
                  torn.begin() + static_cast<std::ptrdiff_t>(changed[s].first));
    std::ofstream(dbt, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(torn.data()), static_cast<std::streamsize>(torn.size()));
    USE(dir.file("notes.dbf"));
    std::map<std::int32_t, std::string> memos;
    for (int n = 3; n <= 16; ++n)
      if (n != 4) memos[n] = "memo " + std::to_string(n);
    for (const std::size_t length : {10u, 600u, 10u, 1100u}) {
      const std::string text(length, static_cast<char>('a' + memos.size()));
      const std::int32_t block = WriteMemo(text);
      ASSERT_NE(block, 0) << ErrorDetail;
      EXPECT_TRUE(memos.emplace(block, text).second) << "block " << block << " given out twice";
    }
    for (const auto& [block, text] : memos) EXPECT_EQ(readMemo(block), text) << "block " << block;
    CloseArea();
  }
}

// A writer that has the file alone keeps its length and free chain from write to write
// instead of reading them again: the same writes and releases give the same blocks and the
// same file as on a shared open, and every memo reads back.
TEST_F(MemoFileTest, AWriterAloneWritesAsOneThatReadsTheFileAfresh) {
  const std::string big(700, 'b');  // two blocks
  std::map<bool, Bytes> files;
  std::map<bool, std::vector<std::int32_t>> blocks;
  for (const bool alone : {false, true}) {
    SCOPED_TRACE(alone ? "alone" : "shared");
    createMemoTable(dir.file("notes.dbf"), memo::Format::DBase4);
    UseOptions options;
    options.exclusive = alone;
    UseTable(dir.file("notes.dbf"), options);
    ASSERT_EQ(ErrorCode, 0) << ErrorDetail;
    std::map<std::int32_t, std::string> memos;
    const auto write = [&](const std::string& text, bool whole) {
      const std::int32_t block = whole ? WriteMemo(text) : writeMemo(text);
      ASSERT_NE(block, 0) << ErrorDetail;
      memos[block] = text;
      blocks[alone].push_back(block);
    };
    write("one", false);
    write(big, false);
    write("three", true);
    ReleaseMemo(blocks[alone][1]);
    memos.erase(blocks[alone][1]);
    write("into the freed run", true);  // takes its first block
    write("at the end", false);         // a stream never reuses
    write("the rest of the run", true);
    write(big, true);  // no run holds it: the end
    for (const auto& [block, text] : memos) EXPECT_EQ(readMemo(block), text) << "block " << block;
    files[alone] = testing_support::ReadFileBytes(dir.file("notes.dbt"));
    CloseArea();
  }
  EXPECT_EQ(blocks[true], blocks[false]);
  EXPECT_EQ(files[true], files[false]);
}

// Two writers share the file, each keeping the end and the free chain it last saw from one
// lock to the next: each still takes the other's writes and releases into account, so no
// block is given out twice and a released run is taken again.
TEST_F(MemoFileTest, WritersThatShareTheFileSeeEachOthersChanges) {
  use(memo::Format::DBase4);
  Select(2);
  UseTable(dir.file("notes.dbf"), {.alias = "OTHER"});
  ASSERT_EQ(ErrorCode, 0) << ErrorDetail;
  std::map<std::int32_t, std::string> memos;
  const auto write = [&](int area, const std::string& text) {
    Select(area);
    const std::int32_t block = WriteMemo(text);
    EXPECT_NE(block, 0) << ErrorDetail;
    EXPECT_TRUE(memos.emplace(block, text).second) << "block " << block << " given out twice";
    return block;
  };
  const auto release = [&](int area, std::int32_t block) {
    Select(area);
    ReleaseMemo(block);
    EXPECT_EQ(ErrorCode, 0) << ErrorDetail;
    memos.erase(block);
  };
  for (const char* text : {"one", "two", "three"}) write(1, text);
  write(2, "at the end");  // after what the first writer left
  write(1, "at the end too");
  release(1, 2);
  EXPECT_EQ(write(2, "into the run the first released"), 2);
  write(1, "not into that run");
  release(2, 3);
  EXPECT_EQ(write(1, "into the run the second released"), 3);
  // A lock that writes nothing keeps nothing: the other's next write is no news to it.
  Select(2);
  writeMemo("");
  write(1, "while the second only looked");
  write(2, "after the first wrote");
  for (const auto& [block, text] : memos) EXPECT_EQ(readMemo(block), text) << "block " << block;
  CloseAll();
}

TEST_F(MemoFileTest, CommandsNeedATableWithAMemoFile) {
  EXPECT_EQ(WriteMemo("x"), 0);
  EXPECT_EQ(ErrorCode, 215);
  testing_support::createTable(dir.file("plain.dbf"), {{"NAME", 'C', 10, 0, 0}});
  USE(dir.file("plain.dbf"));
  EXPECT_EQ(CreateBlobDescriptor(false, 1, BlobMode::Read), 0);
  EXPECT_EQ(ErrorCode, 1019);
  EXPECT_NE(ErrorDetail.find("No Memo Field [CreateBlobDescriptor]"), std::string::npos);
}

TEST_F(MemoFileTest, TheMemoLockShutsOutOtherWriters) {
  use(memo::Format::DBase3);
  auto* memo = static_cast<TMemoDescriptor*>(Area()->memo.get());
  os::File other;
  ASSERT_EQ(other.open(memo->fileName, os::Access::ReadWrite, os::Share::DenyNone), 0);
  ASSERT_EQ(other.lock(10, 1), 0);
  EXPECT_EQ(CreateBlobDescriptor(false, 0, BlobMode::Write), 0);
  EXPECT_EQ(ErrorCode, 1017);
  ASSERT_EQ(other.unlock(10, 1), 0);
  ErrorCode = 0;
  const std::int32_t block = CreateBlobDescriptor(false, 0, BlobMode::Write);
  EXPECT_EQ(block, 1);
  EXPECT_NE(other.lock(10, 1), 0);  // held until the write ends
  DestroyBlobDescriptor();
  EXPECT_EQ(other.lock(10, 1), 0);
}

}  // namespace
