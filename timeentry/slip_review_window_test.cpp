/*
 * Drives TFrmSlipReview against the sample company that SampleCompanyTest provides. The fixture's
 * host records the windows asked for, their modes and the rights to refuse, and ModalHand answers
 * each dialog or message box the window raises. The helpers find grid columns by field, click
 * titles and read title fonts, and toStatus moves the table's cursor. The tests cover the orders
 * and their bold titles, opening at the newest slip, search captions, title-click sorting, edit
 * and new launches, a lock held by another process, and the delete rules.
 */
#include "timeentry/slip_review_window.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/storage/text.h"
#include "tests/testing.h"
#include "timeentry/master_records_testing.h"
#include "ui/db_grid.h"

namespace timeentry {
namespace {

using namespace std::chrono_literals;
using timeentry_testing::ModalHand;

class SlipReviewWindowTest : public timeentry_testing::SampleCompanyTest {
 protected:
  static void click(QWidget& window, const char* button) {
    QTest::mouseClick(window.findChild<QPushButton*>(button), Qt::LeftButton);
  }
  static ui::DbGrid& grid(TFrmSlipReview& w) { return *w.findChild<ui::DbGrid*>("DBGridSlips"); }
  // Gives -1 for a field the grid lacks; a title click on -1 is then ignored by the window's range
  // check.
  static int columnOf(TFrmSlipReview& w, const std::string& field) {
    const auto columns = grid(w).columns();
    for (std::size_t n = 0; n < columns.size(); ++n)
      if (columns[n].field == field) return static_cast<int>(n);
    return -1;
  }
  static void clickTitle(TFrmSlipReview& w, const std::string& field) {
    // Emits the header's signal directly, so the click does not depend on where the section is
    // drawn.
    emit grid(w).view()->horizontalHeader()->sectionClicked(columnOf(w, field));
  }
  static bool boldTitle(TFrmSlipReview& w, const std::string& field) {
    // setOrder's bold flag reaches the view as the bold state of the header's FontRole.
    return grid(w).view()->model()->headerData(columnOf(w, field), Qt::Horizontal, Qt::FontRole).value<QFont>().bold();
  }
  // Moves the window's table to the first slip of this status.
  static bool toStatus(TFrmSlipReview& w, int status) {
    // Leaves the cursor at Eof when no slip has that status.
    qn::TQnTable& slips = w.table();
    for (slips.First(); !slips.Eof(); slips.Next())
      if (slips.FieldByName("SL_STATUS").AsInteger() == status) return true;
    return false;
  }
};

TEST_F(SlipReviewWindowTest, EachOrderSortsTheGridAndMarksItsColumn) {
  TFrmSlipReview window(host);
  window.show();
  ASSERT_FALSE(window.openFailed());
  EXPECT_EQ(window.windowTitle(), "Time Slip Review");
  auto* orders = window.findChild<QComboBox*>("SlipTypestoView");
  const struct {
    const char* tag;
    const char* column;
    bool numeric;
  } expected[] = {{"SL_NUMBER", "SL_NUMBER", true}, {"SL_CLIENT", "SL_CLIENT", false}, {"SL_ACTONLY", "SL_ACT", false},
                  {"SL_EMPLOY", "SL_EMPLOY", false}, {"SL_INVOICE", "SL_INVOICE", true}};
  for (int position = 0; position < 5; ++position) {
    // setCurrentIndex alone does not emit activated, so the signal is emitted by hand as a user's
    // choice would do.
    orders->setCurrentIndex(position);
    emit orders->activated(position);
    EXPECT_EQ(window.table().IndexName(), expected[position].tag);
    EXPECT_TRUE(boldTitle(window, expected[position].column)) << position;
    // Hours is never a key column, so its title is never bold.
    EXPECT_FALSE(boldTitle(window, "SL_HOURS"));
    // The grid's rows are the table's records in that order.
    qn::TQnTable& slips = window.table();
    slips.First();
    const QAbstractItemModel* model = grid(window).view()->model();
    const int column = columnOf(window, expected[position].column);
    // Checks at most the first 12 rows. Numbers lose their thousands commas before comparing, so
    // "1,234" reads as 1234; text is compared in upper case so that letter case does not decide
    // the order.
    for (int row = 1; row < std::min(model->rowCount(), 12); ++row) {
      const QString above = model->index(row - 1, column).data().toString(), here = model->index(row, column).data().toString();
      if (expected[position].numeric)
        EXPECT_LE(QString(above).remove(',').toDouble(), QString(here).remove(',').toDouble()) << position << " row " << row;
      else
        EXPECT_LE(above.toUpper(), here.toUpper()) << position << " row " << row;
    }
  }
  EXPECT_EQ(orders->itemText(2), "By Activity");
}

// Search offers the fields under the captions the windows use, in the user's words, and
// finds in the one chosen.
TEST_F(SlipReviewWindowTest, OpensAtTheNewestSlipInSight) {
  // The highest number is found through a second, independent table, scanning every record, so it
  // does not depend on the window's order.
  double newest = 0;
  {
    qn::TQnTable slips("TblNewest");
    ASSERT_TRUE(company::OpenSlipTable(host.session_, slips));
    for (slips.First(); !slips.Eof(); slips.Next()) newest = std::max(newest, slips.FieldByName("SL_NUMBER").AsFloat());
  }
  TFrmSlipReview window(host);
  window.show();
  // Lets pending events run, so the grid can move to the current row and scroll it into sight.
  QApplication::processEvents();
  EXPECT_EQ(window.table().FieldByName("SL_NUMBER").AsFloat(), newest);
  QTableView* view = grid(window).view();
  const QModelIndex current = view->currentIndex();
  ASSERT_TRUE(current.isValid());
  EXPECT_EQ(view->model()->index(current.row(), columnOf(window, "SL_NUMBER")).data().toString().remove(',').toDouble(), newest);
  EXPECT_TRUE(view->viewport()->rect().contains(view->visualRect(current))) << "its row is in sight";
}

TEST_F(SlipReviewWindowTest, SearchOffersCaptionsAndFindsInTheChosenField) {
  // Set before the window exists; the search dialog is expected to offer "Customer" where "Client"
  // would stand.
  host.session_.Terms.TermClient = "Customer";
  TFrmSlipReview window(host);
  window.show();
  ASSERT_FALSE(window.openFailed());
  window.table().First();
  QStringList offered;
  ModalHand hand;
  // Runs once the modal dialog appears: it records the offered captions, then searches the
  // Customer field for "kess" from the first record and closes.
  hand.then([&offered](QWidget* dialog) {
    EXPECT_EQ(dialog->windowTitle(), "Locate Time Entry");
    auto* fields = dialog->findChild<QComboBox*>("CmbField");
    for (int n = 0; n < fields->count(); ++n) offered << fields->itemText(n);
    fields->setCurrentIndex(fields->findText("Customer"));
    dialog->findChild<QLineEdit*>("EdValue")->setText("kess");
    dialog->findChild<QPushButton*>("BtnFirst")->click();
    dialog->findChild<QPushButton*>("BtnClose")->click();
  });
  click(window, "BtnSearchSlip");
  EXPECT_EQ(offered.first(), "Slip Number") << "chosen first";
  for (const char* caption : {"Date", "Customer", "Hours", "Amount", "Invoice Note"})
    EXPECT_TRUE(offered.contains(caption)) << caption;
  EXPECT_TRUE(offered.filter("SL_").isEmpty()) << offered.join(", ").toStdString();
  // The test expects "kess" to find the slip whose client is KESSLER, with case ignored and a
  // matching start.
  EXPECT_EQ(qn::RTrim(window.table().FieldByName("SL_CLIENT").AsString()), "KESSLER");
}

TEST_F(SlipReviewWindowTest, OnlyTheKeyColumnsSortWhenTheirTitleIsClicked) {
  TFrmSlipReview window(host);
  window.show();
  ModalHand hand;
  hand.thenBox();
  clickTitle(window, "SL_HOURS");
  ASSERT_EQ(hand.boxes.size(), 1u);
  EXPECT_EQ(hand.boxes[0],
            "The only columns that can be sorted are: Slip Number, Invoice, Activity, Client and Timekeeper");
  // The refused click leaves the order from the constructor in place.
  EXPECT_EQ(window.table().IndexName(), "SL_NUMBER");
  clickTitle(window, "SL_INVOICE");
  EXPECT_EQ(window.table().IndexName(), "SL_INVOICE");
  EXPECT_EQ(window.findChild<QComboBox*>("SlipTypestoView")->currentText(), "By Invoice Number");
  window.table().First();
  // Under the invoice order the first record is expected not to be billed (status 9).
  EXPECT_NE(window.table().FieldByName("SL_STATUS").AsInteger(), 9) << "unbilled slips come first";
}

TEST_F(SlipReviewWindowTest, SlipsOpenInTheSlipWindowBilledOnesOnlyToView) {
  TFrmSlipReview window(host);
  window.show();
  struct Case {
    int status, mode;
  };
  // Each case pairs a status with the mode the slip window is expected to open in: billed slips
  // (9) open in mode 2, and statuses 0 and 2 open in mode 1.
  for (const Case& c : {Case{9, 2}, Case{0, 1}, Case{2, 1}}) {
    ASSERT_TRUE(toStatus(window, c.status)) << c.status;
    const long number = static_cast<long>(window.table().FieldByName("SL_NUMBER").AsFloat());
    click(window, "BtnEditSlip");
    ASSERT_FALSE(host.opened.empty());
    EXPECT_EQ(host.opened.back(), "FrmTimeSlip");
    EXPECT_EQ(host.modes.back(), c.mode) << c.status;
    EXPECT_EQ(host.session_.TimeSlipNumber, number);
    EXPECT_EQ(window.table().State(), data::DataSetState::Browse) << "the lock test lets the slip go";
  }
  click(window, "BtnNewSlip");
  EXPECT_EQ(host.modes.back(), 4);
  EXPECT_EQ(host.session_.TimeSlipClient, "");
  // Makes the host refuse the edit right, so Edit must return before launching anything.
  host.refused = "C14";
  const std::size_t opened = host.opened.size();
  click(window, "BtnEditSlip");
  EXPECT_EQ(host.opened.size(), opened) << "refused rights open nothing";
}

TEST_F(SlipReviewWindowTest, ASlipHeldByAnotherProcessShowsTheLockMessage) {
  // In the child process runChild holds the slip and returns true, so the test body runs only in
  // the parent.
  if (timeentry_testing::SlipHolder::runChild()) return;
  timeentry_testing::SlipHolder holder;
  ASSERT_TRUE(holder.start("SlipReviewWindowTest.ASlipHeldByAnotherProcessShowsTheLockMessage",
                           host.session_.CompanyFolder.string()));
  {
    TFrmSlipReview window(host);
    window.show();
    window.table().First();  // slip 1
    ModalHand hand;
    hand.thenBox();
    click(window, "BtnEditSlip");
    ASSERT_EQ(hand.boxes.size(), 1u);
    EXPECT_EQ(hand.boxes[0], "This slip is currently locked by another user or by another window on this computer.");
    EXPECT_TRUE(host.opened.empty());
  }
  // release is expected to return the child's exit code 0.
  EXPECT_EQ(holder.release(), 0);
}

TEST_F(SlipReviewWindowTest, OnlyUnbilledSlipsAreDeletedAndOnlyAfterYes) {
  TFrmSlipReview window(host);
  window.show();
  ModalHand hand;
  auto present = [&](long number) {
    // Switches to the number index before FindKey; this also moves the window's cursor.
    window.table().SetIndexName("SL_NUMBER");
    return window.table().FindKey(window.table().KeyOf({{"SL_NUMBER", std::to_string(number)}}));
  };
  ASSERT_TRUE(toStatus(window, 9));
  hand.thenBox();
  click(window, "BtnDeleteSlip");
  EXPECT_EQ(hand.boxes.back(), "This slip has been billed and cannot be deleted!");
  ASSERT_TRUE(toStatus(window, 0));
  const long number = static_cast<long>(window.table().FieldByName("SL_NUMBER").AsFloat());
  const QString question = "Are you sure you want to delete Slip Number " + QString::number(number) + "?";
  hand.thenBox(QMessageBox::No);
  click(window, "BtnDeleteSlip");
  EXPECT_EQ(hand.boxes.back(), question);
  EXPECT_TRUE(present(number));
  hand.thenBox(QMessageBox::Yes);
  click(window, "BtnDeleteSlip");
  EXPECT_FALSE(present(number));
  // Reads the raw table file, so the deletion is shown to have reached the disk and not only the
  // open table.
  EXPECT_EQ(testing_support::dbfread(tablePath("Slip")).find("(" + std::to_string(number) + "|"), std::string::npos);
}

}  // namespace
}  // namespace timeentry
