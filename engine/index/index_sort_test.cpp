/*
 * Tests KeySorter against a model. Random keys of each type are added with their record numbers,
 * and std::sort of the same pairs under the tag's order, then by record, gives the expected drain.
 * runsSpilled checks that any budget below kSortMemory spills. The fixture points TMPDIR at the
 * test's folder, so the folder being empty after each drain shows the spill file kept no name. A
 * second test caps the file size so that a spill write fails, then checks the raised code and that
 * no file remains.
 */
#include "engine/index/index_sort.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <random>

#include "engine/index/num_key.h"
#include "engine/storage/runtime.h"
#include "platform/os/errors.h"
#include "tests/file_size_limit.h"
#include "tests/testing.h"

namespace qn::mdx {
namespace {

// The defaulted == lets a whole drained vector be checked against the model in one EXPECT_EQ.
struct Pair {
  std::string key;
  std::uint32_t record;
  bool operator==(const Pair&) const = default;
};

const auto* bytes(const std::string& s) { return reinterpret_cast<const std::uint8_t*>(s.data()); }

// Reads a 'D' key's eight bytes back as the double that randomKey copied in, in host byte order.
double date(const std::string& key) {
  double d = 0;
  std::memcpy(&d, key.data(), 8);
  return d;
}

// The tag's order as the tree comparison has it.
int order(char type, bool descending, const std::string& a, const std::string& b) {
  // Descending swaps the operands instead of negating a result, so equal keys still give 0 and the
  // tie falls to ascending record number.
  const std::string& x = descending ? b : a;
  const std::string& y = descending ? a : b;
  if (type == 'N') return CompareNumKeys(bytes(x), bytes(y));
  if (type == 'D') return CompareDoubles(date(x), date(y));
  return x.compare(y);
}

// Keys with many duplicates; character keys share their first eight bytes often, so the
// comparison past them matters.
std::string randomKey(char type, std::mt19937& random) {
  if (type == 'N') {
    // 2001 steps of 1/8, from -125 to 125, so most keys repeat within 3000 adds.
    const TNumKey k = NumKeyFromDouble(static_cast<double>(static_cast<int>(random() % 2001) - 1000) / 8, 3);
    return std::string(reinterpret_cast<const char*>(k.data()), k.size());
  }
  if (type == 'D') {
    // About one key in ten is 1e100, the blank-date value of julian.h. Some are -0.0 or 0.0, so
    // the sorter meets both zeros. The rest fall on 400 days from 2450000.
    const double day = random() % 10 == 0 ? 1e100 : random() % 20 == 0 ? -0.0 : random() % 20 == 0 ? 0.0 : 2450000.0 + random() % 400;
    std::string k(8, '\0');
    std::memcpy(k.data(), &day, 8);
    return k;
  }
  // Half the keys share "SMITH & ". The others are one of three letters and seven blanks. Four
  // tail bytes of 'x' or 0xE9 follow. std::string::compare orders 0xE9 above 'x' as an unsigned
  // byte, and the sorter must agree.
  std::string k = random() % 2 ? "SMITH & " : std::string(1, static_cast<char>('A' + random() % 3)) + "       ";
  for (int i = 0; i < 4; ++i) k += static_cast<char>(random() % 2 ? 'x' : '\xE9');
  return k;
}

// The key is copied into a string inside the callback, because the view is valid only during the
// call.
std::vector<Pair> drained(KeySorter& sorter) {
  std::vector<Pair> out;
  sorter.drain([&](std::string_view key, std::uint32_t record) { out.push_back({std::string(key), record}); });
  return out;
}

// Spill files go to the test's own folder.
class SorterTest : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // An unset TMPDIR is saved as empty, and TearDown unsets it again.
    saved_ = getenv("TMPDIR") ? getenv("TMPDIR") : "";
    // The sorter's temporary file is expected under TMPDIR, so a file that kept a name would show
    // up in dir.
    setenv("TMPDIR", dir.path().c_str(), 1);
  }
  void TearDown() override {
    if (saved_.empty()) unsetenv("TMPDIR");
    else setenv("TMPDIR", saved_.c_str(), 1);
    EngineTest::TearDown();
  }
  bool tempEmpty() const { return std::filesystem::is_empty(dir.path()); }

  std::string saved_;
};

TEST_F(SorterTest, DrainsInTheTagOrderThenByRecordWithAndWithoutSpills) {
  struct Case {
    char type;
    std::uint16_t length;
    bool descending;
    std::size_t memory;
    // 3000 keys fit within kSortMemory, so only the cases with a smaller budget spill.
    std::uint32_t count = 3000;
    bool ascending = false;  // records added in ascending order (as a build adds them)
  };
  // The last cases spill runs longer than one read of the merge, of keys that repeat in
  // runs of their own and across runs.
  const Case cases[] = {
      {'C', 12, false, kSortMemory}, {'C', 12, true, kSortMemory}, {'C', 12, false, 1000}, {'C', 12, true, 1000},
      {'N', 12, false, 1000},        {'N', 12, true, kSortMemory}, {'D', 8, false, 1000},  {'D', 8, true, 1000},
      {'C', 3, false, 0},            {'C', 12, false, 1000, 3000, true},
      {'C', 12, false, 200'000, 60'000, true}, {'C', 12, true, 200'000, 60'000, true},
      {'N', 12, false, 200'000, 60'000, true}, {'C', 12, false, 200'000, 60'000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.type) + (c.descending ? " descending" : "") + " memory " + std::to_string(c.memory) +
                 " count " + std::to_string(c.count) + (c.ascending ? " ascending" : ""));
    // The seed depends on length and memory, so each case replays the same keys on every run.
    std::mt19937 random(c.length + c.memory);
    KeyLayout layout = LayoutFor(c.type, c.length);
    KeySorter sorter(layout, c.descending, c.memory);
    std::vector<Pair> model;
    std::vector<std::uint32_t> records(c.count);
    for (std::uint32_t i = 0; i < records.size(); ++i) records[i] = i + 1;
    // Shuffled record numbers put equal keys out of record order, so the sorter's record tie-break
    // is tested.
    if (!c.ascending) std::shuffle(records.begin(), records.end(), random);  // equal keys out of record order
    for (std::uint32_t record : records) {
      // Keys are cut to the layout's length, so the model holds the same bytes the sorter keeps.
      const std::string key = randomKey(c.type, random).substr(0, c.length);
      model.push_back({key, record});
      sorter.add(key, record);
    }
    std::sort(model.begin(), model.end(), [&](const Pair& a, const Pair& b) {
      const int k = order(c.type, c.descending, a.key, b.key);
      return k != 0 ? k < 0 : a.record < b.record;
    });
    EXPECT_EQ(drained(sorter), model);
    // Spilling happens exactly when the budget is below kSortMemory: every small-budget case
    // overflows, and 3000 keys fit in the default.
    EXPECT_EQ(sorter.runsSpilled() > 0, c.memory < kSortMemory);
    EXPECT_TRUE(tempEmpty()) << "the spill file has no name";
    // Drained, the sorter starts afresh.
    sorter.add(model.back().key, 7);
    EXPECT_EQ(drained(sorter), (std::vector<Pair>{{model.back().key, 7}}));
  }
}

TEST_F(SorterTest, AFailedSpillWriteRaisesAndLeavesNoFile) {
  bool raised = false;
  {
    // 20000 keys of 40 bytes are 800,000 bytes, far beyond the 64 KiB budget, so runs must be
    // written while the file-size cap is in force. The try covers both add and drain, since either
    // may spill.
    testing_support::FileSizeLimit full(4096);
    KeySorter sorter(LayoutFor('C', 40), false, 64 * 1024);
    try {
      for (std::uint32_t n = 1; n <= 20000; ++n) sorter.add(std::string(40, static_cast<char>('A' + n % 26)), n);
      drained(sorter);
    } catch (const EQuenError&) {
      raised = true;
    }
  }
  EXPECT_TRUE(raised);
  // ErrorCode is the global the raise leaves set; the cap must surface as kDiskFull.
  EXPECT_EQ(ErrorCode, os::kDiskFull);
  EXPECT_TRUE(tempEmpty());
}

}  // namespace
}  // namespace qn::mdx
