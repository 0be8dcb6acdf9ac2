#pragma once
// Debian's readers of our outputs, for the tests: poppler's pdftotext and pdfinfo,
// LibreOffice and unrtf.
#include <string>
#include <vector>

namespace report::testing {

// Runs a shell command; its standard output, and the exit status in `status`.
std::string Run(const std::string& command, int& status);
bool HaveProgram(const std::string& name);
std::string Quote(const std::string& path);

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
