// "Print Queued Labels & Envelopes" as a user drives it: the stored settings it opens with, the
// queue commands, the paper and orientation choices, the refused offsets, and runs to PDF and
// to the preview with the settings written after them.
#include "reports/print_labels_window.h"

#include <QPlainTextEdit>
#include <QToolButton>

#include <QCheckBox>
#include <QDir>
#include <QHeaderView>
#include <QComboBox>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <fstream>

#include "company/catalogue.h"
#include "company/sample_company_testing.h"
#include "company/settings.h"
#include "report/report_file.h"
#include "report/report_system.h"
#include "report/testing/tools.h"
#include "reports/label_record_dialog.h"
#include "ui/db_navigator.h"
#include "ui/db_grid.h"
#include "ui/table_text.h"
#include "ui/ui_testing.h"
#include "ui/window_host_testing.h"

namespace reports {
namespace {

using TestHost = ui_testing::RecordingHost;

// Drives the "Print Queued Labels & Envelopes" window the way a user would, against the sample
// company's label queue and a settings file kept for this test. Each test builds a window through
// open(), which routes warnings, information and confirmations into told and answers every
// confirmation with answer. Settings are written before a window is built, because the window
// reads them while it is constructed. The queue is read back through a second table opened on it,
// so what the tests check is what was posted, not what the window's own table holds. Report runs
// are steered through prepareRun, which picks the destination and captures the output.
class PrintLabelsWindowTest : public ui_testing::KitTestOn<company::SampleCompanyFixture> {
 protected:
  // Naming the settings file here makes every window in the test read and write that file; the
  // last test checks that it never gets created.
  void SetUp() override {
    KitTestOn::SetUp();
    session.SettingsIniName = "Corrindel.ini";
  }
  // Builds a new file object on each call, so a read made after a run sees what the window wrote
  // during it.
  ini::IniFile settings() const { return company::SettingsFile(session); }
  // The window reads the stored settings and opens the queue while it is constructed, so a test
  // that wants other settings writes them before calling this. chooseFont, editRecord and
  // prepareRun keep their defaults until a test replaces them.
  std::unique_ptr<TFrmPrintLabels> open() {
    auto window = std::make_unique<TFrmPrintLabels>(host);
    window->dialogs.warning = [this](QWidget*, const QString& t) { told.push_back("warning: " + t.toStdString()); };
    window->dialogs.information = [this](QWidget*, const QString& t) { told.push_back("info: " + t.toStdString()); };
    // Records the question and returns answer, which a test sets before the click that asks, e.g.
    // No to keep the queue and Yes to empty it.
    window->dialogs.confirm = [this](QWidget*, const QString& t) {
      told.push_back("confirm: " + t.toStdString());
      return answer;
    };
    return window;
  }
  template <class T>
  static T* child(TFrmPrintLabels& window, const char* name) {
    // A missing child is reported with its object name, and the helper still returns null.
    T* found = window.findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name;
    return found;
  }
  // Opens its own table on the queue each time it is called, so it reflects what has been posted
  // at that moment; it returns the NUMBER of each marked row in the order MarkedRows gives.
  std::vector<std::string> marked() {
    qn::TQnTable labels("Check");
    EXPECT_TRUE(company::OpenLabelsTable(session, labels));
    std::vector<std::string> ids;
    for (const company::QueueRow& row : company::MarkedRows(labels)) ids.push_back(row.number);
    return ids;
  }
  static void choose(QComboBox* list, const QString& item) {
    const int index = list->findText(item);
    // ASSERT inside a void helper only leaves the helper; the calling test keeps running.
    ASSERT_GE(index, 0) << item.toStdString();
    list->setCurrentIndex(index);
    // setCurrentIndex on its own does not emit activated, so the signal is emitted here to make
    // the window's close-up handler run as if the user had picked from the open list.
    emit list->activated(index);  // the close-up of the opened list
  }

  TestHost host{session};
  std::vector<std::string> told;
  QMessageBox::StandardButton answer = QMessageBox::Yes;
};

TEST_F(PrintLabelsWindowTest, OpensOnTheStoredSettingsWithTheSheetTypesGeometry) {
  struct Case {
    std::string type, leftShown, columnsShown;
  };
  // A sheet type writes its own geometry over the stored values; a custom size keeps them.
  for (const Case& c : std::vector<Case>{{"Avery Address 5162", "0.156", "2"}, {"Custom Label Size", "0.3", "4"},
                                         {"No Such Sheet", "0.188", "3"}}) {
    // Written afresh for each case; LabelType chooses between the sheet's own geometry and the
    // stored MarginLeft and Columns.
    ini::IniFile file = settings();
    file.WriteString("LabelSettings", "LabelType", c.type);
    file.WriteString("LabelSettings", "MarginLeft", "0.3");
    file.WriteString("LabelSettings", "Columns", "4");
    // Wide is stored as 1 while Width and Height stay 8.5 by 11, and the window must show them as
    // stored, not swapped for the orientation.
    file.WriteString("PaperSettings", "Wide", "1");
    file.WriteString("PaperSettings", "Tall", "0");
    auto window = open();
    EXPECT_EQ(child<QLineEdit>(*window, "LeftM")->text().toStdString(), c.leftShown) << c.type;
    EXPECT_EQ(child<QLineEdit>(*window, "Columns")->text().toStdString(), c.columnsShown) << c.type;
    EXPECT_TRUE(child<QRadioButton>(*window, "RdWide")->isChecked());
    EXPECT_EQ(child<QLineEdit>(*window, "Width")->text(), "8.5") << "the stored size is not swapped";
    EXPECT_EQ(child<QLineEdit>(*window, "Height")->text(), "11");
  }
  auto window = open();
  EXPECT_EQ(window->windowTitle(), "Print Queued Labels & Envelopes");
  // The paper and label-type lists are filled when the window is built, with 7 and 11 entries.
  EXPECT_EQ(child<QComboBox>(*window, "PaperSize")->count(), 7);
  EXPECT_EQ(child<QComboBox>(*window, "CmBxLabelType")->count(), 11);
}

// At the window's first size every column of the queue shows its title and the longest value
// of the whole queue (not only of the rows in sight) whole, the address on one line, and none
// lies beyond the grid's right edge.
TEST_F(PrintLabelsWindowTest, TheQueueColumnsFitTheirValuesAtTheFirstSize) {
  auto window = open();
  showActive(*window);
  QTableView* view = child<ui::DbGrid>(*window, "wwDBGrid1")->view();
  QHeaderView* header = view->horizontalHeader();
  const QAbstractItemModel* model = view->model();
  // The first row's multi-line address memo is shown as a single line in column 4.
  EXPECT_EQ(model->index(0, 4).data().toString().toStdString(), "1207 Main Street, Springfield, IL  62701");
  qn::TQnTable queue("Queue");
  ASSERT_TRUE(company::OpenLabelsTable(session, queue));
  const char* fields[] = {"INCLUDE", "NUMBER", "NAME", "CONTACT", "ADDRESS"};
  // Goes through every row of the queue, including rows scrolled out of view; column 0 holds only
  // a check box, so the text check starts at column 1.
  for (queue.First(); !queue.Eof(); queue.Next())
    for (int column = 1; column < 5; ++column) {
      const data::Field& field = queue.FieldByName(fields[column]);
      // The address is measured the way the grid draws it, on one line, and the other fields as
      // their plain table text.
      const QString text = column == 4 ? ui::MemoOnOneLine(field) : ui::fromTable(field.GetText());
      EXPECT_GE(view->columnWidth(column), view->fontMetrics().horizontalAdvance(text)) << text.toStdString();
    }
  // Every column, the check column too, must be at least as wide as its title and must end inside
  // the viewport.
  for (int column = 0; column < model->columnCount(); ++column) {
    const std::string title = model->headerData(column, Qt::Horizontal).toString().toStdString();
    EXPECT_GE(view->columnWidth(column), header->sectionSizeHint(column)) << title;
    EXPECT_LE(header->sectionViewportPosition(column) + view->columnWidth(column), view->viewport()->width()) << title;
  }
}

TEST_F(PrintLabelsWindowTest, TheQueueIsMarkedByOneClickAndAllAtOnceAndEmptied) {
  auto window = open();
  showActive(*window);
  ASSERT_GE(marked().size(), 3u) << "the sample queues its firms marked";
  // Captured before anything is unmarked, so the later checks can compare against the full marked
  // set in its original order.
  const std::vector<std::string> all = marked();
  QPushButton* markAll = child<QPushButton>(*window, "BtnSelectAll");
  QPushButton* unmarkAll = child<QPushButton>(*window, "BtnUnMarkAll");
  QPushButton* removeAll = child<QPushButton>(*window, "BtnRemoveAll");
  QTest::mouseClick(unmarkAll, Qt::LeftButton);
  EXPECT_TRUE(marked().empty());

  // One click in the Print column of the second row marks that row alone.
  QTableView* view = child<ui::DbGrid>(*window, "wwDBGrid1")->view();
  // Column 0 is the Print column; its cell centre in row 1 is clicked twice, once to mark and once
  // to unmark.
  const QRect cell = view->visualRect(view->model()->index(1, 0));
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
  EXPECT_EQ(marked(), std::vector<std::string>{all[1]});
  // The grid's check state has to change along with the stored INCLUDE value.
  EXPECT_EQ(view->model()->index(1, 0).data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Checked);
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
  EXPECT_TRUE(marked().empty()) << "a second click unmarks it";
  // A click in another column only moves.
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(2, 1)).center());
  EXPECT_TRUE(marked().empty());

  QTest::mouseClick(markAll, Qt::LeftButton);
  EXPECT_EQ(marked(), all);

  // With No the confirmation is still recorded, but the queue must keep every row and every mark.
  answer = QMessageBox::No;
  QTest::mouseClick(removeAll, Qt::LeftButton);
  EXPECT_EQ(told, std::vector<std::string>{"confirm: This option will delete all records from the label queue.  Continue?"});
  EXPECT_EQ(marked(), all);
  answer = QMessageBox::Yes;
  QTest::mouseClick(removeAll, Qt::LeftButton);
  EXPECT_TRUE(marked().empty());
  qn::TQnTable labels("Check");
  ASSERT_TRUE(company::OpenLabelsTable(session, labels));
  EXPECT_TRUE(labels.IsEmpty());
  // The buttons follow the queue when the window opens, not before.
  EXPECT_TRUE(removeAll->isEnabled());
  // The old window is destroyed before the new one opens, so the new one finds the emptied queue
  // and disables all three buttons.
  window.reset();
  window = open();
  for (const char* name : {"BtnSelectAll", "BtnUnMarkAll", "BtnRemoveAll"})
    EXPECT_FALSE(child<QPushButton>(*window, name)->isEnabled()) << name;
}

TEST_F(PrintLabelsWindowTest, PapersAndOrientationWriteTheEditsAndBadNumbersAreRefusedWhenLeft) {
  auto window = open();
  showActive(*window);
  QComboBox* paper = child<QComboBox>(*window, "PaperSize");
  QLineEdit* width = child<QLineEdit>(*window, "Width");
  QLineEdit* height = child<QLineEdit>(*window, "Height");
  QLineEdit* delLeft = child<QLineEdit>(*window, "DelFromLeft");
  // Choosing the #10 envelope selects Wide and fills in its size, 9.5 by 4.125, along with the
  // envelope offsets for the delivery and return addresses.
  choose(paper, "Envelope #10 (4 1/8in x 9 1/2in)");
  EXPECT_TRUE(child<QRadioButton>(*window, "RdWide")->isChecked());
  EXPECT_EQ(width->text(), "9.5");
  EXPECT_EQ(height->text(), "4.125");
  EXPECT_EQ(delLeft->text(), "3.75");
  EXPECT_EQ(child<QLineEdit>(*window, "DelFromTop")->text(), "2.25");
  EXPECT_EQ(child<QLineEdit>(*window, "ReturnFromLeft")->text(), ".25");
  QTest::mouseClick(child<QRadioButton>(*window, "RdTall"), Qt::LeftButton);
  EXPECT_EQ(width->text(), "4.125");
  EXPECT_EQ(height->text(), "9.5");
  QTest::mouseClick(child<QRadioButton>(*window, "RdWide"), Qt::LeftButton);
  // A second click on the radio that is already checked must not swap Width and Height again,
  // since they are already shown in that orientation.
  QTest::mouseClick(child<QRadioButton>(*window, "RdWide"), Qt::LeftButton);  // already selected: no swap
  EXPECT_EQ(width->text(), "9.5");
  // Letter resets the envelope offsets to 0.
  choose(paper, "Letter (8 1/2in x 11in)");
  EXPECT_EQ(delLeft->text(), "0");
  EXPECT_EQ(child<QLineEdit>(*window, "ReturnFromTop")->text(), "0");

  choose(child<QComboBox>(*window, "CmBxLabelType"), "Avery Shipping 5163");
  EXPECT_EQ(child<QLineEdit>(*window, "SpaceV")->text(), "2");
  EXPECT_EQ(child<QLineEdit>(*window, "Rows")->text(), "5");

  // Up and Down do not change a closed list: the choice is made in the opened list.
  QComboBox* types = child<QComboBox>(*window, "CmBxLabelType");
  types->setFocus();
  // A closed list ignores Down, so the label type set through the close-up stays chosen.
  QTest::keyClick(types, Qt::Key_Down);
  EXPECT_EQ(types->currentText(), "Avery Shipping 5163");

  // Leaving an edit with a text that is not a number: refused, emptied, focused again.
  auto* tabs = child<QTabWidget>(*window, "PageControl1");
  for (const char* name : {"DelFromLeft", "LeftM", "Columns"}) {
    told.clear();
    QLineEdit* edit = child<QLineEdit>(*window, name);
    // DelFromLeft is on the envelope tab, index 1; its tab is brought forward so the edit can take
    // focus.
    tabs->setCurrentIndex(name == std::string("DelFromLeft") ? 1 : 0);
    // Columns refuses 2.5, so a column count must be a whole number; the other edits refuse
    // "1..2".
    retype(edit, name == std::string("Columns") ? "2.5" : "1..2");
    // Moving focus away from the edit runs the check, and processEvents delivers the focus events
    // before the expectations.
    child<QLineEdit>(*window, "Width")->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(told, std::vector<std::string>{"warning: Invalid Value.  Please enter a numerical value."}) << name;
    EXPECT_EQ(edit->text(), "") << name;
    EXPECT_TRUE(edit->hasFocus()) << name;
    retype(edit, "1.5");
    // 1.5 is accepted in the offset edits but would be refused in Columns, so Columns is given 2.
    if (name == std::string("Columns")) retype(edit, "2");
    told.clear();
    child<QLineEdit>(*window, "Width")->setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(told.empty()) << name;
  }

  // Esc opens the label-type list.
  types->setFocus();
  QTest::keyClick(types, Qt::Key_Escape);
  EXPECT_TRUE(types->view()->isVisible());
  types->hidePopup();
}

TEST_F(PrintLabelsWindowTest, AnEnvelopeRunPrintsToPdfAndTheSettingsAreWrittenAfterIt) {
  if (!report::testing::HaveProgram("pdftotext")) GTEST_SKIP() << "poppler-utils is not installed";
  const std::vector<std::string> all = marked();
  ASSERT_GE(all.size(), 3u);
  {
    // The last two rows unmarked.
    qn::TQnTable labels("Unmark");
    ASSERT_TRUE(company::OpenLabelsTable(session, labels));
    labels.SetIndexName("NUMBER");
    labels.Last();
    for (int i = 0; i < 2; ++i, labels.Prior()) {
      labels.Edit();
      labels.FieldByName("INCLUDE").SetAsBoolean(false);
      labels.Post();
    }
  }
  auto window = open();
  showActive(*window);
  choose(child<QComboBox>(*window, "PaperSize"), "Envelope #10 (4 1/8in x 9 1/2in)");
  child<QCheckBox>(*window, "CkBxDontPrint")->setChecked(false);
  // The dialog must be offered the current font, Arial 10; it answers Times New Roman 12, and the
  // stored deliveryFont checked below shows that Button7 sets that font.
  window->dialogs.chooseFont = [](QWidget*, const company::FontChoice& now) -> std::optional<company::FontChoice> {
    EXPECT_EQ(now, (company::FontChoice{"Arial", 10}));
    return company::FontChoice{"Times New Roman", 12};
  };
  QTest::mouseClick(child<QPushButton>(*window, "Button7"), Qt::LeftButton);
  auto* tabs = child<QTabWidget>(*window, "PageControl1");
  // The envelope tab being current is what makes this an envelope run rather than a label run.
  tabs->setCurrentWidget(window->findChild<QWidget*>("TabEnvelopes"));

  const std::string pdf = dir.file("envelopes.pdf");
  QString setupTitle;
  // Keeps the preset destination, accepts the printer dialog, and sends the printer's output to a
  // PDF file, so the run's pages can be read back.
  window->dialogs.prepareRun = [&](report::TReportSystem& system) {
    system.dialogs.destination = [&](QWidget*, const report::TReportSystem::Choice& preset, const QString& title) {
      setupTitle = title;
      return std::optional(preset);  // the printer
    };
    system.dialogs.printer = [](QWidget*, QPrinter&) { return true; };
    system.OnSetUpPrinter = [&](QPrinter& printer) {
      printer.setOutputFormat(QPrinter::PdfFormat);
      printer.setOutputFileName(QString::fromStdString(pdf));
    };
  };
  QTest::mouseClick(child<QPushButton>(*window, "BtnPrint"), Qt::LeftButton);
  // gtest only evaluates the streamed message when the expectation fails, so front() is called
  // only when told holds something.
  EXPECT_TRUE(told.empty()) << told.front();
  EXPECT_EQ(setupTitle, "Report Setup");

  const auto pages = report::testing::PdfWords(pdf);
  // One page per marked row: the rows marked in the sample minus the two unmarked above.
  ASSERT_EQ(pages.size(), all.size() - 2) << "an envelope for each marked row, no blank page";
  // Page sizes come back in inches; times 72 gives points, so 9.5 in is 684 and 4.125 in is 297,
  // the envelope lying wide.
  EXPECT_NEAR(pages[0].width * 72, 684, 1);
  EXPECT_NEAR(pages[0].height * 72, 297, 1);
  // The company's name opens the return address in the corner.
  ASSERT_FALSE(pages[0].words.empty());
  // The word with the smallest x + y is the one nearest the top-left corner; it must sit at the
  // .25 in return offsets, within one point.
  const auto corner = std::min_element(pages[0].words.begin(), pages[0].words.end(),
                                       [](const auto& a, const auto& b) { return a.yMin + a.xMin < b.yMin + b.xMin; });
  EXPECT_NEAR(corner->xMin, 0.25, 1.0 / 72);
  EXPECT_NEAR(corner->yMin, 0.25, 1.0 / 72);

  // The settings are written after the run, and reading them back must give exactly the form the
  // controls show.
  const company::LabelForm stored = company::ReadLabelForm(settings());
  EXPECT_EQ(stored, window->form());
  EXPECT_EQ(stored.paperSize, "Envelope #10 (4 1/8in x 9 1/2in)");
  EXPECT_EQ(stored.deliveryFont, (company::FontChoice{"Times New Roman", 12}));
  EXPECT_FALSE(stored.dontPrintReturn);
  EXPECT_TRUE(stored.wide);
  // The offset is stored as the text the edit shows, "3.75".
  EXPECT_EQ(settings().ReadString("EnvelopeSettings", "DelFromLeft", ""), "3.75");
}

TEST_F(PrintLabelsWindowTest, ALabelRunPreviewsTheMarkedRowsAndNoneMarkedPrintsNothing) {
  auto window = open();
  showActive(*window);
  int pages = -1, asked = 0;
  window->dialogs.prepareRun = [&](report::TReportSystem& system) {
    // Every run chooses the preview, and asked counts how many times the destination was asked
    // for.
    system.dialogs.destination = [&](QWidget*, const report::TReportSystem::Choice&, const QString&) {
      ++asked;
      report::TReportSystem::Choice choice;
      choice.destination = report::TReportSystem::Destination::Preview;
      return std::optional(choice);
    };
    system.dialogs.preview = [&](QWidget*, const QString& file, const report::TReportSystem& shown) {
      EXPECT_EQ(shown.PreviewTitle, "Report Preview");
      // The preview receives the report file, and the marked rows fit on one page of labels.
      pages = report::ReportFile(file.toStdString()).pageCount();
    };
  };
  QTest::mouseClick(child<QPushButton>(*window, "BtnPrint"), Qt::LeftButton);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(pages, 1);

  QTest::mouseClick(child<QPushButton>(*window, "BtnUnMarkAll"), Qt::LeftButton);
  // With no row marked the destination is never asked for; the user is told instead.
  QTest::mouseClick(child<QPushButton>(*window, "BtnPrint"), Qt::LeftButton);
  EXPECT_EQ(asked, 1) << "no run without a marked row";
  EXPECT_EQ(told, std::vector<std::string>{"info: No queued label is marked to print."});
}

// A label file named without a folder goes into the company's folder, not the folder the
// program was started from; without an extension it is a PDF; the user is told where it is.
TEST_F(PrintLabelsWindowTest, ALabelFileNamedWithoutAFolderLandsInTheCompanyFolder) {
  const std::filesystem::path started = dir.path() / "started here";
  std::filesystem::create_directory(started);
  const QString before = QDir::currentPath();
  // The current folder is an empty folder made for this test, so a file written relative to it
  // would show up there.
  QDir::setCurrent(QString::fromStdString(started.string()));
  auto window = open();
  showActive(*window);
  window->dialogs.prepareRun = [](report::TReportSystem& system) {
    system.dialogs.destination = [](QWidget*, const report::TReportSystem::Choice&, const QString&) {
      return std::optional(report::TReportSystem::Choice{report::TReportSystem::Destination::File, "Labels", 1});
    };
  };
  QTest::mouseClick(child<QPushButton>(*window, "BtnPrint"), Qt::LeftButton);
  // Put back before any check, so the tests that follow start from the folder they expect.
  QDir::setCurrent(before);

  // "Labels" with no folder and no extension becomes Labels.pdf in the company folder.
  const std::filesystem::path written = session.CompanyFolder / "Labels.pdf";
  EXPECT_EQ(told, std::vector<std::string>{"info: The report was written to " + written.string() + "."});
  std::ifstream pdf(written, std::ios::binary);
  std::string magic(5, '\0');
  // The first five bytes of a PDF file are "%PDF-".
  pdf.read(magic.data(), 5);
  EXPECT_EQ(magic, "%PDF-");
  EXPECT_TRUE(std::filesystem::is_empty(started));
}

TEST_F(PrintLabelsWindowTest, BadStoredEnvelopeOffsetsAbortTheEnvelopeRun) {
  // A stored envelope offset that is not a number is accepted at opening and refused only when the
  // envelope run starts.
  settings().WriteString("EnvelopeSettings", "ReturnFromTop", "x");
  auto window = open();
  showActive(*window);
  child<QTabWidget>(*window, "PageControl1")->setCurrentIndex(1);
  bool ran = false;
  // The run is abandoned before prepareRun, so ran stays false.
  window->dialogs.prepareRun = [&](report::TReportSystem&) { ran = true; };
  QTest::mouseClick(child<QPushButton>(*window, "BtnPrint"), Qt::LeftButton);
  EXPECT_FALSE(ran);
  EXPECT_EQ(told, std::vector<std::string>{"warning: Invalid Value in Envelope settings."});
}

TEST_F(PrintLabelsWindowTest, TheRecordDialogEditsMovesAndPostsWhenClosed) {
  // Opened in NUMBER order and set to the first row; the test takes that row to be the first one
  // marked() returns.
  qn::TQnTable labels("TblLabels");
  ASSERT_TRUE(company::OpenLabelsTable(session, labels));
  labels.SetIndexName("NUMBER");
  labels.First();
  const std::vector<std::string> all = marked();
  LabelRecordDialog dialog(labels);
  EXPECT_EQ(dialog.windowTitle(), "Edit Label Information");
  showActive(dialog);
  auto* contact = dialog.findChild<QLineEdit*>("EdContact");
  auto* address = dialog.findChild<QPlainTextEdit*>("EdAddress");
  auto* navigator = dialog.findChild<ui::DbNavigator*>("Navigator");
  ASSERT_TRUE(contact && address && navigator);
  EXPECT_EQ(dialog.findChild<QLineEdit*>("EdNumber")->text().toStdString(), all[0]);
  retype(contact, "Ida Moss");
  // Moving to the next record posts the edited contact on the first.
  QTest::mouseClick(navigator->button(ui::DbNavigator::Next), Qt::LeftButton);  // moving posts
  EXPECT_EQ(dialog.findChild<QLineEdit*>("EdNumber")->text().toStdString(), all[1]);
  retype(address, "7 Pier Rd");
  // Return inside the address starts a new line, so the address is stored as two lines.
  QTest::keyClick(address, Qt::Key_Return);
  QTest::keyClicks(address, "Lee, NH  03824");
  auto* include = dialog.findChild<QCheckBox*>("EdInclude");
  // Clicked 8 pixels in, on the box itself, so the click toggles INCLUDE.
  QTest::mouseClick(include, Qt::LeftButton, {}, QPoint(8, include->height() / 2));  // on its box
  EXPECT_FALSE(include->isChecked());
  // Closing posts the pending edits on the second record; the separate table below shows both
  // records as stored.
  dialog.reject();  // Close

  qn::TQnTable check("Check");
  ASSERT_TRUE(company::OpenLabelsTable(session, check));
  ASSERT_TRUE(check.Locate("NUMBER", {all[0]}, {}));
  EXPECT_EQ(check.FieldByName("CONTACT").AsString(), "Ida Moss");
  ASSERT_TRUE(check.Locate("NUMBER", {all[1]}, {}));
  EXPECT_EQ(company::AddressLines(check.FieldByName("ADDRESS").AsString()),
            (std::vector<std::string>{"7 Pier Rd", "Lee, NH  03824"}));
  EXPECT_FALSE(check.FieldByName("INCLUDE").AsBoolean());
}

TEST_F(PrintLabelsWindowTest, AQueueThatCannotBeOpenedLeavesTheWindowWithoutAction) {
  // With the label table's file removed the queue cannot be opened.
  std::filesystem::remove(tablePath("Labels"));
  auto window = open();
  EXPECT_TRUE(session.FormOpenFailed);
  // Exactly one message, recorded by the host or fixture rather than by told, tells the user why.
  EXPECT_EQ(warnings.size() + informations.size(), 1u) << "the opener told why";
  window->show();
  QApplication::processEvents();
  // A window whose queue failed to open closes itself as soon as it is shown.
  EXPECT_FALSE(window->isVisible()) << "it closes at once";
  // Print does nothing: no message, and no settings file is written.
  window->BtnPrintClick();
  EXPECT_TRUE(told.empty());
  EXPECT_FALSE(std::filesystem::exists(company::SettingsFolder() / "Corrindel.ini")) << "nothing written";
}

}  // namespace
}  // namespace reports
