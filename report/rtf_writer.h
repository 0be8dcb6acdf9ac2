#pragma once
// Writes RTF documents of the kind our reports and rich-text memos hold: one font and colour
// table, paper and margins, paragraphs with tab stops, borders and shading, runs of text
// with font, size, bold and colour, and page breaks. The escaping and the font and colour
// tables are the rich-text memos' (ui/rtf_text.h).
//
// Usage: set the page, then per paragraph BeginParagraph, Run/Tab as often as needed,
// EndParagraph; PageBreak between pages. The body is taken out a piece at a time
// (TakeBody); the document is Head, then the pieces, then kDocumentEnd. Lengths are inches, converted to twips (1/1440 inch) here.
#include <QString>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ui/rtf_text.h"

namespace report {

enum class RtfTabKind { Left, Center, Right };

struct RtfTabStop {
  double position;  // from the left margin
  RtfTabKind kind = RtfTabKind::Left;
};

struct RtfParagraph {
  std::vector<RtfTabStop> tabs;
  double spaceBefore = 0;
  double exactLineHeight = 0;  // 0: as the text needs
  double leftIndent = 0, rightIndent = 0;
  bool borderTop = false, borderBottom = false;
  int shade = 0;  // per cent
  bool keepTogether = false;
};

struct RtfRun {
  std::string fontFamily = "Arial";
  double points = 10;
  bool bold = false;
  std::uint32_t color = 0;  // 0xRRGGBB
};

class RtfWriter {
 public:
  void SetPage(double width, double height, bool landscape);
  void SetMargins(double left, double top, double right, double bottom);

  void BeginParagraph(const RtfParagraph& format);
  void Run(const RtfRun& format, const QString& text);
  void Tab();
  // A PNG or JPEG picture shown `width` by `height` inches; false (nothing written) for
  // bytes of any other kind.
  bool Picture(const std::string& bytes, double width, double height);
  void EndParagraph();
  void PageBreak();

  // The body written since the last call, taken out of the writer.
  std::string TakeBody();
  // What comes before the body: the tables of every run written so far, paper and margins.
  std::string Head() const;
  static constexpr std::string_view kDocumentEnd = "}\n";

  static int Twips(double inches);

 private:
  ui::RtfTables tables_;
  double width_ = 8.5, height_ = 11;
  bool landscape_ = false;
  double margins_[4] = {1, 1, 1, 1};
  std::string body_;
  bool pageBreakPending_ = false;
};

}  // namespace report
