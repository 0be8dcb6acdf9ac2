// Field definition lines: reading, correcting with a warning, creating a table from them.
#include "engine/dataset/field_lines.h"

#include "engine/dataset/dataset_testing.h"
#include "engine/storage/field_access.h"
#include "engine/storage/file_names.h"

namespace {

using namespace qn;

// DatasetTest supplies the collected warnings (status.warnings) and a directory for files (dir).
class FieldLinesTest : public dataset_testing::DatasetTest {};

TEST_F(FieldLinesTest, LinesAreReadAndCorrectedIntoValidDefinitions) {
  struct Case {
    const char* line;
    const char* def;      // name type width decimals
    const char* warning;  // empty: none
  } cases[] = {
      {"number, C, 40, 0", "number C 40 0", ""},
      {" b_rate1 ,N, 7 , 2 ", "b_rate1 N 7 2", ""},
      {"taxable, L, 1, 0", "taxable L 1 0", ""},
      {"averylongname, C, 5, 0", "averylongn C 5 0", ""},
      {"notes, C, 255, 0", "notes C 254 0",
       "Invalid field definition for Comp: notes,C,255,0. Will use corrected definition: notes,C,254,0"},
      {"big, N, 25, 20", "big N 20 18",
       "Invalid field definition for Comp: big,N,25,20. Will use corrected definition: big,N,20,18"},
      {"tight, N, 3, 2", "tight N 3 1", "Invalid field definition for Comp: tight,N,3,2. Will use corrected definition: tight,N,3,1"},
      {"one, N, 1, 1", "one N 1 0", "Invalid field definition for Comp: one,N,1,1. Will use corrected definition: one,N,1,0"},
      {"neg, F, 6, -2", "neg F 6 0", "Invalid field definition for Comp: neg,F,6,-2. Will use corrected definition: neg,F,6,0"},
      {"odd, c, 10, 0", "odd C 10 0", "Invalid field definition for Comp: odd,c,10,0. Will use corrected definition: odd,C,10,0"},
      {"none, C, 0, 0", "none C 1 0", "Invalid field definition for Comp: none,C,0,0. Will use corrected definition: none,C,1,0"},
  };
  for (const Case& c : cases) {
    // The warnings are cleared for each case, so the expected list holds only that line's warning.
    status.warnings.clear();
    TFieldDef def;
    ASSERT_TRUE(ParseDbfFieldLine(c.line, def, false, "Comp")) << c.line;
    EXPECT_EQ(def.name + " " + def.type + " " + std::to_string(def.width) + " " + std::to_string(def.decimals), c.def);
    EXPECT_EQ(status.warnings, std::string(c.warning).empty() ? std::vector<std::string>{}
                                                              : std::vector<std::string>{c.warning});
    // Checks that the decimals and their point leave at least one digit of width: for b_rate1 N 7
    // 2, 2 + 1 = 3 < 7.
    EXPECT_LT(def.decimals + (def.decimals ? 1 : 0), std::max<int>(def.width, 1)) << c.line;
  }
  TFieldDef def;
  // An X line returns false.
  EXPECT_FALSE(ParseDbfFieldLine("calc, X, 10, 0", def, false, "Comp"));
  // A memory table turns a memo into N 10 0.
  ASSERT_TRUE(ParseDbfFieldLine("notes, M, 10, 0", def, true, "Comp"));
  EXPECT_EQ(std::string(1, def.type) + std::to_string(def.width), "N10");
}

TEST_F(FieldLinesTest, CreatesTheTableAndReadsItsLinesBack) {
  const std::string path = dir.file("made.dbf");
  // The X line is dropped, so the lines read back have no "calc".
  const std::vector<std::string> lines = {"number, C, 6, 0", "calc, X, 9, 0", "rate, N, 7, 2", "since, D, 8, 0",
                                          "ok, L, 1, 0", "notes, M, 10, 0"};
  ASSERT_TRUE(CreateFromDbfFields(lines, path, "Comp"));
  USE(path);
  ASSERT_EQ(ErrorCode, 0);
  EXPECT_EQ(FieldLinesFromArea("Comp"),
            (std::vector<std::string>{"number, C, 6, 0", "rate, N, 7, 2", "since, D, 8, 0", "ok, L, 1, 0",
                                      "notes, M, 10, 0"}));
  CloseArea();
  // The memo field makes the create write a DBT memo file next to the table.
  EXPECT_TRUE(FileExist(ForceExt(path, "DBT")));

  const std::string other = dir.file("never.dbf");
  // The second line has only two commas, so the list is refused without a warning.
  EXPECT_FALSE(CreateFromDbfFields({"number, C, 6, 0", "rate, N, 7"}, other, "Comp"));
  EXPECT_FALSE(CreateFromDbfFields({}, other, "Comp"));
  // Only the empty list warns; the malformed list before it added nothing.
  EXPECT_EQ(status.warnings, std::vector<std::string>{"FieldList.Count is <= 0 trying to create a database"});
  // Neither refused call created the file.
  EXPECT_FALSE(FileExist(other));
}

TEST_F(FieldLinesTest, FileNamesGetTheirExtension) {
  EXPECT_EQ(NormalizeDbfFileName("  data/slips "), "data/slips.DBF");
  EXPECT_EQ(NormalizeDbfFileName("data/slips.tmp"), "data/slips.tmp");
  EXPECT_EQ(NormalizeDbfFileName("slips."), "slips.");
  EXPECT_EQ(NormalizeDbfFileName("   "), "");
}

}  // namespace
