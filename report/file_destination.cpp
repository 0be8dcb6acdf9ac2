/*
 * Turns a typed file name into a normalized path plus the format its extension names, and words
 * the result for the destination dialog.
 */
#include "report/file_destination.h"

#include "ui/path_text.h"

namespace report {

FileDestination ResolveFileDestination(const QString& typed, const std::filesystem::path& folder) {
  const QString name = typed.trimmed();
  if (name.isEmpty()) return {};
  // The default extension is added before the format test, so a bare name resolves to a PDF.
  std::filesystem::path path = ui::toPath(ui::withDefaultExtension(name, ".pdf"));
  // With no company folder, a relative name stays relative.
  if (path.is_relative() && !folder.empty()) path = folder / path;
  if (!path.has_filename()) return {};  // a folder alone
  // Lowercased, so ".PDF" and ".Rtf" match as well.
  const QString extension = ui::fromPath(path.extension()).toLower();
  // The format stays empty for any other extension, which ok() then rejects.
  FileDestination destination{path.lexically_normal(), std::nullopt};
  if (extension == ".pdf") destination.format = FileFormat::Pdf;
  if (extension == ".rtf") destination.format = FileFormat::Rtf;
  if (extension == ".rpt") destination.format = FileFormat::ReportFile;
  return destination;
}

// The checks follow ok(): no path first, then no format.
QString FileDestination::description() const {
  if (path.empty()) return "Type a file name, or choose one with Browse.";
  if (!format)
    return "\"" + ui::fromPath(path.extension()) +
           "\" is no format a report is written in: end the name in .pdf (PDF document), .rtf (Rich Text) or .rpt "
           "(report file).";
  const QString kind = *format == FileFormat::Pdf   ? "PDF document"
                       : *format == FileFormat::Rtf ? "Rich Text (RTF) document"
                                                    : "report file (opens in the report viewer)";
  return "Format: " + kind + "\nFile: " + ui::fromPath(path);
}

}  // namespace report
