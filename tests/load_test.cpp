// Several real processes append, replace and delete on one shared table with memos and four
// tags for a bounded time; afterwards every record written is there exactly once with its
// memo, every tag holds what a rebuild of it holds, and no process saw an error other than
// a refused lock that it retried.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <thread>

#include "engine/index/expressions.h"
#include "engine/index/index_build.h"
#include "engine/index/mdx_index.h"
#include "engine/index/num_key.h"
#include "engine/storage/field_access.h"
#include "engine/storage/locks.h"
#include "engine/storage/memo.h"
#include "engine/storage/memo_file.h"
#include "engine/storage/memo_stream.h"
#include "engine/storage/navigation.h"
#include "engine/storage/record.h"
#include "engine/storage/record_commands.h"
#include "engine/storage/runtime.h"
#include "engine/storage/work_area.h"
#include "tests/mdx_checker.h"
#include "tests/testing.h"

namespace {

using namespace qn;
using testing_support::getField;
using testing_support::setField;

constexpr int kProcesses = 8;
constexpr int kSeconds = 4;

// Fields: ID N(10), VERSION N(6), OWNER N(3), NOTE M.
enum Field { kId = 1, kVersion, kOwner, kNote };

// Replaces move keys in all but ID, and records in and out of OFTEN.
const std::vector<TTagDef> kTags = {
    {"ID", "ID", "", false, false},
    {"OWNVER", "STR(OWNER,3)+STR(VERSION,6)", "", false, false},
    {"VERDESC", "VERSION", "", true, false},
    {"OFTEN", "STR(ID,10)", "VERSION > 2", false, false},
};

testing_support::MdxKeyOrder order(const std::string& tag) {
  if (tag == "ID") return testing_support::numericKeyOrder;
  if (tag == "VERDESC") return testing_support::reversed(testing_support::numericKeyOrder);
  return [](const std::string& a, const std::string& b) { return a.compare(b); };
}

using testing_support::startIndexedEngine;

std::string memoText(long id, long version) {
  std::string text = "memo of " + std::to_string(id) + " version " + std::to_string(version) + ":";
  // Lengths from a few bytes to several blocks, so memos of all sizes meet in the file.
  text.append(static_cast<std::size_t>((id * 131 + version * 977) % 1800), static_cast<char>('a' + id % 26));
  return text;
}

std::int32_t storeMemo(const std::string& text) {
  const std::int32_t block = CreateBlobDescriptor(false, 0, BlobMode::Write);
  WriteBlobStream({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
  DestroyBlobDescriptor();
  return block;
}

std::string loadMemo(std::int32_t block) {
  std::string text;
  CreateBlobDescriptor(false, block, BlobMode::Read);
  std::uint8_t buffer[4096];
  while (std::size_t got = ReadBlobStream(buffer)) text.append(reinterpret_cast<char*>(buffer), got);
  DestroyBlobDescriptor();
  return text;
}

// Retries a lock the way a window does until another process lets go.
template <typename Lock>
void until(Lock lock) {
  while (!lock()) std::this_thread::sleep_for(std::chrono::microseconds(200));
}

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "load child: %s: error %u %s\n", what.c_str(), ErrorCode, ErrorDetail.c_str());
  std::_Exit(3);
}

TEST(LoadChild, Work) {
  if (testing_support::childRole() != "load") GTEST_SKIP() << "runs only as a child of the load test";
  std::istringstream args(testing_support::childArgs());
  std::string path, expectations;
  int owner = 0;
  args >> path >> owner >> expectations;
  startIndexedEngine();
  UseTable(path, {});
  if (ErrorCode != 0) fail("open");
  SetIndexTo("");
  if (ErrorCode != 0) fail("open index");
  std::mt19937 random(static_cast<unsigned>(owner));
  std::map<long, std::pair<long, bool>> mine;  // id -> version, deleted
  std::vector<std::int32_t> myRecords;
  long next = 0;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(kSeconds);
  while (std::chrono::steady_clock::now() < end) {
    const unsigned action = random() % 10;
    if (action < 5 || myRecords.empty()) {
      const long id = owner * 1'000'000L + next++;
      ClearRecord();
      setField(kId, std::to_string(id));
      setField(kVersion, "0");
      setField(kOwner, std::to_string(owner));
      const std::int32_t block = storeMemo(memoText(id, 0));
      if (block == 0) fail("memo write");
      SetSlotInt(FieldAddress(kNote), block);
      until([] { return ALock(); });
      Append();
      if (ErrorCode != 0) fail("append");
      myRecords.push_back(RecNo());
      Unlock();
      mine[id] = {0, false};
    } else {
      const std::int32_t record = myRecords[random() % myRecords.size()];
      GO(record);
      until([] { return RLock(); });
      GO(record);  // re-read under the lock
      if (ErrorCode != 0) fail("go");
      const long id = std::stol(getField(kId));
      if (action < 8 && !Deleted()) {
        const long version = std::stol(getField(kVersion)) + 1;
        const std::int32_t old = SlotInt(FieldAddress(kNote));
        const std::int32_t block = storeMemo(memoText(id, version));
        setField(kVersion, std::to_string(version));
        SetSlotInt(FieldAddress(kNote), block);
        Replace();
        if (ErrorCode != 0) fail("replace");
        ReleaseMemo(old);
        mine[id].first = version;
      } else if (!Deleted()) {
        DeleteRec();
        if (ErrorCode != 0) fail("delete");
        mine[id].second = true;
      }
      Unlock();
    }
  }
  CloseAll();
  if (ErrorCode != 0) fail("close");
  std::ofstream out(expectations);
  for (const auto& [id, state] : mine) out << id << ' ' << state.first << ' ' << state.second << '\n';
  out.close();
  std::_Exit(out ? 0 : 4);
}

class LoadTest : public testing_support::EngineTest {
 protected:
  // Every tag of the table's index as the checker reads it, sorted.
  static std::map<std::string, std::vector<testing_support::MdxEntry>> tags(const std::string& table) {
    UseTable(table, {});
    EXPECT_EQ(ErrorCode, 0) << ErrorDetail;
    const std::string mdx = ResolveMdxName("");
    CloseAll();
    std::map<std::string, std::vector<testing_support::MdxEntry>> out;
    for (const TTagDef& def : kTags) out[def.name] = testing_support::Sorted(testing_support::CheckMdxTag(mdx, def.name, order(def.name)));
    return out;
  }
};

TEST_F(LoadTest, ProcessesShareOneTableWithMemos) {
  const std::string path = dir.file("load.dbf");
  testing_support::createTable(path, {{"ID", 'N', 10, 0}, {"VERSION", 'N', 6, 0}, {"OWNER", 'N', 3, 0},
                                      {"NOTE", 'M', 0, 0}});
  startIndexedEngine();
  UseOptions exclusive;
  exclusive.exclusive = true;
  UseTable(path, exclusive);
  ASSERT_TRUE(MakeIndex(kTags, "")) << ErrorDetail;
  CloseAll();
  std::vector<int> children;
  for (int owner = 1; owner <= kProcesses; ++owner)
    children.push_back(testing_support::startChild(
        "LoadChild.Work", "load", path + " " + std::to_string(owner) + " " + dir.file(std::to_string(owner) + ".txt")));
  for (int pid : children) EXPECT_EQ(testing_support::waitChild(pid), 0);

  std::map<long, std::pair<long, bool>> expected;
  for (int owner = 1; owner <= kProcesses; ++owner) {
    std::ifstream in(dir.file(std::to_string(owner) + ".txt"));
    long id, version;
    bool deleted;
    while (in >> id >> version >> deleted) expected[id] = {version, deleted};
  }
  ASSERT_GT(expected.size(), static_cast<std::size_t>(kProcesses));

  UseTable(path, {});
  ASSERT_EQ(ErrorCode, 0);
  std::map<long, int> seen;
  for (GoTop(); !dEOF(); SKIP(1)) {
    const long id = std::stol(getField(kId));
    ++seen[id];
    const auto it = expected.find(id);
    ASSERT_NE(it, expected.end()) << "a record nobody wrote: " << id;
    EXPECT_EQ(std::stol(getField(kVersion)), it->second.first) << id;
    EXPECT_EQ(Deleted(), it->second.second) << id;
    EXPECT_EQ(loadMemo(SlotInt(FieldAddress(kNote))), memoText(id, it->second.first)) << id;
  }
  EXPECT_EQ(seen.size(), expected.size());
  for (const auto& [id, count] : seen) EXPECT_EQ(count, 1) << id;
  CloseAll();

  // The same table with its index built anew: each tag must hold the same keys.
  const std::filesystem::path rebuilt = dir.file("rebuilt");
  std::filesystem::create_directory(rebuilt);
  for (const auto& entry : std::filesystem::directory_iterator(dir.file("")))
    if (const std::string name = entry.path().filename().string(); name.starts_with("load.") && !name.ends_with(".MDX"))
      std::filesystem::copy_file(entry.path(), rebuilt / name);
  const std::string copy = (rebuilt / "load.dbf").string();
  UseTable(copy, exclusive);
  ASSERT_TRUE(MakeIndex(kTags, "")) << ErrorDetail;
  CloseAll();
  const auto shared = tags(path);
  const auto rebuild = tags(copy);
  for (const TTagDef& def : kTags) {
    EXPECT_EQ(shared.at(def.name), rebuild.at(def.name)) << def.name;
    EXPECT_FALSE(shared.at(def.name).empty()) << def.name;
  }
}

}  // namespace
