/*
 * Draws either a message or the first page of a display list, rendered into an offscreen image at
 * 96 dots per inch and scaled to fit the widget. A new document clears any message, and a message,
 * while set, hides the page.
 */
#include "report/designer/page_view.h"

#include <QImage>
#include <QPainter>

#include "report/page_painter.h"

namespace report::designer {
namespace {

constexpr int kDotsPerInch = 96;

}  // namespace

PageView::PageView(QWidget* parent) : QWidget(parent) { setMinimumSize(200, 260); }

void PageView::setDocument(Document document) {
  document_ = std::move(document);
  message_.clear();
  update();
}

void PageView::setMessage(const QString& message) {
  message_ = message;
  update();
}

void PageView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().window());
  if (!message_.isEmpty()) {
    painter.drawText(rect().adjusted(8, 8, -8, -8), Qt::TextWordWrap, message_);
    return;
  }
  // The page at a fixed resolution, so text measures as on paper, then scaled to fit.
  const PageSetup& setup = document_.setup;
  // A letter page of 8.5 by 11 inches gives an 816 by 1056 image.
  QImage page(static_cast<int>(setup.width * kDotsPerInch), static_cast<int>(setup.height * kDotsPerInch),
              QImage::Format_RGB32);
  page.setDotsPerMeterX(static_cast<int>(kDotsPerInch / 0.0254));
  page.setDotsPerMeterY(static_cast<int>(kDotsPerInch / 0.0254));
  page.fill(Qt::white);
  if (!document_.pages.empty()) {
    QPainter paper(&page);
    paper.setRenderHint(QPainter::Antialiasing);
    PaintPage(paper, document_.pages.front(), static_cast<int>(document_.pages.size()));
  }
  // Fits within the widget less 8 pixels each way, centred across and 4 pixels from the top; the
  // grey frame outlines the same rectangle.
  const QSize fitted = page.size().scaled(size() - QSize(8, 8), Qt::KeepAspectRatio);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(QRect(QPoint((width() - fitted.width()) / 2, 4), fitted), page);
  painter.setPen(Qt::gray);
  painter.drawRect(QRect(QPoint((width() - fitted.width()) / 2, 4), fitted));
}

}  // namespace report::designer
