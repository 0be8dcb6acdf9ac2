// The canvas records what reports draw where they mean it: tab stops of each justification,
// TAB handling, boxes, saved tab sets, lines left and page breaks, units and the footer.
#include "report/canvas.h"

#include <gtest/gtest.h>

namespace report {
namespace {

// Collects the page's text items in drawing order and skips boxes and lines.
std::vector<TextItem> texts(const Page& page) {
  std::vector<TextItem> out;
  for (const Item& item : page.items)
    if (const auto* t = std::get_if<TextItem>(&item)) out.push_back(*t);
  return out;
}

// The numbers below rely on the default PageSetup being 8.5 by 11 inches: 215.9 mm wide, with the
// bottom margin at 10.5.
TCanvas letter() { return TCanvas(PageSetup{}, Margins{0.5, 0.5, 0.5, 0.5}); }

TEST(Canvas, TextIsAnchoredByTheTabsJustificationAndInnerMargin) {
  struct Case {
    Justify justify;
    double anchor;
  } cases[] = {{Justify::Left, 1.1}, {Justify::Center, 2.0}, {Justify::Right, 2.9}};
  for (const Case& c : cases) {
    TCanvas canvas = letter();
    canvas.Start();
    canvas.SetTab(1.0, c.justify, 2.0, 10, 0, 0);
    canvas.PrintTab("Amount");
    const auto t = texts(canvas.document().pages[0]);
    ASSERT_EQ(t.size(), 1u);
    EXPECT_NEAR(t[0].x, c.anchor, 1e-9);
    EXPECT_EQ(t[0].justify, c.justify);
    EXPECT_NEAR(canvas.XPos(), 3.0, 1e-9) << "the position moves to the end of the stop";
  }
}

TEST(Canvas, TabCharactersMoveToTheNextStopAndTextPastTheLastStopFollowsOn) {
  TCanvas canvas = letter();
  canvas.Start();
  canvas.SetTab(2.0, Justify::Left, 1.0, 0, 0, 0);
  canvas.SetTab(3.0, Justify::Right, 2.0, 0, 0, 0);
  // Trace: lead goes at the left margin 0.5, one into the stop at 2.0, two right-aligned at 3.0 +
  // 2.0 = 5.0, and three, past the last stop, at x 5.0.
  canvas.Print("lead\tone\ttwo\tthree");
  const auto t = texts(canvas.document().pages[0]);
  ASSERT_EQ(t.size(), 4u);
  EXPECT_EQ(t[0].text, "lead");
  EXPECT_NEAR(t[0].x, 0.5, 1e-9);
  EXPECT_NEAR(t[1].x, 2.0, 1e-9);
  EXPECT_NEAR(t[2].x, 5.0, 1e-9);
  EXPECT_EQ(t[2].justify, Justify::Right);
  EXPECT_EQ(t[3].text, "three");
  EXPECT_NEAR(t[3].x, 5.0, 1e-9) << "past the last stop the text starts where the stop ended";
  // A new line starts over at the first stop.
  canvas.NewLine();
  // NewLine reset the tab index, so the first stop is used again.
  canvas.PrintTab("again");
  EXPECT_NEAR(texts(canvas.document().pages[0]).back().x, 2.0, 1e-9);
}

TEST(Canvas, ATabWithLinesOrShadeFramesItsCellOnTheLine) {
  TCanvas canvas = letter();
  canvas.Start();
  canvas.SetTab(1.0, Justify::Left, 2.0, 0, TCanvas::BoxTop | TCanvas::BoxBottom, 25);
  canvas.SetTab(3.0, Justify::Left, 1.0, 0, 0, 0);
  canvas.Print("\tx\ty");
  const Page& page = canvas.document().pages[0];
  // The second stop has neither lines nor shade, so it adds no box.
  ASSERT_EQ(page.items.size(), 3u) << "one box, for the first stop only";
  const auto& box = std::get<BoxItem>(page.items[0]);
  const auto& text = std::get<TextItem>(page.items[1]);
  EXPECT_NEAR(box.x, 1.0, 1e-9);
  EXPECT_NEAR(box.width, 2.0, 1e-9);
  EXPECT_EQ(box.sides, BoxItem::Top | BoxItem::Bottom);
  EXPECT_EQ(box.shade, 25);
  EXPECT_LT(box.y, text.y);
  EXPECT_GT(box.y + box.height, text.y) << "the cell spans the line around its baseline";
}

TEST(Canvas, TenSavedTabSetsAreKeptApart) {
  TCanvas canvas = letter();
  for (int set = 1; set <= 10; ++set) {
    canvas.ClearTabs();
    // Each set holds a single stop at its own number, so a restored set can be recognised by its
    // position.
    canvas.SetTab(set, Justify::Left, 0.5, 0, 0, 0);
    canvas.SaveTabs(set);
  }
  // Set 10 keeps its own tabs after the out-of-range save.
  canvas.SaveTabs(11);  // no such set: ignored
  for (int set : {10, 1, 5}) {
    canvas.RestoreTabs(set);
    ASSERT_EQ(canvas.tabs().size(), 1u);
    EXPECT_EQ(canvas.tabs()[0].position, set);
  }
  canvas.ClearSavedTabs(5);
  canvas.RestoreTabs(5);
  EXPECT_TRUE(canvas.tabs().empty());
  // 0 is out of range, so no tabs are restored.
  canvas.RestoreTabs(0);
  EXPECT_TRUE(canvas.tabs().empty());
}

TEST(Canvas, LinesLeftCountsDownAndTheLastLineBreaksThePageThroughFooterAndHeader) {
  TCanvas canvas = letter();
  std::vector<std::string> events;
  // The header prints a line and asks for a page, which is ignored because it runs inside a page
  // event.
  canvas.onPageStart = [&] {
    events.push_back("header " + std::to_string(canvas.CurrentPage()));
    canvas.Println("Heading");
    canvas.NewPage();  // ignored inside a page event
  };
  canvas.onPageEnd = [&] { events.push_back("footer " + std::to_string(canvas.CurrentPage())); };
  canvas.Start();
  const int left = canvas.LinesLeft();
  ASSERT_GT(left, 20);
  canvas.Println("one");
  EXPECT_EQ(canvas.LinesLeft(), left - 1);
  while (canvas.CurrentPage() == 1) canvas.Println("row");
  canvas.Finish();
  EXPECT_EQ(events, (std::vector<std::string>{"header 1", "footer 1", "header 2", "footer 2"}));
  // No baseline on page 1 goes past the bottom margin at 10.5.
  for (const TextItem& t : texts(canvas.document().pages[0])) EXPECT_LE(t.y, 10.5) << t.text;
  // Page 2 begins with the line that its header printed.
  EXPECT_EQ(texts(canvas.document().pages[1]).front().text, "Heading");
}

TEST(Canvas, MillimetreUnitsAreStoredAsInches) {
  // 25.4 mm is 1 inch and 12.7 mm is half an inch, so these are the letter() margins given in
  // millimetres.
  TCanvas canvas(PageSetup{}, Margins{25.4, 12.7, 25.4, 12.7}, Units::Millimetres);
  canvas.Start();
  EXPECT_NEAR(canvas.SectionLeft(), 25.4, 1e-9);
  EXPECT_NEAR(canvas.PageWidth(), 215.9, 1e-9);
  canvas.SetTab(50.8, Justify::Left, 25.4, 0, 0, 0);
  canvas.PrintTab("x");
  // The stop at 50.8 mm is recorded at 2.0 inches.
  EXPECT_NEAR(texts(canvas.document().pages[0])[0].x, 2.0, 1e-9);
  canvas.GotoXY(10, 100);
  EXPECT_NEAR(canvas.YPos(), 100, 1e-9);
  // A 0.254 mm pen is recorded as 0.01 inch.
  canvas.SetPen(0xFF0000, 0.254);
  canvas.MoveTo(0, 25.4);
  canvas.LineTo(25.4, 25.4);
  const auto& line = std::get<LineItem>(canvas.document().pages[0].items.back());
  EXPECT_NEAR(line.y1, 1, 1e-9);
  EXPECT_NEAR(line.x2, 1, 1e-9);
  EXPECT_NEAR(line.width, 0.01, 1e-9);
  EXPECT_EQ(line.color, 0xFF0000u);
}

TEST(Canvas, FooterTextSitsOnTheBottomMarginLineByJustification) {
  TCanvas canvas = letter();
  canvas.Start();
  canvas.SetFont("Arial", 8);
  // The right-justified footer anchors at 8.5 − 0.5 = 8.0, and the centred one at (0.5 + 8.0) / 2
  // = 4.25.
  canvas.PrintFooter("Page " + QString::number(canvas.CurrentPage()) + " of " + TCanvas::PageCountText(),
                     Justify::Right);
  canvas.PrintFooter("left", Justify::Left);
  canvas.PrintFooter("middle", Justify::Center);
  const auto t = texts(canvas.document().pages[0]);
  ASSERT_EQ(t.size(), 3u);
  EXPECT_NEAR(t[0].x, 8.0, 1e-9);
  EXPECT_NEAR(t[1].x, 0.5, 1e-9);
  EXPECT_NEAR(t[2].x, 4.25, 1e-9);
  // The baseline sits above the 10.5 margin by the 8-point font's descent.
  EXPECT_LT(t[0].y, 10.5);
  EXPECT_GT(t[0].y, 10.4);
  // The page-count text is replaced only when resolved, here with a total of 12 pages.
  EXPECT_EQ(ResolveText(t[0].text, 12), "Page 1 of 12");
}

}  // namespace
}  // namespace report
