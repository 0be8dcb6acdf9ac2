/*
 * Tests LocateFrom over five slips numbered 10 to 50 whose clients differ in case and accents. A
 * table of steps runs in order, and each step starts where the previous one left the dataset. The
 * step checks both the result and the slip the dataset stands on afterwards.
 */
#include "company/locate.h"

#include <gtest/gtest.h>

#include "company/catalogue_testing.h"
#include "company/table_writer.h"

namespace company {
namespace {

class LocateTest : public CatalogueFixture {
 protected:
  void SetUp() override {
    CatalogueFixture::SetUp();
    {
      TableWriter slips(dir.path(), "SLIP.dbf", Layout(Table::Slip));
      // The test's own message calls \xFC the 1252 ü. Opening the table as ANSI makes \xDC its
      // upper case.
      const char* clients[] = {"BAKER", "m\xFCller", "BAKERY", "Anders", "bakers"};
      int number = 0;
      for (const char* client : clients) slips.number("SL_NUMBER", ++number * 10).text("SL_CLIENT", client).append();
    }
    table.SetTable(dir.path().string(), "SLIP.dbf");
    // The ANSI language is set before Open so that field text is read as 1252.
    table.TableLanguage = qn::TQnTableLanguage::tlAnsi;
    table.Open();
  }
  int number() { return table.FieldByName("SL_NUMBER").AsInteger(); }
  qn::TQnTable table{"Slip"};
};

TEST_F(LocateTest, FindsTheNextStartOfTheTextWithoutRegardToCase) {
  struct Step {
    const char* field;
    const char* text;
    bool fromCurrent;
    bool found;
    int at;  // the slip number afterwards
  };
  // Traced: from slip 10, "bak" with fromCurrent matches 10 itself. Starting after 10, it skips 20
  // (müller) and matches 30 (BAKERY), then 50 (bakers). A fourth search finds nothing past 50 and
  // stays.
  const Step steps[] = {
      {"SL_CLIENT", "bak", true, true, 10},      // the current record counts
      {"SL_CLIENT", "bak", false, true, 30},     // Next: the one after it
      {"SL_CLIENT", "BAK", false, true, 50},
      {"SL_CLIENT", "bak", false, false, 50},    // none further: stays
      {"SL_CLIENT", "M\xDC", true, false, 50},   // behind the current record only
      {"SL_NUMBER", "4", true, false, 50},
  };
  // The two rows that fail at 50 find nothing because their matches, müller at 20 and slip 40, lie
  // behind the current record.
  for (const Step& s : steps) {
    EXPECT_EQ(LocateFrom(table, s.field, s.text, s.fromCurrent), s.found) << s.text;
    EXPECT_EQ(number(), s.at) << s.text;
  }
  // First puts the dataset back on slip 10, so müller at 20 now lies ahead.
  table.First();
  EXPECT_TRUE(LocateFrom(table, "SL_CLIENT", "M\xDC", true)) << "1252 upper case of ü";
  EXPECT_EQ(number(), 20);
  // Searching from 20, the number text passes 20 and 30 and matches 40 once its leading blanks are
  // trimmed.
  EXPECT_TRUE(LocateFrom(table, "SL_NUMBER", "40", true)) << "numbers ignore their leading blanks";
  EXPECT_EQ(number(), 40);
}

}  // namespace
}  // namespace company
