// The report system: each destination gets the report, the status window shows the status
// text, Cancel (an abort) leaves nothing behind, and the printer engine prints through a
// real CUPS queue.
#include "report/report_system.h"

#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "report/file_destination.h"
#include "report/report_file.h"
#include "report/testing/sample_report.h"
#include "report/testing/tools.h"
#include "tests/modal_hand.h"
#include "tests/scratch_dir.h"

namespace report {
namespace {

class ReportSystemTest : public ::testing::Test {
 protected:
  ReportSystemTest() : system(session) {
    testing::SetUpSampleReport(system, 130);
    system.dialogs.destination = [this](QWidget*, const TReportSystem::Choice&, const QString& title) {
      asked = title;
      return choice;
    };
    system.dialogs.printer = [](QWidget*, QPrinter&) { return true; };
    system.dialogs.error = [this](QWidget*, const QString& text) { errors.push_back(text); };
    system.dialogs.information = [this](QWidget*, const QString& text) { told.push_back(text); };
    system.dialogs.preview = [this](QWidget*, const QString& file, const TReportSystem& s) {
      previewPages = ReportFile(file.toStdString()).pageCount();
      previewTitle = s.PreviewTitle;
    };
  }
  testing_support::ScratchDir dir;
  company::Session session;
  TReportSystem system;
  std::optional<TReportSystem::Choice> choice;
  QString asked, previewTitle;
  int previewPages = 0;
  std::vector<QString> errors, told;
};

TEST_F(ReportSystemTest, EachDestinationGetsTheReport) {
  choice = TReportSystem::Choice{TReportSystem::Destination::File, QString::fromStdString(dir.file("out.rpt")), 1};
  ASSERT_TRUE(system.Execute(nullptr));
  EXPECT_EQ(asked, "Report Setup");
  EXPECT_EQ(ReportFile(dir.file("out.rpt")).pageCount(), 3);
  EXPECT_EQ(system.LastStatus(), "Generating page 3");

  EXPECT_EQ(told, std::vector<QString>{"The report was written to " + QString::fromStdString(dir.file("out.rpt")) + "."});

  choice->fileName = QString::fromStdString(dir.file("out.RTF"));
  ASSERT_TRUE(system.Execute(nullptr));
  EXPECT_TRUE(std::filesystem::file_size(dir.file("out.RTF")) > 1000);

  // A name that asks for a PDF gets one, not a report file under that name.
  choice->fileName = QString::fromStdString(dir.file("labels.Pdf"));
  ASSERT_TRUE(system.Execute(nullptr));
  std::ifstream pdf(dir.file("labels.Pdf"), std::ios::binary);
  std::string magic(5, '\0');
  pdf.read(magic.data(), 5);
  EXPECT_EQ(magic, "%PDF-");
  if (testing::HaveProgram("pdfinfo")) {
    EXPECT_EQ(testing::PdfPageCount(dir.file("labels.Pdf")), 3);
  }

  choice = TReportSystem::Choice{TReportSystem::Destination::Preview, {}, 1};
  ASSERT_TRUE(system.Execute(nullptr));
  EXPECT_EQ(previewPages, 3);
  EXPECT_EQ(previewTitle, "Report Preview");

  choice = std::nullopt;  // the user cancels the destination dialog
  bool drawn = false;
  system.OnBeforePrint = [&](TCanvas&) { drawn = true; };
  EXPECT_FALSE(system.Execute(nullptr));
  EXPECT_FALSE(drawn);
  EXPECT_TRUE(errors.empty());
}

// The company's folder unless the name gives one, a PDF unless the extension says otherwise;
// a dot in a folder is no extension, and an extension we cannot write is refused.
TEST(FileDestinationTest, TheFolderAndTheFormatFollowTheName) {
  const std::filesystem::path company = "/data/Soci\u00e9t\u00e9 \u00dc \u20ac/Acme";
  struct Case {
    QString typed;
    std::filesystem::path path;
    std::optional<FileFormat> format;
  };
  const Case cases[] = {
      {"Labels", company / "Labels.pdf", FileFormat::Pdf},
      {"  May labels.PDF ", company / "May labels.PDF", FileFormat::Pdf},
      {"sub/Labels.rtf", company / "sub/Labels.rtf", FileFormat::Rtf},
      {"/tmp/J. Smith/Labels", "/tmp/J. Smith/Labels.pdf", FileFormat::Pdf},
      {"/tmp/Labels.Rpt", "/tmp/Labels.Rpt", FileFormat::ReportFile},
      {"Labels.txt", company / "Labels.txt", std::nullopt},
      {"", "", std::nullopt},
  };
  for (const Case& c : cases) {
    const FileDestination d = ResolveFileDestination(c.typed, company);
    EXPECT_EQ(d.path, c.path) << c.typed.toStdString();
    EXPECT_EQ(d.format, c.format) << c.typed.toStdString();
  }
  EXPECT_EQ(ResolveFileDestination("Labels", company).description(),
            "Format: PDF document\nFile: " + QString::fromStdString((company / "Labels.pdf").string()));
  EXPECT_TRUE(ResolveFileDestination("a.txt", company).description().startsWith("\".txt\" is no format"));
}

// The Report Setup dialog names the format and the full path as the name is typed, refuses
// OK for a name it cannot write, and the report lands where it said.
TEST_F(ReportSystemTest, TheSetupDialogNamesTheFileAndItsFormat) {
  session.CompanyFolder = dir.path();
  system.dialogs.destination = TReportSystem(session).dialogs.destination;
  system.DefaultChoice = {TReportSystem::Destination::File, "Labels.txt", 1};
  testing_support::ModalHand hand;
  QString refused, named;
  bool okForTxt = true;
  hand.then([&](QWidget* dialog) {
    auto* format = dialog->findChild<QLabel*>("LblFormat");
    auto* ok = dialog->findChild<QDialogButtonBox*>("Buttons")->button(QDialogButtonBox::Ok);
    refused = format->text();
    okForTxt = ok->isEnabled();
    dialog->findChild<QLineEdit*>("EdFileName")->setText("Labels");
    named = format->text();
    ok->click();
  });
  ASSERT_TRUE(system.Execute(nullptr));
  EXPECT_TRUE(refused.contains("no format")) << refused.toStdString();
  EXPECT_FALSE(okForTxt);
  EXPECT_EQ(named, "Format: PDF document\nFile: " + QString::fromStdString(dir.file("Labels.pdf")));
  EXPECT_TRUE(std::filesystem::exists(dir.file("Labels.pdf")));
}

TEST_F(ReportSystemTest, AnAbortedRunOutputsNothingAndSaysSo) {
  choice = TReportSystem::Choice{TReportSystem::Destination::File, QString::fromStdString(dir.file("out.rpt")), 1};
  system.OnPrintHeader = [this, header = system.OnPrintHeader](TCanvas& c) {
    if (c.CurrentPage() == 2) system.Abort();
    header(c);
  };
  EXPECT_FALSE(system.Execute(nullptr));
  EXPECT_TRUE(system.Aborted());
  EXPECT_FALSE(std::filesystem::exists(dir.file("out.rpt")));
  // An output that fails is shown, not thrown through the window.
  system.OnPrintHeader = nullptr;
  choice->fileName = QString::fromStdString(dir.file("no-folder/out.rpt"));
  EXPECT_FALSE(system.Execute(nullptr));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_TRUE(errors[0].contains("cannot be written")) << errors[0].toStdString();
}

// Prints the sample report through the CUPS queue that tools/start-cups.sh sets up (a
// cups-pdf printer) and reads back the PDF the queue wrote.
TEST_F(ReportSystemTest, ThePrinterEnginePrintsThroughACupsQueue) {
  int status = 0;
  testing::Run(std::string(CORRINDEL_SOURCE_DIR) + "/tools/start-cups.sh >/dev/null 2>&1", status);
  if (status != 0) GTEST_SKIP() << "skipped: CUPS cannot run on this machine (tools/start-cups.sh failed)";
  if (!testing::HaveProgram("pdfinfo")) GTEST_SKIP() << "poppler-utils is not installed";
  const std::string outFolder = "/var/spool/cups-pdf/out";
  const QString title = QString("CorrindelPrinterTest%1").arg(::getpid());
  system.Title = title.toStdString();
  system.OnSetUpPrinter = [](QPrinter& printer) { printer.setPrinterName("CorrindelPDF"); };
  choice = TReportSystem::Choice{TReportSystem::Destination::Printer, {}, 1};
  ASSERT_TRUE(system.Execute(nullptr));
  EXPECT_EQ(system.LastStatus(), "Printing page 3");

  std::string printed;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (printed.empty() && std::chrono::steady_clock::now() < deadline) {
    for (const auto& entry : std::filesystem::directory_iterator(outFolder))
      if (entry.path().filename().string().rfind(title.toStdString(), 0) == 0) printed = entry.path().string();
    if (printed.empty()) QThread::msleep(200);
  }
  ASSERT_FALSE(printed.empty()) << "the queue wrote no PDF in " << outFolder;
  const std::unique_ptr<const std::string, void (*)(const std::string*)> removeAfter(
      &printed, [](const std::string* file) { std::filesystem::remove(*file); });
  QThread::msleep(500);  // cups-pdf may still be finishing the file
  EXPECT_EQ(testing::PdfPageCount(printed), 3);
  // The queue's PDF is made again by Ghostscript, whose fonts carry no text mapping: compare
  // where the words stand with the same report written straight to PDF.
  TReportPdf direct;
  testing::SetUpSampleReport(direct, 130);
  direct.FileName = QString::fromStdString(dir.file("direct.pdf"));
  ASSERT_TRUE(direct.Execute());
  const auto pages = testing::PdfWords(printed);
  const auto expected = testing::PdfWords(dir.file("direct.pdf"));
  ASSERT_EQ(pages.size(), expected.size());
  for (std::size_t p = 0; p < pages.size(); ++p) {
    // Each word of the direct PDF ends where one of the queue's does (the reading order,
    // the glyph boxes and so the words' left edges differ). Ghostscript's fonts map some
    // glyphs to no text at all, so pdftotext drops a word here and there: allow two a page.
    std::string missing;
    int missed = 0;
    for (const auto& word : expected[p].words) {
      const bool found = std::any_of(pages[p].words.begin(), pages[p].words.end(), [&](const testing::PdfWord& w) {
        const bool endsThere = std::fabs(w.xMax - word.xMax) < 0.02;
        const bool mergedInto = word.xMax > w.xMin && word.xMax < w.xMax;  // pdftotext joined two words
        return (endsThere || mergedInto) && std::fabs(w.yMax - word.yMax) < 0.1;
      });
      if (!found) {
        ++missed;
        missing += word.text + " ";
      }
    }
    EXPECT_LE(missed, 2) << "page " << p + 1 << " lacks " << missing;
  }
}

}  // namespace
}  // namespace report
