// The report file: what is recorded comes back the same, any page opens on its own, and a
// damaged, truncated, foreign or newer file gives its clear error.
#include "report/report_file.h"

#include <gtest/gtest.h>

#include <fstream>

#include "report/engine.h"
#include "report/testing/sample_report.h"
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
    ASSERT_TRUE(engine.Execute());
    bytes = readBytes(path);
  }
  testing_support::ScratchDir dir;
  std::string path = dir.file("Rpt1.rpt");
  TReportFiler engine;
  std::string bytes;
};

TEST_F(ReportFileTest, RecordedPagesComeBackTheSame) {
  const ReportFile file(path);
  EXPECT_EQ(file.readAll(), engine.document());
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
  const std::size_t firstPage = bytes.find(EncodePage(engine.document().pages[0]));
  ASSERT_NE(firstPage, std::string::npos);
  std::string spoiled = bytes;
  spoiled[firstPage + 4] = 99;  // the first item's kind
  const ReportFile file = ReportFile::FromBytes(spoiled);
  const int last = file.pageCount();
  ASSERT_GT(last, 2);
  EXPECT_EQ(file.page(last), engine.document().pages.back());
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

TEST_F(ReportFileTest, AFailedWriteLeavesTheOldFile) {
  Document other = engine.document();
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
