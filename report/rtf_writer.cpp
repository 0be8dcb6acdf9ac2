#include "report/rtf_writer.h"

#include <QList>
#include <algorithm>
#include <cmath>

namespace report {

int RtfWriter::Twips(double inches) { return static_cast<int>(std::lround(inches * 1440)); }

std::string RtfWriter::Escape(const QString& text) {
  std::string out;
  for (const char32_t c : text.toUcs4()) {
    if (c == '\\' || c == '{' || c == '}') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\t') {
      out += "\\tab ";
    } else if (c >= 0x20 && c < 0x80) {
      out += static_cast<char>(c);
    } else if (c >= 0x80 && c <= 0xFFFF) {
      // \u takes a signed 16-bit number; "?" is what a reader without Unicode shows.
      out += "\\u" + std::to_string(static_cast<std::int16_t>(static_cast<std::uint16_t>(c))) + "?";
    } else if (c > 0xFFFF) {
      const char32_t v = c - 0x10000;
      for (const char32_t unit : {0xD800 + (v >> 10), 0xDC00 + (v & 0x3FF)})
        out += "\\u" + std::to_string(static_cast<std::int16_t>(static_cast<std::uint16_t>(unit))) + "?";
    }
  }
  return out;
}

int RtfWriter::fontIndex(const std::string& family) {
  auto it = std::find(fonts_.begin(), fonts_.end(), family);
  if (it != fonts_.end()) return static_cast<int>(it - fonts_.begin());
  fonts_.push_back(family);
  return static_cast<int>(fonts_.size() - 1);
}

// Colour 0 of the table is "auto"; black is written as auto.
int RtfWriter::colorIndex(std::uint32_t rgb) {
  if (rgb == 0) return 0;
  auto it = std::find(colors_.begin(), colors_.end(), rgb);
  if (it != colors_.end()) return static_cast<int>(it - colors_.begin()) + 1;
  colors_.push_back(rgb);
  return static_cast<int>(colors_.size());
}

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
  if (pageBreakPending_) body_ += "\\pagebb";
  pageBreakPending_ = false;
  if (f.keepTogether) body_ += "\\keep";
  if (f.spaceBefore > 0) body_ += "\\sb" + std::to_string(Twips(f.spaceBefore));
  body_ += "\\sa0";
  if (f.exactLineHeight > 0) body_ += "\\sl-" + std::to_string(std::max(1, Twips(f.exactLineHeight))) + "\\slmult0";
  if (f.leftIndent > 0) body_ += "\\li" + std::to_string(Twips(f.leftIndent));
  if (f.rightIndent > 0) body_ += "\\ri" + std::to_string(Twips(f.rightIndent));
  if (f.borderTop) body_ += "\\brdrt\\brdrs\\brdrw10";
  if (f.borderBottom) body_ += "\\brdrb\\brdrs\\brdrw10";
  if (f.shade > 0) body_ += "\\shading" + std::to_string(std::min(f.shade, 100) * 100);
  for (const RtfTabStop& tab : f.tabs) {
    if (tab.kind == RtfTabKind::Center) body_ += "\\tqc";
    if (tab.kind == RtfTabKind::Right) body_ += "\\tqr";
    body_ += "\\tx" + std::to_string(std::max(0, Twips(tab.position)));
  }
  body_ += ' ';
}

void RtfWriter::Run(const RtfRun& f, const QString& text) {
  body_ += "{\\f" + std::to_string(fontIndex(f.fontFamily)) + "\\fs" + std::to_string(std::lround(f.points * 2));
  if (f.bold) body_ += "\\b";
  if (const int color = colorIndex(f.color)) body_ += "\\cf" + std::to_string(color);
  body_ += ' ' + Escape(text) + '}';
}

void RtfWriter::Tab() { body_ += "\\tab "; }

void RtfWriter::EndParagraph() { body_ += "\\par\n"; }

void RtfWriter::PageBreak() { pageBreakPending_ = true; }

std::string RtfWriter::Finish() const {
  std::string out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n{\\fonttbl";
  const std::vector<std::string> fonts = fonts_.empty() ? std::vector<std::string>{"Arial"} : fonts_;
  for (std::size_t i = 0; i < fonts.size(); ++i)
    out += "{\\f" + std::to_string(i) + "\\fswiss\\fcharset0 " + Escape(QString::fromStdString(fonts[i])) + ";}";
  out += "}\n{\\colortbl;";
  for (const std::uint32_t rgb : colors_)
    out += "\\red" + std::to_string((rgb >> 16) & 0xFF) + "\\green" + std::to_string((rgb >> 8) & 0xFF) + "\\blue" +
           std::to_string(rgb & 0xFF) + ";";
  out += "}\n\\paperw" + std::to_string(Twips(width_)) + "\\paperh" + std::to_string(Twips(height_)) + "\\margl" +
         std::to_string(Twips(margins_[0])) + "\\margt" + std::to_string(Twips(margins_[1])) + "\\margr" +
         std::to_string(Twips(margins_[2])) + "\\margb" + std::to_string(Twips(margins_[3]));
  if (landscape_) out += "\\landscape";
  out += "\\widowctrl0\n" + body_ + "}\n";
  return out;
}

}  // namespace report
