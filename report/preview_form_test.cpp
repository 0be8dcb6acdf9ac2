// The report viewer offscreen, driven by keys and commands: pages and the page panel, zoom
// texts, Save As (never onto itself, a failed copy changes nothing), Open, printing once at
// once, damaged files and two users' preview files.
#include "report/preview_form.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QPrinter>
#include <QLabel>
#include <QScrollBar>
#include <QStatusBar>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "report/engine.h"
#include "report/file_preview.h"
#include "report/report_file.h"
#include "report/testing/sample_report.h"
#include "report/testing/tools.h"
#include "tests/scratch_dir.h"
#include "ui/path_text.h"

namespace report {
namespace {

// Reads a whole file as bytes. A missing file gives an empty string, since the stream then reads
// nothing.
std::string readBytes(const QString& path) {
  std::ifstream in(path.toStdString(), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Each test gets its own scratch folder as the company folder and a session for user 7, so the
// preview file is Rpt7.rpt there.
class PreviewFormTest : public ::testing::Test {
 protected:
  PreviewFormTest() {
    session.CompanyFolder = dir.path();
    session.CurrentUserID = "7";
    // The edition name comes back as the print job's name in the print test.
    session.EditionName = "Corrindel";
  }
  // Writes a sample report of `rows` rows as the user's preview file; its page count.
  int writePreview(int rows, const QString& file = {}) {
    // The filer writes the report file the viewer reads; with no name given, it writes the user's
    // preview file.
    TReportFiler filer;
    testing::SetUpSampleReport(filer, rows);
    filer.FileName = file.isEmpty() ? TPreviewForm::PreviewFileName(session) : file;
    EXPECT_TRUE(filer.Execute());
    return static_cast<int>(filer.document().pages.size());
  }
  // A viewer shown offscreen, with dialogs that fail the test unless a test sets them.
  std::unique_ptr<TPreviewForm> show(int tag = 0, const QString& file = {}, const QString& temporaryFolder = {}) {
    // The form holds a reference to the fixture's session, but it names its file here, when it is
    // made.
    auto form = std::make_unique<TPreviewForm>(session, nullptr, file);
    form->TemporaryFolder = temporaryFolder;
    // Errors are collected instead of shown, so a test can count them. The save dialog records the
    // name it was offered and answers saveAnswer, whose empty default cancels.
    form->dialogs.error = [this](QWidget*, const QString& text) { errors.push_back(text); };
    form->dialogs.saveFile = [this](QWidget*, const QString& initial) {
      proposed = initial;
      return saveAnswer;
    };
    form->Tag = tag;
    form->setWindowState(Qt::WindowNoState);  // a fixed size rather than the screen's
    form->resize(900, 700);
    form->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    return form;
  }
  testing_support::ScratchDir dir;
  company::Session session;
  std::vector<QString> errors;
  QString proposed, saveAnswer;
};

// The report file every report writes for the viewer is named after the checked user ID: an
// ID that names no file (a damaged or converted Staff table) names no report file either, and
// asking for one is an error that names the ID.
TEST_F(PreviewFormTest, TheReportFileIsNamedOnlyAfterAnIdThatCanNameAFile) {
  // Appending an empty path adds the trailing separator, so each expected name is the folder
  // followed directly by the file name.
  const QString folder = ui::fromPath(session.CompanyFolder / "");
  // Only the first two IDs name a file. A path that climbs out of the folder, a line break and an
  // empty ID must each throw.
  for (const auto& [id, file] : {std::pair<const char*, QString>{"7", folder + "Rpt7.rpt"},
                                 {"J.SMITH", folder + "RptJ.SMITH.rpt"},
                                 {"x/../../escaped", ""},
                                 {"x\ny", ""},
                                 {"", ""}}) {
    session.CurrentUserID = id;
    if (!file.isEmpty()) {
      EXPECT_EQ(TPreviewForm::PreviewFileName(session), file) << id;
      continue;
    }
    std::string shown = id;
    // The message shows a line break in the ID as '?', so the expected text does too.
    std::replace(shown.begin(), shown.end(), '\n', '?');
    try {
      // PreviewFileName runs while the failure message is built, so a throw skips the ADD_FAILURE.
      ADD_FAILURE() << "named " << TPreviewForm::PreviewFileName(session).toStdString() << " after " << id;
    } catch (const std::runtime_error& error) {
      // rfind from position 0 can match only at the start, so this checks that the message begins
      // with the given text.
      EXPECT_EQ(std::string(error.what()).rfind("The user ID \"" + shown + "\" cannot be part of a file name", 0), 0u)
          << error.what();
    }
  }
}

TEST_F(PreviewFormTest, KeysMoveThroughThePagesAndThePanelCounts) {
  // 300 rows give more than three pages, enough to tell first, last and their neighbours apart.
  const int pages = writePreview(300);
  ASSERT_GT(pages, 3);
  auto form = show();
  EXPECT_EQ(form->windowTitle(), "Report Viewer");
  EXPECT_EQ(form->StatusPanel(1), "File: " + TPreviewForm::PreviewFileName(session));
  EXPECT_EQ(form->StatusPanel(2), QString("Page 1 of %1").arg(pages));
  // Traced from page 1: Ctrl+End goes to the last page, PageDown there stays on it, PageUp goes
  // one back, Ctrl+Home goes to page 1, PageUp there stays on 1, and PageDown goes to 2.
  struct Step {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int page;
  } steps[] = {
      {Qt::Key_End, Qt::ControlModifier, pages},     {Qt::Key_PageDown, Qt::NoModifier, pages},
      {Qt::Key_PageUp, Qt::NoModifier, pages - 1},   {Qt::Key_Home, Qt::ControlModifier, 1},
      {Qt::Key_PageUp, Qt::NoModifier, 1},           {Qt::Key_PageDown, Qt::NoModifier, 2},
  };
  for (const Step& step : steps) {
    // The focus widget is the form's hidden edit, so each key goes through the form's eventFilter.
    QTest::keyClick(QApplication::focusWidget(), step.key, step.modifiers);
    EXPECT_EQ(form->StatusPanel(2), QString("Page %1 of %2").arg(step.page).arg(pages));
  }
  // Without Ctrl, End and Home scroll within the page.
  form->FullSize1Click();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
  EXPECT_GT(form->FilePreview().verticalScrollBar()->value(), 0);
  // Up scrolls one step back from the bottom.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
  const int afterUp = form->FilePreview().verticalScrollBar()->value();
  EXPECT_LT(afterUp, form->FilePreview().verticalScrollBar()->maximum());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home);
  EXPECT_EQ(form->FilePreview().verticalScrollBar()->value(), 0);
  // Scrolling within the page leaves the page panel on page 2.
  EXPECT_EQ(form->StatusPanel(2), QString("Page 2 of %1").arg(pages));
}

TEST_F(PreviewFormTest, ZoomCommandsShowTheirScale) {
  writePreview(20);
  auto form = show();
  // With no StartZoom, the first scale fits the page width; it is compared again at the end.
  const QString fitWidth = form->StatusPanel(0);
  EXPECT_TRUE(fitWidth.startsWith("Scale ") && fitWidth.endsWith("%")) << fitWidth.toStdString();
  form->FullSize1Click();
  EXPECT_EQ(form->StatusPanel(0), "Scale 100%");
  form->findChild<QAction*>("SBZoomIn")->trigger();
  // From 100 per cent, one ZoomIn gives 110, and two ZoomOuts then give 90.
  EXPECT_EQ(form->StatusPanel(0), "Scale 110%");
  form->SBZoomOutClick();
  form->SBZoomOutClick();
  EXPECT_EQ(form->StatusPanel(0), "Scale 90%");
  form->SBZoomPageClick();
  const double whole = form->FilePreview().ZoomFactor();
  form->SBZoomPageWidthClick();
  // The page-width factor fits the width only, so it is larger than the whole-page factor for a
  // tall page in this window.
  EXPECT_GT(form->FilePreview().ZoomFactor(), whole) << "a letter page is taller than this window is wide";
  EXPECT_EQ(form->StatusPanel(0), fitWidth);
}

TEST_F(PreviewFormTest, ZoomingKeepsTheWindowItsSizeAndFullPageShowsTheWholePage) {
  // A file name far longer than the window is wide.
  const std::filesystem::path folder = dir.path() / std::string(200, 'n');
  std::filesystem::create_directories(folder);
  const QString file = QString::fromStdString((folder / (std::string(200, 'n') + ".rpt")).string());
  writePreview(20, file);
  auto form = show(0, file);
  const QSize size = form->size();
  for (int i = 0; i < 4; ++i) form->SBZoomInClick();
  // processEvents lets the layout changes from the zoom take effect before the size is checked.
  QApplication::processEvents();
  form->SBZoomPageClick();
  QApplication::processEvents();
  EXPECT_EQ(form->size(), size);
  // The file panel's Ignored size policy keeps the long name out of the window's minimum width.
  EXPECT_LE(form->minimumSizeHint().width(), size.width()) << "a long file name never widens the window";
  // The page panel shows inside the window, and the whole page inside the viewer.
  QLabel* page = nullptr;
  // The page panel is found by its text rather than by its position.
  for (QLabel* panel : form->findChild<QStatusBar*>("StatusBar1")->findChildren<QLabel*>())
    if (panel->text().startsWith("Page ")) page = panel;
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(page->isVisible());
  // The panel's right edge, mapped into the form, lies within the form's width.
  EXPECT_LE(page->mapTo(form.get(), QPoint(page->width(), 0)).x(), form->width());
  // The whole-page zoom leaves neither scroll bar showing.
  EXPECT_FALSE(form->FilePreview().horizontalScrollBar()->isVisible());
  EXPECT_FALSE(form->FilePreview().verticalScrollBar()->isVisible());
}

TEST_F(PreviewFormTest, GoToPageReadsTheLeadingNumber) {
  const int pages = writePreview(300);
  auto form = show();
  int offered = -1;
  // The answer starts with a number and has more text after it.
  std::optional<QString> answer = "3 please";
  form->dialogs.pageNumber = [&](QWidget*, int current) {
    offered = current;
    return answer;
  };
  form->findChild<QAction*>("SpdPage")->trigger();
  // The prompt is offered the current page, which is 1 after the first showing.
  EXPECT_EQ(offered, 1);
  EXPECT_EQ(form->StatusPanel(2), QString("Page 3 of %1").arg(pages));
  answer = std::nullopt;
  form->SpdPageClick();
  EXPECT_EQ(form->StatusPanel(2), QString("Page 3 of %1").arg(pages)) << "cancel stays";
  answer = "9999";
  form->SpdPageClick();
  // A number past the end shows the last page.
  EXPECT_EQ(form->StatusPanel(2), QString("Page %1 of %1").arg(pages));
}

TEST_F(PreviewFormTest, SaveAsCopiesUnderMrpAndNeverEmptiesAFile) {
  writePreview(60);
  const QString preview = TPreviewForm::PreviewFileName(session);
  const std::string previewBytes = readBytes(preview);
  auto form = show();

  // The answer has no suffix; the form adds ".MRP".
  saveAnswer = QString::fromStdString(dir.file("Report1"));
  form->SaveAs1Click();
  // The preview file is never offered as the save name; the company folder's MorvaneReport.MRP is
  // offered instead.
  EXPECT_EQ(proposed, QString::fromStdString(session.CompanyFolder / "MorvaneReport.MRP"));
  const QString saved = QString::fromStdString(dir.file("Report1.MRP"));
  EXPECT_EQ(form->CurrentReportFile(), saved) << (errors.empty() ? "" : errors[0].toStdString());
  EXPECT_EQ(form->StatusPanel(1), "File: " + saved);
  // The copy holds exactly the preview's bytes.
  EXPECT_EQ(readBytes(saved), previewBytes);

  // Again: the dialog proposes the saved report; saving onto it writes nothing.
  saveAnswer = saved;
  // The target and the shown file are the same, so the form returns before copying, and the file
  // keeps its bytes.
  form->SaveAs1Click();
  EXPECT_EQ(proposed, saved);
  EXPECT_EQ(readBytes(saved), previewBytes);
  EXPECT_EQ(form->CurrentReportFile(), saved);

  // A failed copy shows its error and keeps the current file.
  saveAnswer = QString::fromStdString(dir.file("missing-folder/Copy"));
  // The folder does not exist, so the copy fails, and the error names the target with its added
  // suffix.
  form->SaveAs1Click();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_TRUE(errors[0].contains("Copy.MRP")) << errors[0].toStdString();
  EXPECT_EQ(form->CurrentReportFile(), saved);
  // The viewer still has its pages after the failed copy.
  EXPECT_TRUE(errors.size() == 1 && form->FilePreview().Pages() > 0);
}

TEST_F(PreviewFormTest, APreviewInAFolderThatGoesIsSavedOnlyWhereItLasts) {
  // The preview is written into a folder passed as the one removed when the viewer closes.
  const QString temporary = QString::fromStdString(dir.file("preview-folder"));
  std::filesystem::create_directory(temporary.toStdString());
  const QString shown = temporary + "/preview.rpt";
  writePreview(60, shown);
  auto form = show(0, shown, temporary);

  saveAnswer = temporary + "/Kept";
  // Saving inside that folder is refused with an error and creates nothing there, while the
  // proposed name lies in the company folder.
  form->SaveAs1Click();
  EXPECT_EQ(proposed, QString::fromStdString(session.CompanyFolder / "MorvaneReport.MRP"));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_TRUE(errors[0].contains("removed when the viewer closes")) << errors[0].toStdString();
  EXPECT_FALSE(std::filesystem::exists((temporary + "/Kept.MRP").toStdString()));
  EXPECT_EQ(form->CurrentReportFile(), shown);

  saveAnswer = QString::fromStdString(dir.file("Kept"));
  // A target outside the folder is copied, and the error count stays at 1.
  form->SaveAs1Click();
  EXPECT_EQ(errors.size(), 1u);
  EXPECT_EQ(form->CurrentReportFile(), saveAnswer + ".MRP");
  EXPECT_EQ(readBytes(saveAnswer + ".MRP"), readBytes(shown));
}

TEST_F(PreviewFormTest, OpenShowsASavedReport) {
  // The preview has many pages, so seeing the single page of Other.MRP shows that the viewer
  // switched files.
  writePreview(300);
  const QString other = QString::fromStdString(dir.file("Other.MRP"));
  {
    TReportFiler filer;
    // Ten rows fit on one page.
    testing::SetUpSampleReport(filer, 10);
    filer.FileName = other;
    ASSERT_TRUE(filer.Execute());
  }
  auto form = show();
  form->dialogs.openFile = [&](QWidget*) { return other; };
  form->Open1Click();
  EXPECT_EQ(form->CurrentReportFile(), other);
  EXPECT_EQ(form->StatusPanel(1), "File: " + other);
  EXPECT_EQ(form->StatusPanel(2), "Page 1 of 1");
  // An empty name stands for a cancelled dialog.
  form->dialogs.openFile = [](QWidget*) { return QString(); };
  form->Open1Click();
  EXPECT_EQ(form->CurrentReportFile(), other) << "cancel keeps the file";
}

TEST_F(PreviewFormTest, DamagedOrMissingFilesShowAMessageInsteadOfPages) {
  const QString preview = TPreviewForm::PreviewFileName(session);
  struct Case {
    std::optional<std::string> bytes;
    const char* message;
  } cases[] = {{std::nullopt, "cannot be opened"},
               {"not a report", "not a report file"},
               {std::string("CORRRPT\0\x01\0\0\0", 12) + "garbage-garbage-garbage", "damaged or incomplete"}};
  // No bytes means no file at all. Each case must give its own message in the viewer's error text.
  for (const Case& c : cases) {
    // Removing the file first makes the no-bytes case find no file and keeps one case's file from
    // reaching the next.
    std::filesystem::remove(preview.toStdString());
    if (c.bytes) std::ofstream(preview.toStdString(), std::ios::binary) << *c.bytes;
    auto form = show();
    // A file that cannot be read leaves the viewer inactive, with the reason in ErrorText rather
    // than in the error dialog.
    EXPECT_FALSE(form->FilePreview().Active());
    EXPECT_TRUE(form->FilePreview().ErrorText().contains(c.message)) << form->FilePreview().ErrorText().toStdString();
    EXPECT_EQ(form->StatusPanel(2), "Page 0 of 0");
    // Ctrl+End with no pages must do nothing, and Print returns before any dialog, so the default
    // Qt print dialog never opens here.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_End, Qt::ControlModifier);
    form->SBPrintClick();  // nothing to print, and no dialog
    // The viewer's own failures never reach dialogs.error.
    EXPECT_TRUE(errors.empty());
  }
}

TEST_F(PreviewFormTest, TwoUsersPreviewTheirOwnFiles) {
  const int pagesOf7 = writePreview(300);
  // Each user ID writes its own Rpt<ID>.rpt in the company folder.
  session.CurrentUserID = "12";
  const int pagesOf12 = writePreview(10);
  ASSERT_NE(pagesOf7, pagesOf12);
  EXPECT_TRUE(std::filesystem::exists(dir.file("Rpt7.rpt")));
  EXPECT_TRUE(std::filesystem::exists(dir.file("Rpt12.rpt")));
  // The form names its file when it is made, so this one keeps user 12's file after the session
  // switches back to 7.
  auto of12 = show();
  session.CurrentUserID = "7";
  auto of7 = show();
  EXPECT_EQ(of7->StatusPanel(2), QString("Page 1 of %1").arg(pagesOf7));
  EXPECT_EQ(of12->StatusPanel(2), QString("Page 1 of %1").arg(pagesOf12));
}

TEST_F(PreviewFormTest, PrintAtOnceHappensOncePerWindowAndPrintTakesARange) {
  if (!testing::HaveProgram("pdfinfo")) GTEST_SKIP() << "poppler-utils is not installed";
  const int pages = writePreview(300);
  const std::string pdf = dir.file("printed.pdf");
  auto form = std::make_unique<TPreviewForm>(session);
  // The printer writes a PDF, so pdfinfo can count the printed pages.
  form->FilePrinter().setOutputFormat(QPrinter::PdfFormat);
  form->FilePrinter().setOutputFileName(QString::fromStdString(pdf));
  // Tag 1 asks the first showing to print the whole file.
  form->Tag = 1;
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  // Printed once, with every page of the preview.
  EXPECT_EQ(testing::PdfPageCount(pdf), pages);
  std::filesystem::remove(pdf);
  // Hiding and showing again must not print; the PDF removed above stays absent.
  form->hide();
  form->show();
  form->activateWindow();
  QApplication::processEvents();
  EXPECT_FALSE(std::filesystem::exists(pdf)) << "printed a second time";

  int offeredPages = 0;
  form->dialogs.printer = [&](QWidget*, QPrinter& printer, int count) {
    offeredPages = count;
    printer.setPrintRange(QPrinter::PageRange);
    printer.setFromTo(2, 3);
    return true;
  };
  form->findChild<QAction*>("SBPrint")->trigger();
  EXPECT_EQ(offeredPages, pages);
  // Only the chosen range is printed, which is two pages.
  EXPECT_EQ(testing::PdfPageCount(pdf), 2);
  // The job is named after the session's edition.
  EXPECT_EQ(form->FilePrinter().docName(), "Corrindel Report");
}

}  // namespace
}  // namespace report
