/*
 * TCanvas turns report calls into display-list items on the last page of doc_, keeping every
 * position in inches and converting through in and out at each public call. Printing moves a
 * cursor (x_, y_) along baselines and through the tab stops by way of tabIndex_. NewLine advances
 * y_ and breaks the page when the next line's descent would pass the bottom margin. A page break
 * runs onPageEnd and then onPageStart with inPageEvent_ set, so those callbacks can print but
 * cannot break pages. Each font change rebuilds measure_, which supplies widths, ascent and line
 * height.
 */
#include "report/canvas.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace report {

namespace {

// The factor that turns a unit into inches, e.g. 25.4 mm × (1 / 25.4) = 1 inch; Inches falls
// through to 1.
double inchesPerUnit(Units units) {
  switch (units) {
    case Units::Millimetres: return 1 / 25.4;
    case Units::Centimetres: return 1 / 2.54;
    case Units::Points: return 1 / 72.0;
    case Units::Inches: break;
  }
  return 1;
}

}  // namespace

TCanvas::TCanvas(const PageSetup& setup, const Margins& margins, Units units)
    : units_(units), measure_(font_, kMeasureDpi) {
  doc_.setup = setup;
  // doc_.setup is set before the margins, because the right and bottom margins are measured from
  // the paper size.
  SetMargins(margins);
}

double TCanvas::in(double v) const { return v * inchesPerUnit(units_); }
double TCanvas::out(double v) const { return v / inchesPerUnit(units_); }
double TCanvas::ascent() const { return measure_.ascent(); }
double TCanvas::lineHeight() const { return measure_.lineHeight(); }

void TCanvas::add(Item item) {
  // Creates page 1 when Start has not run, so early items are not lost.
  if (doc_.pages.empty()) doc_.pages.emplace_back();
  doc_.pages.back().items.push_back(std::move(item));
}

void TCanvas::Start() {
  // Any pages recorded before are discarded.
  doc_.pages.assign(1, Page{});
  Home();
  if (onPageStart) {
    inPageEvent_ = true;
    onPageStart();
    inPageEvent_ = false;
  }
}

void TCanvas::Finish() {
  if (onPageEnd) {
    inPageEvent_ = true;
    onPageEnd();
    inPageEvent_ = false;
  }
}

void TCanvas::NewPage() {
  if (inPageEvent_) return;  // a header or footer never breaks the page it draws on
  // The footer runs on the page being left, before the next page is appended, so CurrentPage in it
  // is still the old number.
  Finish();
  doc_.pages.emplace_back();
  Home();
  if (onPageStart) {
    inPageEvent_ = true;
    onPageStart();
    inPageEvent_ = false;
  }
}

void TCanvas::SetFont(const std::string& name, double points) {
  font_.name = name;
  font_.points = points;
  // Rebuilt because ascent, lineHeight and width all come from measure_.
  measure_ = TextMeasure(font_, kMeasureDpi);
}

void TCanvas::SetBold(bool on) {
  font_.bold = on;
  measure_ = TextMeasure(font_, kMeasureDpi);
}

void TCanvas::SetFontColor(std::uint32_t rgb) { font_.color = rgb & 0xFFFFFF; }

void TCanvas::SetTab(double position, Justify justify, double width, int margin, std::uint8_t lines, int shade) {
  // Margin goes from hundredths of an inch to inches (10 gives 0.1), lines keep only the four box
  // bits, and shade is clamped to 0–100.
  tabs_.push_back(Tab{in(position), in(width), justify, margin / 100.0, static_cast<std::uint8_t>(lines & BoxAll),
                      std::clamp(shade, 0, 100)});
}

void TCanvas::ClearTabs() {
  tabs_.clear();
  tabIndex_ = -1;
}

void TCanvas::SaveTabs(int set) {
  if (set >= 1 && set <= kTabSets) saved_[set - 1] = tabs_;
}

void TCanvas::RestoreTabs(int set) {
  // An out-of-range set gives no tabs, the same as an unsaved one.
  tabs_ = set >= 1 && set <= kTabSets ? saved_[set - 1] : std::vector<Tab>{};
  tabIndex_ = -1;
}

void TCanvas::ClearSavedTabs(int set) {
  if (set >= 1 && set <= kTabSets) saved_[set - 1].clear();
}

void TCanvas::text(double x, Justify justify, const QString& s) {
  // Empty text adds no item, so an empty cell draws only its box.
  if (s.isEmpty()) return;
  add(TextItem{x, y_, justify, font_, s.toStdString()});
}

void TCanvas::Print(const QString& text) {
  // The text before the first TAB goes at the cursor; each later part goes into the next stop,
  // e.g. "a\tb" puts b in the first stop.
  const QStringList parts = text.split('\t');
  this->text(x_, Justify::Left, parts.front());
  x_ += measure_.width(parts.front());
  for (qsizetype i = 1; i < parts.size(); ++i) PrintTab(parts[i]);
}

void TCanvas::PrintTab(const QString& s) {
  // The index is incremented first, so after a reset to -1 the first stop is used.
  if (++tabIndex_ >= static_cast<int>(tabs_.size())) {
    // Past the last stop the text simply follows on.
    text(x_, Justify::Left, s);
    x_ += measure_.width(s);
    return;
  }
  const Tab& tab = tabs_[tabIndex_];
  if (tab.lines || tab.shade) {
    // The cell runs from the top of the line (baseline minus ascent) for one line height, so it
    // encloses the text's baseline.
    add(BoxItem{tab.position, y_ - ascent(), tab.width, lineHeight(), tab.lines, static_cast<std::uint8_t>(tab.shade),
                penColor_, penWidth_});
  }
  switch (tab.justify) {
    // For a stop at 1.0, width 2.0 and margin 0.1, the anchors are 1.1 (left), 2.0 (centre) and
    // 2.9 (right).
    case Justify::Left: text(tab.position + tab.margin, Justify::Left, s); break;
    case Justify::Center: text(tab.position + tab.width / 2, Justify::Center, s); break;
    case Justify::Right: text(tab.position + tab.width - tab.margin, Justify::Right, s); break;
  }
  // The cursor goes to the stop's end whatever the width of the text.
  x_ = tab.position + tab.width;
}

void TCanvas::Println(const QString& text) {
  Print(text);
  NewLine();
}

void TCanvas::NewLine() {
  x_ = margins_.left;
  tabIndex_ = -1;
  y_ += lineHeight();
  // The 1e-9 lets a line that ends exactly on the bottom margin stay on the page; inside page
  // events no break happens, so a header's lines cannot recurse.
  if (!inPageEvent_ && y_ + measure_.descent() > margins_.bottom + 1e-9) NewPage();
}

void TCanvas::Home() {
  x_ = margins_.left;
  tabIndex_ = -1;
  // The baseline sits one ascent below the section top, so the line's top touches it.
  y_ = margins_.top + ascent();
}

int TCanvas::LinesLeft() const {
  // Room runs from the current line's top to the bottom margin; the 1e-9 keeps a quotient such as
  // 49.9999999 from flooring to 49.
  const double room = margins_.bottom - (y_ - ascent());
  return std::max(0, static_cast<int>(std::floor(room / lineHeight() + 1e-9)));
}

double TCanvas::XPos() const { return out(x_); }
double TCanvas::YPos() const { return out(y_); }

void TCanvas::GotoXY(double x, double y) {
  x_ = in(x);
  y_ = in(y);
  tabIndex_ = -1;
}

// Margins are kept as the section's edges from the paper's top-left corner.
void TCanvas::SetMargins(const Margins& m) {
  SetLeftMargin(m.left);
  SetTopMargin(m.top);
  SetRightMargin(m.right);
  SetBottomMargin(m.bottom);
}
void TCanvas::SetLeftMargin(double v) { margins_.left = in(v); }
void TCanvas::SetTopMargin(double v) { margins_.top = in(v); }
// Right and bottom are kept as edges from the paper's left and top: on 8.5-inch paper a 0.5 margin
// gives 8.0.
void TCanvas::SetRightMargin(double v) { margins_.right = doc_.setup.width - in(v); }
void TCanvas::SetBottomMargin(double v) { margins_.bottom = doc_.setup.height - in(v); }
double TCanvas::SectionTop() const { return out(margins_.top); }
double TCanvas::SectionBottom() const { return out(margins_.bottom); }
double TCanvas::SectionLeft() const { return out(margins_.left); }
double TCanvas::SectionRight() const { return out(margins_.right); }
double TCanvas::PageWidth() const { return out(doc_.setup.width); }
double TCanvas::PageHeight() const { return out(doc_.setup.height); }

void TCanvas::SetPen(std::uint32_t rgb, double width) {
  penColor_ = rgb & 0xFFFFFF;
  // A negative width becomes 0.
  penWidth_ = std::max(0.0, in(width));
}

void TCanvas::MoveTo(double x, double y) {
  penX_ = in(x);
  penY_ = in(y);
}

void TCanvas::LineTo(double x, double y) {
  add(LineItem{penX_, penY_, in(x), in(y), penColor_, penWidth_});
  // The end point becomes the pen position, so the next LineTo continues from it.
  MoveTo(x, y);
}

void TCanvas::Rectangle(double x, double y, double width, double height, std::uint8_t sides, int shade) {
  add(BoxItem{in(x), in(y), in(width), in(height), static_cast<std::uint8_t>(sides & BoxAll),
              static_cast<std::uint8_t>(std::clamp(shade, 0, 100)), penColor_, penWidth_});
}

void TCanvas::PrintFooter(const QString& s, Justify justify) {
  // The baseline sits one descent above the bottom margin, so descenders end on the margin line.
  const double baseline = margins_.bottom - measure_.descent();
  const double x = justify == Justify::Left     ? margins_.left
                   : justify == Justify::Right  ? margins_.right
                                                : (margins_.left + margins_.right) / 2;
  if (!s.isEmpty()) add(TextItem{x, baseline, justify, font_, s.toStdString()});
}

double TCanvas::BottomWaste() const { return out(bottomWaste_); }

void PrintTitleBlock(TCanvas& c, const std::string& font, const QString& company, const QString& title, double left,
                     double right, int margin) {
  c.SetTopMargin(0.5);
  c.Home();
  c.ClearTabs();
  c.SetFontColor(0);
  c.SetTab(left, Justify::Center, right - left, margin, 0, 0);
  c.SetFont(font, 11);
  c.SetBold(true);
  // The leading TAB puts the company into the single centred stop.
  c.Print("\t" + company);
  c.SetFont(font, 16);
  // The font is set to 16 points before the line advances, so the drop makes room for the title's
  // height.
  c.NewLine();
  c.Print("\t" + title);
  c.NewLine();
  c.SetBold(false);
  // The rule lies 0.03 canvas units below the title's baseline.
  c.MoveTo(left, c.YPos() + 0.03);
  c.LineTo(right, c.YPos() + 0.03);
}

}  // namespace report
