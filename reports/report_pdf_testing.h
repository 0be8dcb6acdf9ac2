#pragma once
// Running a built-in report on the sample company to a PDF file and reading it back as
// poppler lays its words out: lines of words, amounts as cents, rows by their first words.
#include <gtest/gtest.h>

#include <QPrinter>
#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

#include "company/sample_company_testing.h"
#include "report/canvas.h"
#include "report/testing/tools.h"
#include "reports/report_options_dialog.h"

namespace reports::testing {

using report::testing::PdfPage;
using report::testing::PdfWord;
inline constexpr double kPoint = 1 / 72.0;

// A line of a page: its words left to right, and where its top lies.
struct PdfLine {
  double top;
  std::vector<PdfWord> words;
  std::string text() const {
    std::string line;
    for (const PdfWord& w : words) line += (line.empty() ? "" : " ") + w.text;
    return line;
  }
  bool startsWith(const std::string& prefix) const { return text().rfind(prefix, 0) == 0; }
};

inline std::vector<PdfLine> Lines(const PdfPage& page) {
  std::vector<PdfLine> lines;
  for (const PdfWord& w : page.words) {
    auto at = std::find_if(lines.begin(), lines.end(),
                           [&](const PdfLine& l) { return std::fabs(l.top - w.yMin) < 0.03; });
    if (at == lines.end()) at = lines.insert(lines.end(), PdfLine{w.yMin, {}});
    at->words.push_back(w);
  }
  for (PdfLine& l : lines)
    std::sort(l.words.begin(), l.words.end(), [](const PdfWord& a, const PdfWord& b) { return a.xMin < b.xMin; });
  std::sort(lines.begin(), lines.end(), [](const PdfLine& a, const PdfLine& b) { return a.top < b.top; });
  return lines;
}

inline std::string PageText(const PdfPage& page) {
  std::string text;
  for (const PdfLine& l : Lines(page)) text += l.text() + "\n";
  return text;
}

// "$1,234.50" and "($12.00)" as cents; nullopt for a word that is no amount of money.
inline std::optional<std::int64_t> Cents(const std::string& word) {
  const bool negative = word.size() > 2 && word.front() == '(' && word.back() == ')';
  const std::string inner = negative ? word.substr(1, word.size() - 2) : word;
  if (inner.empty() || inner[0] != '$') return std::nullopt;
  std::string digits;
  for (char c : inner.substr(1))
    if (std::isdigit(static_cast<unsigned char>(c))) digits += c;
    else if (c != ',' && c != '.') return std::nullopt;
  if (digits.empty() || inner.find('.') != inner.size() - 3) return std::nullopt;
  const std::int64_t value = std::stoll(digits);
  return negative ? -value : value;
}

// Hours as hundredths ("12.50" -> 1250).
inline std::int64_t Hundredths(const std::string& word) { return std::llround(std::stod(word) * 100); }

class ReportPdfFixture : public company::SampleCompanyFixture {
 protected:
  void SetUp() override {
    if (!report::testing::HaveProgram("pdftotext")) GTEST_SKIP() << "poppler-utils is not installed";
    company::SampleCompanyFixture::SetUp();
  }
  // Runs the report to the printer, which writes a PDF file; `set` changes the options first.
  std::vector<PdfPage> print(const std::string& name, const std::function<void(TFrmRptOptions&)>& set = {}) {
    TFrmRptOptions options(session, name);
    EXPECT_TRUE(options.opened());
    if (set) set(options);
    pdf = dir.file("report.pdf");
    std::filesystem::remove(pdf);
    options.dialogs.printer = [&](QWidget*, QPrinter& printer) {
      printer.setOutputFormat(QPrinter::PdfFormat);
      printer.setOutputFileName(QString::fromStdString(pdf));
      return true;
    };
    options.dialogs.error = [](QWidget*, const QString& text) { ADD_FAILURE() << text.toStdString(); };
    options.BtnPrintClick(TFrmRptOptions::Output::Print);
    EXPECT_FALSE(std::filesystem::exists(session.CompanyFolder / "Rpt000.rpt")) << "the run's file is gone after";
    return report::testing::PdfWords(pdf);
  }
  // The lines below the column titles and above the footer, page after page.
  static std::vector<PdfLine> body(const std::vector<PdfPage>& pages, double top) {
    std::vector<PdfLine> lines;
    for (const PdfPage& page : pages)
      for (const PdfLine& l : Lines(page))
        if (l.top > top - 0.05 && l.top < page.height - 0.6) lines.push_back(l);
    return lines;
  }
  // The word ending (Right), starting (Left) or centred (Center) at `at` on the titles' line.
  static bool titleAt(const PdfPage& page, const std::string& word, double at, report::Justify justify) {
    return std::any_of(page.words.begin(), page.words.end(), [&](const PdfWord& w) {
      const double edge = justify == report::Justify::Left    ? w.xMin
                          : justify == report::Justify::Right ? w.xMax
                                                              : (w.xMin + w.xMax) / 2;
      return w.text == word && w.yMin > 1.35 && w.yMin < 1.8 && std::fabs(edge - at) <= kPoint;
    });
  }
  // The numbers of a python expression giving one number a line.
  std::vector<std::int64_t> numbers(const std::string& facts) {
    std::vector<std::int64_t> result;
    std::istringstream in(dbfread(facts));
    for (std::string line; std::getline(in, line);) result.push_back(std::stoll(line));
    return result;
  }
  std::string pdf;
};

}  // namespace reports::testing
