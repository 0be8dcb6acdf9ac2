/*
 * Draws a page's display-list items with a QPainter, turning inches into device pixels by the
 * device's logical horizontal resolution, which also scales vertical positions. PaintPage builds
 * one Painter visitor per page, and std::visit sends each item variant to its operator(). Text is
 * resolved against the page count before it is drawn.
 */
#include "report/page_painter.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>

#include "report/fonts.h"

namespace report {

namespace {

QColor toColor(std::uint32_t rgb) { return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

struct Painter {
  QPainter& p;
  double dpi;
  int pageCount;

  QPen pen(std::uint32_t color, double width) const {
    QPen pen(toColor(color));
    // Line widths are in inches, and the one-pixel floor keeps hairlines visible.
    pen.setWidthF(std::max(1.0, width * dpi));
    pen.setCapStyle(Qt::FlatCap);
    return pen;
  }

  void operator()(const TextItem& t) const {
    const QFont font = ToQFont(t.font);
    p.setFont(font);
    p.setPen(toColor(t.font.color));
    const QString text = QString::fromStdString(ResolveText(t.text, pageCount));
    double x = t.x * dpi;
    if (t.justify != Justify::Left) {
      const double width = QFontMetricsF(font, p.device()).horizontalAdvance(text);
      // Right-justified text ends at x and centred text is centred on x, measured with the
      // device's own font metrics.
      x -= t.justify == Justify::Right ? width : width / 2;
    }
    p.drawText(QPointF(x, t.y * dpi), text);
  }

  void operator()(const LineItem& l) const {
    p.setPen(pen(l.color, l.width));
    p.drawLine(QPointF(l.x1 * dpi, l.y1 * dpi), QPointF(l.x2 * dpi, l.y2 * dpi));
  }

  void operator()(const BoxItem& b) const {
    const QRectF r(b.x * dpi, b.y * dpi, b.width * dpi, b.height * dpi);
    if (b.shade) {
      // Shade is a percentage of black: 25 gives 255 - 6375 / 100 = 192 in integer arithmetic.
      const int grey = 255 - b.shade * 255 / 100;
      p.fillRect(r, QColor(grey, grey, grey));
    }
    p.setPen(pen(b.color, b.penWidth));
    if (b.sides & BoxItem::Left) p.drawLine(r.topLeft(), r.bottomLeft());
    if (b.sides & BoxItem::Right) p.drawLine(r.topRight(), r.bottomRight());
    if (b.sides & BoxItem::Top) p.drawLine(r.topLeft(), r.topRight());
    if (b.sides & BoxItem::Bottom) p.drawLine(r.bottomLeft(), r.bottomRight());
  }

  // Pictures are scaled without smoothing, so bar codes keep sharp edges.
  void operator()(const ImageItem& i) const {
    QImage image;
    // Data that does not decode as an image is skipped without drawing anything.
    if (!image.loadFromData(reinterpret_cast<const uchar*>(i.data.data()), static_cast<int>(i.data.size()))) return;
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p.drawImage(QRectF(i.x * dpi, i.y * dpi, i.width * dpi, i.height * dpi), image);
    p.restore();
  }
};

}  // namespace

void PaintPage(QPainter& painter, const Page& page, int pageCount) {
  // Saving and restoring keep the render hints set here from leaking into the caller's painter.
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  const Painter draw{painter, static_cast<double>(painter.device()->logicalDpiX()), pageCount};
  for (const Item& item : page.items) std::visit(draw, item);
  painter.restore();
}

}  // namespace report
