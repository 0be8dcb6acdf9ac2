#include "engine/index/mdx_index.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <thread>

#include "engine/index/expressions.h"
#include "engine/index/index_build.h"
#include "engine/index/num_key.h"
#include "engine/index/semaphore.h"
#include "engine/storage/dates.h"
#include "engine/storage/dbf.h"
#include "engine/storage/field_access.h"
#include "engine/storage/hooks.h"
#include "engine/storage/locate.h"
#include "engine/storage/locks.h"
#include "engine/storage/navigation.h"
#include "engine/storage/record_commands.h"
#include "engine/storage/runtime.h"
#include "platform/os/paths.h"
#include "tests/mdx_checker.h"
#include "tests/file_size_limit.h"
#include "tests/testing.h"

namespace qn {
namespace {

using testing_support::appendRecord;
using testing_support::CheckMdxTag;
using testing_support::getField;
using testing_support::InTagOrder;
using testing_support::MdxEntry;
using testing_support::setField;
using testing_support::Sorted;

int bytesOrder(const std::string& a, const std::string& b) { return a.compare(b); }
int bytesDescending(const std::string& a, const std::string& b) { return b.compare(a); }
int numOrder(const std::string& a, const std::string& b) {
  return CompareNumKeys(reinterpret_cast<const std::uint8_t*>(a.data()), reinterpret_cast<const std::uint8_t*>(b.data()));
}
std::string numKey(double v, int decimals) {
  const TNumKey k = NumKeyFromDouble(v, decimals);
  return std::string(reinterpret_cast<const char*>(k.data()), k.size());
}
std::string padded(const std::string& s) { return s + std::string(10 - s.size(), ' '); }

const std::vector<TTagDef> kTags = {
    {"NAME", "NAME", "", false, false},
    {"NAMEDESC", "NAME", "", true, false},
    {"AMT", "AMOUNT", "", false, false},
    {"BIG", "NAME", "AMOUNT > 50", false, false},
};

// A table PEOPLE (NAME C10, AMOUNT N10.2) with the index layer linked.
class MdxTest : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    StartExpressions();
    IndexInit();
    table = dir.file("PEOPLE.DBF");
    mdx = dir.file("PEOPLE.MDX");
    testing_support::createTable(table, {{"NAME", 'C', 10, 0, 0}, {"AMOUNT", 'N', 10, 2, 0}});
  }
  void use(bool exclusive = true) {
    UseOptions options;
    options.exclusive = exclusive;
    UseTable(table, options);
    ASSERT_EQ(ErrorCode, 0) << ErrorDetail;
  }
  // The table shared, with its index, in `area` (alias P<area>).
  void openShared(int area) {
    Select(area);
    UseOptions options;
    options.alias = "P" + std::to_string(area);
    UseTable(table, options);
    ASSERT_EQ(ErrorCode, 0) << ErrorDetail;
    SetIndexTo("");
    ASSERT_EQ(ErrorCode, 0) << ErrorDetail;
  }
  static std::string name(std::mt19937& random, int spread) { return "N" + std::to_string(random() % spread); }

  // What each tag must hold for the records of the table, as (key, record) sorted.
  std::vector<MdxEntry> expected(const std::string& tag) {
    std::vector<MdxEntry> out;
    const std::int32_t saved = RecNo();
    for (std::int32_t n = 1; n <= RecCount(); ++n) {
      GO(n);
      const std::string nm = padded(getField(1));
      const double amount = std::stod(getField(2));
      if (tag == "AMT") out.push_back({numKey(amount, 2), static_cast<std::uint32_t>(n)});
      else if (tag != "BIG" || amount > 50) out.push_back({nm, static_cast<std::uint32_t>(n)});
    }
    if (saved >= 1 && saved <= RecCount()) GO(saved);
    return Sorted(out);
  }
  static testing_support::MdxKeyOrder order(const std::string& tag) {
    return tag == "AMT" ? numOrder : tag == "NAMEDESC" ? bytesDescending : bytesOrder;
  }
  void checkAllTags(const std::string& when) {
    for (const TTagDef& def : kTags) {
      SCOPED_TRACE(when + " tag " + def.name);
      EXPECT_EQ(CheckMdxTag(mdx, def.name, order(def.name)), InTagOrder(expected(def.name), order(def.name)));
    }
  }

  std::string table, mdx;
};

TEST_F(MdxTest, BuildsOfEverySizePassTheChecker) {
  use();
  std::mt19937 random(1);
  std::int32_t count = 0;
  for (std::int32_t size : {0, 1, 63, 64, 8189, 8190}) {
    while (count < size) {
      ASSERT_TRUE(appendRecord({name(random, 5000), std::to_string(random() % 100)}));
      ++count;
    }
    SCOPED_TRACE(size);
    ASSERT_TRUE(MakeIndex(kTags, "")) << ErrorDetail;
    // A fresh build orders equal keys by record number.
    auto byKey = CheckMdxTag(mdx, "NAME", bytesOrder);
    EXPECT_EQ(byKey, expected("NAME"));
    checkAllTags("build");
  }
}

TEST_F(MdxTest, HundredThousandRecordsBuildQuickly) {
  use();
  for (int n = 0; n < 100000; ++n) {
    ClearRecord();
    setField(1, "K" + std::to_string((n * 7919) % 100000));
    setField(2, std::to_string(n % 1000));
    Append();
  }
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(MakeIndex({kTags[0], kTags[2]}, "")) << ErrorDetail;
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  EXPECT_EQ(CheckMdxTag(mdx, "NAME", bytesOrder), expected("NAME"));
  EXPECT_EQ(CheckMdxTag(mdx, "AMT", numOrder).size(), 100000u);
}

TEST_F(MdxTest, RandomAppendsAndReplacesKeepEveryTagEqualToARebuild) {
  use();
  ASSERT_TRUE(MakeIndexAndOpen(kTags, "")) << ErrorDetail;
  std::mt19937 random(11);
  for (int round = 0; round < 6; ++round) {
    for (int i = 0; i < 300; ++i) {
      if (RecCount() < 20 || random() % 3 == 0) {
        ASSERT_TRUE(appendRecord({name(random, 60), std::to_string(random() % 100)})) << ErrorDetail;
      } else {
        GO(static_cast<std::int32_t>(1 + random() % RecCount()));
        switch (random() % 4) {
          case 0: setField(1, name(random, 60)); break;
          case 1: setField(2, std::to_string(random() % 100)); break;
          case 2: setField(1, "ZZZZ" + std::to_string(random() % 3)); break;  // new greatest keys
          default: break;  // no key changes
        }
        Replace();
        ASSERT_EQ(ErrorCode, 0) << ErrorDetail;
      }
    }
    CloseAllTags();
    checkAllTags("round " + std::to_string(round));
    SetIndexTo("");
  }
  // Walking the controlling tag visits the keys in order.
  SetOrderToTag("NAME");
  std::vector<MdxEntry> walked;
  for (GoTop(); !dEOF(); SKIP(1)) walked.push_back({padded(getField(1)), static_cast<std::uint32_t>(RecNo())});
  EXPECT_EQ(Sorted(walked), expected("NAME"));
  EXPECT_TRUE(std::is_sorted(walked.begin(), walked.end(), [](auto& a, auto& b) { return a.key < b.key; }));
  Reindex();
  ASSERT_EQ(ErrorCode, 0) << ErrorDetail;
  EXPECT_EQ(CurrentTagName(), "NAME");
  CloseAllTags();
  checkAllTags("rebuild");
}

// Equal keys stand in record order after appends and after replaces that move a record into
// a run of equal keys spanning several leaves, exactly as a rebuild stores them.
TEST_F(MdxTest, EqualKeysStayInRecordOrderAcrossLeaves) {
  use();
  for (int i = 0; i < 150; ++i) ASSERT_TRUE(appendRecord({i % 2 ? "SAME" : "R" + std::to_string(i), "5"}));
  ASSERT_TRUE(MakeIndexAndOpen(kTags, "")) << ErrorDetail;
  struct Case {
    const char* what;
    std::int32_t record;  // 0: append
    const char* name;
  };
  const Case cases[] = {
      {"append after the run", 0, "SAME"},   {"record before the run joins it", 2, "SAME"},
      {"record inside leaves the run", 75, "OTHER"}, {"and comes back", 75, "SAME"},
      {"last record joins", 0, "SAME"},      {"first record joins", 1, "SAME"},
  };
  for (const Case& c : cases) {
    if (c.record == 0) {
      ASSERT_TRUE(appendRecord({c.name, "5"})) << ErrorDetail;
    } else {
      GO(c.record);
      setField(1, c.name);
      Replace();
      ASSERT_EQ(ErrorCode, 0) << ErrorDetail;
    }
    CloseAllTags();
    checkAllTags(c.what);
    SetIndexTo("");
  }
}

// Delete and recall keep tags whose FOR condition or key asks DELETED().
TEST_F(MdxTest, DeleteAndRecallMaintainTagsThatAskDeleted) {
  use();
  for (const char* n : {"A", "B", "C", "D"}) ASSERT_TRUE(appendRecord({n, "1"}));
  const std::vector<TTagDef> tags = {{"LIVE", "NAME", ".NOT. DELETED()", false, false},
                                     {"GONE", "NAME", "DELETED()", false, false},
                                     {"FLAG", "IIF(DELETED(),\"D\",\"L\")+NAME", "", false, false}};
  ASSERT_TRUE(MakeIndexAndOpen(tags, "")) << ErrorDetail;
  struct Case {
    std::int32_t record;
    bool del;
    std::vector<std::uint32_t> live, gone;  // records in LIVE and GONE, in key order
    std::string flags;                       // the first letters of FLAG's keys, in order
  };
  const Case cases[] = {
      {2, true, {1, 3, 4}, {2}, "DLLL"},
      {4, true, {1, 3}, {2, 4}, "DDLL"},
      {2, false, {1, 2, 3}, {4}, "DLLL"},
      {2, false, {1, 2, 3}, {4}, "DLLL"},  // recalling a live record changes nothing
      {4, false, {1, 2, 3, 4}, {}, "LLLL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.record) + (c.del ? " deleted" : " recalled"));
    GO(c.record);
    c.del ? DeleteRec() : RecallRec();
    ASSERT_EQ(ErrorCode, 0) << ErrorDetail;
    CloseAllTags();
    const auto records = [&](const char* tag) {
      std::vector<std::uint32_t> out;
      for (const MdxEntry& e : CheckMdxTag(mdx, tag, bytesOrder)) out.push_back(e.record);
      return out;
    };
    EXPECT_EQ(records("LIVE"), c.live);
    EXPECT_EQ(records("GONE"), c.gone);
    std::string flags;
    for (const MdxEntry& e : CheckMdxTag(mdx, "FLAG", bytesOrder)) flags += e.key[0];
    EXPECT_EQ(flags, c.flags);
    SetIndexTo("");
  }
  // The controlling tag follows too: a walk of LIVE skips the deleted record.
  GO(3);
  DeleteRec();
  SetOrderToTag("LIVE");
  std::string walked;
  for (GoTop(); !dEOF(); SKIP(1)) walked += getField(1);
  EXPECT_EQ(walked, "ABD");
}

// A record whose stored entry has a key made another way (by another program) loses that
// entry on a replace: it is found by record number, and the tag never lists it twice nor
// keeps a key no record holds, unique or not.
TEST_F(MdxTest, AReplaceRemovesAnEntryItsOldKeyDoesNotFind) {
  struct Case {
    bool unique;
    const char* stored;  // the key another program wrote for record 1 ("B")
    const char* newName;
    std::vector<MdxEntry> after;
  };
  const Case cases[] = {
      {false, "C", "E", {{padded("D"), 2}, {padded("E"), 1}}},
      {false, "A", "D", {{padded("D"), 1}, {padded("D"), 2}}},
      {false, "C", "A", {{padded("A"), 1}, {padded("D"), 2}}},
      {true, "C", "E", {{padded("D"), 2}, {padded("E"), 1}}},
      // The new key is record 2's: record 1 leaves the unique tag.
      {true, "A", "D", {{padded("D"), 2}}},
      {true, "C", "A", {{padded("A"), 1}, {padded("D"), 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.unique ? "unique " : "") + c.stored + " -> " + c.newName);
    CloseAll();
    std::filesystem::remove(mdx);
    testing_support::createTable(table, {{"NAME", 'C', 10, 0, 0}, {"AMOUNT", 'N', 10, 2, 0}});
    use();
    for (const char* n : {"B", "D"}) ASSERT_TRUE(appendRecord({n, "1"}));
    ASSERT_TRUE(MakeIndex({{"NAME", "NAME", "", false, c.unique}}, "")) << ErrorDetail;
    {
      std::fstream f(mdx, std::ios::in | std::ios::out | std::ios::binary);
      std::string bytes{std::istreambuf_iterator<char>(f), {}};
      const std::size_t at = bytes.find(padded("B"), 2048);
      ASSERT_NE(at, std::string::npos);
      f.seekp(static_cast<std::streamoff>(at));
      f.write(padded(c.stored).data(), 10);
    }
    SetIndexTo("");
    ASSERT_EQ(ErrorCode, 0) << ErrorDetail;
    Set_Order_To(0);
    GO(1);
    setField(1, c.newName);
    Replace();
    EXPECT_EQ(ErrorCode, 0) << ErrorDetail;
    CloseAllTags();
    EXPECT_EQ(CheckMdxTag(mdx, "NAME", bytesOrder), c.after);
  }
}

// Another dBase writer stores numeric items of 16 bytes, 63 to a node. Such a file opens,
// walks and finds with the stored sizes, and our writes into it keep it equal to a rebuild
// without changing its sizes.
TEST_F(MdxTest, AnIndexWithAnotherWritersItemSizesIsReadAndMaintained) {
  use();
  constexpr int kRecords = 150;
  for (int i = 1; i <= kRecords; ++i) ASSERT_TRUE(appendRecord({"R", std::to_string(i % 40)}));
  std::vector<MdxEntry> items;
  for (int i = 1; i <= kRecords; ++i) items.push_back({numKey(i % 40, 2), static_cast<std::uint32_t>(i)});
  items = InTagOrder(items, numOrder);
  CloseAll();
  {
    std::vector<std::uint8_t> file(2048 + 1024, 0);
    const auto put = [&](std::size_t at, std::uint32_t v, int width) {
      for (int b = 0; b < width; ++b) file[at + static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(v >> (8 * b));
    };
    const auto text = [&](std::size_t at, const std::string& t) { std::memcpy(&file[at], t.data(), t.size()); };
    file[0] = 2;
    file[1] = 26, file[2] = 1, file[3] = 2;
    text(4, "PEOPLE");
    put(20, 2, 2), put(22, 1024, 2), file[24] = 1, file[25] = 48, put(26, 32, 2), file[28] = 1;
    file[512 + 17] = 1;
    put(544, 4, 4), text(548, "AMT"), file[544 + 19] = 2, file[544 + 20] = 'N';
    // Tag header at block 4.
    file[2048 + 8] = 0x10, file[2048 + 9] = 'N', put(2048 + 12, 12, 2), put(2048 + 14, 63, 2);
    put(2048 + 16, 1, 2), put(2048 + 18, 16, 2), text(2048 + 24, "AMOUNT");
    // Leaves of 63 items from block 6 on, then the root.
    std::vector<std::pair<std::uint32_t, std::string>> leaves;
    for (std::size_t first = 0; first < items.size(); first += 63) {
      const std::size_t at = file.size();
      file.resize(at + 1024, 0);
      const std::size_t count = std::min<std::size_t>(63, items.size() - first);
      put(at, static_cast<std::uint32_t>(count), 4);
      for (std::size_t i = 0; i < count; ++i) {
        put(at + 8 + i * 16, items[first + i].record, 4);
        text(at + 12 + i * 16, items[first + i].key);
      }
      leaves.emplace_back(static_cast<std::uint32_t>(at / 512), items[first + count - 1].key);
    }
    const std::size_t root = file.size();
    file.resize(root + 1024, 0);
    put(root, static_cast<std::uint32_t>(leaves.size() - 1), 4);
    for (std::size_t i = 0; i + 1 < leaves.size(); ++i) {
      put(root + 8 + i * 16, leaves[i].first, 4);
      text(root + 12 + i * 16, leaves[i].second);
    }
    put(root + 8 + (leaves.size() - 1) * 16, leaves.back().first, 4);
    put(2048, static_cast<std::uint32_t>(root / 512), 4);
    put(32, static_cast<std::uint32_t>(file.size() / 512), 4);
    std::ofstream(mdx, std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                               static_cast<std::streamsize>(file.size()));
  }
  use();
  SetIndexTo("");
  ASSERT_EQ(ErrorCode, 0) << ErrorDetail;
  std::vector<std::uint32_t> walked;
  for (GoTop(); !dEOF(); SKIP(1)) walked.push_back(static_cast<std::uint32_t>(RecNo()));
  std::vector<std::uint32_t> stored;
  for (const MdxEntry& e : items) stored.push_back(e.record);
  EXPECT_EQ(walked, stored);
  EXPECT_TRUE(Find("25"));
  EXPECT_EQ(RecNo(), 25);
  EXPECT_FALSE(Find("77"));
  // Our appends and replaces split its nodes with its own sizes.
  for (int i = 0; i < 200; ++i) ASSERT_TRUE(appendRecord({"R", std::to_string(i % 7)})) << ErrorDetail;
  for (std::int32_t n = 1; n <= 300; n += 3) {
    GO(n);
    setField(2, std::to_string(n % 11));
    Replace();
    ASSERT_EQ(ErrorCode, 0) << ErrorDetail;
  }
  CloseAllTags();
  std::vector<MdxEntry> expect;
  for (std::int32_t n = 1; n <= RecCount(); ++n) {
    GO(n);
    expect.push_back({numKey(std::stod(getField(2)), 2), static_cast<std::uint32_t>(n)});
  }
  EXPECT_EQ(CheckMdxTag(mdx, "AMT", numOrder), InTagOrder(expect, numOrder));
  std::ifstream in(mdx, std::ios::binary);
  in.seekg(2048 + 18);
  EXPECT_EQ(in.get(), 16) << "the tag keeps its item length";
}

TEST_F(MdxTest, MembershipFollowsTheForConditionOnEveryReplace) {
  use();
  ASSERT_TRUE(appendRecord({"A", "10"}));
  ASSERT_TRUE(MakeIndexAndOpen(kTags, ""));
  GO(1);
  setField(2, "60");  // the key (NAME) stays, the FOR result changes
  Replace();
  CloseAllTags();
  EXPECT_EQ(CheckMdxTag(mdx, "BIG", bytesOrder).size(), 1u);
  SetIndexTo("");
  GO(1);
  setField(2, "5");
  Replace();
  CloseAllTags();
  EXPECT_TRUE(CheckMdxTag(mdx, "BIG", bytesOrder).empty());
}

TEST_F(MdxTest, UniqueTagsKeepTheFirstRecordAndDuplicatesAreNoError) {
  use();
  for (const char* n : {"A", "A", "B"}) ASSERT_TRUE(appendRecord({n, "1"}));
  ASSERT_TRUE(MakeIndexAndOpen({{"U", "NAME", "", false, true}, kTags[0]}, ""));
  CloseAllTags();
  EXPECT_EQ(CheckMdxTag(mdx, "U", bytesOrder), (std::vector<MdxEntry>{{padded("A"), 1}, {padded("B"), 3}}));
  SetIndexTo("");
  GO(2);  // absent from U
  setField(1, "C");
  Replace();
  EXPECT_EQ(ErrorCode, 0) << ErrorDetail;
  ASSERT_TRUE(appendRecord({"B", "1"}));
  EXPECT_EQ(ErrorCode, 0);
  CloseAllTags();
  EXPECT_EQ(CheckMdxTag(mdx, "U", bytesOrder),
            (std::vector<MdxEntry>{{padded("A"), 1}, {padded("B"), 3}, {padded("C"), 2}}));
  EXPECT_EQ(CheckMdxTag(mdx, "NAME", bytesOrder).size(), 4u);  // the later tag was updated too
}

TEST_F(MdxTest, FindAndNavigationCases) {
  use();
  for (const char* n : {"SMITH", "JONES", "SMIRNOV", "ADAMS", "SMITH"}) ASSERT_TRUE(appendRecord({n, "7.5"}));
  ASSERT_TRUE(appendRecord({"ZED", "-3"}));
  ASSERT_TRUE(MakeIndexAndOpen(kTags, ""));
  struct Case {
    const char* tag;
    const char* text;
    bool exact;
    bool found;
    const char* name;  // of the record found
  };
  const Case cases[] = {
      {"NAME", "SMI", false, true, "SMIRNOV"},   {"NAME", "SMI", true, false, ""},
      {"NAME", "SMITH", true, true, "SMITH"},    {"NAME", "SMJ", false, false, ""},
      {"NAME", "A", false, true, "ADAMS"},       {"NAMEDESC", "SMI", false, true, "SMITH"},
      {"NAMEDESC", "J", false, true, "JONES"},   {"AMT", "7.5", false, true, "SMITH"},
      {"AMT", "-3", false, true, "ZED"},         {"AMT", "8", false, false, ""},
      {"BIG", "SMITH", false, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tag) + " " + c.text);
    SetOrderToTag(c.tag);
    SetExact(c.exact);
    EXPECT_EQ(Find(c.text), c.found);
    if (c.found) EXPECT_EQ(getField(1), c.name);
    else EXPECT_TRUE(dEOF());
  }
  SetExact(false);
  // Descending walk from the top, EOF after the last key.
  SetOrderToTag("NAMEDESC");
  std::string names;
  for (GoTop(); !dEOF(); SKIP(1)) names += getField(1) + ",";
  EXPECT_EQ(names, "ZED,SMITH,SMITH,SMIRNOV,JONES,ADAMS,");
  GoBottom();
  EXPECT_EQ(getField(1), "ADAMS");
  SKIP(1);
  EXPECT_TRUE(dEOF());
  SKIP(-1);  // back from the end: the last key
  EXPECT_EQ(getField(1), "ADAMS");
  EXPECT_FALSE(dBOF());
  Set_Order_To(0);
  EXPECT_FALSE(Find("A"));
  EXPECT_EQ(ErrorCode, 254);
}

// A read run on a shared table reads its records in pieces: a walk in the run sees
// what a walk of single moves sees, and this process's own write inside a run (a post, a
// poke, a deletion) shows at once.
TEST_F(MdxTest, AReadRunSeesTheRecordsAndItsOwnWrites) {
  use();
  std::mt19937 random(9);
  for (int i = 0; i < 600; ++i) ASSERT_TRUE(appendRecord({name(random, 400), std::to_string(i)}));  // pieces of 4 KB
  ASSERT_TRUE(MakeIndex({kTags[0]}, ""));
  CloseAll();
  use(false);
  SetIndexTo("");
  SetOrderToTag("NAME");
  ASSERT_EQ(ErrorCode, 0) << ErrorDetail;
  const auto walk = [] {
    std::vector<std::pair<std::int32_t, std::string>> rows;
    for (GoTop(); !dEOF(); SKIP(1)) rows.emplace_back(RecNo(), getField(1) + getField(2) + (Deleted() ? "*" : ""));
    EXPECT_EQ(ErrorCode, 0) << ErrorDetail;
    return rows;
  };
  const auto single = walk();
  ASSERT_EQ(single.size(), 600u);
  {
    ReadRun run;
    ASSERT_TRUE(Area()->heldRecords) << "a small table is held for the run";
    EXPECT_EQ(walk(), single);
  }
  EXPECT_FALSE(Area()->heldRecords) << "let go of at the end of the run";

  // Records cached in fewer slots than the table has pieces (down to one, less than a record
  // spanning two pieces needs): in key order, back and forth in record order, the run reads
  // what single moves read.
  std::vector<std::string> natural;
  for (std::int32_t n = 1; n <= 600; ++n) GO(n), natural.push_back(getField(1) + getField(2));
  for (const std::size_t budget : {1u, 8192u, 16384u, 1u << 20}) {
    SCOPED_TRACE(budget);
    ReadRun run;
    HoldRecords(*Area(), budget);
    EXPECT_EQ(walk(), single);
    for (const int step : {1, -1, 7, -13}) {
      const std::int32_t from = step > 0 ? 1 : 600;
      for (std::int32_t n = from, i = 0; i < 600; ++i, n = 1 + (n - 1 + step + 600) % 600) {
        GO(n);
        ASSERT_EQ(getField(1) + getField(2), natural[static_cast<std::size_t>(n - 1)]) << n << " step " << step;
      }
    }
  }

  // Each write in a run of its own, record 300's piece read first.
  struct Write {
    std::string what;
    std::function<void()> write;
    std::function<bool()> shows;
  };
  const Write writes[] = {
      {"post", [] { setField(1, "POSTED"), Replace(); }, [] { return getField(1) == "POSTED"; }},
      {"poke", [] { Poke("     -2.00", 2, 300); }, [] { return getField(2) == "-2"; }},  // a field no tag reads
      {"delete", [] { DeleteRec(); }, [] { return Deleted(); }},
  };
  for (const auto& [what, write, shows] : writes) {
    SCOPED_TRACE(what);
    ReadRun run;
    GO(300);
    ASSERT_TRUE(RLock());
    write();
    ASSERT_EQ(ErrorCode, 0) << ErrorDetail;
    Unlock();
    GO(301);
    GO(300);
    EXPECT_TRUE(shows());
  }
  EXPECT_EQ(getField(1), "POSTED");
  EXPECT_EQ(getField(2), "-2");
  EXPECT_TRUE(Deleted());
}

TEST_F(MdxTest, ExactTagNameWinsOverAPrefixAndA48thTagIsRefused) {
  use();
  ASSERT_TRUE(appendRecord({"A", "1"}));
  ASSERT_TRUE(MakeIndexAndOpen({{"SL_CPROJDT", "NAME", "", true, false}, {"SL_CPROJ", "AMOUNT", "", false, false}}, ""));
  SetOrderToTag("SL_CPROJ");
  EXPECT_EQ(CurrentTagName(), "SL_CPROJ");
  SetOrderToTag("SL_C");
  EXPECT_EQ(CurrentTagName(), "SL_CPROJDT");
  SetOrderToTag("NOPE");
  EXPECT_EQ(ErrorCode, 220);
  std::vector<TTagDef> many;
  for (int i = 0; i < 48; ++i) many.push_back({"T" + std::to_string(i), "NAME", "", false, false});
  EXPECT_FALSE(MakeIndex(many, ""));
  EXPECT_EQ(ErrorCode, 220);
  EXPECT_NE(ErrorDetail.find("47 tags"), std::string::npos);
}

TEST_F(MdxTest, StoredExpressionsWithBlanksAndQuotesStillCompile) {
  use();
  ASSERT_TRUE(appendRecord({"it's", "1"}));
  ASSERT_TRUE(MakeIndexAndOpen({{"Q", "NAME + 'a\"b'", "AMOUNT = 1 .AND. NAME = \"it's\"", false, false}}, ""));
  ASSERT_EQ(ErrorCode, 0) << ErrorDetail;
  CloseAllTags();
  EXPECT_EQ(CheckMdxTag(mdx, "Q", bytesOrder), (std::vector<MdxEntry>{{padded("it's") + "a\"b", 1}}));
  SetIndexTo("");
  EXPECT_EQ(ErrorCode, 0) << ErrorDetail;
  EXPECT_EQ(CurrentOrder(), 1);
}

// A key that joins character fields is built from the record's bytes without the expression
// machine: every tag of that kind holds what its twin through the machine holds, in ANSI and
// OEM tables, and a field with a NUL byte refuses both alike.
TEST_F(MdxTest, KeysOfJoinedFieldsEqualTheMachinesKeys) {
  const std::string joined = dir.file("JOINED.DBF");
  for (const bool ansi : {true, false}) {
    SCOPED_TRACE(ansi ? "ANSI" : "OEM");
    std::filesystem::remove(joined);
    std::filesystem::remove(dir.file("JOINED.MDX"));
    testing_support::createTable(joined, {{"A", 'C', 6, 0, 0}, {"N", 'N', 4, 0, 0}, {"B", 'C', 3, 0, 0}});
    AnsiTables = ansi;
    UseOptions options;
    options.exclusive = true;
    UseTable(joined, options);
    AnsiTables = true;
    ASSERT_EQ(ErrorCode, 0) << ErrorDetail;
    std::mt19937 random(3);
    const char* parts[] = {"", "x", "\xE9t\xE9", "\xC9T", "zz", "A B"};
    for (int i = 0; i < 400; ++i)
      ASSERT_TRUE(appendRecord({parts[random() % 6], std::to_string(i), parts[random() % 6]}));
    const std::vector<std::pair<std::string, std::string>> twins = {
        {"A", "A+''"}, {"A+B", "A+B+''"}, {"B+A+B", "B+''+A+B"}};
    std::vector<TTagDef> defs;
    for (const auto& [plain, machine] : twins) {
      defs.push_back({"J" + std::to_string(defs.size()), plain, "", false, false});
      defs.push_back({"J" + std::to_string(defs.size()), machine, "", false, false});
    }
    defs.push_back({"JD", "A+B", "N > 100", true, false});
    defs.push_back({"JDM", "A+B+''", "N > 100", true, false});
    ASSERT_TRUE(MakeIndex(defs, "")) << ErrorDetail;
    CloseAll();
    for (std::size_t t = 0; t < defs.size(); t += 2) {
      SCOPED_TRACE(defs[t].keyExpr);
      const auto order = defs[t].descending ? bytesDescending : bytesOrder;
      const auto plain = CheckMdxTag(dir.file("JOINED.MDX"), defs[t].name, order);
      EXPECT_EQ(plain.size(), defs[t].forExpr.empty() ? 400u : 299u);
      EXPECT_EQ(plain, CheckMdxTag(dir.file("JOINED.MDX"), defs[t + 1].name, order));
    }
  }
  // A NUL byte in a field: the key comes out short, and the build refuses it.
  {
    std::fstream file(joined, std::ios::in | std::ios::out | std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(file)), {});
    const auto at = bytes.find("A B");
    ASSERT_NE(at, std::string::npos);
    file.seekp(static_cast<std::streamoff>(at + 1));
    file.put('\0');
  }
  for (const char* key : {"A+B", "A+B+''"}) {
    SCOPED_TRACE(key);
    UseOptions options;
    options.exclusive = true;
    UseTable(joined, options);
    EXPECT_FALSE(MakeIndex({{"J", key, "", false, false}}, ""));
    EXPECT_EQ(ErrorCode, 266);
    CloseAll();
  }
}

// A NUL byte in a field a key reads (a table edited elsewhere): the machine ends the text
// there, so the record has no key of the tag's length. The build names the table, the record
// and the field, wherever the record stands (the first record is the one the key length is
// measured on), and leaves no index file behind. A NUL the key does not reach is no matter.
TEST_F(MdxTest, ARecordWithANulInAKeyFieldIsNamedAndLeavesNoIndexFile) {
  struct Case {
    const char* key;
    const char* nulIn;  // the name that gets a NUL as its second byte
    int record;         // its record; 0: the build succeeds
  };
  const Case cases[] = {
      {"NAME", "BOB", 2},         {"UPPER(NAME)", "ANN", 1},  {"NAME+STR(AMOUNT,10,2)", "CY", 3},
      {"UPPER(NAME)", "CY", 3},   {"LEFT(NAME,1)", "BOB", 0}, {"AMOUNT", "ANN", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " " + c.nulIn);
    CloseAll();
    for (const std::string& file : {table, mdx}) std::filesystem::remove(file);
    testing_support::createTable(table, {{"NAME", 'C', 10, 0, 0}, {"AMOUNT", 'N', 10, 2, 0}});
    use();
    for (const char* name : {"ANN", "BOB", "CY"}) ASSERT_TRUE(appendRecord({name, "1"}));
    CloseAll();
    {
      std::fstream file(table, std::ios::in | std::ios::out | std::ios::binary);
      const std::string bytes((std::istreambuf_iterator<char>(file)), {});
      const auto at = bytes.find(c.nulIn);
      ASSERT_NE(at, std::string::npos);
      file.seekp(static_cast<std::streamoff>(at + 1));
      file.put('\0');
    }
    use();
    const bool made = MakeIndex({{"K", c.key, "", false, false}}, "");
    EXPECT_EQ(made, c.record == 0) << ErrorDetail;
    if (c.record == 0) continue;
    EXPECT_EQ(ErrorCode, 266);
    EXPECT_NE(ErrorDetail.find("The field NAME of record " + std::to_string(c.record) + " of " + table +
                               " holds a NUL byte, which no index key can hold"),
              std::string::npos)
        << ErrorDetail;
    EXPECT_EQ(os::findEveryCase(mdx), std::vector<std::filesystem::path>{}) << "no index file is left half made";
  }
}

TEST_F(MdxTest, DamagedFilesReportCorruptionAndARebuildRecovers) {
  use();
  for (int i = 0; i < 200; ++i) ASSERT_TRUE(appendRecord({"R" + std::to_string(i), "1"}));
  ASSERT_TRUE(MakeIndex(kTags, ""));
  std::vector<char> good;
  {
    std::ifstream in(mdx, std::ios::binary);
    good.assign(std::istreambuf_iterator<char>(in), {});
  }
  auto patch = [&](std::size_t at, std::initializer_list<std::uint8_t> bytes) {
    std::vector<char> bad = good;
    std::size_t i = at;
    for (std::uint8_t b : bytes) bad[i++] = static_cast<char>(b);
    std::ofstream(mdx, std::ios::binary).write(bad.data(), static_cast<std::streamsize>(bad.size()));
  };
  const std::size_t tagHeader = (static_cast<std::uint8_t>(good[512 + 32]) | static_cast<std::uint8_t>(good[512 + 33]) << 8) * 512;
  struct Case {
    const char* what;
    std::size_t at;
    std::initializer_list<std::uint8_t> bytes;
  };
  const Case cases[] = {
      {"block size", 22, {0, 2}},
      {"tag pointer", 512 + 32, {0xFF, 0xFF, 0, 0}},
      {"key expression", tagHeader + 24, {'(', '(', 0}},
      {"root outside", tagHeader, {0xFF, 0xFF, 0xFF, 0}},
      {"overfull root", 2048 + 0, {0xFF, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    patch(c.at, c.bytes);
    SetIndexTo("");
    if (ErrorCode == 0) {  // damage inside the tree shows when it is walked
      for (GoTop(); !dEOF() && ErrorCode == 0; SKIP(1)) {
      }
    }
    EXPECT_TRUE(ErrorCode == 222 || ErrorCode == 223) << ErrorCode << " " << ErrorDetail;
    CloseAllTags();
    ASSERT_TRUE(MakeIndexAndOpen(kTags, "")) << ErrorDetail;
    CloseAllTags();
    checkAllTags(c.what);
  }
}

TEST_F(MdxTest, AFailedAppendLeavesNoTagWithTheNewKey) {
  use();
  for (const char* n : {"ABC", "XYZ"}) ASSERT_TRUE(appendRecord({n, "60"}));
  // TRIM(NAME) measured three characters at the build: a longer name cannot be keyed there.
  std::vector<TTagDef> tags = kTags;
  tags.insert(tags.begin() + 2, {"TRIMMED", "TRIM(NAME)", "", false, false});
  ASSERT_TRUE(MakeIndexAndOpen(tags, "")) << ErrorDetail;
  EXPECT_FALSE(appendRecord({"LONGER", "80"}));
  EXPECT_EQ(ErrorCode, 266) << ErrorDetail;
  EXPECT_EQ(RecCount(), 2) << "the refused record is taken back";
  CloseAllTags();
  for (const char* tag : {"NAME", "AMT", "TRIMMED", "BIG"}) {
    SCOPED_TRACE(tag);
    const auto entries = CheckMdxTag(mdx, tag, order(tag));
    EXPECT_EQ(entries.size(), 2u);
    for (const MdxEntry& e : entries) EXPECT_NE(e.record, 3u);
  }
  // Opening checks the current record's key against the stored length...
  ASSERT_TRUE(appendRecord({"LONGER", "80"}));  // written while no tag is open
  GO(3);
  SetIndexTo("");
  EXPECT_EQ(ErrorCode, 266);
  EXPECT_EQ(MdxName(), "") << "every tag closed again";
  // ...but an empty table has no record to measure, and its index opens.
  const std::string empty = dir.file("EMPTY.DBF");
  testing_support::createTable(empty, {{"NAME", 'C', 10, 0, 0}, {"AMOUNT", 'N', 10, 2, 0}});
  table = empty;
  use();
  SetIndexTo(mdx);
  EXPECT_EQ(ErrorCode, 0) << ErrorDetail;
  EXPECT_EQ(CurrentTagName(), "NAME");
  EXPECT_TRUE(dEOF());
}

TEST_F(MdxTest, AFileWithoutTagsOpensInNaturalOrder) {
  use();
  ASSERT_TRUE(MakeIndex({kTags[0]}, ""));
  std::fstream(mdx, std::ios::binary | std::ios::in | std::ios::out).seekp(28).put('\0');  // tags in use
  for (int records : {0, 1}) {
    SCOPED_TRACE(records);
    if (records > 0) {
      ASSERT_TRUE(appendRecord({"A", "1"}));
    }
    SetIndexTo("");
    EXPECT_EQ(ErrorCode, 0) << ErrorDetail;
    EXPECT_EQ(CurrentOrder(), 0);
    GoTop();
    EXPECT_EQ(dEOF(), records == 0);
    CloseAllTags();
  }
}

TEST_F(MdxTest, AddIndexTagAndTheTagList) {
  use();
  EXPECT_TRUE(ReadTagList(mdx).empty()) << "no file, no tags";
  for (const char* n : {"B", "A"}) ASSERT_TRUE(appendRecord({n, "60"}));
  ASSERT_TRUE(AddIndexTag(kTags[0], false)) << ErrorDetail;  // creates the file
  ASSERT_TRUE(AddIndexTag(kTags[3], false)) << ErrorDetail;
  ASSERT_TRUE(AddIndexTag({"U", "AMOUNT", "", true, true}, false)) << ErrorDetail;
  // The same name again replaces the tag: the last entry takes the old one's place.
  ASSERT_TRUE(AddIndexTag({"NAME", "AMOUNT", "", false, false}, true)) << ErrorDetail;
  EXPECT_EQ(CurrentTagName(), "U") << "reopened";
  CloseAllTags();
  EXPECT_EQ(ReadTagList(mdx), (std::vector<std::string>{"U,T,T,AMOUNT", "", "BIG,F,F,NAME", "AMOUNT > 50",
                                                        "NAME,F,F,AMOUNT", ""}));
  EXPECT_EQ(CheckMdxTag(mdx, "U", numOrder), (std::vector<MdxEntry>{{numKey(60, 2), 1}}));
  EXPECT_EQ(CheckMdxTag(mdx, "NAME", numOrder), (std::vector<MdxEntry>{{numKey(60, 2), 1}, {numKey(60, 2), 2}}));
}

TEST_F(MdxTest, ARefusedTagEndsTheListAndTheTagsBeforeItAreStillBuilt) {
  use();
  for (const char* n : {"B", "A"}) ASSERT_TRUE(appendRecord({n, "60"}));
  EXPECT_FALSE(MakeIndex({kTags[0], {"BAD", "NAME", "NOSUCH > 1", false, false}, kTags[2]}, ""));
  EXPECT_NE(ErrorCode, 0);
  EXPECT_NE(ErrorDetail.find("BAD"), std::string::npos) << ErrorDetail;
  EXPECT_EQ(ReadTagList(mdx), (std::vector<std::string>{"NAME,F,F,NAME", ""}));
  EXPECT_EQ(CheckMdxTag(mdx, "NAME", bytesOrder), expected("NAME"));
}

TEST_F(MdxTest, BuildProgressIsCalledExactlyTheStepsPerTag) {
  use();
  for (int i = 0; i < 1000; ++i) ASSERT_TRUE(appendRecord({"N" + std::to_string(i), "1"}));
  int calls = 0;
  for (int steps : {100, 7, 0}) {
    SCOPED_TRACE(steps);
    calls = 0;
    SetBuildProgress([&] { ++calls; }, steps);
    ASSERT_TRUE(MakeIndex({kTags[0], kTags[2]}, ""));
    EXPECT_EQ(calls, 2 * steps);
  }
  SetBuildProgress(nullptr, 10);
  EXPECT_TRUE(MakeIndex({kTags[0]}, ""));
}

TEST(IndexSpace, RecordsDivKeysPerNodeToThePowerOfEachLevel) {
  struct Case {
    std::uint16_t keyLength, keysPerNode;
    std::int64_t records;
    std::uint64_t needed;
  };
  const Case cases[] = {
      {10, 63, 0, 1024},
      {10, 63, 62, 14 * 62 + 1024 + 62 * 1024},
      {10, 63, 63, 14 * 63 + 1024 + (63 + 1) * 1024},
      {10, 63, 3969, 14 * 3969 + 1024 + (3969 + 63 + 1) * 1024},
      {12, 50, 100000, 16 * 100000 + 1024 + (100000 + 2000 + 40) * 1024},
  };
  for (const Case& c : cases) EXPECT_EQ(IndexSpaceNeeded(c.keyLength, c.keysPerNode, c.records), c.needed) << c.records;
}

TEST_F(MdxTest, OemTablesKeepTheirKeysInTheOemSet) {
  AnsiTables = false;
  use();
  AnsiTables = true;
  for (const char* n : {"Z", "\xC9T\xC9", "\xE9t\xE9"}) ASSERT_TRUE(appendRecord({n, "1"}));  // ÉTÉ été in 1252
  ASSERT_TRUE(MakeIndexAndOpen({kTags[0]}, "")) << ErrorDetail;
  ASSERT_TRUE(Find("\xC9T"));
  EXPECT_EQ(getField(1), "\xC9T\xC9") << "the record reads back in 1252";
  ASSERT_TRUE(appendRecord({"\xC9M", "1"}));
  CloseAllTags();
  // 437: É 0x90, é 0x82; the keys sort by those bytes.
  EXPECT_EQ(CheckMdxTag(mdx, "NAME", bytesOrder),
            (std::vector<MdxEntry>{{padded("Z"), 1}, {padded("\x82t\x82"), 3}, {padded("\x90M"), 4}, {padded("\x90T\x90"), 2}}));
}

// Date keys: D tags hold Julian day numbers with a blank date (1e100) last; DTOS tags the
// YYYYMMDD text with a blank date (blanks) first.
TEST_F(MdxTest, DateTagsOrderAndFindDates) {
  SetDateStyle(0);
  const std::string log = dir.file("LOG.DBF");
  testing_support::createTable(log, {{"NAME", 'C', 10, 0, 0}, {"WHEN", 'D', 8, 0, 0}});
  table = log;
  use();
  mdx = dir.file("LOG.MDX");
  const std::string jan15 = DateFrom(2024, 1, 15);
  for (const auto& [n, d] : std::vector<std::pair<std::string, std::string>>{
           {"B", jan15}, {"C", BlankDate(DateStyle)}, {"A", DateFrom(1999, 12, 31)}, {"D", jan15}, {"E", DateFrom(2030, 6, 1)}})
    ASSERT_TRUE(appendRecord({n, d}));
  ASSERT_TRUE(MakeIndexAndOpen({{"WHEN", "WHEN", "", false, false},
                                {"WHENS", "DTOS(WHEN)", "", false, false},
                                {"WHENDESC", "WHEN", "", true, false}},
                               ""))
      << ErrorDetail;
  struct Case {
    const char* tag;
    std::string walk;  // names in key order
    std::string find;
    const char* found;  // name found, "" for none
  };
  const Case cases[] = {
      {"WHEN", "ABDEC", jan15, "B"},        {"WHEN", "ABDEC", DateFrom(2000, 1, 1), ""},
      {"WHENS", "CABDE", "20240115", "B"},  {"WHENS", "CABDE", "2030", "E"},
      {"WHENDESC", "CEBDA", jan15, "B"},    {"WHENDESC", "CEBDA", DateFrom(1999, 12, 31), "A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tag) + " " + c.find);
    SetOrderToTag(c.tag);
    std::string walk;
    for (GoTop(); !dEOF(); SKIP(1)) walk += getField(1);
    EXPECT_EQ(walk, c.walk);
    EXPECT_EQ(Find(c.find), *c.found != 0);
    EXPECT_EQ(dEOF() ? "" : getField(1), c.found);
  }
  // A replace that blanks a date moves its key to the end of the D tag.
  SetOrderToTag("WHEN");
  ASSERT_TRUE(Find(DateFrom(1999, 12, 31)));
  setField(2, BlankDate(DateStyle));
  Replace();
  ASSERT_EQ(ErrorCode, 0) << ErrorDetail;
  CloseAllTags();
  const auto doubles = [](const std::string& a, const std::string& b) {
    double x = 0, y = 0;
    std::memcpy(&x, a.data(), 8);
    std::memcpy(&y, b.data(), 8);
    return x < y ? -1 : x > y ? 1 : 0;
  };
  const auto entries = CheckMdxTag(mdx, "WHEN", doubles);
  ASSERT_EQ(entries.size(), 5u);
  double last = 0;
  std::memcpy(&last, entries.back().key.data(), 8);
  EXPECT_EQ(last, 1e100);
  EXPECT_TRUE(entries.back().record == 2 || entries.back().record == 3);
  EXPECT_EQ(CheckMdxTag(mdx, "WHENS", bytesOrder).front().key, "        ");
}

// Two work areas on one shared table act as two processes. While the second waits on a
// record, the first's appends split every tag's root; the second's replace must then start
// from the new roots, not from the tag headers it read before.
TEST_F(MdxTest, NoRecordIsWrittenWithoutTheIndexWriteLock) {
  use();
  ASSERT_TRUE(appendRecord({"AA", "1"}));
  ASSERT_TRUE(MakeIndex(kTags, ""));
  CloseAll();
  const auto savedWait = std::exchange(RegionLockWait, std::chrono::milliseconds(50));
  for (int area : {1, 2}) {
    Select(area);
    UseOptions options;
    options.alias = "P" + std::to_string(area);
    UseTable(table, options);
    SetIndexTo("");
    ASSERT_EQ(ErrorCode, 0) << ErrorDetail;
  }
  IndexHooks.LockSemaphore(true);  // area 2 holds the index for writing
  Select(1);
  ClearRecord();
  setField(1, "BB");
  ASSERT_TRUE(ALock());
  Append();
  EXPECT_EQ(ErrorCode, 1202);
  Unlock();
  EXPECT_EQ(RecCount(), 1) << "the refused append left no record";
  GO(1);
  ASSERT_TRUE(RLock());
  setField(1, "CC");
  Replace();
  EXPECT_EQ(ErrorCode, 1202);
  EXPECT_EQ(Peek(1, 1), "AA        ") << "the refused replace left the record";
  Unlock();
  Select(2);
  IndexHooks.LockSemaphore(false);
  Select(1);
  ASSERT_TRUE(appendRecord({"BB", "2"}));
  EXPECT_TRUE(Find("BB"));
  RegionLockWait = savedWait;
  CloseAll();
  use();
  SetIndexTo("");
  checkAllTags("after the refused writes");
}

// GO reads the record alone; a step after it starts from the record's key as the order
// stands then, whatever another area wrote in between. On a record the order's FOR
// condition leaves out, the order is at its end.
TEST_F(MdxTest, AStepAfterGoStartsFromTheRecordsPlaceInTheOrderAsItStandsThen) {
  use();
  for (const char* n : {"B", "D", "F"}) ASSERT_TRUE(appendRecord({n, "60"}));
  ASSERT_TRUE(appendRecord({"H", "5"}));
  ASSERT_TRUE(MakeIndex(kTags, ""));
  CloseAll();
  openShared(1);
  openShared(2);
  struct Case {
    const char* tag;
    std::int32_t record;
    int skip;
    const char* next;  // "": the end of the order
  };
  const Case cases[] = {
      {"NAME", 2, 1, "E"},  {"NAME", 2, -1, "C"}, {"NAMEDESC", 2, 1, "C"}, {"NAME", 3, 1, "G"},
      {"NAME", 1, -1, "A"}, {"NAME", 4, 1, ""},
  };
  int inserted = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tag) + " from record " + std::to_string(c.record) + " by " + std::to_string(c.skip));
    Select(2);
    SetOrderToTag(c.tag);
    GO(c.record);
    ASSERT_EQ(ErrorCode, 0) << ErrorDetail;
    EXPECT_FALSE(dEOF());
    if (inserted == 0) {
      // The other area's keys land on both sides of every record's place.
      Select(1);
      for (const char* n : {"A", "C", "E", "G"}) ASSERT_TRUE(appendRecord({n, "60"}));
      Select(2);
      inserted = 4;
    }
    SKIP(c.skip);
    ASSERT_EQ(ErrorCode, 0) << ErrorDetail;
    if (*c.next == 0)
      EXPECT_TRUE(c.skip > 0 ? dEOF() : dBOF());
    else
      EXPECT_EQ(getField(1), c.next);
  }
  SetOrderToTag("BIG");
  GO(4);
  EXPECT_EQ(getField(1), "H");
  EXPECT_TRUE(dEOF()) << "a record the order leaves out";
}

TEST_F(MdxTest, AReplaceSeesRootsAnotherAreaSplit) {
  use();
  for (const char* n : {"ZZ", "AA"}) appendRecord({n, "60"});
  ASSERT_TRUE(MakeIndex(kTags, ""));
  CloseAll();
  openShared(1);
  openShared(2);
  GO(1);
  ASSERT_TRUE(RLock());
  Select(1);
  for (int i = 0; i < 200; ++i) ASSERT_TRUE(appendRecord({"M" + std::to_string(i), std::to_string(i % 100)}));
  Select(2);
  setField(1, "YY");
  setField(2, "7");
  Replace();
  EXPECT_EQ(ErrorCode, 0) << ErrorDetail;
  Unlock();
  EXPECT_TRUE(Find("M199")) << "the second area sees the first's keys";
  Select(1);
  EXPECT_TRUE(Find("YY")) << "and the first the second's";
  CloseAll();
  use();
  checkAllTags("after two areas");
}

// Several processes append and replace on one shared table with four tags at once, the
// replaces moving keys in every tag; each process sees all the others' keys through its own
// index, and afterwards every tag holds exactly what a rebuild would.
TEST_F(MdxTest, ProcessesSharingATableKeepEveryTagWhole) {
  constexpr int kChildren = 8, kEach = 60;
  const std::string test = "MdxTest.ProcessesSharingATableKeepEveryTagWhole";
  auto letter = [](int c) { return std::string(1, static_cast<char>('A' + c)); };
  if (!testing_support::childRole().empty()) {
    table = testing_support::childArgs().at(0);
    const std::filesystem::path folder = std::filesystem::path(table).parent_path();
    use(false);
    SetIndexTo("");
    ASSERT_EQ(ErrorCode, 0) << ErrorDetail;
    const std::string me = testing_support::childRole();
    std::mt19937 random(static_cast<unsigned>(me[0]));
    for (int i = 0; i < kEach; ++i) {
      // The append lock is one attempt: wait while another process appends.
      bool appended = false;
      while (!appended) {
        appended = appendRecord({me + std::to_string(i), std::to_string(random() % 100)});
        ASSERT_EQ(ErrorCode, 0) << ErrorDetail;
        if (!appended) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      if (i % 2 == 0) continue;
      // Replace anyone's record, moving its key in every tag; the name keeps its first letter.
      GO(static_cast<std::int32_t>(1 + random() % RecCount()));
      if (!RLock()) continue;
      // A window re-reads the record under its lock; the index must stay whole either way.
      if (i % 4 == 1) GO(RecNo());
      setField(1, getField(1).substr(0, 1) + "R" + std::to_string(random() % 1000));
      setField(2, std::to_string(random() % 100));
      Replace();
      ASSERT_EQ(ErrorCode, 0) << me << " " << ErrorDetail;
      Unlock();
    }
    std::ofstream(folder / ("done." + me)).put('\n');
    // When everyone has written, every process's NAME order holds each letter kEach times.
    for (int c = 0; c < kChildren; ++c)
      while (!std::filesystem::exists(folder / ("done." + letter(c))))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    SetOrderToTag("NAME");
    for (int c = 0; c < kChildren; ++c) {
      int seen = 0;
      for (bool found = Find(letter(c)); found && !dEOF() && getField(1).starts_with(letter(c)); SKIP(1)) ++seen;
      EXPECT_EQ(seen, kEach) << me << " sees of " << letter(c) << " " << ErrorDetail;
    }
    return;
  }
  use();
  ASSERT_TRUE(MakeIndex(kTags, ""));
  CloseAll();
  std::vector<int> children;
  for (int c = 0; c < kChildren; ++c) children.push_back(testing_support::startChild(test, letter(c), {table}));
  for (int status : testing_support::waitChildren(children, std::chrono::seconds(25))) EXPECT_EQ(status, 0);
  use();
  EXPECT_EQ(RecCount(), kChildren * kEach);
  checkAllTags("after the processes");
  EXPECT_FALSE(std::filesystem::exists(dir.file("PEOPLE.@S@")));
}

// A find looks through the nodes it holds while the index stands as it last saw it. One that
// lands on a record whose key is no longer the one it sought (another process's post under
// way, its record written before the find looked at it) asks again through the read bracket,
// which waits for that writer; after another's post a find or a nearest seek reads the index
// anew.
TEST_F(MdxTest, AFindThroughTheNodesHeldAsksTheIndexOnceAnotherProcessWrites) {
  use();
  for (const char* name : {"AA", "BB"}) ASSERT_TRUE(appendRecord({name, "1"}));
  ASSERT_TRUE(MakeIndex(kTags, ""));
  CloseAll();
  const auto savedWait = std::exchange(RegionLockWait, std::chrono::milliseconds(50));
  openShared(1);
  openShared(2);
  Select(1);
  SetOrderToTag("NAME");
  ASSERT_TRUE(Find("BB"));
  Select(2);
  IndexHooks.LockSemaphore(true);  // the writer holds the index, its mark not yet written
  {
    std::fstream file(table, std::ios::in | std::ios::out | std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), {});
    file.seekp(static_cast<std::streamoff>(bytes.find("BB        ")));
    file.write("ZZ", 2);
  }
  Select(1);
  EXPECT_FALSE(Find("BB"));
  EXPECT_EQ(ErrorCode, 1202) << "the find waited for the writer";
  Select(2);
  IndexHooks.LockSemaphore(false);
  RegionLockWait = savedWait;
  // The other's post done, the nodes held are old: the find reads the index anew.
  GO(1);
  ASSERT_TRUE(RLock());
  setField(1, "YY");
  Replace();
  ASSERT_EQ(ErrorCode, 0) << ErrorDetail;
  Unlock();
  Select(1);
  EXPECT_TRUE(SeekNearest("Y", false));
  EXPECT_EQ(RecNo(), 1);
  EXPECT_TRUE(Find("YY"));
  EXPECT_EQ(RecNo(), 1);
  EXPECT_FALSE(Find("AA"));
}

// Keys appended to a table held exclusively wait, and are settled when the tag is next used:
// built anew when they are at least as many as the tag's items, inserted one by one
// otherwise. Either way every tag holds exactly what a rebuild makes: equal keys in record
// order, a unique tag's first record of each key, a FOR tag's members.
TEST_F(MdxTest, DeferredKeysSettleToWhatARebuildMakes) {
  std::vector<TTagDef> tags = kTags;
  tags.push_back({"UNAME", "NAME", "", false, true});
  struct Case {
    int before, appended, flushEvery;
    const char* what;
  } cases[] = {
      {0, 3000, 0, "into an empty table"},
      {300, 3000, 0, "built anew over old items"},
      {3000, 300, 0, "inserted among old items"},
      {300, 3000, 700, "settled at each flush, then inserted"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CloseAll();
    testing_support::createTable(table, {{"NAME", 'C', 10, 0, 0}, {"AMOUNT", 'N', 10, 2, 0}});
    std::filesystem::remove(mdx);
    use();
    std::mt19937 random(static_cast<unsigned>(c.before + c.appended + c.flushEvery));
    const auto add = [&] { return appendRecord({name(random, 40), std::to_string(random() % 100)}); };
    for (int i = 0; i < c.before; ++i) ASSERT_TRUE(add());
    ASSERT_TRUE(MakeIndexAndOpen(tags, "")) << ErrorDetail;
    for (int i = 1; i <= c.appended; ++i) {
      ASSERT_TRUE(add()) << ErrorDetail;
      if (c.flushEvery > 0 && i % c.flushEvery == 0) FlushIndex();
    }
    CloseAllTags();
    ASSERT_EQ(ErrorCode, 0) << ErrorDetail;
    EXPECT_FALSE(IndexUnfinished(mdx));
    std::map<std::string, std::vector<MdxEntry>> settled;
    for (const TTagDef& def : tags) settled[def.name] = CheckMdxTag(mdx, def.name, order(def.name));
    checkAllTags("settled");
    ASSERT_TRUE(MakeIndex(tags, "")) << ErrorDetail;
    for (const TTagDef& def : tags) EXPECT_EQ(settled[def.name], CheckMdxTag(mdx, def.name, order(def.name))) << def.name;
    EXPECT_EQ(settled["UNAME"].size(), 40u);
  }
}

// A seek, a move, an order change or a replace in the middle of a bulk append sees the
// records appended a moment ago, and the appends go on after it.
TEST_F(MdxTest, ReadsAndReplacesAmidADeferredAppendSeeTheNewRecords) {
  use();
  ASSERT_TRUE(MakeIndexAndOpen(kTags, "")) << ErrorDetail;
  std::mt19937 random(5);
  const auto bulk = [&](int n) {
    for (int i = 0; i < n; ++i) ASSERT_TRUE(appendRecord({name(random, 300), std::to_string(random() % 100)}));
  };
  bulk(1500);
  ASSERT_TRUE(appendRecord({"NEWEST", "75"}));
  const std::int32_t newest = RecNo();
  GoTop();
  EXPECT_TRUE(Find("NEWEST"));
  EXPECT_EQ(RecNo(), newest);
  bulk(500);
  ASSERT_TRUE(appendRecord({"A", "20"}));  // the smallest name
  const std::int32_t moving = RecNo();
  SetOrderToTag("BIG");  // not yet a member
  EXPECT_FALSE(Find("A"));
  GO(moving);
  setField(1, "B");
  setField(2, "90");
  Replace();
  ASSERT_EQ(ErrorCode, 0) << ErrorDetail;
  EXPECT_TRUE(Find("B"));
  EXPECT_EQ(RecNo(), moving);
  SetOrderToTag("NAME");
  EXPECT_FALSE(Find("A"));
  GoTop();
  EXPECT_EQ(RecNo(), moving);
  bulk(500);
  // A step from a record just appended starts from its place in the order.
  ASSERT_TRUE(appendRecord({"ZZZZ", "1"}));
  SKIP(1);
  EXPECT_TRUE(dEOF());
  SetOrderToTag("AMT");
  std::int32_t walked = 0;
  for (GoTop(); !dEOF(); SKIP(1)) ++walked;
  EXPECT_EQ(walked, RecCount());
  // Every tag settled by its use: the close still ends the update the appends kept open.
  for (const TTagDef& def : kTags) SetOrderToTag(def.name), GoTop();
  CloseAllTags();
  EXPECT_FALSE(IndexUnfinished(mdx));
  checkAllTags("after the appends");
}

// A settle the disk cannot hold raises 101 and leaves the index marked for a rebuild, never
// a tag that silently lacks keys. The file size limit stands in for a full disk.
TEST_F(MdxTest, ASettleThatFailsLeavesTheIndexMarked) {
  use();
  ASSERT_TRUE(MakeIndexAndOpen(kTags, "")) << ErrorDetail;
  std::mt19937 random(3);
  for (int i = 0; i < 3000; ++i) ASSERT_TRUE(appendRecord({name(random, 3000), std::to_string(random() % 100)}));
  {
    testing_support::FileSizeLimit full(std::filesystem::file_size(table) + 4096);  // the table fits, the settled tags do not
    CloseAllTags();
  }
  const std::uint16_t code = ErrorCode;
  EXPECT_EQ(code, 101) << ErrorDetail;
  EXPECT_TRUE(IndexUnfinished(mdx));
  SetIndexTo("");
  EXPECT_EQ(ErrorCode, 222) << ErrorDetail;
  ErrorCode = 0;
  ASSERT_TRUE(MakeIndex(kTags, "")) << ErrorDetail;
  checkAllTags("rebuilt");
}

// An exclusive table keeps its appended keys pending and changed nodes in memory until a
// flush: a process killed before it leaves the index marked unfinished (refused until
// rebuilt), never lacking keys and trusted; one killed after it leaves every tag whole.
TEST_F(MdxTest, AnExclusiveTableKilledBeforeItsFlushLeavesTheIndexMarked) {
  const std::string test = "MdxTest.AnExclusiveTableKilledBeforeItsFlushLeavesTheIndexMarked";
  if (testing_support::childRole() == "appender") {
    const std::vector<std::string> args = testing_support::childArgs();
    table = args.at(1);
    use();
    SetIndexTo("");
    std::mt19937 random(9);
    for (int i = 0; i < 400; ++i) ASSERT_TRUE(appendRecord({name(random, 60), std::to_string(random() % 100)}));
    if (args.at(0) == "flush") FlushIndex();
    ASSERT_EQ(ErrorCode, 0) << ErrorDetail;
    ::raise(SIGKILL);
  }
  use();
  ASSERT_TRUE(MakeIndex(kTags, "")) << ErrorDetail;
  CloseAll();
  for (const std::string when : {"held", "flush"}) {
    SCOPED_TRACE(when);
    const int child = testing_support::startChild(test, "appender", {when, table});
    ASSERT_EQ(testing_support::waitChild(child), 128 + SIGKILL);
    EXPECT_EQ(IndexUnfinished(mdx), when == "held");
    use();
    SetIndexTo("");
    if (when == "held") {
      EXPECT_EQ(ErrorCode, 222) << ErrorDetail;
      ErrorCode = 0;
      ASSERT_TRUE(MakeIndex(kTags, "")) << ErrorDetail;
    } else {
      EXPECT_EQ(ErrorCode, 0) << ErrorDetail;
      CloseAllTags();
      checkAllTags("after the flush");
    }
    CloseAll();
  }
}

}  // namespace
}  // namespace qn
