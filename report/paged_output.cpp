/*
 * Sets up paper and paints display-list pages onto Qt paged devices, and writes PDFs through a
 * replacing file. WritePdf wraps the opened file in a sequential QIODevice that forwards each
 * write. A QPdfWriter at the measuring resolution then paints every page through PaintPages. The
 * file is committed only after the writer is destroyed and only if no write failed.
 */
#include "report/paged_output.h"

#include <QIODevice>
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
  // ExactMatch keeps the custom size instead of rounding it to a standard paper.
  return QPageLayout(QPageSize(upright, QPageSize::Inch, QString(), QPageSize::ExactMatch),
                     landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                     QPageLayout::Inch);
}

// Hands what the PDF writer writes to a replacing file as it comes, so a PDF of any length
// never sits whole in memory.
class ReplacingDevice : public QIODevice {
 public:
  explicit ReplacingDevice(os::ReplacingFile& file) : file_(file) { open(QIODevice::WriteOnly); }
  bool isSequential() const override { return true; }
  int error = 0;  // the first write's that failed

 protected:
  qint64 readData(char*, qint64) override { return -1; }
  qint64 writeData(const char* data, qint64 size) override {
    // After the first failure no more data reaches the file, and every later write reports failure
    // to the writer.
    if (error == 0) error = file_.write(std::string_view(data, static_cast<std::size_t>(size)));
    return error == 0 ? size : -1;
  }

 private:
  os::ReplacingFile& file_;
};

}  // namespace

void SetUpPrinterPaper(QPrinter& printer, const PageSetup& setup) {
  printer.setFullPage(true);
  printer.setPageLayout(layoutFor(setup));
}

void PaintPages(QPagedPaintDevice& device, const PageSetup& setup, int pageCount, int first, int last,
                const PageSource& pageAt) {
  // The range is clamped to the document, so asking for 0 to 999 of a 5-page document paints pages
  // 1 to 5. An empty range opens no painter.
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
    // The painter already starts on the first page, so newPage is called only between pages.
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
  os::ReplacingFile file;
  int error = file.open(fileName.toStdString());
  if (error == 0) {
    ReplacingDevice device(file);
    {
      QPdfWriter writer(&device);
      writer.setResolution(kMeasureDpi);
      writer.setTitle(QString::fromStdString(title));
      writer.setCreator("Corrindel");
      PaintPages(writer, setup, pageCount, 1, pageCount, pageAt);
    }
    error = device.error != 0 ? device.error : file.commit();
  }
  if (error != 0)
    throw std::runtime_error("The PDF file \"" + fileName.toStdString() + "\" cannot be written (error " +
                             std::to_string(error) + ").");
}

}  // namespace report
