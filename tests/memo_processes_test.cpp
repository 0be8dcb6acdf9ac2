// Processes writing memos of one table: two appending and replacing at once share no block
// and every record finds its own text afterwards; a writer killed before any one of its
// writes leaves a file the next writer goes on with, every stored memo intact.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "engine/storage/locks.h"
#include "engine/storage/memo.h"
#include "engine/storage/memo_file.h"
#include "engine/storage/memo_testing.h"
#include "engine/storage/navigation.h"
#include "engine/storage/record.h"
#include "engine/storage/field_access.h"
#include "engine/storage/record_commands.h"
#include "engine/storage/runtime.h"
#include "engine/storage/work_area.h"

namespace {

using namespace qn;

constexpr int kRecordsPerWriter = 40;

// A memo's text follows from the record's NAME; lengths vary so memos take 1 to 3 blocks.
std::string textFor(const std::string& name) {
  std::string text;
  const std::size_t repeats = 1 + (name.size() * 37 + static_cast<unsigned char>(name.back()) * 11) % 150;
  for (std::size_t i = 0; i < repeats; ++i) text += name + ";";
  return text;
}

// Retries while the other writer holds the memo lock. A streamed write goes to the file's
// end; a whole one takes the first free run that holds it.
std::int32_t writeMemoRetrying(const std::string& text, bool whole = false) {
  for (;;) {
    ErrorCode = 0;
    const std::int32_t block = whole ? WriteMemo(text) : memo_testing::writeMemo(text);
    if (ErrorCode != 1017) return block;
  }
}

void writer(const std::string& path, const std::string& role) {
  USE(path);
  ASSERT_EQ(ErrorCode, 0) << ErrorDetail;
  std::vector<std::int32_t> mine;
  for (int i = 0; i < kRecordsPerWriter; ++i) {
    const std::string name = role + std::to_string(i);
    const std::int32_t block = writeMemoRetrying(textFor(name));
    ASSERT_GT(block, 0) << ErrorDetail;
    while (!testing_support::appendRecord({name, std::to_string(block)})) ASSERT_EQ(ErrorCode, 0) << ErrorDetail;
    mine.push_back(RecNo());
    if (i % 3 != 2) continue;
    // Replace the memo of an earlier record, then give its old blocks back.
    const std::int32_t record = mine[static_cast<std::size_t>(i / 2)];
    GO(record);
    ASSERT_TRUE(RLock());
    const std::int32_t old = SlotInt(FieldAddress(2));
    const std::string renamed = role + std::to_string(i) + "r" + std::to_string(record);
    // Every other replacement takes a run the two writers gave back.
    const std::int32_t fresh = writeMemoRetrying(textFor(renamed.substr(0, 10)), i % 2 == 0);
    ASSERT_GT(fresh, 0) << ErrorDetail;
    testing_support::setField(1, renamed.substr(0, 10));
    SetSlotInt(FieldAddress(2), fresh);
    Replace();
    ASSERT_EQ(ErrorCode, 0) << ErrorDetail;
    Unlock();
    do {
      ErrorCode = 0;
      ReleaseMemo(old);
    } while (ErrorCode == 1017);
    ASSERT_EQ(ErrorCode, 0) << ErrorDetail;
  }
  CloseArea();
}

class MemoProcessesTest : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    AnsiTables = true;
    StartMemo();
  }
};

TEST_F(MemoProcessesTest, TwoWritersKeepEveryMemoIntact) {
  if (!testing_support::childRole().empty()) {
    writer(testing_support::childArgs().at(0), testing_support::childRole());
    return;
  }
  const std::string path = dir.file("shared.dbf");
  memo_testing::createMemoTable(path, memo::Format::DBase4);
  const std::string test = "MemoProcessesTest.TwoWritersKeepEveryMemoIntact";
  const int first = testing_support::startChild(test, "a", {path});
  const int second = testing_support::startChild(test, "b", {path});
  ASSERT_GT(first, 0);
  ASSERT_GT(second, 0);
  EXPECT_EQ(testing_support::waitChild(first), 0);
  EXPECT_EQ(testing_support::waitChild(second), 0);

  USE(path);
  ASSERT_EQ(RecCount(), 2 * kRecordsPerWriter);
  for (std::int32_t record = 1; record <= RecCount(); ++record) {
    GO(record);
    const std::string name = testing_support::getField(1);
    EXPECT_EQ(memo_testing::readMemo(SlotInt(FieldAddress(2))), textFor(name)) << "record " << record;
  }
  EXPECT_EQ(ErrorCode, 0) << ErrorDetail;
}

// The memos of the killed-writer test a record would still name: text by block.
using Memos = std::map<std::int32_t, std::string>;

// A memo file whose chain has a run of two blocks: memos at blocks 1-2, 3, 6 and 7-8 stored,
// blocks 4-5 given back. The text left in block 5 reads as a run of four blocks up to the
// end: a chain that named block 5 before its link was written would give out blocks 6-8.
Memos memoFixture(const std::string& path) {
  memo_testing::createMemoTable(path, memo::Format::DBase4);
  USE(path);
  std::string three(900, '3');
  three.replace(512 - 8, 8, std::string("\x09\0\0\0\x04\0\0\0", 8));
  Memos kept;
  for (const std::string& text : {std::string(600, '1'), std::string("two"), three, std::string("four"),
                                  std::string(700, '5')})
    kept[memo_testing::writeMemo(text)] = text;
  ReleaseMemo(4);
  kept.erase(4);
  CloseArea();
  return kept;
}

// The texts of the chain writer's memos, by the letter they repeat.
std::string chainText(char letter) { return std::string(letter == 'e' ? 700 : 100, letter); }

// Every way a write touches the chain: a memo at the end, one that splits a run, one that
// takes a whole run, and two releases. Beside the table it notes each memo it stored, once
// the write returned, and each it is about to give back.
void chainWriter(const std::string& path) {
  USE(path);
  std::ofstream notes(path + ".writes");
  const auto write = [&](char letter, bool whole) {
    const std::int32_t block = whole ? WriteMemo(chainText(letter)) : memo_testing::writeMemo(chainText(letter));
    if (block > 0) notes << "stored " << block << ' ' << letter << std::endl;
    return block;
  };
  const auto release = [&](std::int32_t block) {
    notes << "released " << block << std::endl;
    ReleaseMemo(block);
  };
  const std::int32_t atTheEnd = write('e', false);
  write('s', true);
  const std::int32_t wholeRun = write('w', true);
  release(atTheEnd);
  release(wholeRun);
  std::_Exit(ErrorCode == 0 ? 0 : 3);
}

// The memos a killed chain writer stored and had not begun to give back.
void addChainWrites(const std::string& path, Memos& kept) {
  std::ifstream notes(path + ".writes");
  std::string what;
  std::int32_t block = 0;
  while (notes >> what >> block) {
    if (what == "released") {
      kept.erase(block);
      continue;
    }
    char letter = 0;
    notes >> letter;
    kept[block] = chainText(letter);
  }
}

// The next writer opens the file after the kill, or had it open before the writer started and
// keeps the end and the chain it last saw: the killed writer's count tells it to read them again.
TEST_F(MemoProcessesTest, AWriterKilledBeforeAnyOneOfItsWritesLeavesAFileTheNextWriterUses) {
  if (testing_support::childRole() == "chain") chainWriter(testing_support::childArgs().at(0));
  if (std::system("strace -qq -o /dev/null true >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "strace cannot trace processes here";
  const std::string test = "MemoProcessesTest.AWriterKilledBeforeAnyOneOfItsWritesLeavesAFileTheNextWriterUses";
  for (const bool openBefore : {false, true}) {
    int write = 1;
    for (;; ++write) {
      ASSERT_LT(write, 200) << "the writer never finished";
      SCOPED_TRACE(std::string(openBefore ? "open before, " : "opened after, ") + "killed before write " +
                   std::to_string(write));
      const std::string folder = dir.file((openBefore ? "open" : "kill") + std::to_string(write));
      std::filesystem::create_directory(folder);
      const std::string path = folder + "/notes.dbf";
      Memos kept = memoFixture(path);
      ASSERT_EQ(kept.size(), 4u);
      if (openBefore) {
        USE(path);
        const std::int32_t streamed = memo_testing::writeMemo("before the writer");
        ASSERT_GT(streamed, 0) << ErrorDetail;
        kept[streamed] = "before the writer";
      }
      const int child = testing_support::startChild(
          test, "chain", {path},
          {"strace", "-qq", "-o", "/dev/null", "-e", "trace=pwrite64",
           "-e", "inject=pwrite64:signal=SIGKILL:when=" + std::to_string(write)});
      ASSERT_GT(child, 0);
      const int status = testing_support::waitChild(child);
      if (status == 0) {
        CloseArea();
        break;
      }
      ASSERT_EQ(status, 128 + 9);
      addChainWrites(path, kept);
      if (!openBefore) USE(path);
      ASSERT_EQ(ErrorCode, 0) << ErrorDetail;
      // Whole writes take free runs, streamed ones go to the end.
      for (const std::string& text : {std::string(100, 'a'), std::string(600, 'b'), std::string(100, 'c')}) {
        const std::int32_t whole = WriteMemo(text);
        const std::int32_t streamed = memo_testing::writeMemo(text + "+");
        ASSERT_GT(whole, 0) << ErrorDetail;
        ASSERT_GT(streamed, 0) << ErrorDetail;
        EXPECT_TRUE(kept.emplace(whole, text).second) << "block " << whole << " given twice";
        EXPECT_TRUE(kept.emplace(streamed, text + "+").second) << "block " << streamed << " given twice";
      }
      for (const auto& [block, text] : kept) EXPECT_EQ(memo_testing::readMemo(block), text) << "block " << block;
      CloseArea();
    }
    EXPECT_GT(write, 10) << "the writer was stopped before too few of its writes";
  }
}

}  // namespace
