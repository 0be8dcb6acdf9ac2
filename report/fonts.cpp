/*
 * Maps report font names to Qt fonts and measures text in inches. Windows family names map to
 * Liberation fonts. TextMeasure builds one QFontMetricsF on a 1x1 image whose dots per metre set
 * the resolution, divides its pixel metrics by that dpi, and caches widths per text.
 */
#include "report/fonts.h"

#include <QImage>

namespace report {

QString MapFontFamily(const std::string& name) {
  const QString family = QString::fromStdString(name).trimmed();
  const QString key = family.toLower();
  // Names are compared trimmed and in any case; an empty name also gets Liberation Sans.
  if (key.isEmpty() || key == "arial" || key == "helvetica" || key == "ms sans serif") return "Liberation Sans";
  if (key == "times new roman" || key == "times") return "Liberation Serif";
  if (key == "courier new" || key == "courier") return "Liberation Mono";
  // Unknown names pass through trimmed, with their case kept.
  return family;
}

QFont ToQFont(const FontSpec& spec) {
  QFont font(MapFontFamily(spec.name));
  // A zero or negative size becomes 10 points.
  font.setPointSizeF(spec.points > 0 ? spec.points : 10);
  font.setBold(spec.bold);
  font.setKerning(false);  // advances must add up the same on every device
  font.setHintingPreference(QFont::PreferNoHinting);
  return font;
}

namespace {

// A device of the wanted resolution for QFontMetricsF.
const QPaintDevice* deviceAt(int dpi) {
  // One image per thread, rebuilt only when a different dpi is asked for.
  thread_local int cachedDpi = 0;
  thread_local QImage image;
  if (cachedDpi != dpi) {
    image = QImage(1, 1, QImage::Format_ARGB32);
    // 1200 dpi is 47244 dots per metre.
    const int dotsPerMeter = static_cast<int>(dpi / 0.0254 + 0.5);
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    cachedDpi = dpi;
  }
  return &image;
}

}  // namespace

TextMeasure::TextMeasure(const FontSpec& font, int dotsPerInch)
    : metrics_(ToQFont(font), const_cast<QPaintDevice*>(deviceAt(dotsPerInch))), dpi_(dotsPerInch) {
  // Pixel metrics divided by dpi give inches.
  ascent_ = metrics_.ascent() / dpi_;
  descent_ = metrics_.descent() / dpi_;
  lineHeight_ = metrics_.lineSpacing() / dpi_;
}

double TextMeasure::width(const QString& text) const {
  constexpr qsizetype kRemembered = 4096;
  if (const auto it = widths_.constFind(text); it != widths_.cend()) return *it;
  // When 4096 texts are held, the whole cache is cleared rather than one entry dropped.
  if (widths_.size() >= kRemembered) widths_.clear();
  return widths_.insert(text, metrics_.horizontalAdvance(text) / dpi_).value();
}

}  // namespace report
