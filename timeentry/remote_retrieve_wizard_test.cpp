// The retrieval wizard driven as a user drives it: the file page, the review grids with
// their Merge ticks, the merge and the offer to delete the file, and the cases where the
// file is kept (a damaged file, refused records) or the wizard stops (another company).
#include "timeentry/remote_retrieve_wizard.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTest>
#include <fstream>
#include <sstream>

#include "company/remote_retrieval.h"
#include "company/remote_retrieval_testing.h"
#include "company/sample_company_testing.h"
#include "company/settings.h"
#include "tests/modal_hand.h"
#include "ui/db_grid.h"
#include "ui/ui_testing.h"
#include "ui/window_host_testing.h"

namespace timeentry {
namespace {

using company::RemoteSection;

using TestHost = ui_testing::RecordingHost;

// Each test starts from the sample company, with an office export written to Field.tim in the
// temporary folder. The settings file name is set before any wizard is built.
class RetrieveWizardTest : public company::SampleCompanyFixture {
 protected:
  void SetUp() override {
    SampleCompanyFixture::SetUp();
    session.SettingsIniName = "Corrindel.ini";
    file = dir.path() / "Field.tim";
    // Tests that expect staged records pass this file through WorkInFieldclock first.
    company::WriteOfficeFile(session, file);
  }

  // A wizard whose boxes are recorded; `answer` answers every question.
  std::unique_ptr<TFrmRetrieveTim> wizard(bool answer) {
    // The open-file dialog keeps its default; the tests type the path instead of browsing.
    auto w = std::make_unique<TFrmRetrieveTim>(host);
    w->dialogs.confirm = [this, answer](QWidget*, const QString& q, QMessageBox::StandardButton) {
      questions.push_back(q);
      return answer;
    };
    w->dialogs.warning = [this](QWidget*, const QString& text) { warnings.push_back(text); };
    w->show();
    return w;
  }
  static QPushButton* button(QWidget& w, const char* name) { return w.findChild<QPushButton*>(name); }
  // Clearing the field and then typing fires textChanged, so the wizard re-checks the path just as
  // it does for a user.
  void typeFile(TFrmRetrieveTim& w, const QString& path) {
    auto* edit = w.findChild<QLineEdit*>("ExportFile");
    edit->clear();
    ui_testing::typeText(edit, path);
  }
  // Clicks the centre of the row's first cell, the Merge column, through the viewport as a mouse
  // would.
  static void clickMerge(ui::DbGrid& grid, int row) {
    QTableView* view = grid.view();
    const QRect cell = view->visualRect(view->model()->index(row, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
  }
  // Returns the model's display text, which is the stored value; the delegate's words for status
  // codes are only painted.
  static QString gridText(ui::DbGrid& grid, int row, int column) {
    return grid.view()->model()->index(row, column).data().toString();
  }

  TestHost host{session};
  std::filesystem::path file;
  std::vector<QString> questions, warnings;
};

TEST_F(RetrieveWizardTest, ReviewTickMergeAndKeepTheFileWhenTheUserSaysNo) {
  company::WorkInFieldclock(file);
  auto w = wizard(false);
  QPushButton* next = button(*w, "BtnNext");
  // A path with no file behind it keeps Next disabled, and the real file enables it.
  typeFile(*w, QString::fromStdString((dir.path() / "missing.tim").string()));
  EXPECT_FALSE(next->isEnabled());
  typeFile(*w, QString::fromStdString(file.string()));
  ASSERT_TRUE(next->isEnabled());

  QTest::mouseClick(next, Qt::LeftButton);
  ASSERT_EQ(w->Step(), 2);
  ui::DbGrid& clients = w->Grid(RemoteSection::Clients);
  ASSERT_EQ(clients.view()->model()->rowCount(), 2);
  // Column 2 is the first field after Merge and Status: the client ID.
  EXPECT_EQ(gridText(clients, 0, 2), "ANDERSON");
  EXPECT_EQ(clients.view()->model()->headerData(0, Qt::Horizontal).toString(), "Merge");
  // NEWCO is not taken over: its tick is cleared with a click.
  clickMerge(clients, 1);
  // SELECTED is read on the staged table's current record, which is the row just clicked.
  EXPECT_FALSE(w->Retrieval().VClients.FieldByName("SELECTED").AsBoolean());

  // Two clicks move on to page 4.
  for (int step = 3; step <= 4; ++step) QTest::mouseClick(next, Qt::LeftButton);
  clickMerge(w->Grid(RemoteSection::Projects), 0);  // nor the project of NEWCO
  EXPECT_FALSE(w->Retrieval().VProjects.FieldByName("SELECTED").AsBoolean());
  for (int step = 5; step <= 6; ++step) QTest::mouseClick(next, Qt::LeftButton);
  ASSERT_EQ(w->Step(), 6);
  EXPECT_EQ(next->text(), "&Finish");
  EXPECT_EQ(w->Grid(RemoteSection::Slips).view()->model()->rowCount(), 3);
  // Amounts read as money, not as bare numbers ("42.5").
  const QRegularExpression money(R"(^\$\d[\d,]*\.\d\d$)");
  // Slip column 3 is SL_TOTAL and client column 13 is B_RATE1; markMoney flagged both as money.
  EXPECT_TRUE(money.match(gridText(w->Grid(RemoteSection::Slips), 0, 3)).hasMatch())
      << gridText(w->Grid(RemoteSection::Slips), 0, 3).toStdString();
  EXPECT_TRUE(money.match(gridText(w->Grid(RemoteSection::Clients), 0, 13)).hasMatch())
      << gridText(w->Grid(RemoteSection::Clients), 0, 13).toStdString();
  // Finish merges, and every question is answered No.
  QTest::mouseClick(next, Qt::LeftButton);

  const QString memo = w->findChild<QPlainTextEdit*>("Memo3")->toPlainText();
  EXPECT_TRUE(memo.startsWith("The process is complete.  The selected records have been merged")) << memo.toStdString();
  EXPECT_FALSE(memo.contains("Client NEWCO")) << "unticked";
  EXPECT_EQ(memo.count("Client ANDERSON ("), 1);
  // The only question asked is the offer to delete the file, answered No, so the file remains.
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_EQ(questions[0], "Process complete.  Do you want to delete " + QString::fromStdString(file.string()) + "?");
  EXPECT_TRUE(std::filesystem::exists(file));
  EXPECT_EQ(button(*w, "BtnCancel")->text(), "&Close");
  EXPECT_FALSE(next->isEnabled());
  EXPECT_EQ(company::Read(company::ConfigFile(session), company::cfg_keys::LastRemoteFileRetrieved), file.string());

  // The same file again shows the same records; a new wizard starts from the stored name.
  auto again = wizard(true);
  EXPECT_EQ(again->findChild<QLineEdit*>("ExportFile")->text(), QString::fromStdString(file.string()));
  QTest::mouseClick(button(*again, "BtnNext"), Qt::LeftButton);
  EXPECT_EQ(again->Grid(RemoteSection::Clients).view()->model()->rowCount(), 2);
  // Its slips are known: the user is asked before they are merged again.
  ASSERT_EQ(questions.size(), 2u);
  EXPECT_TRUE(questions[1].startsWith("3 slips of this file were merged into this company before."))
      << questions[1].toStdString();
}

// The same file retrieved twice: Enter on the question keeps its slips out, they are staged
// unticked as merged before, and Finish with the defaults bills none of them a second time.
TEST_F(RetrieveWizardTest, TheSameFileAgainDefaultsToNoAndMergesNoneOfItsSlips) {
  company::WorkInFieldclock(file);
  // NEXTSLIP in the Track table rises by one for each slip merged: three slips raise it by 3.
  const auto nextSlip = [this] {
    qn::TQnTable track("Track");
    EXPECT_TRUE(company::OpenTrackTable(session, track));
    return track.FieldByName("NEXTSLIP").AsFloat();
  };
  const double first = nextSlip();
  // Six clicks: staging, four more pages, then Finish.
  auto once = wizard(false);  // merges everything and keeps the file
  typeFile(*once, QString::fromStdString(file.string()));
  for (int step = 1; step <= 6; ++step) QTest::mouseClick(button(*once, "BtnNext"), Qt::LeftButton);
  ASSERT_EQ(nextSlip(), first + 3);

  TFrmRetrieveTim again(host);  // Qt's own boxes, answered as a user in a hurry answers them
  again.dialogs.warning = [this](QWidget*, const QString& text) { warnings.push_back(text); };
  again.show();
  // The modal boxes are answered in turn. Return goes to the merged-before question, whose default
  // is No, and No goes to the delete offer.
  testing_support::ModalHand hand;
  hand.then([](QWidget* box) { QTest::keyClick(box, Qt::Key_Return); });
  hand.thenBox(QMessageBox::No);  // keep the file
  QTest::mouseClick(button(again, "BtnNext"), Qt::LeftButton);
  // Staging asked only the one question.
  ASSERT_EQ(hand.boxes.size(), 1u);
  EXPECT_TRUE(hand.boxes[0].startsWith("3 slips of this file were merged into this company before."))
      << hand.boxes[0].toStdString();
  // Three clicks reach page 5.
  for (int step = 3; step <= 5; ++step) QTest::mouseClick(button(again, "BtnNext"), Qt::LeftButton);
  ui::DbGrid& slips = again.Grid(RemoteSection::Slips);
  ASSERT_EQ(slips.view()->model()->rowCount(), 3);
  QTest::mouseClick(button(again, "BtnSelectAllSlips"), Qt::LeftButton);  // passes them by
  // Column 1 is Status, holding the stored code rather than the painted word.
  for (int row = 0; row < 3; ++row) EXPECT_EQ(gridText(slips, row, 1).trimmed(), "M") << "merged before, row " << row;
  // The sample set in columnsOf makes the status column at least as wide as its longest painted
  // word.
  EXPECT_GE(slips.view()->columnWidth(1), slips.view()->fontMetrics().horizontalAdvance("Merged Before"));
  qn::TQnVFile& staged = again.Retrieval().VSlips;
  for (staged.First(); !staged.Eof(); staged.Next()) EXPECT_FALSE(staged.FieldByName("SELECTED").AsBoolean());
  staged.First();
  // Page 6, then Finish.
  for (int step = 6; step <= 7; ++step) QTest::mouseClick(button(again, "BtnNext"), Qt::LeftButton);

  // The counter has not moved, so none of the three slips was merged again.
  EXPECT_EQ(nextSlip(), first + 3) << "no slip merged twice";
  const QString memo = again.findChild<QPlainTextEdit*>("Memo3")->toPlainText();
  EXPECT_TRUE(memo.contains("3 slips were left out: merged into this company before.")) << memo.toStdString();
  EXPECT_FALSE(memo.contains("Slip of")) << memo.toStdString();
  EXPECT_TRUE(std::filesystem::exists(file));
}

TEST_F(RetrieveWizardTest, ADamagedFileIsReadAsFarAsItGoesAndNeverOfferedForDeletion) {
  company::WorkInFieldclock(file);
  std::stringstream text;
  text << std::ifstream(file).rdbuf();
  // Appends a line that cannot be read after the file's valid content.
  std::ofstream(file, std::ios::trunc) << text.str() << "ANDERSON\tbroken\n";
  auto w = wizard(true);
  typeFile(*w, QString::fromStdString(file.string()));
  QTest::mouseClick(button(*w, "BtnNext"), Qt::LeftButton);
  // The same company means no question follows the warning, so the wizard goes on with what was
  // staged.
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_TRUE(warnings[0].startsWith("Unable to load Remote Data from " + QString::fromStdString(file.string())));
  // Five more clicks: pages 3 to 6, then Finish.
  for (int step = 3; step <= 7; ++step) QTest::mouseClick(button(*w, "BtnNext"), Qt::LeftButton);
  // Every answer would have been Yes, yet nothing was asked: no merged-before question and no
  // delete offer.
  EXPECT_TRUE(questions.empty()) << "no deletion is offered";
  EXPECT_TRUE(std::filesystem::exists(file));
  EXPECT_TRUE(w->findChild<QPlainTextEdit*>("Memo3")->toPlainText().contains("could not be read completely"));
}

TEST_F(RetrieveWizardTest, AnotherCompanysFileIsNamedAndTheWizardStaysWhenTheUserDeclines) {
  // A different current company name makes the file belong to another company, and the question
  // quotes both names.
  session.CurrentCompanyName = "Harbor Accounting";
  auto w = wizard(false);
  typeFile(*w, QString::fromStdString(file.string()));
  QTest::mouseClick(button(*w, "BtnNext"), Qt::LeftButton);
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_TRUE(questions[0].contains("\"Sample Company\"") && questions[0].contains("\"Harbor Accounting\""));
  // Answering No keeps the wizard on page 1.
  EXPECT_EQ(w->Step(), 1);
}

TEST_F(RetrieveWizardTest, ALoadErrorOnAnotherCompanysFileStopsThereWithoutAQuestion) {
  // The damaged file of another company gets the warning alone: the company question is never put,
  // and load returns false.
  session.CurrentCompanyName = "Harbor Accounting";
  std::stringstream text;
  text << std::ifstream(file).rdbuf();
  std::ofstream(file, std::ios::trunc) << text.str() << "ANDERSON\tbroken\n";
  auto w = wizard(true);
  typeFile(*w, QString::fromStdString(file.string()));
  QTest::mouseClick(button(*w, "BtnNext"), Qt::LeftButton);
  EXPECT_EQ(warnings.size(), 1u);
  EXPECT_TRUE(questions.empty()) << questions.front().toStdString();
  EXPECT_EQ(w->Step(), 1);
}

TEST_F(RetrieveWizardTest, InsertAndCtrlDeleteAddOrRemoveNoStagedRow) {
  company::WorkInFieldclock(file);
  auto w = wizard(true);
  typeFile(*w, QString::fromStdString(file.string()));
  QTest::mouseClick(button(*w, "BtnNext"), Qt::LeftButton);
  QTableView* view = w->Grid(RemoteSection::Clients).view();
  view->setFocus();
  // Both keys reach the view, and the dialog's filter swallows them.
  QTest::keyClick(view, Qt::Key_Insert);
  QTest::keyClick(view, Qt::Key_Delete, Qt::ControlModifier);
  EXPECT_EQ(view->model()->rowCount(), 2);
  // StagedCount over all sections stays at its value after loading.
  EXPECT_EQ(w->Retrieval().StagedCount(), 6);
}

}  // namespace
}  // namespace timeentry
