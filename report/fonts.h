#pragma once
// Report fonts as Qt fonts, and text measured in inches. The Windows font names the reports
// use map to the metric-compatible Liberation fonts, so a column measured here falls the
// same on screen, in PDF, in RTF and on paper. Needs a QGuiApplication.
#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QString>

#include "report/display_list.h"

class QPaintDevice;

namespace report {

// The family drawn for a report font name ("Arial" is Liberation Sans).
QString MapFontFamily(const std::string& name);
// A Qt font of the spec's family, size and weight (point size, so each device scales it).
QFont ToQFont(const FontSpec& font);

// Metrics of one font at a given resolution, in inches.
class TextMeasure {
 public:
  TextMeasure(const FontSpec& font, int dotsPerInch);
  double width(const QString& text) const;
  double ascent() const { return ascent_; }
  double descent() const { return descent_; }
  double lineHeight() const { return lineHeight_; }

 private:
  QFontMetricsF metrics_;  // made once: each one made looks the font up again
  // Texts measured already: a form measures the same lines and words again and again, and
  // shaping a text costs far more than finding it.
  mutable QHash<QString, double> widths_;
  int dpi_;
  double ascent_, descent_, lineHeight_;
};

// The resolution the canvas measures at: the PDF writer's and the printer's.
inline constexpr int kMeasureDpi = 1200;

}  // namespace report
