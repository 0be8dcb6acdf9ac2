/*
 * Checks the label settings logic against fixed cases: choosing each paper, flipping orientation,
 * and the size a run prints on. It also covers parsing typed numbers and counts, the lines printed
 * for labels, envelopes and the return address, and the settings file round trip. The paper and
 * line tests work on plain LabelForm and QueueRow values. LabelQueueRowsTest fills a real labels
 * queue table with five rows, so MarkedRows, MarkAllRows and RemoveAllRows run against stored
 * rows, and the table is reopened to see what was written.
 */
#include "company/reports/labels.h"

#include <gtest/gtest.h>

#include "company/catalogue_testing.h"
#include "company/settings.h"
#include "tests/scratch_dir.h"

namespace company {
namespace {

// A Tall letter form whose four envelope offsets are "1", so a test can see a chosen paper
// overwrite them.
LabelForm LetterTall() {
  LabelForm form;
  form.paperSize = "Letter (8 1/2in x 11in)";
  form.width = "8.5";
  form.height = "11";
  form.delFromLeft = form.delFromTop = form.returnFromLeft = form.returnFromTop = "1";
  return form;
}

// Each paper from a Tall letter sheet: the edits it writes, the orientation it leaves and the
// paper a run hands the printer.
TEST(LabelPapers, ChoosingAPaperWritesItsSizeAndOffsetsAndSelectsWideForEnvelopes) {
  // Only returnLeft is listed: every paper has equal return offsets, so it is checked against both
  // returnFromLeft and returnFromTop.
  struct Case {
    std::string item;
    std::string width, height, delLeft, delTop, returnLeft;
    bool wide;
    int code;
    double uprightWidth, uprightHeight;
  };
  // Envelope rows list the edits swapped because ChoosePaper turns the Tall form Wide, while the
  // upright columns give the paper's own listed size. Custom keeps the 8.5 x 11 the form already
  // held.
  const std::vector<Case> cases = {
      {"Letter (8 1/2in x 11in)", "8.5", "11", "0", "0", "0", false, 1, 8.5, 11},
      {"Legal (8 1/2in x 14in)", "8.5", "14", "0", "0", "0", false, 5, 8.5, 14},
      {"Envelope #10 (4 1/8in x 9 1/2in)", "9.5", "4.125", "3.75", "2.25", ".25", true, 20, 4.125, 9.5},
      {"Envelope (110mm x 220mm)", "8.62", "4.31", "3.25", "2.5", ".25", true, 27, 4.31, 8.62},
      {"Envelope C5 (162mm x 229mm)", "8.98", "6.35", "3.25", "3.5", ".25", true, 28, 6.35, 8.98},
      {"Envelope Monarch (3 7/8in x 7 1/2in)", "7.5", "3.875", "2.5", "2.25", ".25", true, 37, 3.875, 7.5},
      {"Custom Page Size", "8.5", "11", "0", "0", "0", false, 0, 8.5, 11},
  };
  // The case list must match the paper list one for one, so a paper added without a case fails
  // here.
  ASSERT_EQ(PaperChoices().size(), cases.size());
  for (const Case& c : cases) {
    LabelForm form = LetterTall();
    ChoosePaper(form, c.item);
    EXPECT_EQ(form.paperSize, c.item);
    EXPECT_EQ(form.width, c.width) << c.item;
    EXPECT_EQ(form.height, c.height) << c.item;
    EXPECT_EQ(form.delFromLeft, c.delLeft) << c.item;
    EXPECT_EQ(form.delFromTop, c.delTop) << c.item;
    EXPECT_EQ(form.returnFromLeft, c.returnLeft) << c.item;
    EXPECT_EQ(form.returnFromTop, c.returnLeft) << c.item;
    EXPECT_EQ(form.wide, c.wide) << c.item;
    EXPECT_EQ(form.tall, !c.wide) << c.item;
    const RunPaper paper = PaperOfForm(form);
    EXPECT_EQ(paper.code, c.code) << c.item;
    EXPECT_DOUBLE_EQ(paper.width, c.uprightWidth) << c.item;
    EXPECT_DOUBLE_EQ(paper.height, c.uprightHeight) << c.item;
    EXPECT_EQ(paper.landscape, c.wide) << c.item;
  }
}

// The first envelope leaves the form Wide. Choosing Letter afterwards zeroes the offsets and
// writes 8.5 x 11 unswapped, and nothing turns the form back to Tall.
TEST(LabelPapers, LetterAfterAnEnvelopeResetsTheOffsetsAndKeepsTheOrientation) {
  LabelForm form = LetterTall();
  ChoosePaper(form, "Envelope #10 (4 1/8in x 9 1/2in)");
  // An envelope chosen while Wide is selected writes its size as it stands, unswapped.
  ChoosePaper(form, "Envelope Monarch (3 7/8in x 7 1/2in)");
  EXPECT_EQ(form.width, "3.875");
  EXPECT_EQ(form.height, "7.5");
  ChoosePaper(form, "Letter (8 1/2in x 11in)");
  EXPECT_EQ(form.delFromLeft, "0");
  EXPECT_EQ(form.delFromTop, "0");
  EXPECT_EQ(form.returnFromLeft, "0");
  EXPECT_EQ(form.returnFromTop, "0");
  EXPECT_EQ(form.width, "8.5");
  EXPECT_EQ(form.height, "11");
  EXPECT_TRUE(form.wide);
}

// Width and height are unequal so a swap is visible, and a second Wide shows the early return.
TEST(LabelPapers, WideThenTallGivesBackWidthAndHeight) {
  LabelForm form = LetterTall();
  form.width = "7.25";
  form.height = "10.5";
  SetWide(form, true);
  EXPECT_EQ(form.width, "10.5");
  EXPECT_EQ(form.height, "7.25");
  SetWide(form, true);  // a click on the button already selected changes nothing
  EXPECT_EQ(form.width, "10.5");
  SetWide(form, false);
  EXPECT_EQ(form.width, "7.25");
  EXPECT_EQ(form.height, "10.5");
  EXPECT_TRUE(form.tall);
}

// A Wide custom page of 5 x 3 in the edits goes to the printer as 3 x 5, landscape. With one size
// unparsable, both fall back to Letter even though the width still reads 5.
TEST(LabelPapers, ACustomPageIsItsEditsUprightAndBadSizesGiveLetter) {
  LabelForm form = LetterTall();
  ChoosePaper(form, "Custom Page Size");
  form.width = "5";
  form.height = "3";
  form.wide = true;  // the edits hold the page as it lies
  RunPaper paper = PaperOfForm(form);
  EXPECT_EQ(paper.code, 0);
  EXPECT_DOUBLE_EQ(paper.width, 3);
  EXPECT_DOUBLE_EQ(paper.height, 5);
  EXPECT_TRUE(paper.landscape);
  form.wide = false;
  form.height = "three";
  paper = PaperOfForm(form);
  EXPECT_DOUBLE_EQ(paper.width, 8.5);
  EXPECT_DOUBLE_EQ(paper.height, 11);
}

// Numbers may have blanks around them and start with a dot; counts accept a leading '+' and
// blanks, but not a fraction. One bad offset, here with a comma and a unit, makes the whole offset
// set nullopt.
TEST(LabelNumbers, TypedNumbersAndCounts) {
  const std::vector<std::pair<std::string, std::optional<double>>> numbers = {
      {"0.188", 0.188}, {".5", 0.5}, {" 2.75 ", 2.75}, {"3", 3}, {"", std::nullopt}, {"abc", std::nullopt},
      {"1.2.3", std::nullopt}};
  for (const auto& [text, value] : numbers) EXPECT_EQ(ReadNumber(text), value) << '"' << text << '"';
  const std::vector<std::pair<std::string, std::optional<int>>> counts = {
      {"3", 3}, {" 10 ", 10}, {"+2", 2}, {"0", 0}, {"", std::nullopt}, {"2.5", std::nullopt}, {"x", std::nullopt}};
  for (const auto& [text, value] : counts) EXPECT_EQ(ReadCount(text), value) << '"' << text << '"';

  LabelForm form = LetterTall();
  form.returnFromLeft = ".25";
  form.returnFromTop = "0.5";
  form.delFromLeft = "3.75";
  form.delFromTop = "2.25";
  const auto offsets = EnvelopeOffsetsOfForm(form);
  ASSERT_TRUE(offsets);
  EXPECT_DOUBLE_EQ(offsets->returnLeft, 0.25);
  EXPECT_DOUBLE_EQ(offsets->returnTop, 0.5);
  EXPECT_DOUBLE_EQ(offsets->deliveryLeft, 3.75);
  EXPECT_DOUBLE_EQ(offsets->deliveryTop, 2.25);
  form.delFromTop = "2,25in";
  EXPECT_FALSE(EnvelopeOffsetsOfForm(form));
}

// Case B's CR LF ends and missing contact test the splitting and the skipped Attn line; an
// all-empty row gives no lines for either.
TEST(LabelLines, LabelsAndEnvelopesPrintOnlyWhatIsSet) {
  struct Case {
    QueueRow row;
    std::vector<std::string> label, delivery;
  };
  const std::vector<Case> cases = {
      {{"A", "Ann Lee", "Acme Co", "1 Main St\nSuite 4\nSpringfield, IL  62701"},
       {"  Attn: Ann Lee", "  Acme Co", "  1 Main St", "  Suite 4", "  Springfield, IL  62701"},
       {"Attn: Ann Lee", "Acme Co", "1 Main St", "Suite 4", "Springfield, IL  62701"}},
      {{"B", "", "Bo Inc", "9 Elm\r\nTown, ST  1"}, {"  Bo Inc", "  9 Elm", "  Town, ST  1"}, {"Bo Inc", "9 Elm", "Town, ST  1"}},
      // An empty first street line: the label skips it, the envelope keeps its place.
      {{"C", "Cy", "", "\nSuite 4\nTown, ST  1"}, {"  Attn: Cy", "  Suite 4", "  Town, ST  1"},
       {"Attn: Cy", "", "Suite 4", "Town, ST  1"}},
      {{"D", "", "", ""}, {}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LabelLines(c.row), c.label) << c.row.number;
    EXPECT_EQ(DeliveryLines(c.row), c.delivery) << c.row.number;
  }
}

// Rows are appended out of NUMBER order, with ALPHA and ECHO unmarked and BRAVO without a contact,
// so order, filtering and empty fields are all visible.
class LabelQueueRowsTest : public CompanyFixture {
 protected:
  void SetUp() override {
    CompanyFixture::SetUp();
    ASSERT_TRUE(OpenLabelsTable(session, labels));
    for (const auto& [id, include] : std::vector<std::pair<std::string, bool>>{
             {"DELTA", true}, {"ALPHA", false}, {"CHARLIE", true}, {"BRAVO", true}, {"ECHO", false}}) {
      labels.Append();
      labels.FieldByName("NUMBER").SetAsString(id);
      labels.FieldByName("NAME").SetAsString("Name " + id);
      labels.FieldByName("CONTACT").SetAsString(id == "BRAVO" ? "" : "Pat");
      labels.FieldByName("ADDRESS").SetAsString("1 " + id + " Rd\nTown, ST  12345");
      labels.FieldByName("INCLUDE").SetAsBoolean(include);
      labels.Post();
    }
  }
  std::vector<std::string> markedIds() {
    std::vector<std::string> ids;
    for (const QueueRow& row : MarkedRows(labels)) ids.push_back(row.number);
    return ids;
  }
  qn::TQnTable labels{"TblLabels"};
};

// BRAVO comes first although it was appended fourth, which shows the NUMBER index ordering; rows
// is read before markedIds runs MarkedRows again.
TEST_F(LabelQueueRowsTest, MarkedRowsComeInIdOrderWithTheirFields) {
  const std::vector<QueueRow> rows = MarkedRows(labels);
  ASSERT_EQ(markedIds(), (std::vector<std::string>{"BRAVO", "CHARLIE", "DELTA"}));
  EXPECT_EQ(rows[0].contact, "");
  EXPECT_EQ(rows[0].name, "Name BRAVO");
  EXPECT_EQ(rows[1].contact, "Pat");
  EXPECT_EQ(AddressLines(rows[2].address), (std::vector<std::string>{"1 DELTA Rd", "Town, ST  12345"}));
}

// The cursor is put on CHARLIE so the return to it can be checked, and the counter shows between
// runs once per row, five times. Closing and reopening shows the cleared marks were stored.
TEST_F(LabelQueueRowsTest, MarkAllAndUnmarkAllTouchEveryRowAndComeBackToTheRowTheyLeft) {
  labels.SetIndexName("NUMBER");
  ASSERT_TRUE(labels.Locate("NUMBER", {"CHARLIE"}, {}));
  int between = 0;
  MarkAllRows(labels, true, [&] { ++between; });
  EXPECT_EQ(between, 5);
  EXPECT_EQ(labels.FieldByName("NUMBER").AsString(), "CHARLIE");
  EXPECT_EQ(markedIds().size(), 5u);
  MarkAllRows(labels, false);
  EXPECT_TRUE(markedIds().empty());
  labels.Close();
  ASSERT_TRUE(OpenLabelsTable(session, labels));
  EXPECT_TRUE(markedIds().empty()) << "every row was posted";
}

// Reopening shows the deletions were stored; the second call checks that an empty queue is left as
// it is.
TEST_F(LabelQueueRowsTest, RemoveAllEmptiesTheQueue) {
  RemoveAllRows(labels);
  EXPECT_TRUE(labels.IsEmpty());
  labels.Close();
  ASSERT_TRUE(OpenLabelsTable(session, labels));
  EXPECT_TRUE(labels.IsEmpty());
  RemoveAllRows(labels);  // an empty queue stays empty
  EXPECT_TRUE(labels.IsEmpty());
}

// The set helper appends the setup record the first time and edits it afterwards. The first
// address has an empty COMPADD2, which is left out; the second fills COMPADD2 and clears COMPST,
// so the city line goes.
TEST_F(LabelQueueRowsTest, TheReturnAddressLeavesOutWhatIsNotSet) {
  qn::TQnTable setup("TblSetup");
  ASSERT_TRUE(OpenSetupTable(session, setup));
  const auto set = [&](std::vector<std::pair<const char*, std::string>> values) {
    if (setup.IsEmpty()) setup.Append(); else setup.Edit();
    for (const auto& [field, value] : values) setup.FieldByName(field).SetAsString(value);
    setup.Post();
  };
  set({{"COMPNAME", "Vevi Ltd"}, {"COMPADD1", "5 Oak St"}, {"COMPADD2", ""}, {"COMPCITY", "Dover"},
       {"COMPST", "DE"}, {"COMPZIP", "19901"}});
  EXPECT_EQ(ReturnAddressLines(setup), (std::vector<std::string>{"Vevi Ltd", "5 Oak St", "Dover, DE  19901"}));
  set({{"COMPADD2", "Floor 2"}, {"COMPST", ""}});
  EXPECT_EQ(ReturnAddressLines(setup), (std::vector<std::string>{"Vevi Ltd", "5 Oak St", "Floor 2"}));
}

// A fresh settings file in a scratch folder shows the defaults. The edited form is then written
// and read back through a second IniFile on the same path, and three raw keys confirm the sections
// they are stored under.
TEST(LabelSettings, DefaultsAndWhatIsWrittenReadsBack) {
  testing_support::ScratchDir dir;
  ini::IniFile file(dir.file("Corrindel.ini"));
  const LabelForm defaults = ReadLabelForm(file);
  EXPECT_EQ(defaults.paperSize, "Letter (8 1/2in x 11in)");
  EXPECT_EQ(defaults.width, "8.5");
  EXPECT_EQ(defaults.height, "11");
  EXPECT_TRUE(defaults.tall);
  EXPECT_FALSE(defaults.wide);
  EXPECT_EQ(defaults.labelType, "Avery Address 5160");
  EXPECT_EQ(defaults.marginLeft, "0.188");
  EXPECT_EQ(defaults.marginTop, ".5");
  EXPECT_EQ(defaults.spacingH, "2.75");
  EXPECT_EQ(defaults.spacingV, "1");
  EXPECT_EQ(defaults.columns, "3");
  EXPECT_EQ(defaults.rows, "10");
  EXPECT_EQ(defaults.labelFont, (FontChoice{"Arial", 10}));
  EXPECT_EQ(defaults.returnFont, (FontChoice{"Arial", 10}));
  EXPECT_TRUE(defaults.dontPrintReturn);
  EXPECT_EQ(defaults.delFromLeft, "0");

  LabelForm form = defaults;
  ChoosePaper(form, "Envelope C5 (162mm x 229mm)");
  form.labelType = "Custom Label Size";
  form.marginLeft = "0.3";
  form.rows = "7";
  form.labelFont = {"Liberation Serif", 12};
  form.deliveryFont = {"Liberation Sans", 14};
  form.returnFont = {"DejaVu Sans", 8};
  form.dontPrintReturn = false;
  WriteLabelForm(file, form);
  EXPECT_EQ(ReadLabelForm(ini::IniFile(dir.file("Corrindel.ini"))), form);
  EXPECT_EQ(file.ReadString("EnvelopeSettings", "DelFromTop", ""), "3.5");
  EXPECT_EQ(file.ReadString("PaperSettings", "Width", ""), "8.98");
  EXPECT_EQ(file.ReadString("LabelSettings", "FontDeliverySize", ""), "14");
}

}  // namespace
}  // namespace company
