/*
 * Builds RTF in two parts: the paragraph and run calls append control words to a body that
 * TakeBody hands out piece by piece, while the font and colour tables fill as runs name them and
 * reach the output only through Head, along with paper and margins. PageBreak writes nothing
 * itself but marks the next paragraph, so a break needs a paragraph after it.
 */
#include "report/rtf_writer.h"

#include <QList>
#include <algorithm>
#include <cmath>
#include <utility>

namespace report {

// Rounded to the nearest twip: 0.25 inch gives 360.
int RtfWriter::Twips(double inches) { return static_cast<int>(std::lround(inches * 1440)); }

void RtfWriter::SetPage(double width, double height, bool landscape) {
  width_ = width;
  height_ = height;
  landscape_ = landscape;
}

void RtfWriter::SetMargins(double left, double top, double right, double bottom) {
  margins_[0] = left;
  margins_[1] = top;
  margins_[2] = right;
  margins_[3] = bottom;
}

void RtfWriter::BeginParagraph(const RtfParagraph& f) {
  body_ += "\\pard\\plain";
  // A pending break is put on this paragraph as a page break before it, and is used up.
  if (pageBreakPending_) body_ += "\\pagebb";
  pageBreakPending_ = false;
  if (f.keepTogether) body_ += "\\keep";
  if (f.spaceBefore > 0) body_ += "\\sb" + std::to_string(Twips(f.spaceBefore));
  body_ += "\\sa0";
  // A negative spacing with slmult0 asks for exactly this height; at least one twip, since zero
  // would mean automatic spacing.
  if (f.exactLineHeight > 0) body_ += "\\sl-" + std::to_string(std::max(1, Twips(f.exactLineHeight))) + "\\slmult0";
  if (f.leftIndent > 0) body_ += "\\li" + std::to_string(Twips(f.leftIndent));
  if (f.rightIndent > 0) body_ += "\\ri" + std::to_string(Twips(f.rightIndent));
  if (f.borderTop) body_ += "\\brdrt\\brdrs\\brdrw10";
  if (f.borderBottom) body_ += "\\brdrb\\brdrs\\brdrw10";
  // In hundredths of a per cent, capped at full: a shade of 25 gives 2500.
  if (f.shade > 0) body_ += "\\shading" + std::to_string(std::min(f.shade, 100) * 100);
  for (const RtfTabStop& tab : f.tabs) {
    if (tab.kind == RtfTabKind::Center) body_ += "\\tqc";
    if (tab.kind == RtfTabKind::Right) body_ += "\\tqr";
    // Left stops need no kind word; positions below zero are clamped to the margin.
    body_ += "\\tx" + std::to_string(std::max(0, Twips(tab.position)));
  }
  // The space ends the last control word so the text after it is not read into it.
  body_ += ' ';
}

void RtfWriter::Run(const RtfRun& f, const QString& text) {
  // Each run is its own group, so its format ends at the brace; size is in half-points, 10 points
  // giving 20.
  body_ += "{\\f" + std::to_string(tables_.font(f.fontFamily)) + "\\fs" + std::to_string(std::lround(f.points * 2));
  if (f.bold) body_ += "\\b";
  if (const int color = tables_.color(f.color)) body_ += "\\cf" + std::to_string(color);
  body_ += ' ' + ui::RtfEscape(text) + '}';
}

void RtfWriter::Tab() { body_ += "\\tab "; }

bool RtfWriter::Picture(const std::string& bytes, double width, double height) {
  const char* kind = bytes.starts_with("\x89PNG\r\n\x1a\n") ? "\\pngblip" : bytes.starts_with("\xFF\xD8\xFF") ? "\\jpegblip" : nullptr;
  if (!kind) return false;
  static constexpr char kHex[] = "0123456789abcdef";
  body_ += std::string("{\\pict") + kind + "\\picwgoal" + std::to_string(Twips(width)) + "\\pichgoal" +
           std::to_string(Twips(height)) + '\n';
  // Two hex digits a byte, with a line break after every 64 bytes.
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<std::uint8_t>(bytes[i]);
    body_ += kHex[b >> 4];
    body_ += kHex[b & 15];
    if (i % 64 == 63) body_ += '\n';
  }
  body_ += '}';
  return true;
}

void RtfWriter::EndParagraph() { body_ += "\\par\n"; }

void RtfWriter::PageBreak() { pageBreakPending_ = true; }

std::string RtfWriter::TakeBody() { return std::exchange(body_, {}); }

std::string RtfWriter::Head() const {
  std::string out = tables_.header();
  out += "\\paperw" + std::to_string(Twips(width_)) + "\\paperh" + std::to_string(Twips(height_)) + "\\margl" +
         std::to_string(Twips(margins_[0])) + "\\margt" + std::to_string(Twips(margins_[1])) + "\\margr" +
         std::to_string(Twips(margins_[2])) + "\\margb" + std::to_string(Twips(margins_[3]));
  if (landscape_) out += "\\landscape";
  // Widow control is off so lines stay on the pages the report gave them.
  return out + "\\widowctrl0\n";
}

}  // namespace report
