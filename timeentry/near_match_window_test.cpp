/*
 * Checks the pick list against the sample company: it opens in the caller's index and on the
 * caller's record, a new sort order or an arrow click moves only the list's own table, OK moves
 * the caller to the pick while Cancel leaves it, and OK on an empty table reports no pick. The
 * fixture opens the client table before each test, and that table serves as the caller. In the
 * modal tests, the callback given to hand.then receives the open window as a QWidget and drives
 * it.
 */
#include "timeentry/near_match_window.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include "company/catalogue.h"
#include "engine/storage/text.h"
#include "timeentry/master_records_testing.h"
#include "ui/db_grid.h"

namespace timeentry {
namespace {

using company::NearMatchKind;

class NearMatchWindowTest : public timeentry_testing::SampleCompanyTest {
 protected:
  void SetUp() override {
    SampleCompanyTest::SetUp();
    // ASSERT stops the test here, so no check runs against a client table that failed to open.
    ASSERT_TRUE(company::OpenClientTable(host.session_, clients));
  }
  // Column 0's header tells which field leads the grid, and that follows the chosen sort order.
  static QString firstTitle(NearMatchWindow& list) {
    return list.findChild<ui::DbGrid*>("DBGrid1")->view()->model()->headerData(0, Qt::Horizontal).toString();
  }
  std::string clientId() { return clients.FieldByName("NUMBER").AsString(); }
  qn::TQnTable clients{"Client"};
};

TEST_F(NearMatchWindowTest, OpensInTheCallersOrderOnItsRecordWithoutMovingIt) {
  clients.SetIndexName("NAME");
  ASSERT_TRUE(clients.Find("CAF"));  // Café José, by the start of its name
  // Kept before the list opens, so the last checks can show that the caller never moved.
  const std::string caller = clientId();
  NearMatchWindow list(host.session_, NearMatchKind::Client);
  // The link is set before show(), because the test expects the list to take the caller's order
  // and record when it is shown.
  list.setLink(&clients);
  list.show();
  auto* sort = list.findChild<QComboBox*>("CmBxSort");
  EXPECT_EQ(list.windowTitle(), "Client Listing");
  EXPECT_EQ(sort->currentText(), "Client Name");
  EXPECT_EQ(firstTitle(list), "Client Name");
  EXPECT_EQ(list.table().IndexName(), "NAME");
  EXPECT_EQ(list.table().FieldByName("NUMBER").AsString(), caller);

  // Another order: its field becomes the first column; the caller does not move.
  sort->setCurrentIndex(2);
  // setCurrentIndex alone does not emit activated, which Qt sends only on user interaction, so the
  // test emits it to run the sort handler.
  emit sort->activated(2);
  EXPECT_EQ(firstTitle(list), "Contact Name");
  EXPECT_EQ(list.table().IndexName(), "CONTACT");
  // One step down in the CONTACT order; the search box must then hold that record's CONTACT,
  // right-trimmed.
  QTest::mouseClick(list.findChild<QToolButton*>("UpDown1Down"), Qt::LeftButton);
  EXPECT_EQ(list.findChild<QLineEdit*>("EdSearch")->text(),
            ui::fromTable(qn::RTrim(list.table().FieldByName("CONTACT").AsString())))
      << "the arrows show the sorted field of the record they move to";
  EXPECT_EQ(clientId(), caller);
  EXPECT_EQ(clients.IndexName(), "NAME");
}

TEST_F(NearMatchWindowTest, ACallerOrderTheListDoesNotOfferOpensOnTheFirstEntry) {
  // MRVKEY is not one of the list's orders, so the combo falls back to entry 0 and the NUMBER
  // index.
  clients.SetIndexName("MRVKEY");
  NearMatchWindow list(host.session_, NearMatchKind::Client);
  list.setLink(&clients);
  list.show();
  EXPECT_EQ(list.findChild<QComboBox*>("CmBxSort")->currentIndex(), 0);
  EXPECT_EQ(list.table().IndexName(), "NUMBER");
}

TEST_F(NearMatchWindowTest, OkMovesTheCallerToThePickAndCancelLeavesIt) {
  clients.SetIndexName("NUMBER");
  clients.First();
  const std::string first = clientId();
  // Cancel runs first: the caller is still on the first record, so `first` is the right
  // expectation. If OK ran first, the caller would already sit on CAFEJOSE when Cancel is checked.
  for (const bool ok : {false, true}) {
    timeentry_testing::ModalHand hand;
    std::string picked;
    hand.then([&](QWidget* w) {
      auto& list = *static_cast<NearMatchWindow*>(w);
      auto* search = list.findChild<QLineEdit*>("EdSearch");
      QTest::keyClicks(search, "caf");  // typed in lower case: the tag is UPPER(NUMBER)
      // Read while the window is still open, before the button click ends the exchange.
      picked = list.table().FieldByName("NUMBER").AsString();
      QTest::mouseClick(list.findChild<QPushButton*>(ok ? "BtnOk" : "BtnCancel"), Qt::LeftButton);
    });
    EXPECT_EQ(PickNearMatch(host.session_, NearMatchKind::Client, clients), ok);
    EXPECT_EQ(qn::RTrim(picked), "CAFEJOSE");
    EXPECT_EQ(qn::RTrim(clientId()), ok ? "CAFEJOSE" : qn::RTrim(first));
  }
}

TEST_F(NearMatchWindowTest, OkOnAnEmptyListPicksNothing) {
  qn::TQnTable projects("Project");
  ASSERT_TRUE(company::OpenProjectTable(host.session_, projects));
  while (!projects.IsEmpty()) projects.Delete();
  timeentry_testing::ModalHand hand;
  hand.then([](QWidget* w) {
    EXPECT_EQ(w->windowTitle(), "Project Listing");
    QTest::mouseClick(w->findChild<QPushButton*>("BtnOk"), Qt::LeftButton);
  });
  EXPECT_FALSE(PickNearMatch(host.session_, NearMatchKind::Project, projects));
  EXPECT_TRUE(projects.IsEmpty());
}

}  // namespace
}  // namespace timeentry
