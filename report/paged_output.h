#pragma once
// Draws recorded pages on a paged device: a PDF writer or a printer, each page on paper of
// the report's size and orientation, the whole paper addressable.
#include <QString>
#include <functional>

#include "report/display_list.h"

class QPagedPaintDevice;
class QPrinter;

namespace report {

using PageSource = std::function<Page(int number)>;  // 1-based

// Pages `first` to `last` (clamped to 1..pageCount). Throws std::runtime_error when the
// device cannot be painted on (a printer that refuses the job, a PDF that cannot be written).
void PaintPages(QPagedPaintDevice& device, const PageSetup& setup, int pageCount, int first, int last,
                const PageSource& pageAt);

// Makes a printer draw on the whole paper of the setup's size.
void SetUpPrinterPaper(QPrinter& printer, const PageSetup& setup);

// Writes the whole document to a PDF file, or pages read one at a time (from a report file);
// the file is written as the pages are painted and replaces the old one when it is whole.
void WritePdf(const QString& fileName, const Document& document);
void WritePdf(const QString& fileName, const std::string& title, const PageSetup& setup, int pageCount,
              const PageSource& pageAt);

}  // namespace report
