/*
 * Checks that near-match lists use the given terms, that the staff list holds only the ID and
 * name, which sort entries take searches in upper case, and how a caller's tag picks the sort
 * entry and the column order.
 */
#include "company/near_match.h"

#include <gtest/gtest.h>

namespace company {
namespace {

// Reduces columns to their field names so a whole column order compares in one expectation.
std::vector<std::string> fields(const std::vector<NearMatchColumn>& columns) {
  std::vector<std::string> names;
  for (const NearMatchColumn& c : columns) names.push_back(c.field);
  return names;
}

TEST(NearMatchTest, ListsSpeakTheUsersWordsAndNeverShowTheSsn) {
  Terminology t;
  t.TermClient = "Patient";
  t.TermProject = "Case";
  t.TermTimekeeper = "Doctor";
  const NearMatchList clients = NearMatchListOf(NearMatchKind::Client, t);
  EXPECT_EQ(clients.caption, "Patient Listing");
  EXPECT_EQ(clients.entry, "FrmNearmClient");
  EXPECT_EQ(clients.sorts[1].text, "Patient Name");
  EXPECT_EQ(clients.sorts[4].tag, "FAX");
  const NearMatchList projects = NearMatchListOf(NearMatchKind::Project, t);
  EXPECT_EQ(projects.caption, "Case Listing");
  EXPECT_EQ(projects.columns[2].title, "Patient ID");
  const NearMatchList staff = NearMatchListOf(NearMatchKind::Staff, t);
  EXPECT_EQ(staff.caption, "Doctor Listing");
  EXPECT_EQ(fields(staff.columns), (std::vector<std::string>{"EMPNUMBER", "EMPNAME"}));
  EXPECT_EQ(staff.sorts.size(), 2u);
  // A default Terminology is passed where only the fields matter, not the words.
  const NearMatchList activities = NearMatchListOf(NearMatchKind::Activity, {});
  EXPECT_EQ(fields(activities.columns), (std::vector<std::string>{"ACTIVITY", "DESC"}));
}

TEST(NearMatchTest, SearchesAreTypedInUpperCaseOnlyOnUpperTags) {
  const NearMatchList clients = NearMatchListOf(NearMatchKind::Client, {});
  std::vector<bool> upper;
  for (const NearMatchSort& sort : clients.sorts) upper.push_back(sort.upperCase);
  // In the client layout only the NUMBER, NAME and CONTACT tags key UPPER(...); the PHONE and FAX
  // searches keep the case typed.
  EXPECT_EQ(upper, (std::vector<bool>{true, true, true, false, false})) << "NUMBER NAME CONTACT PHONE FAX";
  EXPECT_FALSE(NearMatchListOf(NearMatchKind::Project, {}).sorts[1].upperCase) << "PJ_CLIENT";
  EXPECT_TRUE(NearMatchListOf(NearMatchKind::Activity, {}).sorts[0].upperCase);
}

TEST(NearMatchTest, TheCallersTagChoosesTheSortEntryAndItsColumnComesFirst) {
  const NearMatchList clients = NearMatchListOf(NearMatchKind::Client, {});
  struct Case {
    const char* tag;
    int entry;
    std::vector<std::string> columns;
  };
  // Each case gives a tag, the entry it must pick, and the resulting column order; an unknown or
  // empty tag gives entry 0 and the original order.
  const Case cases[] = {
      {"NUMBER", 0, {"NUMBER", "NAME", "CONTACT", "PHONE", "FAX"}},
      {"name", 1, {"NAME", "NUMBER", "CONTACT", "PHONE", "FAX"}},
      {"PHONE", 3, {"PHONE", "NUMBER", "NAME", "CONTACT", "FAX"}},
      {"FAX", 4, {"FAX", "NUMBER", "NAME", "CONTACT", "PHONE"}},
      {"MRVKEY", 0, {"NUMBER", "NAME", "CONTACT", "PHONE", "FAX"}},  // not offered: entry 0
      {"", 0, {"NUMBER", "NAME", "CONTACT", "PHONE", "FAX"}},
  };
  for (const Case& c : cases) {
    const int entry = clients.SortEntryForTag(c.tag);
    EXPECT_EQ(entry, c.entry) << c.tag;
    EXPECT_EQ(fields(clients.ColumnsSortedBy(entry)), c.columns) << c.tag;
  }
  const NearMatchList staff = NearMatchListOf(NearMatchKind::Staff, {});
  EXPECT_EQ(staff.SortEntryForTag("SSN"), 0) << "no order by the SSN is offered";
  // Entry 1 of the staff list is the name sort, so EMPNAME comes before EMPNUMBER.
  EXPECT_EQ(fields(staff.ColumnsSortedBy(1)), (std::vector<std::string>{"EMPNAME", "EMPNUMBER"}));
}

}  // namespace
}  // namespace company
