/*
 * Shows one page of a report file in a scroll area. Start opens the file; PrintPage and the zoom
 * setters change the page or scale; each calls render, which paints that single page into an image
 * at the screen's dpi scaled by the zoom and puts it in the label. When the file cannot be opened,
 * has no pages or a page cannot be read, the label shows text instead, sized to the viewport. Page
 * numbers run from 1, and 0 means no page is shown.
 */
#include "report/file_preview.h"

#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

#include "report/page_painter.h"
#include "report/report_file.h"

namespace report {

namespace {

constexpr int kGap = 8;  // grey border around the page, pixels

}  // namespace

TFilePreview::TFilePreview(QWidget* parent) : QScrollArea(parent), view_(new QLabel) {
  view_->setAlignment(Qt::AlignCenter);
  view_->setWordWrap(true);
  setWidget(view_);
  // Not resizable, so the label keeps the image size plus its border and the area scrolls around
  // it.
  setWidgetResizable(false);
  setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  setBackgroundRole(QPalette::Dark);
  setFocusPolicy(Qt::NoFocus);
}

TFilePreview::~TFilePreview() = default;

bool TFilePreview::Start() {
  // Any previous file is released first, so a failed open leaves none open.
  Stop();
  try {
    file_ = std::make_unique<ReportFile>(FileName.toStdString());
    // A file without pages keeps page 0, and render then shows the no-pages text.
    page_ = file_->pageCount() > 0 ? 1 : 0;
    error_.clear();
  } catch (const ReportFileError& error) {
    file_.reset();
    error_ = QString::fromStdString(error.what());
  }
  render();
  emit PageChanged();
  // PageChanged is emitted whether or not the file opened.
  return file_ != nullptr;
}

void TFilePreview::Stop() {
  file_.reset();
  page_ = 0;
}

int TFilePreview::Pages() const { return file_ ? file_->pageCount() : 0; }

void TFilePreview::PrintPage(int page) {
  // Without pages nothing changes, so page_ stays 0.
  if (!file_ || Pages() == 0) return;
  // Asking for page 50 of 12 shows page 12.
  page_ = std::clamp(page, 1, Pages());
  render();
  verticalScrollBar()->setValue(0);
  emit PageChanged();
}

void TFilePreview::SetZoomFactor(double percent) {
  // ZoomIn at 400 stays at 400, and ZoomOut at 10 stays at 10.
  zoom_ = std::clamp(percent, 10.0, 400.0);
  render();
}

void TFilePreview::ZoomIn() { SetZoomFactor(zoom_ + kZoomStep); }
void TFilePreview::ZoomOut() { SetZoomFactor(zoom_ - kZoomStep); }

// Both fits measure the room without scroll bars, whichever the zoom shown shows: fit to
// width leaves room for the vertical bar that a page taller than the window brings, and the
// whole page needs none.
double TFilePreview::ZoomPageWidthFactor() const {
  if (!file_) return zoom_;
  const double room = maximumViewportSize().width() - 2 * kGap - verticalScrollBar()->sizeHint().width();
  // Room in pixels over the page's width in pixels at 100%: 880 pixels of room for 8.5 inches at
  // 96 dpi (816 pixels) gives about 108%.
  return std::clamp(100 * room / (file_->setup().width * logicalDpiX()), 10.0, 400.0);
}

double TFilePreview::ZoomPageFactor() const {
  if (!file_) return zoom_;
  const QSize room = maximumViewportSize();
  const double across = (room.width() - 2 * kGap) / (file_->setup().width * logicalDpiX());
  const double down = (room.height() - 2 * kGap) / (file_->setup().height * logicalDpiY());
  // The smaller ratio wins, so the page fits both across and down.
  return std::clamp(100 * std::min(across, down), 10.0, 400.0);
}

QImage TFilePreview::PageImage() const { return view_->pixmap().toImage(); }

void TFilePreview::render() {
  if (!file_ || page_ == 0) {
    view_->setPixmap({});
    view_->setText(file_ ? QString("The report has no pages.") : error_);
    view_->resize(viewport()->size());
    return;
  }
  // At 96 dpi and 150% zoom this is 144 dpi, so a Letter page is 1224 by 1584 pixels.
  const double dpi = logicalDpiX() * zoom_ / 100;
  const PageSetup& setup = file_->setup();
  QImage image(static_cast<int>(setup.width * dpi), static_cast<int>(setup.height * dpi), QImage::Format_RGB32);
  // Rounded dots per metre carry the zoomed resolution to the painter: 144 dpi is 5669.
  const int dotsPerMeter = static_cast<int>(dpi / 0.0254 + 0.5);
  image.setDotsPerMeterX(dotsPerMeter);
  image.setDotsPerMeterY(dotsPerMeter);
  image.fill(Qt::white);
  try {
    QPainter painter(&image);
    // The painter ends with the try block, before the image is turned into a pixmap.
    PaintPage(painter, file_->page(page_), file_->pageCount());
  } catch (const ReportFileError& error) {
    // A page that cannot be read shows its message; page_ keeps the page asked for.
    view_->setPixmap({});
    view_->setText(QString::fromStdString(error.what()));
    view_->resize(viewport()->size());
    return;
  }
  view_->setText({});
  view_->setPixmap(QPixmap::fromImage(image));
  view_->resize(image.width() + 2 * kGap, image.height() + 2 * kGap);
}

}  // namespace report
