// Real processes append, replace (with memos) and delete through the table component on one
// table with five tags while the test kills one of them, or all, at a random moment. After
// each round the table is opened as the programs open it and must hold every post that
// returned, with its memo; no two records share a memo block; and every tag holds what a
// rebuild of it holds (the open rebuilds an index a killed writer left torn).
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <thread>

#include "engine/dataset/qn_file_data_set.h"
#include "engine/dataset/utilities.h"
#include "engine/index/expressions.h"
#include "engine/index/index_build.h"
#include "engine/index/mdx_index.h"
#include "engine/index/num_key.h"
#include "engine/storage/field_access.h"
#include "engine/storage/file_names.h"
#include "engine/storage/memo.h"
#include "engine/storage/memo_testing.h"
#include "engine/storage/navigation.h"
#include "engine/storage/record.h"
#include "engine/storage/runtime.h"
#include "engine/storage/work_area.h"
#include "platform/os/paths.h"
#include "tests/mdx_checker.h"
#include "tests/testing.h"

namespace {

using namespace qn;

constexpr int kProcesses = 8;
constexpr auto kChildTime = std::chrono::milliseconds(700);
constexpr int kRoundsPerTable = 5;  // then a fresh table, so that the checks stay quick

// Fields: ID N(10), VERSION N(6), NAME C(12), NOTE M.
const std::vector<std::string> kFields = {"ID,N,10,0", "VERSION,N,6,0", "NAME,C,12,0", "NOTE,M,10,0"};
// Numeric, character, descending, FOR and UPPER tags.
const std::vector<std::string> kIndexList = {"ID,F,F,ID",          "", "NAME,F,F,NAME",        "",
                                             "VERDESC,T,F,VERSION", "", "OFTEN,F,F,STR(ID,10)", "VERSION > 2",
                                             "UNAME,F,F,UPPER(NAME)", ""};
const char* const kTagNames[] = {"ID", "NAME", "VERDESC", "OFTEN", "UNAME"};

int rounds() { return testing_support::crashRounds(50); }

testing_support::MdxKeyOrder order(const std::string& tag) {
  if (tag == "ID") return testing_support::numericKeyOrder;
  if (tag == "VERDESC") return testing_support::reversed(testing_support::numericKeyOrder);
  return [](const std::string& a, const std::string& b) { return a.compare(b); };
}

// Mixed case, so NAME and UPPER(NAME) order differently.
std::string nameOf(long id, long version) {
  std::string name = (version % 2 ? "b" : "A") + std::to_string(id % 100000) + "v" + std::to_string(version);
  return name.substr(0, 12);
}

std::string memoOf(long id, long version) {
  std::string text = "memo " + std::to_string(id) + " v" + std::to_string(version) + ":";
  text.append(static_cast<std::size_t>((id * 37 + version * 611) % 1500), static_cast<char>('a' + id % 26));
  return text;
}

using testing_support::startIndexedEngine;

void openLikeThePrograms(TQnDbf& dbf, const std::string& path) {
  dbf.SetDbfFileName(path);
  dbf.DbfFields = kFields;
  dbf.IndexList = kIndexList;
  dbf.TableLanguage = TQnTableLanguage::tlAnsi;
  dbf.ShowProgress = false;
  const auto retry = [](TQnFileDataSet&, bool& again) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    again = true;
  };
  dbf.OnRLockFailedOnPost = dbf.OnALockFailedOnInsert = dbf.OnRLockFailedOnDelete = retry;
  dbf.Open();
}

void post(TQnDbf& dbf, long id, long version) {
  dbf.FieldByName("ID").SetAsString(std::to_string(id));
  dbf.FieldByName("VERSION").SetAsString(std::to_string(version));
  dbf.FieldByName("NAME").SetAsString(nameOf(id, version));
  const std::string memo = memoOf(id, version);
  dbf.CreateBlobStream(dbf.FieldByName("NOTE"), data::BlobStreamMode::Write)->Write(memo.data(), memo.size());
  dbf.Post();
}

TEST(CrashRoundChild, Work) {
  if (testing_support::childRole() != "crash") GTEST_SKIP() << "runs only as a child of the crash rounds";
  const std::vector<std::string> args = testing_support::childArgs();
  const std::string &path = args.at(0), &journalPath = args.at(1);
  const long base = std::stol(args.at(2));
  startIndexedEngine();
  SetStatusCallbacks({});
  // One line per post that returned: "A id version", "R id version" or "D id".
  testing_support::Journal journal(journalPath);
  std::mt19937 random(static_cast<unsigned>(base));
  std::map<long, std::pair<std::int32_t, long>> mine;  // id -> record, version (not deleted)
  try {
    TQnDbf dbf("TblCrash");
    openLikeThePrograms(dbf, path);
    std::ofstream(journalPath + ".ready") << "posting";
    const auto end = std::chrono::steady_clock::now() + kChildTime;
    for (long next = 0; std::chrono::steady_clock::now() < end;) {
      const unsigned action = random() % 10;
      if (action < 4 || mine.empty()) {
        const long id = base + next++;
        dbf.Append();
        post(dbf, id, 0);
        journal.add("A " + std::to_string(id) + " 0");
        mine[id] = {dbf.RecNo(), 0};
        continue;
      }
      auto it = std::next(mine.begin(), static_cast<long>(random() % mine.size()));
      dbf.SetRecNo(it->second.first);
      if (action < 8) {
        dbf.Edit();
        post(dbf, it->first, ++it->second.second);
        journal.add("R " + std::to_string(it->first) + " " + std::to_string(it->second.second));
      } else {
        dbf.Delete();
        journal.add("D " + std::to_string(it->first));
        mine.erase(it);
      }
    }
    dbf.Close();
  } catch (const std::exception& e) {
    // A refused post (the index of a killed writer, for one) ends this writer's round.
    std::fprintf(stderr, "crash child %ld: %s\n", base, e.what());
  }
  std::_Exit(0);
}

struct Posted {
  long version = 0;
  bool deleted = false;
};

class CrashRoundsTest : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    startIndexedEngine();
  }

  // What the journals of a table say returned.
  std::map<long, Posted> journaled(const std::string& table) {
    std::map<long, Posted> posted;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
      if (entry.path().extension() == ".journal" && entry.path().stem().string().starts_with(table)) {
        std::ifstream in(entry.path());
        std::string kind;
        long id = 0, version = 0;
        while (in >> kind >> id) {
          if (kind == "D") {
            posted[id].deleted = true;
          } else {
            in >> version;
            posted[id].version = version;
          }
        }
      }
    return posted;
  }

  // The checks after a round, on the table the programs' open left.
  void check(const std::string& path, int round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const std::map<long, Posted> posted = journaled(std::filesystem::path(path).stem().string());
    expectHeaderCountFromTheFile(path);
    Select(0);
    UseTable(path, {});
    ASSERT_EQ(ErrorCode, 0) << ErrorDetail;
    std::map<long, std::int32_t> records;
    std::map<std::int32_t, long> blocks;
    for (std::int32_t n = 1; n <= RecCount(); ++n) {
      GO(n);
      ASSERT_EQ(ErrorCode, 0) << ErrorDetail;
      const long id = SlotInt(FieldAddress(1));
      const long version = SlotInt(FieldAddress(2));
      const std::int32_t block = SlotInt(FieldAddress(4));
      EXPECT_TRUE(records.emplace(id, n).second) << "record " << id << " twice";
      if (block != 0) {
        const auto [it, fresh] = blocks.emplace(block, id);
        EXPECT_TRUE(fresh) << "records " << it->second << " and " << id << " share memo block " << block;
      }
      const auto post = posted.find(id);
      if (post == posted.end()) continue;  // its post did not return before the kill
      // A writer killed between its post and its journal line is one version ahead.
      EXPECT_TRUE(version == post->second.version || version == post->second.version + 1) << id;
      EXPECT_TRUE(Deleted() || !post->second.deleted) << id << " was deleted";
      EXPECT_EQ(memo_testing::readMemo(block), memoOf(id, version)) << "memo of " << id;
    }
    for (const auto& [id, post] : posted) EXPECT_TRUE(records.contains(id)) << "posted record " << id << " lost";
    CloseArea();
    checkTagsAgainstARebuild(path);
  }

  // The programs' open and close leave the header counting the records the file holds.
  static void expectHeaderCountFromTheFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::uint8_t header[12] = {};
    ASSERT_TRUE(in.read(reinterpret_cast<char*>(header), sizeof header));
    const auto word = [&](int at, int bytes) {
      std::uint64_t value = 0;
      for (int i = bytes - 1; i >= 0; --i) value = value << 8 | header[at + i];
      return value;
    };
    const std::uint64_t size = std::filesystem::file_size(path);
    EXPECT_EQ(word(4, 4), (size - word(8, 2)) / word(10, 2)) << "header count of " << path;
  }

  void checkTagsAgainstARebuild(const std::string& path) {
    namespace fs = std::filesystem;
    const fs::path copy = dir.path() / "rebuilt";
    fs::remove_all(copy);
    fs::create_directory(copy);
    for (const char* ext : {"DBF", "DBT"}) fs::copy_file(os::findExisting(ForceExt(path, ext)), copy / ("CRASH." + std::string(ext)));
    {
      TQnDbf dbf("TblRebuilt");
      openLikeThePrograms(dbf, (copy / "CRASH.DBF").string());
    }
    const std::string live = ForceExt(path, "MDX"), rebuilt = ForceExt((copy / "CRASH.DBF").string(), "MDX");
    for (const char* tag : kTagNames) {
      SCOPED_TRACE(tag);
      EXPECT_EQ(testing_support::Sorted(testing_support::CheckMdxTag(live, tag, order(tag))),
                testing_support::Sorted(testing_support::CheckMdxTag(rebuilt, tag, order(tag))));
    }
  }
};

TEST_F(CrashRoundsTest, KilledWritersLoseNoPostAndLeaveNoTornIndex) {
  std::vector<std::string> warnings;
  StatusCallbacks callbacks;
  callbacks.warning = [&](const std::string& text) { warnings.push_back(text); };
  SetStatusCallbacks(callbacks);
  std::mt19937 random(20261213);
  int killedAll = 0, rebuilt = 0;
  long posts = 0;
  std::string path;
  for (int round = 1; round <= rounds() && !HasFailure(); ++round) {
    const std::string table = "CRASH" + std::to_string((round - 1) / kRoundsPerTable);
    path = dir.file(table + ".dbf");
    if (!std::filesystem::exists(path)) {
      TQnDbf create("TblCrash");
      openLikeThePrograms(create, path);
    }
    std::vector<int> children;
    std::vector<std::string> ready;
    for (int owner = 0; owner < kProcesses; ++owner) {
      const std::string journal = dir.file(table + "_" + std::to_string(owner) + ".journal");
      const long base = (round * kProcesses + owner) * 10000L;
      ready.push_back(journal + ".ready");
      std::filesystem::remove(ready.back());
      children.push_back(testing_support::startChild("CrashRoundChild.Work", "crash",
                                                     {path, journal, std::to_string(base)}));
    }
    // The moment comes once every writer is posting.
    killedAll += testing_support::killAtRandom(ready, children, std::chrono::seconds(30), std::chrono::milliseconds(500));
    for (int pid : children) testing_support::waitChild(pid);
    warnings.clear();
    {
      TQnDbf dbf("TblCrash");
      openLikeThePrograms(dbf, path);
      Select(dbf.AreaNumber());
      EXPECT_NE(MdxName(), "") << "round " << round << ": the open goes on with its index";
    }
    for (const std::string& w : warnings) rebuilt += w.find("rebuilt") != std::string::npos;
    check(path, round);
    posts += static_cast<long>(journaled(table).size());
  }
  SetStatusCallbacks({});
  EXPECT_GT(posts, 0);
  std::printf("%d rounds, %d killing every writer, %d torn indexes rebuilt\n", rounds(), killedAll, rebuilt);
}

}  // namespace
