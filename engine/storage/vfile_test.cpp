/*
 * Drives virtual files through the engine's public commands. Each case opens WORK as a linked list
 * in area 1 over a 16-byte buffer owned by the fixture, defines NAME and ID, and sets a key maker
 * that reads NAME. appendRecord puts records in; GO, SKIP, getField and Deleted read them back.
 * The cases cover placement by mode, Replace moving records, refusals of mode changes and sorts,
 * navigation past hidden records, the delete flag, SnipRec, AddStru checks, and the 215 and 1100
 * guards.
 */
#include "engine/storage/vfile.h"

#include <array>

#include "engine/storage/field_access.h"
#include "engine/storage/navigation.h"
#include "engine/storage/record_commands.h"
#include "engine/storage/runtime.h"
#include "engine/storage/work_area.h"
#include "tests/testing.h"

namespace {

using namespace qn;
using testing_support::appendRecord;
using testing_support::getField;
using testing_support::setField;

// Typed record: deletion flag, NAME C(4) at 1 (5 bytes), ID N(5) at 6 (4 bytes), 6 spare.
constexpr std::uint16_t kRecordSize = 16;

class VFileTest : public testing_support::EngineTest {
 protected:
  // The typed record that every field read and write goes through; USE zeroes it when the file
  // opens.
  std::array<std::uint8_t, kRecordSize> buffer{};

  void SetUp() override {
    EngineTest::SetUp();
    // Without the hook, a virtual USE fails with 1101 before any area is made.
    StartVirtualFiles();
  }

  // Opens "WORK" in area 1 with the given mode words; sorted by NAME, read from the area.
  void open(const std::string& words = "") {
    Select(1);
    // USE first closes whatever area 1 holds, so repeated opens in a loop each start empty. The
    // mode words follow "list " and are found once the command is upper-cased.
    USE("work linked list " + words, buffer.data(), kRecordSize);
    ASSERT_EQ(ErrorCode, 0);
    AddStru({{"name", 'C', 4, 0, 1}, {"id", 'N', 5, 0, 6}});
    ASSERT_EQ(ErrorCode, 0);
    // The key maker reads the area's typed record, not a record passed to it.
    Set_VFileKey_To([] { return FieldAsText(1); });
  }
  void add(const std::vector<std::string>& names) {
    // ID is set to the record count plus one, so each record carries its append order.
    for (const std::string& name : names) ASSERT_TRUE(appendRecord({name, std::to_string(RecCount() + 1)}));
  }
  // NAME of every record in record-number order, "-" after a deleted one.
  std::string names() {
    std::string out;
    for (std::int32_t n = 1; n <= RecCount(); ++n) {
      // GO loads each record into the buffer, so both getField and Deleted read that record.
      GO(n);
      if (!out.empty()) out += ',';
      out += getField(1);
      if (Deleted()) out += '-';
    }
    return out;
  }
  // NAME of the records a walk from the top visits.
  std::string walk() {
    std::string out;
    // SKIP passes records that HideDeleted hides, so walk lists only the visible ones.
    for (GoTop(); !dEOF(); SKIP(1)) out += getField(1);
    return out;
  }
};

TEST_F(VFileTest, AppendPlacesRecordsByTheModeOfTheUseCommand) {
  struct Case {
    std::string words;
    std::vector<std::string> added;
    std::string order;
  } cases[] = {
      {"", {"1", "2", "3"}, "1,2,3"},
      {"to heap fifo", {"1", "2", "3"}, "1,2,3"},
      {"lifo", {"1", "2", "3"}, "3,2,1"},
      {"ascending", {"C", "A", "B"}, "A,B,C"},
      {"descending", {"C", "A", "B"}, "C,B,A"},
  };
  for (const Case& c : cases) {
    open(c.words);
    add(c.added);
    EXPECT_EQ(names(), c.order) << c.words;
  }
}

TEST_F(VFileTest, AppendLeavesTheNewRecordCurrentAndInTheTypedRecord) {
  open("ascending");
  add({"B", "D"});
  // Two records B,D. The new B is not above the first key B, so it goes first.
  ASSERT_TRUE(appendRecord({"B", "3"}));
  EXPECT_EQ(RecNo(), 1) << "equal to the first key: before it";
  EXPECT_EQ(getField(2), "3");
  // Records B,B,D. The new D is not below the last key D, so it goes after record 3 and becomes
  // record 4.
  ASSERT_TRUE(appendRecord({"D", "4"}));
  EXPECT_EQ(RecNo(), 4) << "equal to the last key: after it";
  EXPECT_EQ(getField(2), "4");
  // Records B,B,D,D. The halving starts at record 2 (B), so lo becomes 2; it then tries record 3
  // (D), so hi becomes 3. C is below D, so it goes after record 2 and becomes record 3.
  ASSERT_TRUE(appendRecord({"C", "5"}));
  EXPECT_EQ(RecNo(), 3);
  EXPECT_EQ(getField(1), "C") << "the keys were made in the typed record; the new record is back";
  EXPECT_EQ(names(), "B,B,C,D,D");
  EXPECT_FALSE(dEOF());
}

TEST_F(VFileTest, KeysCountTo100Characters) {
  open("ascending");
  // The 100 K's fill the whole key, so both keys are equal. B is not above the first key, so it
  // goes before A.
  Set_VFileKey_To([] { return std::string(100, 'K') + FieldAsText(1); });
  add({"A", "B"});
  EXPECT_EQ(names(), "B,A") << "equal keys: the new record goes before the first";
}

TEST_F(VFileTest, InsertionAddsAtTheCurrentRecordAndReplaceWritesThatRecord) {
  open("insertion");
  add({"A", "B"});  // each at record 1: B, A
  GO(2);
  // INSERTION with record 2 current puts N after record 1, so N takes number 2 and B and A stay on
  // either side.
  ASSERT_TRUE(appendRecord({"N", "9"}));
  EXPECT_EQ(RecNo(), 2);
  EXPECT_EQ(getField(1), "N");
  setField(1, "Z");
  // INSERTION is not a sorted mode, so Replace writes record 2 where it is.
  Replace();
  EXPECT_EQ(ErrorCode, 0);
  EXPECT_EQ(names(), "B,Z,A");
}

TEST_F(VFileTest, ReplaceMovesARecordWhoseKeyChanged) {
  open("ascending");
  add({"A", "B", "C"});
  GO(1);
  setField(1, "D");
  Replace();
  EXPECT_EQ(ErrorCode, 0);
  EXPECT_EQ(RecNo(), 3);
  EXPECT_EQ(getField(1), "D");
  EXPECT_EQ(names(), "B,C,D");

  // This USE closes the ascending file before opening a FIFO one with the same alias.
  open("fifo");
  add({"A", "B", "C"});
  GO(1);
  setField(1, "D");
  Replace();
  EXPECT_EQ(RecNo(), 1);
  EXPECT_EQ(names(), "D,B,C");
}

TEST_F(VFileTest, SortedModeNeedsAKeyMaker) {
  open("descending");
  add({"A"});
  // The file stays in DESCENDING mode but has no key maker, so both Append and Replace must fail
  // with 1100.
  Set_VFileKey_To(nullptr);
  // Blanks the typed record so the refused append starts from an empty NAME.
  ClearRecord();
  setField(1, "B");
  Append();
  EXPECT_EQ(ErrorCode, 1100);
  EXPECT_EQ(ErrorDetail, "WORK is a \"Sorted\" virtual file with no keymaker function. [Append/InsertRec/PushRec]");
  GO(1);
  setField(1, "C");
  Replace();
  EXPECT_EQ(ErrorCode, 1100);
  // Neither the refused append nor the refused Replace changed record A.
  EXPECT_EQ(names(), "A") << "nothing added, nothing lost";
}

TEST_F(VFileTest, SetModeRefusesANewSortModeOnceTwoRecordsExist) {
  struct Case {
    std::string words;
    int records;
    LStatusType wanted;
    bool allowed;
  } cases[] = {
      {"fifo", 0, LStatusType::ASCENDING, true},
      {"fifo", 1, LStatusType::ASCENDING, true},
      {"fifo", 2, LStatusType::ASCENDING, false},
      {"fifo", 2, LStatusType::DESCENDING, false},
      {"ascending", 2, LStatusType::DESCENDING, false},
      {"fifo", 2, LStatusType::LIFO, true},
      {"ascending", 2, LStatusType::ASCENDING, true},
      {"descending", 2, LStatusType::INSERTION, true},
  };
  for (const Case& c : cases) {
    open(c.words);
    // The mode is read before any records are added, so a refused change can be checked against
    // it.
    const LStatusType before = Area()->appendMode;
    for (int i = 0; i < c.records; ++i) add({std::string(1, static_cast<char>('A' + i))});
    // A sorted mode that differs from the current one is refused once two records exist. The same
    // sorted mode, or any mode that is not sorted, is always allowed.
    Set_VFileMode_To(c.wanted);
    EXPECT_EQ(ErrorCode, c.allowed ? 0 : 1100) << c.words << " " << c.records;
    EXPECT_EQ(Area()->appendMode, c.allowed ? c.wanted : before) << c.words << " " << c.records;
    if (!c.allowed) {
      EXPECT_EQ(ErrorDetail,
                "Cannot set a sort mode on a virtual file containing records. (WORK) [(Set_VFileMode_To) VFiles]");
    }
  }
  // 7 is outside the modes, so the call is rejected with 220.
  Set_VFileMode_To(static_cast<LStatusType>(7));
  EXPECT_EQ(ErrorCode, 220);
}

TEST_F(VFileTest, SortKeepsEveryRecordHiddenOnesIncluded) {
  struct Case {
    std::vector<std::string> added;
    std::vector<int> deleted;
    LStatusType mode;
    std::string order;
  } cases[] = {
      {{}, {}, LStatusType::DESCENDING, ""},
      {{"A"}, {}, LStatusType::ASCENDING, "A"},
      {{"D", "B", "A", "C"}, {2}, LStatusType::ASCENDING, "A,B-,C,D"},
      {{"D", "B", "A", "C"}, {1, 3}, LStatusType::DESCENDING, "D-,C,B,A-"},
  };
  for (const Case& c : cases) {
    open("fifo");
    add(c.added);
    for (int d : c.deleted) {
      GO(d);
      DeleteRec();
    }
    // Hiding deleted records before the sort checks where the sort leaves the file: at the first
    // visible record. Hiding is turned off again so names() lists every record.
    HideDeleted = true;
    SortVFile(c.mode);
    EXPECT_EQ(ErrorCode, 0);
    EXPECT_EQ(Area()->appendMode, c.mode);
    EXPECT_EQ(RecCount(), static_cast<std::int32_t>(c.added.size()));
    if (!c.added.empty()) {
      // In the case with records 1 and 3 deleted, D and A are hidden after the descending sort, so
      // the top is C and walk also starts at C.
      const std::string top = getField(1);
      EXPECT_EQ(top, walk().substr(0, 1)) << "left at the first visible record";
    }
    HideDeleted = false;
    EXPECT_EQ(names(), c.order);
  }
}

TEST_F(VFileTest, SortRefusesWithoutKeyMakerOrSortMode) {
  open("fifo");
  add({"B", "A"});
  // LIFO is refused with 220 before the key maker is looked at. With no key maker, ASCENDING is
  // refused with 1100.
  SortVFile(LStatusType::LIFO);
  EXPECT_EQ(ErrorCode, 220);
  EXPECT_EQ(ErrorDetail, "Sort mode not ASCENDING or DESCENDING for WORK [(SortVFile) VFiles]");
  Set_VFileKey_To(nullptr);
  SortVFile(LStatusType::ASCENDING);
  EXPECT_EQ(ErrorCode, 1100);
  EXPECT_EQ(ErrorDetail, "WORK has no KeyMaker.  Records cannot be sorted. [SortVFile]");
  EXPECT_EQ(names(), "B,A");
  EXPECT_EQ(Area()->appendMode, LStatusType::FIFO);
}

TEST_F(VFileTest, NavigationWalksTheRecordsAndPassesHiddenOnes) {
  open();
  add({"A", "B", "C", "D"});
  GoTop();
  EXPECT_EQ(getField(1), "A");
  SKIP(2);
  EXPECT_EQ(getField(1), "C");
  GoBottom();
  EXPECT_EQ(getField(1), "D");
  // A skip past the last record gives EOF, record number count + 1 (5) and a blank typed record.
  // SKIP(-1) comes back to D.
  SKIP(1);
  EXPECT_TRUE(dEOF());
  EXPECT_EQ(RecNo(), 5);
  EXPECT_EQ(getField(1), "") << "the record beyond the end is blank";
  SKIP(-1);
  EXPECT_EQ(getField(1), "D");

  GO(2);
  DeleteRec();
  GO(3);
  DeleteRec();
  HideDeleted = true;
  // B and C are deleted and hidden, so the walk sees A and D. From the bottom, SKIP(-1) passes
  // both hidden records and lands on A.
  EXPECT_EQ(walk(), "AD");
  GoBottom();
  SKIP(-1);
  EXPECT_EQ(getField(1), "A");
}

TEST_F(VFileTest, GoBeyondTheRecordsFails) {
  open();
  GO(1);
  // The file is empty, so even record 1 is beyond the end.
  EXPECT_EQ(ErrorCode, 212);
  EXPECT_EQ(ErrorDetail, "Invalid record number = 1 Database \"WORK\" [GO]");
  add({"A", "B", "C"});
  GO(2);
  GO(9);
  EXPECT_EQ(ErrorCode, 212);
  EXPECT_EQ(ErrorDetail, "Invalid record number = 9 Database \"WORK\" [GO]");
  // After the failed GO the record number is count + 1, while the buffer still holds B from GO(2).
  EXPECT_EQ(RecNo(), 4);
  EXPECT_EQ(getField(1), "B") << "the typed record stays";

  // The dispatcher's own check, for callers that reach it directly.
  Area()->vfileOp = TVFileOp::Go;
  Area()->vfileTarget = 9;
  VFileDispatch(*Area());
  EXPECT_EQ(ErrorCode, 212);
  EXPECT_EQ(ErrorDetail, "Attempted to position to record number 9  Database record count is 3WORK [VFiles]");
}

TEST_F(VFileTest, DeleteAndRecallKeepTheFlagInTheRecord) {
  open();
  add({"A", "B"});
  GO(2);
  DeleteRec();
  EXPECT_TRUE(Deleted());
  GO(1);
  EXPECT_FALSE(Deleted());
  GO(2);
  // The flag is kept in the list's copy of the record, so leaving record 2 and coming back shows
  // it.
  EXPECT_TRUE(Deleted()) << "the flag is read back from the record";
  RecallRec();
  GO(1);
  GO(2);
  EXPECT_FALSE(Deleted());
  // The skip moves past the last record to EOF. DeleteRec fails there with 1103 and changes
  // neither record.
  SKIP(1);
  DeleteRec();
  EXPECT_EQ(ErrorCode, 1103);
  EXPECT_EQ(names(), "A,B");
}

TEST_F(VFileTest, SnipRecRemovesTheCurrentRecord) {
  open();
  add({"A", "B", "C"});
  GO(2);
  // With A,B,C and record 2 current, SnipRec removes B and C becomes record 2. The next removes C,
  // the last record, so A is current. The third empties the file, leaving both BOF and EOF set. A
  // fourth has no record and gives 1103.
  SnipRec();
  EXPECT_EQ(ErrorCode, 0);
  EXPECT_EQ(RecNo(), 2);
  EXPECT_EQ(getField(1), "C") << "the next record is current and shown";
  SnipRec();
  EXPECT_EQ(RecNo(), 1);
  EXPECT_EQ(getField(1), "A");
  SnipRec();
  EXPECT_EQ(RecCount(), 0);
  EXPECT_TRUE(dEOF());
  EXPECT_TRUE(dBOF());
  SnipRec();
  EXPECT_EQ(ErrorCode, 1103);
}

TEST_F(VFileTest, AddStruSetsTheFieldTableOrKeepsTheOldOne) {
  open();
  struct Case {
    const char* name;
    char type;
    std::uint8_t width;
    std::uint16_t offset;
    const char* detail;  // empty: accepted
  };
  // A zero width is refused for N and C, and G is not a field type. Offset 0 is refused, and a
  // width of 15 at offset 1 is refused with the same offset message. L has a fixed width, so width
  // 0 at offset 15 is accepted; this case comes last so the earlier cases still find NAME in field
  // 1.
  const Case cases[] = {
      {"amount", 'n', 0, 1, "Invalid length, field name: \"AMOUNT\" in VFile field list. Alias= WORK [AddStru]"},
      {"x", 'c', 0, 1, "Invalid length, field name: \"X\" in VFile field list. Alias= WORK [AddStru]"},
      {"pic", 'g', 4, 1, "Invalid type \"G\" in VFile field list. Alias= WORK [AddStru]"},
      {"name", 'C', 15, 1, "Invalid offset, field name: \"NAME\" in VFile field list. Alias= WORK [AddStru]"},
      {"name", 'C', 4, 0, "Invalid offset, field name: \"NAME\" in VFile field list. Alias= WORK [AddStru]"},
      {"flag", 'l', 0, 15, ""},
  };
  for (const Case& c : cases) {
    ErrorCode = 0;  // only SnipRec clears it
    AddStru({{"first", 'C', 2, 0, 1}, {c.name, c.type, c.width, 0, c.offset}});
    const std::string detail = c.detail;
    EXPECT_EQ(ErrorCode, detail.empty() ? 0 : 211) << c.name;
    if (!detail.empty()) {
      EXPECT_EQ(ErrorDetail, detail);
      // A refused table leaves the one set in open(), whose first field is NAME, not the FIRST of
      // the refused call.
      EXPECT_EQ(Field(1), "NAME") << "the old table stays";
    }
  }
  ErrorCode = 0;
  // The name is trimmed, upper-cased and cut to ten characters. The memo becomes N 10 and the date
  // gets width 8. Each field's address is the buffer plus its offset.
  AddStru({{"a very long name  ", 'm', 0, 0, 1}, {"when", 'd', 0, 0, 5}});
  ASSERT_EQ(ErrorCode, 0);
  EXPECT_EQ(FieldCount(), 2);
  EXPECT_EQ(Field(1), "A VERY LON");
  EXPECT_EQ(FieldType(1), 'N');
  EXPECT_EQ(FieldLen(1), 10);
  EXPECT_EQ(FieldType(2), 'D');
  EXPECT_EQ(FieldLen(2), 8);
  EXPECT_EQ(FieldAddress(2), buffer.data() + 5);
}

TEST_F(VFileTest, RoutinesNeedAnOpenVirtualFile) {
  Select(2);
  // Area 2 is empty, so SnipRec reports 215 with the area number.
  SnipRec();
  EXPECT_EQ(ErrorCode, 215);
  EXPECT_EQ(ErrorDetail, "No database in use [SnipRec]  WorkArea = 2");
  testing_support::createTable(dir.file("t.dbf"), {{"NAME", 'C', 4, 0}});
  USE(dir.file("t.dbf") + " exclusive");
  // The unary + turns each capture-less lambda into a plain function pointer, so the list has a
  // single type. Each routine finds a DBF table named T and reports 1100.
  for (auto routine : {+[] { SortVFile(LStatusType::ASCENDING); }, +[] { AddStru({}); },
                       +[] { Set_VFileMode_To(LStatusType::LIFO); }, +[] { Set_VFileKey_To(nullptr); }}) {
    routine();
    EXPECT_EQ(ErrorCode, 1100);
    EXPECT_NE(ErrorDetail.find("T is not a virtual file. ["), std::string::npos) << ErrorDetail;
  }
}

TEST_F(VFileTest, CloseFreesTheRecords) {
  open();
  add({"A", "B"});
  // USE with empty text only closes the area. The reopened file has no records, so the records
  // went with the closed area.
  USE("");
  open();
  EXPECT_EQ(RecCount(), 0);
  EXPECT_TRUE(dEOF());
}

}  // namespace
