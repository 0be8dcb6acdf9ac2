/*
 * Exercises the work-area layer through its public calls: each test opens the fixture's tables
 * with USE or UseTable, then reads ErrorCode, ErrorDetail and the current area's fields. Which
 * slot a table lands in is set by the Select that runs before its USE, so the order of Select and
 * USE calls in a test matters. Each check on ErrorCode reads the value left by the call just
 * before it.
 */
#include "engine/storage/work_area.h"

#include "engine/storage/field_access.h"
#include "engine/storage/navigation.h"
#include "engine/storage/record.h"
#include "engine/storage/runtime.h"
#include "tests/testing.h"

namespace {

using namespace qn;
using testing_support::appendRecord;
using testing_support::createTable;
using testing_support::getField;

// SetUp runs the base fixture first so that dir exists, then makes two one-field tables: clients
// with a 10-character NAME and orders with a 4-digit QTY.
class WorkAreaTest : public testing_support::EngineTest {
 protected:
  std::string clients, orders;
  void SetUp() override {
    EngineTest::SetUp();
    clients = dir.file("clients.dbf");
    orders = dir.file("orders.dbf");
    createTable(clients, {{"NAME", 'C', 10, 0}});
    createTable(orders, {{"QTY", 'N', 4, 0}});
  }
};

// With no ALIAS word the alias is the upper-cased base name. AreaOfAlias finds the upper-cased
// aliases from lower-case queries.
TEST_F(WorkAreaTest, UseOpensByNameWithAliasAndCaseInsensitiveLookup) {
  USE(clients);
  ASSERT_EQ(ErrorCode, 0);
  EXPECT_EQ(GetAlias(), "CLIENTS");
  EXPECT_EQ(CurrentDbfName(), clients);
  EXPECT_FALSE(Area()->exclusive);
  Select(2);
  // The option words are given in lower case here. The test shows that USE accepts them and
  // upper-cases the alias to ORD.
  USE(orders + " alias ord exclusive");
  ASSERT_EQ(ErrorCode, 0);
  EXPECT_EQ(GetAlias(), "ORD");
  EXPECT_TRUE(Area()->exclusive);
  EXPECT_EQ(AreaOfAlias("clients"), 1);
  EXPECT_EQ(AreaOfAlias("ord"), 2);
}

TEST_F(WorkAreaTest, BlankUseClosesTheArea) {
  USE(clients);
  USE("   ");
  EXPECT_EQ(ErrorCode, 0);
  EXPECT_EQ(Area(), nullptr);
}

// The second USE fails with 220 and leaves area 2 empty rather than holding orders under a
// clashing alias.
TEST_F(WorkAreaTest, ADuplicateAliasLeavesTheAreaEmpty) {
  USE(clients + " alias c");
  Select(2);
  USE(orders + " alias c");
  EXPECT_EQ(ErrorCode, 220);
  EXPECT_EQ(ErrorDetail, "Alias name \"C\" already in use. [USE]");
  EXPECT_EQ(Area(), nullptr);
}

// The folder name holds the words Alias and exclusive, and the file name holds Linked List. Given
// to USE as text, these would read as options or a virtual file. UseTable takes them only as a
// path.
TEST_F(WorkAreaTest, StructuredUseIsNotParsedFromTheName) {
  // A folder whose name holds command words must not change how the table opens.
  const auto odd = dir.path() / "My Alias Files exclusive";
  std::filesystem::create_directory(odd);
  const std::string path = (odd / "Linked List.dbf").string();
  createTable(path, {{"NAME", 'C', 4, 0}});
  UseTable(path, {.alias = "odd", .exclusive = false});
  ASSERT_EQ(ErrorCode, 0) << ErrorDetail;
  EXPECT_EQ(GetAlias(), "ODD");
  EXPECT_FALSE(Area()->isVirtual);
  EXPECT_FALSE(Area()->exclusive);
}

// Each call of USE here runs on an empty slot. A buffer one byte short fails with 266 and opens
// nothing. A non-null buffer with size 0 fails with 220. With the exact size, the appended record
// lands in the caller's buffer, with the name starting at byte 2.
TEST_F(WorkAreaTest, ACallerBufferMustFitTheRecord) {
  USE(clients);
  const std::uint16_t size = RecordBufferSize(*Area());
  EXPECT_EQ(size, 1 + 11);
  CloseArea();
  std::vector<std::uint8_t> buffer(size);
  USE(clients, buffer.data(), static_cast<std::uint16_t>(size - 1));
  EXPECT_EQ(ErrorCode, 266);
  EXPECT_EQ(Area(), nullptr);
  USE(clients, buffer.data(), 0);
  EXPECT_EQ(ErrorCode, 220);
  USE(clients, buffer.data(), size);
  ASSERT_EQ(ErrorCode, 0);
  ASSERT_TRUE(appendRecord({"Jones"}));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.data() + 2), 5), "Jones");
}

// Only areas 1-33 can be selected, so 34 fails. Select(0) picks a free area: once all 33 are in
// use it fails, and after area 7 is closed it picks 7.
TEST_F(WorkAreaTest, SelectAcceptsOnlyCallerAreas) {
  Select(34);
  EXPECT_EQ(ErrorCode, 220);
  EXPECT_EQ(ErrorDetail, "Invalid workarea selected = [Select(34)]");
  for (int n = 1; n <= kCallerAreas; ++n) {
    Select(n);
    USE(clients + " alias a" + std::to_string(n));
    ASSERT_EQ(ErrorCode, 0);
  }
  Select(0);
  EXPECT_EQ(ErrorCode, 220);
  EXPECT_EQ(ErrorDetail, "No free workarea available [Select(0)]");
  Select(7);
  CloseArea();
  Select(0);
  EXPECT_EQ(SelectedArea(), 7);
}

// On the empty area 5, dEOF reports true. FieldType returns a blank and sets 215 with the area
// number in the detail. GO reports 215 as well.
TEST_F(WorkAreaTest, CommandsWithoutATableReport215) {
  Select(5);
  EXPECT_TRUE(dEOF());
  EXPECT_EQ(FieldType(1), ' ');
  EXPECT_EQ(ErrorCode, 215);
  EXPECT_EQ(ErrorDetail, "No database in use [FieldType]  WorkArea = 5");
  GO(1);
  EXPECT_EQ(ErrorCode, 215);
}

// A hook that moves its own area from inside afterMove makes GO fail with 224. A hook that does
// nothing lets GO(2) land on B.
TEST_F(WorkAreaTest, AnAfterMoveThatMovesItsOwnAreaIsCyclical) {
  USE(clients);
  for (const char* name : {"A", "B", "C"}) ASSERT_TRUE(appendRecord({name}));
  Area()->afterMove = [] { Dbf4RawGo(1); };
  GO(3);
  EXPECT_EQ(ErrorCode, 224);
  Area()->afterMove = [] {};
  GO(2);
  EXPECT_EQ(ErrorCode, 0);
  EXPECT_EQ(getField(1), "B");
}

// The filter hides Bob, so one SKIP from Ann lands on Cy. With WHILE set instead, two SKIPs from
// Ann pass Bob and reach Cy. Cy fails the WHILE test, so eof is set while the record stays Cy.
TEST_F(WorkAreaTest, FilterAndWhileConditionsDecideVisibility) {
  USE(clients);
  for (const char* name : {"Ann", "Bob", "Cy"}) ASSERT_TRUE(appendRecord({name}));
  Area()->filterFunc = [] { return getField(1) != "Bob"; };
  GoTop();
  SKIP(1);
  EXPECT_EQ(getField(1), "Cy");
  Area()->filterFunc = nullptr;
  Area()->whileFunc = [] { return getField(1) < "C"; };
  EXPECT_TRUE(IsWhileOn());
  GoTop();
  SKIP(2);
  EXPECT_TRUE(Area()->eof) << "the record that fails WHILE ends the walk";
  EXPECT_EQ(getField(1), "Cy");
}

// ReopenDbf returns 0 when the mode changes. It returns 32 while area 2 holds the same table, and
// 5 when asked to share an area that USE opened EXCLUSIVE.
TEST_F(WorkAreaTest, ReopenChangesTheShareModeAndKeepsOwnUseExclusive) {
  USE(clients);
  EXPECT_EQ(ReopenDbf(true), 0);
  EXPECT_TRUE(Area()->exclusive);
  EXPECT_EQ(ReopenDbf(false), 0);
  Select(2);
  USE(clients + " alias again");
  Select(1);
  EXPECT_EQ(ReopenDbf(true), 32) << "another area holds the table";
  Select(3);
  USE(orders + " exclusive");
  EXPECT_EQ(ReopenDbf(false), 5);
}

}  // namespace
