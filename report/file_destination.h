#pragma once
// Where a report written to a file goes, and in which format. A name without a folder goes
// into the company's folder (not the folder the program was started from), a name without
// an extension is a PDF, and the extension chooses the format: ".pdf", ".rtf", or ".rpt" (the
// report file the viewer opens), in any case. Any other extension names no format we write.
#include <QString>
#include <filesystem>
#include <optional>

namespace report {

enum class FileFormat { Pdf, Rtf, ReportFile };

struct FileDestination {
  std::filesystem::path path;        // empty: no file named
  std::optional<FileFormat> format;  // none: the extension names no format we write
  bool ok() const { return !path.empty() && format.has_value(); }
  // What the destination dialog shows: the format and the full path, or why it cannot be.
  QString description() const;
};

// `typed` as the user typed it; `folder` the company's folder (empty: none open).
FileDestination ResolveFileDestination(const QString& typed, const std::filesystem::path& folder);

}  // namespace report
