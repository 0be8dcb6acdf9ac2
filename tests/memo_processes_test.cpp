// Two processes appending and replacing memos on one table: no memo shares a block with
// another, and every record finds its own text afterwards.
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
    writer(testing_support::childArgs(), testing_support::childRole());
    return;
  }
  const std::string path = dir.file("shared.dbf");
  memo_testing::createMemoTable(path, memo::Format::DBase4);
  const std::string test = "MemoProcessesTest.TwoWritersKeepEveryMemoIntact";
  const int first = testing_support::startChild(test, "a", path);
  const int second = testing_support::startChild(test, "b", path);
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

}  // namespace
