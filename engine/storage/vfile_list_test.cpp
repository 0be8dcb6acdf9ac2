/*
 * Tests VFileList on its own, with no work area behind it. Each record is a short byte string
 * whose first byte is its key, and `order` joins all records with commas, so one string shows
 * where every record landed. The cases cover placement in each append mode, INSERTION at the
 * current record, rewrite moving a record only in the sorted modes, and the current number that
 * remove returns.
 */
#include "engine/storage/vfile_list.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using namespace qn;

// A record here is its key letter followed by a tag that tells equal keys apart.
VRecord rec(const std::string& text) { return VRecord(text.begin(), text.end()); }
// Only the first character is the key, so "B1" and "B2" have equal keys and their tags show where
// an equal-keyed record went.
std::string keyOf(const VRecord& r) { return std::string(1, static_cast<char>(r[0])); }
std::string order(const VFileList& list) {
  std::string out;
  for (const VRecord& r : list.records) out += (out.empty() ? "" : ",") + std::string(r.begin(), r.end());
  return out;
}

TEST(VFileListTest, NewRecordsArePlacedByTheAppendMode) {
  struct Case {
    LStatusType mode;
    std::vector<std::string> added;
    std::string order;
    std::int32_t lastNumber;  // the number the last record got
  } cases[] = {
      {LStatusType::FIFO, {"1", "2", "3"}, "1,2,3", 3},
      {LStatusType::LIFO, {"1", "2", "3"}, "3,2,1", 1},
      {LStatusType::ASCENDING, {"C", "A", "B"}, "A,B,C", 2},
      {LStatusType::DESCENDING, {"A", "C", "B"}, "C,B,A", 2},
      {LStatusType::ASCENDING, {"E", "A", "C", "B", "D"}, "A,B,C,D,E", 4},
      {LStatusType::DESCENDING, {"A", "E", "C", "D", "B"}, "E,D,C,B,A", 4},
      // Equal to the first key goes before it, equal to the last after it.
      {LStatusType::ASCENDING, {"B1", "D1", "B2", "D2"}, "B2,B1,D1,D2", 4},
      {LStatusType::DESCENDING, {"D1", "B1", "D2", "B2"}, "D2,D1,B1,B2", 4},
      // Equal keys inside: the halving stops at the middle record (3) and goes after it.
      {LStatusType::ASCENDING, {"A", "B1", "B2", "B3", "C", "Bx"}, "A,B1,B2,Bx,B3,C", 4},
  };
  for (const Case& c : cases) {
    VFileList list;
    std::int32_t number = 0;
    // The number from the previous add is passed back in as `current`; only INSERTION reads it.
    // For ASCENDING C,A,B: C gets 1. A is not above the first key C, so it gets 1. B lies between
    // A and C, and the halving stops with lo 1, so B goes after record 1 and gets 2.
    for (const std::string& r : c.added) number = list.add(rec(r), c.mode, number, keyOf);
    EXPECT_EQ(order(list), c.order) << static_cast<int>(c.mode) << " " << c.order;
    EXPECT_EQ(number, c.lastNumber) << c.order;
  }
}

TEST(VFileListTest, InsertionTakesTheCurrentPlace) {
  struct Case {
    std::int32_t current;
    std::string order;
    std::int32_t number;
  } cases[] = {{0, "N,A,B,C", 1}, {1, "N,A,B,C", 1}, {2, "A,N,B,C", 2}, {3, "A,B,N,C", 3}, {4, "A,B,C,N", 4},
               {9, "A,B,C,N", 4}};
  for (const Case& c : cases) {
    VFileList list;
    // FIFO ignores `current`, so every case starts from A,B,C.
    for (const char* r : {"A", "B", "C"}) list.add(rec(r), LStatusType::FIFO, 0, keyOf);
    // Current 0 and 1 both put the record first. Current 9 is capped at count + 1 = 4, which
    // places it after record 3, so it gets number 4.
    EXPECT_EQ(list.add(rec("N"), LStatusType::INSERTION, c.current, keyOf), c.number) << c.current;
    EXPECT_EQ(order(list), c.order) << c.current;
  }
}

TEST(VFileListTest, RewriteMovesARecordWhoseKeyChangedInSortedModesOnly) {
  VFileList list;
  for (const char* r : {"A", "B", "C"}) list.add(rec(r), LStatusType::ASCENDING, 0, keyOf);
  // A is taken out, leaving B,C. D is not below the last key C, so it goes after record 2 and gets
  // number 3.
  EXPECT_EQ(list.rewrite(1, rec("D"), LStatusType::ASCENDING, keyOf), 3);
  EXPECT_EQ(order(list), "B,C,D");
  // FIFO writes in place and never calls keyOf.
  EXPECT_EQ(list.rewrite(1, rec("Z"), LStatusType::FIFO, keyOf), 1);
  EXPECT_EQ(order(list), "Z,C,D");

  const RecordKey failing = [](const VRecord&) -> std::string { throw std::runtime_error("key"); };
  // The erase has already happened when keyOf throws inside add. The catch puts C back at record
  // 2, even though the list is not in key order.
  EXPECT_THROW(list.rewrite(2, rec("A"), LStatusType::ASCENDING, failing), std::runtime_error);
  EXPECT_EQ(order(list), "Z,C,D") << "a failed rewrite keeps the old record in its place";
}

TEST(VFileListTest, RemoveMakesTheNextRecordCurrent) {
  VFileList list;
  for (const char* r : {"A", "B", "C"}) list.add(rec(r), LStatusType::FIFO, 0, keyOf);
  // min(2, 2) = 2 gives the next record, C. Then min(2, 1) = 1 gives the new last, and min(1, 0) =
  // 0 when the list is empty.
  EXPECT_EQ(list.remove(2), 2);
  EXPECT_EQ(order(list), "A,C");
  EXPECT_EQ(list.remove(2), 1) << "the last removed: the new last is current";
  EXPECT_EQ(list.remove(1), 0);
  EXPECT_TRUE(list.records.empty());
}

}  // namespace
