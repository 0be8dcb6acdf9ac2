#pragma once
// TCanvas: the code-drawn report canvas. Reports print lines of text into tab stops, draw
// rules and boxes and move between pages; each page is recorded as a display list that the
// engines replay. Positions are in the canvas's units (inches unless changed) from the
// paper's top-left corner; the section is the paper inside the margins.
//
// A line has a baseline (YPos); Home puts the first line's top on the section top. NewLine
// moves down one line of the current font and starts a new page when that line would not
// fit; NewPage ends the page through the footer callback and starts the next through the
// header callback (neither breaks a page itself).
#include <QString>
#include <array>
#include <functional>
#include <vector>

#include "report/display_list.h"
#include "report/fonts.h"

namespace report {

enum class Units { Inches, Millimetres, Centimetres, Points };

struct Margins {
  double left = 0.5, top = 0.5, right = 0.5, bottom = 0.5;
};

class TCanvas {
 public:
  // Box lines of a tab stop.
  enum TabLines : std::uint8_t { BoxLeft = 1, BoxRight = 2, BoxTop = 4, BoxBottom = 8, BoxAll = 15 };
  struct Tab {
    double position = 0, width = 0;  // inches
    Justify justify = Justify::Left;
    double margin = 0;  // inches inside the cell before left or after right text
    std::uint8_t lines = 0;
    int shade = 0;  // per cent
  };
  static constexpr int kTabSets = 10;

  TCanvas(const PageSetup& setup, const Margins& margins, Units units = Units::Inches);

  // Called at every page's end and start; the engine routes them to its events.
  std::function<void()> onPageEnd, onPageStart;

  // Starts page 1 (calling onPageStart); Finish ends the last page (calling onPageEnd).
  void Start();
  void Finish();

  Units units() const { return units_; }
  const PageSetup& setup() const { return doc_.setup; }

  void SetFont(const std::string& name, double points);
  void SetBold(bool on);
  void SetFontColor(std::uint32_t rgb);
  const FontSpec& font() const { return font_; }

  // Tab stops: `margin` in hundredths of an inch, `shade` in per cent.
  void SetTab(double position, Justify justify, double width, int margin, std::uint8_t lines, int shade);
  void ClearTabs();
  void SaveTabs(int set);     // 1 to 10
  void RestoreTabs(int set);  // an unsaved set gives no tabs
  void ClearSavedTabs(int set);
  const std::vector<Tab>& tabs() const { return tabs_; }

  // Text: a TAB moves to the next tab stop, and the text after it goes into that stop.
  void Print(const QString& text);
  // The text into the next tab stop (its box and shade even when the text is empty).
  void PrintTab(const QString& text);
  void Println(const QString& text = {});
  void NewLine();
  void NewPage();
  void Home();
  int LinesLeft() const;
  double XPos() const;
  double YPos() const;
  void GotoXY(double x, double y);

  void SetMargins(const Margins& margins);  // in the canvas's units
  void SetLeftMargin(double v);
  void SetTopMargin(double v);
  void SetRightMargin(double v);
  void SetBottomMargin(double v);
  double SectionTop() const;
  double SectionBottom() const;
  double SectionLeft() const;
  double SectionRight() const;
  double PageWidth() const;
  double PageHeight() const;

  void SetPen(std::uint32_t rgb, double width);
  void MoveTo(double x, double y);
  void LineTo(double x, double y);
  // A rectangle with `shade` per cent grey and the chosen BoxItem sides.
  void Rectangle(double x, double y, double width, double height, std::uint8_t sides, int shade);

  // Text on the footer line (the bottom margin's line), placed by `justify` in the section.
  void PrintFooter(const QString& text, Justify justify);
  int CurrentPage() const { return static_cast<int>(doc_.pages.size()); }
  // A text that stands for the number of pages in every output.
  static QString PageCountText() { return QString::fromUtf8(kPageCountToken); }
  // The printer's unprintable height at the bottom of the paper.
  double BottomWaste() const;
  void SetBottomWaste(double inches) { bottomWaste_ = inches; }

  const Document& document() const { return doc_; }
  Document takeDocument() { return std::move(doc_); }
  Document& document() { return doc_; }

 private:
  double in(double v) const;   // canvas units to inches
  double out(double v) const;  // inches to canvas units
  void text(double x, Justify justify, const QString& s);
  void add(Item item);
  double ascent() const;
  double lineHeight() const;

  Document doc_;
  Margins margins_;
  Units units_;
  FontSpec font_;
  TextMeasure measure_;
  std::vector<Tab> tabs_;
  std::array<std::vector<Tab>, kTabSets> saved_;
  int tabIndex_ = -1;
  double x_ = 0, y_ = 0;
  double penX_ = 0, penY_ = 0, penWidth_ = 0.01;
  std::uint32_t penColor_ = 0;
  double bottomWaste_ = 0;
  bool inPageEvent_ = false;
};

// The title block of a report page drawn by hand: the company in 11-point bold and the title
// in 16-point bold, centred between `left` and `right` (the tab's inner `margin` in points),
// underlined by a thin rule. It leaves the font at 16 points, not bold.
void PrintTitleBlock(TCanvas& c, const std::string& font, const QString& company, const QString& title, double left,
                     double right, int margin);

}  // namespace report
