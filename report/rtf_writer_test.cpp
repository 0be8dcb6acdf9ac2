// The RTF writer's own rules: the control words of a paragraph and run.
#include "report/rtf_writer.h"

#include <gtest/gtest.h>

namespace report {
namespace {

// The numbers written below are the expected RTF output: inches appear as twips, 1440 to the inch.
TEST(RtfWriter, ParagraphsCarryTheirTabsBordersAndRuns) {
  RtfWriter rtf;
  // Eleven by eight and a half inches, landscape, must come out as \paperw15840\paperh12240 with
  // \landscape; margins of 0.25 and 0.5 come out as \margl360 and \margt720.
  rtf.SetPage(11, 8.5, true);
  rtf.SetMargins(0.25, 0.5, 0.25, 0.5);
  // Tab stops at 1, 3 and 5 inches must give \tx1440, \tqc\tx4320 and \tqr\tx7200; 0.5 must give
  // \sb720, 0.2 must give \sl-288 and 20 must give \shading2000.
  rtf.BeginParagraph(RtfParagraph{{{1, RtfTabKind::Left}, {3, RtfTabKind::Center}, {5, RtfTabKind::Right}},
                                  0.5, 0.2, 0, 0, false, true, 20});
  // Size 10.5 is written in half points as \fs21, and red becomes colour-table entry 1, written
  // \cf1.
  rtf.Run(RtfRun{"Arial", 10.5, true, 0xFF0000}, "Total");
  rtf.Tab();
  rtf.Run(RtfRun{"Times New Roman", 9, false, 0}, "x");
  rtf.EndParagraph();
  rtf.PageBreak();
  rtf.BeginParagraph({});
  rtf.EndParagraph();
  const std::string body = rtf.TakeBody();
  // Taking the body empties it, so a second take returns nothing.
  EXPECT_TRUE(rtf.TakeBody().empty());
  const std::string out = rtf.Head() + body + std::string(RtfWriter::kDocumentEnd);
  for (const char* word :
       {"{\\rtf1\\ansi\\ansicpg1252", "{\\f0\\fswiss\\fcharset0 Arial;}{\\f1\\fswiss\\fcharset0 Times New Roman;}",
        "{\\colortbl;\\red255\\green0\\blue0;}", "\\paperw15840\\paperh12240\\margl360\\margt720", "\\landscape",
        "\\sb720", "\\sl-288\\slmult0", "\\brdrb\\brdrs", "\\shading2000", "\\tx1440\\tqc\\tx4320\\tqr\\tx7200",
        "{\\f0\\fs21\\b\\cf1 Total}\\tab {\\f1\\fs18 x}\\par", "\\pard\\plain\\pagebb"}) {
    EXPECT_NE(out.find(word), std::string::npos) << word << "\n" << out;
  }
  EXPECT_EQ(out.back(), '\n');
  EXPECT_EQ(out[out.size() - 2], '}');
}

}  // namespace
}  // namespace report
