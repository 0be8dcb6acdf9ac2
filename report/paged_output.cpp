#include "report/paged_output.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <algorithm>
#include <stdexcept>

#include "platform/os/replacing_file.h"
#include "report/fonts.h"
#include "report/page_painter.h"

namespace report {

namespace {

QPageLayout layoutFor(const PageSetup& setup) {
  const bool landscape = setup.orientation == Orientation::Landscape;
  // The page size is given upright; the orientation turns it.
  const QSizeF upright = landscape ? QSizeF(setup.height, setup.width) : QSizeF(setup.width, setup.height);
  return QPageLayout(QPageSize(upright, QPageSize::Inch, QString(), QPageSize::ExactMatch),
                     landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                     QPageLayout::Inch);
}

}  // namespace

void SetUpPrinterPaper(QPrinter& printer, const PageSetup& setup) {
  printer.setFullPage(true);
  printer.setPageLayout(layoutFor(setup));
}

void PaintPages(QPagedPaintDevice& device, const PageSetup& setup, int pageCount, int first, int last,
                const PageSource& pageAt) {
  first = std::max(first, 1);
  last = std::min(last, pageCount);
  if (first > last) return;
  if (auto* printer = dynamic_cast<QPrinter*>(&device)) {
    SetUpPrinterPaper(*printer, setup);
  } else {
    device.setPageLayout(layoutFor(setup));
  }
  QPainter painter;
  if (!painter.begin(&device)) throw std::runtime_error("The output device cannot be opened.");
  for (int n = first; n <= last; ++n) {
    if (n > first && !device.newPage()) throw std::runtime_error("The output device refused a new page.");
    PaintPage(painter, pageAt(n), pageCount);
  }
  if (!painter.end()) throw std::runtime_error("The output could not be finished.");
}

void WritePdf(const QString& fileName, const Document& document) {
  WritePdf(fileName, document.title, document.setup, static_cast<int>(document.pages.size()),
           [&](int n) { return document.pages[n - 1]; });
}

void WritePdf(const QString& fileName, const std::string& title, const PageSetup& setup, int pageCount,
              const PageSource& pageAt) {
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  QPdfWriter writer(&buffer);
  writer.setResolution(kMeasureDpi);
  writer.setTitle(QString::fromStdString(title));
  writer.setCreator("Corrindel");
  PaintPages(writer, setup, pageCount, 1, pageCount, pageAt);
  const QByteArray& bytes = buffer.data();
  if (int error = os::replaceFileContents(fileName.toStdString(), std::string_view(bytes.constData(), bytes.size())))
    throw std::runtime_error("The PDF file \"" + fileName.toStdString() + "\" cannot be written (error " +
                             std::to_string(error) + ").");
}

}  // namespace report
