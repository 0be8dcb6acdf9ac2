/*
 * Exercises FreeChain against a scratch dBase IV memo file built block by block. make writes the
 * header word and one 8-byte link at the first block of each run, and runAt and head read them
 * back after Store. Each test loads the chain, changes it through Take or Release, and stores it
 * with the file's length as the end. Some tests then load a second chain to see that the stored
 * chain reads back whole.
 */
#include "engine/storage/memo_free_chain.h"

#include "tests/testing.h"

namespace {

using namespace qn::memo;
using Bytes = std::vector<std::uint8_t>;

// A dBase IV memo file of `blocks` 512-byte blocks whose header heads the given runs.
class FreeChainTest : public ::testing::Test {
 protected:
  void make(std::uint32_t blocks, std::uint32_t head, const std::vector<std::pair<std::uint32_t, FreeRun>>& runs) {
    ASSERT_EQ(file.create(dir.file("M.DBT"), os::Share::DenyNone), 0);
    // The zeros go first so the file is `blocks` blocks long before the header word and the links
    // overwrite parts of it.
    ASSERT_EQ(file.writeAt(0, Bytes(std::size_t{blocks} * 512, 0)), 0);
    ASSERT_EQ(file.writeAt(0, EncodeNextFree(Format::DBase4, head)), 0);
    for (const auto& [block, run] : runs) ASSERT_EQ(file.writeAt(std::uint64_t{block} * 512, run.Encode()), 0);
  }
  FreeRun runAt(std::uint32_t block) {
    std::array<std::uint8_t, 8> bytes{};
    std::size_t got = 0;
    file.readAt(std::uint64_t{block} * 512, bytes, got);
    return FreeRun::Decode(bytes);
  }
  std::uint32_t head() {
    std::array<std::uint8_t, 4> bytes{};
    std::size_t got = 0;
    file.readAt(0, bytes, got);
    return DecodeNextFree(Format::DBase4, bytes);
  }
  testing_support::ScratchDir dir;
  os::File file;
  FreeChain chain{Format::DBase4, 512};
};

TEST_F(FreeChainTest, TakesTheFirstRunThatFitsAndSplitsIt) {
  // Chain 3 (2 blocks) then 6 (5 blocks, 6..10), ending at 20. Take(3) skips the run at 3 and
  // takes 6..8, leaving 9..10. Take(2) empties the run at 3, and Take(5) finds only the 2 blocks
  // at 9.
  make(20, 3, {{3, {6, 2}}, {6, {20, 5}}});
  ASSERT_EQ(chain.Load(file, 20), 0);
  EXPECT_EQ(chain.Take(3), 6u);  // the run at 3 is too short
  EXPECT_EQ(chain.Take(2), 3u);  // and now fits exactly
  EXPECT_EQ(chain.Take(5), 0u);
  ASSERT_EQ(chain.Store(file, 20), 0);
  EXPECT_EQ(head(), 9u);
  EXPECT_EQ(runAt(9).next, 20u);
  EXPECT_EQ(runAt(9).blocks, 2u);
}

TEST_F(FreeChainTest, ReleasedRunsJoinTheChainInOrderAndMerge) {
  // A head equal to the file's 30 blocks is the end itself, so the chain loads empty.
  make(30, 30, {});
  ASSERT_EQ(chain.Load(file, 30), 0);
  EXPECT_TRUE(chain.runs().empty());
  EXPECT_TRUE(chain.Release(10, 2));
  EXPECT_TRUE(chain.Release(4, 2));
  // The runs 4..5 and 10..11 both touch 6..9, so the three become one run of 8 blocks.
  EXPECT_TRUE(chain.Release(6, 4));  // fills the gap: one run 4..11
  EXPECT_TRUE(chain.Release(20, 1));
  EXPECT_FALSE(chain.Release(11, 2));  // overlaps
  // Blocks 3..4 overlap the run that starts at 4.
  EXPECT_FALSE(chain.Release(3, 2));
  EXPECT_FALSE(chain.Release(0, 1));   // the header
  // Blocks 29..30 reach block 30, one past a 30-block file.
  EXPECT_FALSE(chain.Release(29, 2));  // past the end
  ASSERT_EQ(chain.Store(file, 30), 0);
  EXPECT_EQ(head(), 4u);
  EXPECT_EQ(runAt(4).blocks, 8u);
  EXPECT_EQ(runAt(4).next, 20u);
  EXPECT_EQ(runAt(20).next, 30u);
  FreeChain again{Format::DBase4, 512};
  ASSERT_EQ(again.Load(file, 30), 0);
  EXPECT_EQ(again.runs().size(), 2u);
}

TEST_F(FreeChainTest, TheChainEndsBeforeALinkItCannotTrust) {
  // A memo's block header read as a link, standing for a run whose block really holds a memo.
  const FreeRun memoHeader = FreeRun::Decode(Dbt4BlockHeader{40}.Encode());
  struct Case {
    const char* what;
    std::uint32_t head;
    std::vector<std::pair<std::uint32_t, FreeRun>> runs;
    // `kept` lists the runs that survive the load; every case sets the file to 10 blocks.
    std::vector<std::uint32_t> kept;  // the first block of each run still in the chain
  };
  const Case cases[] = {
      {"loops back", 3, {{3, {5, 1}}, {5, {3, 1}}}, {3}},
      {"points at itself", 3, {{3, {3, 1}}}, {}},
      {"into the header", 0, {}, {}},
      {"run past the end", 8, {{8, {20, 5}}}, {}},
      {"empty run", 3, {{3, {20, 0}}}, {}},
      {"overlapping runs", 3, {{3, {4, 3}}, {4, {20, 1}}}, {}},
      {"the head names a memo", 3, {{3, memoHeader}}, {}},
      {"the last link names a memo", 2, {{2, {5, 1}}, {5, {7, 1}}, {7, memoHeader}}, {2, 5}},
  };
  for (const auto& c : cases) {
    make(10, c.head, c.runs);
    ASSERT_EQ(chain.Load(file, 10), 0) << c.what;
    std::vector<std::uint32_t> kept;
    for (const auto& run : chain.runs()) kept.push_back(run.block);
    EXPECT_EQ(kept, c.kept) << c.what;
    // However the chain was cut, its end is taken as the file's end and not as a link found on
    // disk.
    EXPECT_EQ(chain.recordedEnd(), 10u) << c.what << ": a cut chain claims no lost blocks";
    // Stored again, the chain holds just those runs and ends at the file's end.
    ASSERT_EQ(chain.Store(file, 10), 0);
    FreeChain again{Format::DBase4, 512};
    ASSERT_EQ(again.Load(file, 10), 0);
    EXPECT_EQ(again.runs().size(), kept.size()) << c.what;
    EXPECT_EQ(again.recordedEnd(), 10u) << c.what;
    // After Store the header names the first kept run, or the end, 10, when none is kept.
    EXPECT_EQ(head(), kept.empty() ? 10u : kept.front()) << c.what;
    // Closing lets the next case's make create the file afresh.
    file.close();
  }
}

TEST_F(FreeChainTest, KeepsAtMostAHundredRuns) {
  std::vector<std::pair<std::uint32_t, FreeRun>> runs;
  // 120 one-block runs at blocks 1, 3, …, 239, each linking to the next. The 100th starts at 1 +
  // 2·99 = 199, so after Store its link points at the end, 250.
  for (std::uint32_t i = 0; i < 120; ++i) runs.push_back({1 + 2 * i, {3 + 2 * i, 1}});
  make(250, 1, runs);
  ASSERT_EQ(chain.Load(file, 250), 0);
  EXPECT_EQ(chain.runs().size(), FreeChain::kMaxRuns);
  ASSERT_EQ(chain.Store(file, 250), 0);
  EXPECT_EQ(runAt(199).next, 250u);
}

}  // namespace
