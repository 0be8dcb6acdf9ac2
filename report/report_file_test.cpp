// The report file: what is recorded comes back the same, any page opens on its own, and a
// damaged, truncated, foreign or newer file gives its clear error.
#include "report/report_file.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <fstream>

#include "report/engine.h"
#include "report/page_painter.h"
#include "report/paged_output.h"
#include "report/rtf_export.h"
#include "report/printer_engine.h"
#include "report/testing/held_pages.h"
#include "report/testing/sample_report.h"
#include "report/testing/tools.h"
#include "tests/scratch_dir.h"

namespace report {
namespace {

std::string readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class ReportFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine.FileName = QString::fromStdString(path);
    testing::SetUpSampleReport(engine, 130);
    engine.orientation = Orientation::Landscape;
    held = testing::RecordPages(engine);
    ASSERT_TRUE(engine.Execute());
    bytes = readBytes(path);
  }
  testing_support::ScratchDir dir;
  std::string path = dir.file("Rpt1.rpt");
  TReportFiler engine;
  Document held;  // the same run with every page kept
  std::string bytes;
};

TEST_F(ReportFileTest, RecordedPagesComeBackTheSame) {
  const ReportFile file(path);
  EXPECT_EQ(file.readAll(), held);
  EXPECT_EQ(file.setup().orientation, Orientation::Landscape);
  EXPECT_DOUBLE_EQ(file.setup().width, 11);
  EXPECT_EQ(file.title(), "Sample Slip Listing");
  // A page of every item kind, with texts beyond Latin-1, survives as well.
  Document odd{"Ünïcode € ✓", PageSetup{4.125, 9.5, Orientation::Portrait, 20}, {}};
  odd.pages.push_back(Page{{TextItem{1, 2, Justify::Center, FontSpec{"Courier New", 7.5, true, 0x123456}, "€ ✓ 𝄞"},
                            LineItem{0, 0.5, 3, 0.5, 0xFF0000, 0.02}, BoxItem{1, 1, 2, 0.2, 15, 40, 0x00FF00, 0.01}}});
  odd.pages.emplace_back();
  WriteReportFile(dir.file("odd.MRP"), odd);
  EXPECT_EQ(ReportFile(dir.file("odd.MRP")).readAll(), odd);
}

TEST_F(ReportFileTest, APageOpensWithoutReadingThePagesBeforeIt) {
  // Spoil the first page's bytes: the last page still opens, the first reports damage.
  const ReportFile good = ReportFile::FromBytes(bytes);
  const std::size_t firstPage = bytes.find(EncodePage(held.pages[0]));
  ASSERT_NE(firstPage, std::string::npos);
  std::string spoiled = bytes;
  spoiled[firstPage + 4] = 99;  // the first item's kind
  const ReportFile file = ReportFile::FromBytes(spoiled);
  const int last = file.pageCount();
  ASSERT_GT(last, 2);
  EXPECT_EQ(file.page(last), held.pages.back());
  EXPECT_EQ(file.page(2), good.page(2));
  EXPECT_THROW(file.page(1), ReportFileError);
  EXPECT_THROW(file.page(last + 1), ReportFileError);
  EXPECT_THROW(file.page(0), ReportFileError);
}

TEST_F(ReportFileTest, DamagedFilesGiveAClearError) {
  std::string newer = bytes;
  newer[8] = 3;
  std::string badIndex = bytes;
  badIndex[bytes.size() - 16] ^= 0x40;  // the index offset
  std::string badCount = bytes;
  badCount[bytes.size() - 8] = 7;
  struct Case {
    const char* what;
    std::string bytes;
    const char* message;
  } cases[] = {
      {"empty", "", "not a report file"},
      {"a text file", "Hello, this is not a report at all.\n", "not a report file"},
      {"a newer version", newer, "format version 3; this program reads version 2"},
      {"cut after the header", bytes.substr(0, 40), "damaged or incomplete"},
      {"cut in the middle", bytes.substr(0, bytes.size() / 2), "damaged or incomplete"},
      {"cut by one byte", bytes.substr(0, bytes.size() - 1), "damaged or incomplete"},
      {"a wrong index offset", badIndex, "damaged or incomplete"},
      {"a wrong page count", badCount, "damaged or incomplete"},
  };
  for (const Case& c : cases) {
    try {
      ReportFile::FromBytes(c.bytes).readAll();
      ADD_FAILURE() << c.what << " was read";
    } catch (const ReportFileError& error) {
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << c.what << ": " << error.what();
    }
  }
  EXPECT_THROW(ReportFile(dir.file("missing.rpt")), ReportFileError);
}

TEST_F(ReportFileTest, EveryFlippedByteIsEitherReadOrRefused) {
  // Numbers out of range (a NaN length, a shade over 100, a colour beyond 24 bits) are damage.
  for (std::size_t at = 0; at < bytes.size(); at += 29) {
    std::string flipped = bytes;
    flipped[at] = static_cast<char>(flipped[at] ^ 0xFF);
    try {
      for (const Page& page : ReportFile::FromBytes(flipped).readAll().pages) {
        for (const Item& item : page.items) {
          if (const auto* box = std::get_if<BoxItem>(&item)) {
            EXPECT_LE(box->shade, 100);
          }
        }
      }
    } catch (const ReportFileError&) {
    }
  }
}

// A run to the report file, the printer, a PDF or an RTF file holds the page being drawn, not
// the pages drawn before it, and still outputs every page.
TEST_F(ReportFileTest, ARunHoldsOnlyThePageBeingDrawn) {
  ReportDefinition longReport;
  testing::SetUpSampleReport(longReport, 400);
  const Document whole = testing::RecordPages(longReport);
  ASSERT_GT(whole.pages.size(), 5u);
  TReportFiler filer;
  filer.FileName = QString::fromStdString(dir.file("long.rpt"));
  TReportPrinter printer;
  printer.printer().setOutputFormat(QPrinter::PdfFormat);
  printer.printer().setOutputFileName(QString::fromStdString(dir.file("printed.pdf")));
  TReportPdf pdf;
  pdf.FileName = QString::fromStdString(dir.file("long.pdf"));
  TReportRtf rtf;
  rtf.FileName = QString::fromStdString(dir.file("long.rtf"));
  const std::pair<const char*, TReportEngine*> engines[] = {
      {"report file", &filer}, {"printer", &printer}, {"PDF", &pdf}, {"RTF", &rtf}};
  for (const auto& [name, run] : engines) {
    static_cast<ReportDefinition&>(*run) = longReport;
    std::size_t mostHeld = 0;
    testing::WatchHeldPages(*run, mostHeld);
    ASSERT_TRUE(run->Execute()) << name;
    EXPECT_EQ(mostHeld, 1u) << name;
    EXPECT_EQ(run->document().pages.size(), whole.pages.size()) << name;
  }
  EXPECT_EQ(ReportFile(dir.file("long.rpt")).readAll(), whole);
  EXPECT_EQ(readBytes(dir.file("long.rtf")), ExportRtf(whole));
  if (testing::HaveProgram("pdfinfo")) {
    for (const char* file : {"printed.pdf", "long.pdf"})
      EXPECT_EQ(testing::PdfPageCount(dir.file(file)), static_cast<int>(whole.pages.size())) << file;
  }
}

// A PDF goes to disk as it is painted: when the last page is asked for, the pages before it
// are already in the file being written (beside the target until it is whole).
TEST_F(ReportFileTest, APdfIsWrittenAsItIsPainted) {
  ReportDefinition longReport;
  testing::SetUpSampleReport(longReport, 400);
  const Document whole = testing::RecordPages(longReport);
  const int count = static_cast<int>(whole.pages.size());
  const std::filesystem::path folder = dir.file("pdf");
  std::filesystem::create_directory(folder);
  std::uintmax_t writtenBeforeLast = 0;
  WritePdf(QString::fromStdString((folder / "long.pdf").string()), whole.title, whole.setup, count, [&](int n) {
    if (n == count)
      for (const auto& entry : std::filesystem::directory_iterator(folder)) writtenBeforeLast += entry.file_size();
    return whole.pages[n - 1];
  });
  EXPECT_GT(writtenBeforeLast, 10'000u);
  EXPECT_GT(std::filesystem::file_size(folder / "long.pdf"), writtenBeforeLast);
}

TEST_F(ReportFileTest, AFailedWriteLeavesTheOldFile) {
  Document other = held;
  other.pages.resize(1);
  EXPECT_THROW(WriteReportFile(dir.file("no-such-folder/x.rpt"), other), ReportFileError);
  {
    ReportFileWriter unfinished(path, "never committed", PageSetup{});
    unfinished.AddPage(other.pages[0]);
  }
  EXPECT_EQ(readBytes(path), bytes);
}

}  // namespace
}  // namespace report

namespace report {
namespace {

// A picture: a red square of 8 by 8 pixels as PNG bytes.
std::string RedSquarePng() {
  QImage image(8, 8, QImage::Format_RGB32);
  image.fill(Qt::red);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return png.toStdString();
}

TEST(ReportPictures, APictureTravelsThroughTheReportFileOntoThePageAndIntoRtf) {
  Page page;
  page.items.push_back(ImageItem{1, 2, 0.5, 0.25, RedSquarePng()});
  EXPECT_EQ(DecodePage(EncodePage(page)), page);

  // Painted into its rectangle (100 dpi: 100..150 by 200..225 pixels), nothing outside.
  QImage canvas(850, 1100, QImage::Format_RGB32);
  canvas.setDotsPerMeterX(3937), canvas.setDotsPerMeterY(3937);
  canvas.fill(Qt::white);
  {
    QPainter painter(&canvas);
    PaintPage(painter, page, 1);
  }
  EXPECT_EQ(canvas.pixelColor(125, 212), QColor(Qt::red));
  EXPECT_EQ(canvas.pixelColor(160, 212), QColor(Qt::white));
  EXPECT_EQ(canvas.pixelColor(125, 230), QColor(Qt::white));

  // In RTF a PNG picture at its size; bytes that are no picture we know are left out.
  page.items.push_back(ImageItem{1, 4, 1, 1, "GIF89a..."});
  const std::string rtf = ExportRtf(Document{"", {}, {page}});
  EXPECT_NE(rtf.find("{\\pict\\pngblip\\picwgoal720\\pichgoal360\n89504e47"), std::string::npos) << rtf;
  EXPECT_EQ(rtf.find("GIF"), std::string::npos);
  EXPECT_EQ(rtf.find("474946"), std::string::npos);
}

}  // namespace
}  // namespace report
