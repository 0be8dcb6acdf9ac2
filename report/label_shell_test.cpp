// The label shell: sheets fill row by row, left to right, and a full sheet starts the next;
// checked where it counts, in the PDF.
#include "report/label_shell.h"

#include <gtest/gtest.h>

#include "report/engine.h"
#include "report/testing/tools.h"
#include "tests/scratch_dir.h"

namespace report {
namespace {

// The default sheet is three across and ten down, so labels 0 to 29 fill the first page and 30 to
// 34 the second. Positions are checked in inches against the 5160 offsets and pitches.
TEST(LabelShell, ThirtyFiveLabelsFillASheetOfThreeByTenRowByRowAndFiveOnTheNext) {
  if (!testing::HaveProgram("pdftotext")) GTEST_SKIP() << "poppler-utils is not installed";
  testing_support::ScratchDir dir;
  TLabelShell shell;  // the default sheet, "Avery Address 5160"
  ASSERT_EQ(shell.LabelsAcross, 3);
  ASSERT_EQ(shell.LabelsDown, 10);
  int next = 0;
  std::vector<std::string> events;
  shell.OnBeforeLabels = [&](TCanvas&) { events.push_back("before"); };
  shell.OnPrintLabel = [&](TCanvas& c) {
    c.SetFont("Arial", 10);
    c.Println(QString("Label%1").arg(next, 2, 10, QChar('0')));
    c.Println("Second");
  };
  // next counts finished labels, and each label prints the value before it is incremented.
  // Returning false after the 35th label ends Print.
  shell.OnAfterLabel = [&](TCanvas&) { return ++next < 35; };
  TReportPdf engine;
  engine.FileName = QString::fromStdString(dir.file("labels.pdf"));
  // With zero engine margins, canvas and paper coordinates match, so the expected positions need
  // no extra offset.
  engine.margins = {0, 0, 0, 0};
  engine.OnPrint = [&](TCanvas& c) { shell.Print(c); };
  ASSERT_TRUE(engine.Execute());
  EXPECT_EQ(events, std::vector<std::string>{"before"});

  const auto pages = testing::PdfWords(dir.file("labels.pdf"));
  ASSERT_EQ(pages.size(), 2u);
  int found = 0;
  for (std::size_t p = 0; p < pages.size(); ++p) {
    for (const testing::PdfWord& w : pages[p].words) {
      if (w.text.rfind("Label", 0) != 0) continue;
      const int label = std::stoi(w.text.substr(5));
      ++found;
      EXPECT_EQ(static_cast<int>(p), label / 30) << w.text;
      // For example, label 31 is on page 31 / 30 = 1 at index 31 % 30 = 1, which is column 1 and
      // row 0, so its xMin is near 0.188 + 2.75 = 2.938.
      const int column = label % 30 % 3, row = label % 30 / 3;
      EXPECT_NEAR(w.xMin, 0.188 + column * 2.75, 0.03) << w.text;
      EXPECT_GE(w.yMin, 0.5 + row * 1.0 - 0.01) << w.text;
      EXPECT_LT(w.yMax, 0.5 + row * 1.0 + 0.25) << w.text;
    }
  }
  EXPECT_EQ(found, 35);
  // Ten words, because each of the five labels prints its number and "Second".
  EXPECT_EQ(pages[1].words.size(), 10u) << "five labels of two lines on the second sheet";
}

TEST(LabelShell, SheetsSetTheWholeGeometry) {
  TLabelShell shell;
  const LabelSheet* sheet = FindLabelSheet("Avery Address 5162");
  ASSERT_NE(sheet, nullptr);
  shell.ApplySheet(*sheet);
  EXPECT_EQ(shell.LabelsAcross, 2);
  EXPECT_EQ(shell.LabelsDown, 7);
  EXPECT_DOUBLE_EQ(shell.LabelHeight, 1.333);
  EXPECT_DOUBLE_EQ(shell.SpacingWidth, 4.188);
  EXPECT_DOUBLE_EQ(shell.LeftOffset, 0.156);
  EXPECT_DOUBLE_EQ(shell.TopOffset, 0.833);
  EXPECT_EQ(FindLabelSheet("Custom Label Size"), nullptr) << "a custom size keeps the shell's geometry";
  EXPECT_EQ(LabelSheets().front().name, kDefaultLabelSheet);
  // A shell with no label prints nothing and asks for none.
  TCanvas canvas(PageSetup{}, Margins{});
  // With zero rows, Print returns before calling OnPrintLabel, which would record a failure if it
  // were called.
  shell.LabelsDown = 0;
  shell.OnPrintLabel = [](TCanvas&) { ADD_FAILURE() << "printed a label"; };
  canvas.Start();
  shell.Print(canvas);
}

}  // namespace
}  // namespace report
