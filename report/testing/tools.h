#pragma once
// Debian's readers of our outputs, for the tests: poppler's pdftotext and pdfinfo,
// LibreOffice and unrtf.
#include <filesystem>
#include <string>
#include <vector>

namespace report::testing {

// Runs a shell command; its standard output, and the exit status in `status`.
std::string Run(const std::string& command, int& status);
bool HaveProgram(const std::string& name);
std::string Quote(const std::string& path);
// LibreOffice converts `file`, a file of `folder`, to `format` ("pdf", "html") beside it, with a
// profile of its own in that folder. Its exit status.
int ConvertWithLibreOffice(const std::filesystem::path& folder, const std::string& file, const std::string& format);

// A word as pdftotext -bbox places it, in inches from the page's top-left corner.
struct PdfWord {
  std::string text;
  double xMin, yMin, xMax, yMax;
};
struct PdfPage {
  double width, height;  // inches
  std::vector<PdfWord> words;
};
std::vector<PdfPage> PdfWords(const std::string& pdf);
int PdfPageCount(const std::string& pdf);  // from pdfinfo; -1 when it fails

}  // namespace report::testing
