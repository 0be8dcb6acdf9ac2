/*
 * Checks SplitMemoLines on hard cuts, word wrap and the line limit. It then runs Locate over a
 * dBase IV memo table to see memo search find text across soft breaks. shape reduces each line to
 * its length and end, so the cases read compactly. The word-wrap test sets the globals and
 * restores them afterwards.
 */
#include "engine/storage/memo_lines.h"

#include "engine/storage/locate.h"
#include "engine/storage/memo.h"
#include "engine/storage/memo_testing.h"
#include "engine/storage/runtime.h"
#include "engine/storage/work_area.h"

namespace {

using namespace qn;

std::vector<std::pair<std::size_t, char>> shape(const std::vector<MemoLine>& lines) {
  std::vector<std::pair<std::size_t, char>> result;
  for (const auto& line : lines) result.emplace_back(line.text.size(), line.end);
  return result;
}

TEST(MemoLinesTest, SplitsAtReturnsAndFullLines) {
  using Shape = std::vector<std::pair<std::size_t, char>>;
  struct Case {
    std::string text;
    Shape lines;
  };
  const std::string full(254, 'a');
  const Case cases[] = {
      {"", {}},
      {std::string(300, 'a'), {{254, kSoftReturn}, {46, kHardReturn}}},
      {"one\r\ntwo\rthree\x8d\nfour", {{3, kHardReturn}, {3, kHardReturn}, {5, kSoftReturn}, {4, kHardReturn}}},
      {full + "\r\nnext", {{254, kHardReturn}, {4, kHardReturn}}},  // a full line keeps its return
      {full, {{254, kHardReturn}}},
      {"\r\n\r\n", {{0, kHardReturn}, {0, kHardReturn}}},
  };
  for (const auto& c : cases) EXPECT_EQ(shape(SplitMemoLines(c.text)), c.lines) << c.text.substr(0, 20);
  std::string joined;
  for (const auto& line : SplitMemoLines(std::string(600, 'b') + "x")) joined += line.text;
  EXPECT_EQ(joined, std::string(600, 'b') + "x");  // no character lost
  // 600 characters would make three lines; the limit stops at 2.
  EXPECT_EQ(SplitMemoLines(std::string(600, 'c'), 2).size(), 2u);
  EXPECT_EQ(SplitMemoLines("a\rb\rc\r", 2).size(), 2u);
}

TEST(MemoLinesTest, WordWrapCutsAfterTheLastBlankAndJoinsSingleReturns) {
  struct Case {
    std::string text;
    std::vector<std::string> lines;  // text, then "|" and H or S for the line end
  };
  const Case cases[] = {
      {"aaaa bbbb cccc", {"aaaa |S", "bbbb |S", "cccc|H"}},
      {"aaaaaa   bbb", {"aaaaaa |S", "bbb|H"}},              // blanks after the cut are dropped
      {"aaaaaaaaaaaa", {"aaaaaaa|S", "aaaaa|H"}},            // no blank: cut at the width
      {"one\r\ntwo", {"one two|H"}},                         // a single return flows on
      {"one\r\n\r\ntwo", {"one|H", "|H", "two|H"}},         // a paragraph break ends the line
      {"end\r\n", {"end|H"}},
  };
  // Both globals are shared state, put back after the loop so that later tests split without wrap.
  const bool savedWrap = std::exchange(MemoWordWrap, true);
  const std::size_t savedWidth = std::exchange(MemoWrapWidth, std::size_t{6});
  for (const auto& c : cases) {
    std::vector<std::string> got;
    for (const auto& line : SplitMemoLines(c.text)) got.push_back(line.text + (line.end == kHardReturn ? "|H" : "|S"));
    EXPECT_EQ(got, c.lines) << c.text;
  }
  MemoWordWrap = savedWrap;
  MemoWrapWidth = savedWidth;
}

class MemoLocateTest : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    AnsiTables = true;
    StartMemo();
    memo_testing::createMemoTable(dir.file("notes.dbf"), memo::Format::DBase4);
    USE(dir.file("notes.dbf"));
  }
  void add(const std::string& name, const std::string& memo) {
    const std::int32_t block = memo_testing::writeMemo(memo);
    ASSERT_TRUE(testing_support::appendRecord({name, std::to_string(block)}));
  }
};

TEST_F(MemoLocateTest, FindsTextInMemosAcrossSoftBreaks) {
  add("plain", "nothing here\r\nat all");
  // The first line holds 250 dots and "need", and the second begins "le"; only the soft join finds
  // "needle".
  add("broken", std::string(250, '.') + "needle in the hay");  // "needle" spans the full line
  add("upper", "first line\r\nA Haystack");
  EXPECT_TRUE(Locate("NOTES", {"needle"}, false, false));
  EXPECT_EQ(testing_support::getField(1), "broken");
  // Upper-casing the memo lets "A Haystack" match "HAYSTACK"; without it the next search fails.
  EXPECT_TRUE(Locate("NOTES", {"HAYSTACK"}, true, false));
  EXPECT_EQ(testing_support::getField(1), "upper");
  EXPECT_FALSE(Locate("NOTES", {"HAYSTACK"}, false, false));
  // The hard return between "here" and "at" is not joined, so the phrase is not found.
  EXPECT_FALSE(Locate("NOTES", {"here at"}, false, false));  // a return is no soft break
  // The first memo written sits at block 1.
  EXPECT_TRUE(MemoContains(1, "at all", false));
  // Block 0 names no memo, so not even the empty string is found.
  EXPECT_FALSE(MemoContains(0, "", false));
}

}  // namespace
