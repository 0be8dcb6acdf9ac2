// Eight processes append, replace, delete and recall on one shared table whose tags are kept
// on every write: a FOR .NOT. DELETED() tag, UPPER, DTOS, numeric and date keys. Afterwards
// each tag is byte for byte the tag a rebuild of the same records makes, equal keys in
// record order included.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include <unistd.h>

#include "engine/index/expressions.h"
#include "engine/index/index_build.h"
#include "engine/index/mdx_index.h"
#include "engine/index/num_key.h"
#include "engine/index/semaphore.h"
#include "engine/storage/dates.h"
#include "engine/storage/field_access.h"
#include "engine/storage/locate.h"
#include "engine/storage/locks.h"
#include "engine/storage/navigation.h"
#include "engine/storage/record_commands.h"
#include "engine/storage/runtime.h"
#include "tests/mdx_checker.h"
#include "tests/testing.h"

namespace {

using namespace qn;
using testing_support::appendRecord;
using testing_support::CheckMdxTag;
using testing_support::getField;
using testing_support::setField;

const std::vector<TTagDef> kTags = {
    {"LIVE", "UPPER(NAME)", ".NOT. DELETED()", false, false},
    {"UNAME", "UPPER(NAME)", "", false, false},
    {"WHENS", "DTOS(WHEN)", "", false, false},
    {"AMT", "AMOUNT", "", false, false},
    {"WHEN", "WHEN", "", false, false},
};

testing_support::MdxKeyOrder orderOf(const std::string& tag) {
  if (tag == "AMT")
    return [](const std::string& a, const std::string& b) {
      return CompareNumKeys(reinterpret_cast<const std::uint8_t*>(a.data()), reinterpret_cast<const std::uint8_t*>(b.data()));
    };
  if (tag == "WHEN")
    return [](const std::string& a, const std::string& b) {
      double x = 0, y = 0;
      std::memcpy(&x, a.data(), 8);
      std::memcpy(&y, b.data(), 8);
      return CompareDoubles(x, y);
    };
  return [](const std::string& a, const std::string& b) { return a.compare(b); };
}

class IndexProcessesTest : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    StartExpressions();
    IndexInit();
    CenturyOn = true;
    SetDateStyle(0);
  }
  static void use(const std::string& path, bool exclusive) {
    UseOptions options;
    options.exclusive = exclusive;
    UseTable(path, options);
    ASSERT_EQ(ErrorCode, 0) << ErrorDetail;
  }
};

// Few distinct values, so every tag holds long runs of equal keys.
std::vector<std::string> randomValues(std::mt19937& random) {
  return {"n" + std::to_string(random() % 9), "01/" + std::to_string(10 + random() % 6) + "/2026",
          std::to_string(random() % 7) + ".50"};
}

TEST_F(IndexProcessesTest, EveryTagEqualsARebuildAfterEightProcessesWrite) {
  constexpr int kChildren = 8, kEach = 40;
  const std::string test = "IndexProcessesTest.EveryTagEqualsARebuildAfterEightProcessesWrite";
  if (!testing_support::childRole().empty()) {
    const std::string table = testing_support::childArgs().at(0);
    use(table, false);
    SetIndexTo("");
    ASSERT_EQ(ErrorCode, 0) << ErrorDetail;
    std::mt19937 random(static_cast<unsigned>(testing_support::childRole()[0]));
    for (int i = 0; i < kEach; ++i) {
      bool appended = false;
      while (!appended) {  // the append lock is one attempt: wait while another appends
        appended = appendRecord(randomValues(random));
        ASSERT_EQ(ErrorCode, 0) << ErrorDetail;
        if (!appended) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      for (int op = 0; op < 2; ++op) {
        GO(static_cast<std::int32_t>(1 + random() % RecCount()));
        if (!RLock()) continue;
        GO(RecNo());  // the record as it stands under the lock
        const std::vector<std::string> values = randomValues(random);
        switch (random() % 5) {
          case 0: DeleteRec(); break;
          case 1: RecallRec(); break;
          case 2: setField(1, values[0]), Replace(); break;
          case 3: setField(2, values[1]), setField(3, values[2]), Replace(); break;
          default: setField(1, values[0]), setField(3, values[2]), Replace(); break;
        }
        ASSERT_EQ(ErrorCode, 0) << ErrorDetail;
        Unlock();
      }
    }
    return;
  }
  const std::string table = dir.file("SLIPS.DBF");
  testing_support::createTable(table, {{"NAME", 'C', 10, 0, 0}, {"WHEN", 'D', 8, 0, 0}, {"AMOUNT", 'N', 8, 2, 0}});
  use(table, true);
  ASSERT_TRUE(MakeIndex(kTags, "")) << ErrorDetail;
  CloseAll();
  std::vector<int> children;
  for (int c = 0; c < kChildren; ++c)
    children.push_back(testing_support::startChild(test, std::string(1, static_cast<char>('A' + c)), {table}));
  for (int status : testing_support::waitChildren(children, std::chrono::seconds(240))) EXPECT_EQ(status, 0);

  // The same records indexed from scratch in another folder.
  const std::filesystem::path rebuilt = dir.path() / "rebuilt";
  std::filesystem::create_directories(rebuilt);
  std::filesystem::copy_file(table, rebuilt / "SLIPS.DBF");
  use((rebuilt / "SLIPS.DBF").string(), true);
  ASSERT_EQ(RecCount(), kChildren * kEach);
  ASSERT_TRUE(MakeIndex(kTags, "")) << ErrorDetail;
  int deleted = 0;
  for (std::int32_t n = 1; n <= RecCount(); ++n) deleted += Peek(0, n) == "*";
  CloseAll();
  for (const TTagDef& def : kTags) {
    SCOPED_TRACE(def.name);
    const auto maintained = CheckMdxTag(dir.file("SLIPS.MDX"), def.name, orderOf(def.name));
    EXPECT_EQ(maintained, CheckMdxTag((rebuilt / "SLIPS.MDX").string(), def.name, orderOf(def.name)));
    EXPECT_EQ(maintained.size(), static_cast<std::size_t>(kChildren * kEach - (def.name == "LIVE" ? deleted : 0)));
  }
  EXPECT_GT(deleted, 0) << "the processes deleted records";
}

// Eight processes read a shared table while a ninth posts: four walk it in key order, each
// walk one read run, four find single keys (each find holding the region shared, uncounted).
// Runs of several readers overlap; the writer still gets its turn within the lock time-out,
// every walk sees each record once, in key order, and every record found carries the key it
// was found by, without an error.
TEST_F(IndexProcessesTest, AWriterGetsItsTurnWhileEightProcessesWalkInRunsAndFind) {
  constexpr int kReaders = 8, kRecords = 1500, kPosts = 15;
  const std::string test = "IndexProcessesTest.AWriterGetsItsTurnWhileEightProcessesWalkInRunsAndFind";
  const std::string role = testing_support::childRole();
  if (!role.empty()) {
    const std::vector<std::string> args = testing_support::childArgs();
    const std::string &table = args.at(0), &stop = args.at(1);
    use(table, false);
    SetIndexTo("");
    ASSERT_EQ(ErrorCode, 0) << ErrorDetail;
    if (role == "writer") {
      // Tells the readers to stop however the writer ends.
      struct Stop {
        std::string file;
        ~Stop() { std::ofstream{file}; }
      } stopAtEnd{stop};
      StaleWait = std::chrono::seconds(20);  // the lock time-out a writer must stay under
      std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the readers are walking
      std::mt19937 random(5);
      for (int i = 0; i < kPosts; ++i) {
        GO(static_cast<std::int32_t>(1 + random() % kRecords));
        ASSERT_TRUE(RLock());
        setField(1, "n" + std::to_string(random() % 100));
        Replace();
        ASSERT_EQ(ErrorCode, 0) << "post " << i << ": " << ErrorDetail;
        Unlock();
      }
      return;
    }
    if (role == "finder") {
      std::mt19937 random(static_cast<unsigned>(::getpid()));
      int found = 0;
      do {
        const std::string text = "n" + std::to_string(random() % 100);
        if (Find(text)) {
          ASSERT_EQ(getField(1).rfind(text, 0), 0u) << getField(1) << " found by " << text;
          ++found;
        }
        ASSERT_EQ(ErrorCode, 0) << ErrorDetail;
      } while (!std::filesystem::exists(stop));
      EXPECT_GT(found, 0);
      return;
    }
    // At least one whole walk, even when the writer was done before this process started.
    int walks = 0;
    do {
      ReadRun run;
      int rows = 0;
      std::string last;
      for (GoTop(); !dEOF(); SKIP(1), ++rows) {
        const std::string name = getField(1);
        ASSERT_LE(last, name) << "record " << RecNo();
        last = name;
      }
      ASSERT_EQ(ErrorCode, 0) << ErrorDetail;
      ASSERT_EQ(rows, kRecords);
      ++walks;
    } while (!std::filesystem::exists(stop));
    EXPECT_GT(walks, 0);
    return;
  }
  const std::string table = dir.file("WALKS.DBF");
  testing_support::createTable(table, {{"NAME", 'C', 10, 0, 0}});
  use(table, true);
  std::mt19937 random(3);
  for (int i = 0; i < kRecords; ++i) ASSERT_TRUE(appendRecord({"n" + std::to_string(random() % 100)}));
  ASSERT_TRUE(MakeIndex({{"NAME", "NAME", "", false, false}}, "")) << ErrorDetail;
  CloseAll();
  const std::vector<std::string> args = {table, dir.file("STOP")};
  std::vector<int> children;
  for (int c = 0; c < kReaders; ++c) children.push_back(testing_support::startChild(test, c % 2 ? "finder" : "reader", args));
  children.push_back(testing_support::startChild(test, "writer", args));
  for (int status : testing_support::waitChildren(children, std::chrono::seconds(240))) EXPECT_EQ(status, 0);
}

}  // namespace
