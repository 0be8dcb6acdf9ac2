// The label and envelope runs printed to PDF and read back with poppler, against the sheet
// geometry and the envelope offsets; the label types as they reach the edits.
#include "reports/label_runs.h"

#include <gtest/gtest.h>

#include <QPageLayout>
#include <QPrinter>
#include <QString>
#include <map>

#include "company/catalogue.h"
#include "company/sample_company_testing.h"
#include "report/fonts.h"
#include "report/paged_output.h"
#include "report/testing/tools.h"
#include "reports/report_pdf_testing.h"

namespace reports {
namespace {

using report::testing::PdfPage;
using report::testing::PdfWord;
using testing::kPoint;

// Returns the first word on the page whose text matches exactly, or null; callers that need the
// word stop on null with ASSERT_NE.
const PdfWord* FindWord(const PdfPage& page, const std::string& text) {
  for (const PdfWord& w : page.words)
    if (w.text == text) return &w;
  return nullptr;
}

// Counts exact matches over every page, so a label printed twice, or on the wrong sheet, still
// shows up in the count.
int CountWord(const std::vector<PdfPage>& pages, const std::string& text) {
  int n = 0;
  for (const PdfPage& page : pages)
    for (const PdfWord& w : page.words) n += w.text == text;
  return n;
}

// Each test starts from an empty labels queue, since SetUp opens the table and removes every row.
class LabelRunsTest : public company::SampleCompanyFixture {
 protected:
  void SetUp() override {
    SampleCompanyFixture::SetUp();
    ASSERT_TRUE(company::OpenLabelsTable(session, labels));
    company::RemoveAllRows(labels);
  }
  // Row n: ID "Rnn", name "Namenn", a contact on even rows, an address of three lines.
  void queue(int count, const std::function<bool(int)>& marked) {
    // Ids are two digits, e.g. n = 3 gives "R03", "Name03", "Street03", so every searched word is
    // unique to its row and matches exactly.
    for (int n = 0; n < count; ++n) {
      const std::string id = (n < 10 ? "0" : "") + std::to_string(n);
      labels.Append();
      labels.FieldByName("NUMBER").SetAsString("R" + id);
      labels.FieldByName("NAME").SetAsString("Name" + id);
      labels.FieldByName("CONTACT").SetAsString(n % 2 == 0 ? "Contact" + id : "");
      labels.FieldByName("ADDRESS").SetAsString("Street" + id + "\nSuite" + id + "\nCity" + id);
      // MarkedRows later picks up only the rows whose INCLUDE this predicate made true.
      labels.FieldByName("INCLUDE").SetAsBoolean(marked(n));
      labels.Post();
    }
  }
  // Assigning through the ReportDefinition base copies only the run's definition into the PDF
  // engine; every call writes and reads back the same run.pdf.
  std::vector<PdfPage> print(report::ReportDefinition& definition) {
    report::TReportPdf pdf;
    static_cast<report::ReportDefinition&>(pdf) = definition;
    pdf.FileName = QString::fromStdString(dir.file("run.pdf"));
    EXPECT_TRUE(pdf.Execute());
    return report::testing::PdfWords(dir.file("run.pdf"));
  }

  qn::TQnTable labels{"TblLabelsTemp"};
  // The form comes from a settings file the tests never write, so it holds whatever ReadLabelForm
  // yields for it.
  company::LabelForm form = company::ReadLabelForm(ini::IniFile(dir.file("none.ini")));
};

// With n % 5 == 3 unmarked, 9 of 45 rows drop out and 36 print: 30 fill the first 3 × 10 sheet and
// 6 go on the second page.
TEST_F(LabelRunsTest, LabelsFillAThreeByTenSheetAtItsOffsetsAndPitchAndSkipUnmarkedRows) {
  if (!report::testing::HaveProgram("pdftotext")) GTEST_SKIP() << "poppler-utils is not installed";
  // Every fifth row unmarked: 36 of 45 print, a full sheet and six on the next.
  queue(45, [](int n) { return n % 5 != 3; });
  report::TLabelShell shell;
  // This writes the 5160 geometry (0.188, 0.5, 2.75, 1, 3, 10) into the form's edits.
  ApplyLabelType(form, shell, "Avery Address 5160");
  shell.ApplySheet(*report::FindLabelSheet("Avery Shipping 5164"));  // the edits, not the shell, rule the run
  report::ReportDefinition definition;
  ApplyPaperSize(definition, form);
  SetUpLabelRun(definition, shell, form, company::MarkedRows(labels));
  const std::vector<PdfPage> pages = print(definition);
  ASSERT_EQ(pages.size(), 2u);
  // Letter paper in inches, within one kPoint.
  EXPECT_NEAR(pages[0].width, 8.5, kPoint);
  EXPECT_NEAR(pages[0].height, 11, kPoint);

  // Expected positions are measured in Arial 10, and the x position includes the width of two
  // spaces.
  const report::TextMeasure measure(report::FontSpec{"Arial", 10}, report::kMeasureDpi);
  const double indent = measure.width("  ");
  int label = 0, contacts = 0;
  for (int n = 0; n < 45; ++n) {
    const std::string id = (n < 10 ? "0" : "") + std::to_string(n);
    if (n % 5 == 3) {
      EXPECT_EQ(CountWord(pages, "Name" + id), 0) << "unmarked row " << id << " printed";
      continue;
    }
    // label counts only the printed rows, so the page is label / 30. For example, label 31 lands
    // on page 1.
    const PdfPage& page = pages[static_cast<std::size_t>(label / 30)];
    // Label 31 gives position 1 on its sheet: column 1, row 0, so left = 0.188 + 2.75 + indent and
    // top = 0.5 + 0.05.
    const int column = label % 30 % 3, row = label % 30 / 3;
    const double left = 0.188 + column * 2.75 + indent, top = 0.5 + row * 1.0 + 0.05;
    // An empty contact prints no "Attn:" line: the name moves up to the first line.
    const bool contact = n % 2 == 0;
    contacts += contact;
    // The first two printed lines. A contact row begins "Attn: Contactnn" then the name; the other
    // rows begin with the name, then the street.
    const std::vector<std::string> lines = {contact ? "Contact" + id : "Name" + id, contact ? "Name" + id : "Street" + id};
    for (std::size_t line = 0; line < lines.size(); ++line) {
      const PdfWord* w = FindWord(page, lines[line]);
      ASSERT_NE(w, nullptr) << lines[line];
      // Both position checks are skipped for that word, because it does not start its line.
      if (contact && line == 0) continue;  // "Attn:" comes first on that line
      EXPECT_NEAR(w->xMin, left, kPoint) << w->text;
      // Each line sits one line height of the measured font below the one before.
      EXPECT_NEAR(w->yMin, top + static_cast<double>(line) * measure.lineHeight(), kPoint) << w->text;
    }
    // Three address lines, each once.
    for (const std::string& word : {"Street" + id, "Suite" + id, "City" + id}) EXPECT_EQ(CountWord(pages, word), 1) << word;
    ++label;
  }
  // Every marked row printed exactly once, in order.
  EXPECT_EQ(label, 36);
  // One "Attn:" for each printed row with a contact, which are the even rows among the marked.
  EXPECT_EQ(CountWord(pages, "Attn:"), contacts);
}

TEST_F(LabelRunsTest, Number10EnvelopesPrintLandscapeAtTheirOffsetsAndOneAPage) {
  if (!report::testing::HaveProgram("pdftotext")) GTEST_SKIP() << "poppler-utils is not installed";
  // The last two rows are unmarked: no blank page after the last envelope.
  queue(5, [](int n) { return n < 3; });
  // The return address comes from the setup table: a company name, a first line and an empty
  // second line.
  qn::TQnTable setup("TblSetup");
  ASSERT_TRUE(company::OpenSetupTable(session, setup));
  setup.Edit();
  setup.FieldByName("COMPNAME").SetAsString("Vevi");
  setup.FieldByName("COMPADD1").SetAsString("Wharf");
  setup.FieldByName("COMPADD2").SetAsString("");
  setup.Post();
  const std::vector<std::string> returnAddress = company::ReturnAddressLines(setup);
  ASSERT_EQ(returnAddress.front(), "Vevi");

  // Choosing #10 sets the paper and the envelope offsets that EnvelopeOffsetsOfForm then reads.
  company::ChoosePaper(form, "Envelope #10 (4 1/8in x 9 1/2in)");
  // The same three rows print twice, once with the return address and once without; each pass
  // overwrites run.pdf.
  for (const bool dontPrint : {false, true}) {
    form.dontPrintReturn = dontPrint;
    const auto offsets = company::EnvelopeOffsetsOfForm(form);
    ASSERT_TRUE(offsets);
    report::ReportDefinition definition;
    ApplyPaperSize(definition, form);
    SetUpEnvelopeRun(definition, form, *offsets, company::MarkedRows(labels), returnAddress);
    const std::vector<PdfPage> pages = print(definition);
    ASSERT_EQ(pages.size(), 3u) << "one envelope for each marked row";
    EXPECT_EQ(report::testing::PdfPageCount(dir.file("run.pdf")), 3);
    for (std::size_t p = 0; p < pages.size(); ++p) {
      // Page p holds marked row p, so its id is "0p".
      const std::string id = "0" + std::to_string(p);
      // In points, 684 × 297 is 9.5in × 4.125in, so the long side runs across.
      EXPECT_NEAR(pages[p].width * 72, 684, 1) << "landscape #10";
      EXPECT_NEAR(pages[p].height * 72, 297, 1);
      // Even rows carry a contact, so their delivery address starts with "Attn:"; odd rows start
      // with the name.
      const PdfWord* first = FindWord(pages[p], p % 2 == 0 ? "Attn:" : "Name" + id);
      ASSERT_NE(first, nullptr) << p;
      // The delivery offsets the #10 choice gives: 3.75in from the left, 2.25in from the top.
      EXPECT_NEAR(first->xMin, 3.75, kPoint);
      EXPECT_NEAR(first->yMin, 2.25, kPoint);
      ASSERT_NE(FindWord(pages[p], "City" + id), nullptr);
      const PdfWord* company = FindWord(pages[p], "Vevi");
      if (dontPrint) {
        EXPECT_EQ(company, nullptr) << "Don't Print leaves the return address out";
        continue;
      }
      ASSERT_NE(company, nullptr);
      EXPECT_NEAR(company->xMin, 0.25, kPoint);
      EXPECT_NEAR(company->yMin, 0.25, kPoint);
      const PdfWord* street = FindWord(pages[p], "Wharf");
      ASSERT_NE(street, nullptr);
      EXPECT_NEAR(street->xMin, 0.25, kPoint);
      // The street's top lies below the company line's bottom, within a point.
      EXPECT_GT(street->yMin, company->yMax - kPoint) << "the next line";
    }
  }
}

// The paper codes reach the printer as its own paper sizes, envelopes turned to landscape.
TEST(LabelPaper, EachPaperReachesThePrinterAsItsPageSize) {
  const std::vector<std::pair<std::string, QPageSize::PageSizeId>> cases = {
      {"Letter (8 1/2in x 11in)", QPageSize::Letter},
      {"Legal (8 1/2in x 14in)", QPageSize::Legal},
      {"Envelope #10 (4 1/8in x 9 1/2in)", QPageSize::Envelope10},
      {"Envelope (110mm x 220mm)", QPageSize::EnvelopeDL},
      {"Envelope C5 (162mm x 229mm)", QPageSize::EnvelopeC5},
      {"Envelope Monarch (3 7/8in x 7 1/2in)", QPageSize::EnvelopeMonarch},
      {"Custom Page Size", QPageSize::Custom},
  };
  for (const auto& [item, id] : cases) {
    company::LabelForm form;
    // The form starts tall, so any landscape orientation seen below comes from ChoosePaper.
    form.wide = false;
    company::ChoosePaper(form, item);
    // A custom page takes its size from the width and height edits, here 5in × 7in.
    if (id == QPageSize::Custom) form.width = "5", form.height = "7";
    report::ReportDefinition definition;
    ApplyPaperSize(definition, form);
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    // The run's page setup goes onto a real printer, whose layout then gives the size id and
    // orientation that a print would use.
    report::SetUpPrinterPaper(printer, definition.pageSetup());
    const QPageLayout layout = printer.pageLayout();
    EXPECT_EQ(layout.pageSize().id(), id) << item;
    EXPECT_EQ(layout.orientation(), form.wide ? QPageLayout::Landscape : QPageLayout::Portrait) << item;
    if (id == QPageSize::Custom) {
      EXPECT_EQ(layout.pageSize().size(QPageSize::Inch), QSizeF(5, 7));
    }
  }
}

// One shell and one form serve every case, so the custom size, last in the list, finds the 5164
// geometry still in the shell.
TEST(LabelTypes, EachTypeWritesItsGeometryIntoTheEditsAndACustomSizeKeepsTheLast) {
  struct Case {
    std::string type, left, top, spaceH, spaceV, columns, rows;
  };
  const std::vector<Case> cases = {
      {"Avery Address 5160", "0.188", "0.5", "2.75", "1", "3", "10"},
      {"Avery Address 5260", "0.188", "0.5", "2.75", "1", "3", "10"},
      {"Avery Address 5161", "0.156", "0.5", "4.188", "1", "2", "10"},
      {"Avery Address 5261", "0.156", "0.5", "4.188", "1", "2", "10"},
      {"Avery Address 5162", "0.156", "0.833", "4.188", "1.333", "2", "7"},
      {"Avery Address 5262", "0.156", "0.833", "4.188", "1.333", "2", "7"},
      {"Avery Address 5660", "0", "0.5", "2.833", "1", "3", "10"},
      {"Avery Address 5661", "0", "0.5", "4.25", "1", "2", "10"},
      {"Avery Shipping 5163", "0.156", "0.5", "4.188", "2", "2", "5"},
      {"Avery Shipping 5164", "0.156", "0.5", "4.188", "3.333", "2", "3"},
      // After 5164, the custom size keeps its geometry.
      {"Custom Label Size", "0.156", "0.5", "4.188", "3.333", "2", "3"},
  };
  std::vector<std::string> types;
  for (const Case& c : cases) types.push_back(c.type);
  // The offered types come in this order, with the custom size last.
  EXPECT_EQ(LabelTypes(), types);
  report::TLabelShell shell;
  company::LabelForm form;
  for (const Case& c : cases) {
    ApplyLabelType(form, shell, c.type);
    EXPECT_EQ(form.labelType, c.type);
    // The edits show numbers in short form, e.g. "1" rather than "1.000".
    EXPECT_EQ((std::vector<std::string>{form.marginLeft, form.marginTop, form.spacingH, form.spacingV, form.columns, form.rows}),
              (std::vector<std::string>{c.left, c.top, c.spaceH, c.spaceV, c.columns, c.rows}))
        << c.type;
  }
}

TEST(LabelTypes, EditsReachTheShellUpToTheFirstTextThatIsNotANumber) {
  // The fresh shell holds the 5160 geometry: vertical pitch 1, three across, ten down.
  report::TLabelShell shell;  // 5160
  company::LabelForm form;
  form.marginLeft = "0.25";
  form.marginTop = ".75";
  form.spacingH = "3";
  // "x" stops the copy here. Left, top and horizontal pitch arrive, ".75" read as 0.75, while the
  // vertical pitch and both counts keep the shell's values.
  form.spacingV = "x";
  form.columns = "2";
  form.rows = "4";
  CopyLabelEdits(form, shell);
  EXPECT_DOUBLE_EQ(shell.LeftOffset, 0.25);
  EXPECT_DOUBLE_EQ(shell.TopOffset, 0.75);
  EXPECT_DOUBLE_EQ(shell.SpacingWidth, 3);
  EXPECT_DOUBLE_EQ(shell.SpacingHeight, 1) << "kept";
  EXPECT_EQ(shell.LabelsAcross, 3) << "kept";
  form.spacingV = "1.5";
  CopyLabelEdits(form, shell);
  EXPECT_DOUBLE_EQ(shell.SpacingHeight, 1.5);
  EXPECT_EQ(shell.LabelsAcross, 2);
  EXPECT_EQ(shell.LabelsDown, 4);
}

// The custom size shows its geometry as fixed numbers, which its edits read back whole.
TEST(LabelTypes, TheCustomGeometryIsShownAsTheEditsReadIt) {
  report::TLabelShell shell;
  company::LabelForm form;
  ApplyLabelType(form, shell, company::kCustomLabelSize);
  // Values this large and this small must come back as the same text, not in exponent form, or the
  // next copy would read a different number.
  form.marginLeft = "100000";
  form.marginTop = "0.00001";
  form.spacingH = "2.5";
  CopyLabelEdits(form, shell);
  ApplyLabelType(form, shell, company::kCustomLabelSize);
  EXPECT_EQ(form.marginLeft, "100000");
  EXPECT_EQ(form.marginTop, "0.00001");
  EXPECT_EQ(form.spacingH, "2.5");
  // Clearing the offset first shows that the later copy, and not the earlier one, sets it.
  shell.LeftOffset = 0;
  CopyLabelEdits(form, shell);
  EXPECT_DOUBLE_EQ(shell.LeftOffset, 100000);
}

}  // namespace
}  // namespace reports
