// The "Receive Payments" window driven as a user drives it: the client from the client
// window, amounts typed, the "Pay" column clicked or ticked with Space, Save with and without a deposit, and the
// question before an open transaction is abandoned.
#include "billing/apply_payments_window.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include "company/billing/payment.h"
#include "company/billing/payment_testing.h"
#include "company/helpers.h"
#include "company/settings.h"
#include "platform/data/number_format.h"
#include "tests/modal_hand.h"
#include "ui/db_grid.h"
#include "ui/window_host_testing.h"

namespace billing {
namespace {

using company::billing::Money;
using testing_support::ModalHand;

using Host = ui_testing::RecordingHost;

// The fixture's client PAYCO owes two invoices, 9001 for 60 and 9002 for 70, so the tests expect a
// receivable of 130.00.
class ApplyPaymentsWindowTest : public company::billing::ReceivablesFixture {
 protected:
  void SetUp() override {
    ReceivablesFixture::SetUp();
    // Names the settings file that the Auto Apply setting is written to and read back from.
    session.SettingsIniName = "Corrindel.ini";
    addInvoice("PAYCO", 9001, "60", "60");
    addInvoice("PAYCO", 9002, "70", "70");
    clients.Close();  // the window locks the client itself
  }
  void TearDown() override {
    // The window goes before the fixture, since its destructor still works on the session's tables
    // and settings.
    window.reset();
    ReceivablesFixture::TearDown();
  }
  // The window as the client window opens it, on client `client`, shown and active.
  void open(const std::string& client = "PAYCO") {
    // With PaymentClientID set, the window chooses that client on its first show; an empty ID
    // leaves the choice to the test.
    session.PaymentClientID = client;
    window = std::make_unique<TFrmApplyPmts>(host);
    window->show();
    window->activateWindow();
    // The window must be active, because the client line's editingFinished chooses only in the
    // active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  }
  template <class W>
  W* child(const char* name) {
    // Looks a child up by object name; a missing child fails the test and returns null.
    W* w = window->findChild<W*>(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  QString text(const char* label) { return child<QLabel>(label)->text(); }
  // Formats an expected amount the way the window formats money.
  static QString money(const char* amount) { return QString::fromStdString(data::FormatMoney(Money(amount))); }
  // Types into an amount box and leaves it with Tab.
  void type(const char* edit, const QString& keys) {
    QLineEdit* e = child<QLineEdit>(edit);
    e->setFocus();
    // Ctrl+A selects the box's text so the keys replace it; Tab then leaves the box and fires
    // editingFinished.
    QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(e, keys);
    QTest::keyClick(e, Qt::Key_Tab);
  }
  void click(const char* button) { QTest::mouseClick(child<QPushButton>(button), Qt::LeftButton); }
  // Clicks the "Pay" cell of grid row `row`.
  void clickPay(int row) {
    QTableView* view = child<ui::DbGrid>("GridInvoices")->view();
    // The click goes to the viewport at the cell's centre, where the view takes mouse events.
    const QRect cell = view->visualRect(view->model()->index(row, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
  }

  Host host{session};
  std::unique_ptr<TFrmApplyPmts> window;
};

TEST_F(ApplyPaymentsWindowTest, ACheckAppliedAutomaticallyIsSaved) {
  open();
  EXPECT_TRUE(session.PaymentClientID.empty()) << "the main window's next opening chooses its own client";
  ASSERT_TRUE(window->transactionOpen());
  EXPECT_EQ(child<QComboBox>("ClientEdit1")->currentText(), "PAYCO");
  EXPECT_FALSE(child<QComboBox>("ClientEdit1")->isEnabled());
  // 130.00 is 60 plus 70.
  EXPECT_TRUE(text("LblARBal").contains("130.00"));
  EXPECT_FALSE(child<QLineEdit>("EdAmtFund")->isEnabled()) << "no funds on account";
  EXPECT_FALSE(child<QPushButton>("BtnClose")->isEnabled());

  // With Auto Apply on, a 100 check gives 60 to 9001 and 40 to 9002, which leaves 30 unpaid on
  // 9002.
  child<QCheckBox>("CkBxAutoApply")->setChecked(true);
  QTest::keyClicks(child<QLineEdit>("EdRef"), "1001");
  type("EdAmtChk", "100");
  EXPECT_TRUE(text("LblTotalToApply").contains("100.00"));
  EXPECT_TRUE(text("LblUnappliedAmount").contains("0.00"));
  ModalHand hand;
  hand.thenBox();
  click("BtnOk");
  EXPECT_EQ(hand.boxes, std::vector<QString>{"The payment of " + money("100").trimmed() + " from PAYCO has been saved."});
  EXPECT_FALSE(window->transactionOpen());
  EXPECT_TRUE(child<QComboBox>("ClientEdit1")->isEnabled());
  // Reads both invoice balances back, along with the saved payment's check reference, amount and
  // funds.
  EXPECT_EQ(dbfread("[(i['INV_NUMBER'], i['INV_UTOTAL']) for i in t('Invoice') if i['INV_CLIENT'] == 'PAYCO'] + "
                    "[(p['PMT_CHECK'], p['PMT_AMOUNT'], p['PMT_FUND']) for p in t('PaymentH') if p['PMT_CLIENT'] == 'PAYCO']"),
            "(9001, 0.0)\n(9002, 30.0)\n('1001', 100.0, 0.0)\n");

  // Destroying the window writes the Auto Apply setting.
  window.reset();
  const ini::IniFile settings = company::SettingsFile(session);
  EXPECT_TRUE(company::Read(settings, company::ini_keys::AutoApplyPayments)) << "the setting is kept";
}

// From the main window: the user types the client's ID.
TEST_F(ApplyPaymentsWindowTest, AClientTypedByTheUserOpensTheTransaction) {
  open("");
  EXPECT_FALSE(window->transactionOpen());
  EXPECT_FALSE(child<QPushButton>("BtnOk")->isEnabled());
  ModalHand hand;
  QLineEdit* client = child<QComboBox>("ClientEdit1")->lineEdit();
  client->setFocus();
  // An unknown ID is refused with one box and opens no transaction.
  QTest::keyClicks(client, "nobody");
  QTest::keyClick(client, Qt::Key_Return);
  EXPECT_EQ(hand.boxes, (std::vector<QString>{"nobody does not exist.  A valid Client must be selected."}));
  EXPECT_FALSE(window->transactionOpen());
  client->clear();
  // Lower case is found, because the lookup upper-cases the typed ID.
  QTest::keyClicks(client, "payco");
  QTest::keyClick(client, Qt::Key_Return);
  EXPECT_TRUE(window->transactionOpen());
  EXPECT_EQ(client->text(), "PAYCO");
  EXPECT_TRUE(text("LblARBal").contains("130.00"));
  // Opening the transaction moves the focus to the reference.
  EXPECT_EQ(window->focusWidget(), child<QLineEdit>("EdRef"));
}

// Or picks the client from the lookup's list of IDs and names.
TEST_F(ApplyPaymentsWindowTest, AClientPickedFromTheListOpensTheTransaction) {
  open("");
  auto* box = child<QComboBox>("ClientEdit1");
  const int row = box->findText("PAYCO");
  ASSERT_GE(row, 0);
  // The list shows at least two columns, the ID and the name.
  ASSERT_GE(box->model()->columnCount(), 2);
  EXPECT_FALSE(box->model()->index(row, 1).data().toString().trimmed().isEmpty()) << "the client's name";
  ModalHand hand;
  box->setFocus();
  // Showing the popup takes the focus from the line, which chooseClient ignores while the list is
  // visible; Return in the list emits activated.
  box->showPopup();
  box->view()->setCurrentIndex(box->model()->index(row, 0));
  QTest::keyClick(box->view(), Qt::Key_Return);
  EXPECT_TRUE(window->transactionOpen());
  EXPECT_EQ(box->currentText(), "PAYCO");
  EXPECT_TRUE(text("LblARBal").contains("130.00"));
  EXPECT_EQ(hand.boxes, std::vector<QString>{}) << "opening the list is no choice of an empty ID";
  const QAbstractItemModel* invoices = child<ui::DbGrid>("GridInvoices")->view()->model();
  QStringList titles;
  for (int c = 0; c < invoices->columnCount(); ++c) titles << invoices->headerData(c, Qt::Horizontal).toString();
  // The grid gets the titles set by showInvoiceColumns, in that order.
  EXPECT_EQ(titles, (QStringList{"Pay", "Invoice", "Date", "Due Date", "Invoice Amount", "Unpaid", "Amt to Apply"}));
}

// Before a client is chosen, help (another window taking the focus) and Esc choose nothing,
// and the date paid reads as every other date does.
TEST_F(ApplyPaymentsWindowTest, AFreshWindowAsksForNoClientWhenHelpOpensOrEscClosesIt) {
  open("");
  ModalHand hand;
  // The date edit shows today as the data layer writes dates.
  EXPECT_EQ(child<QDateEdit>("EdDate")->text().toStdString(), data::DateToStr(company::CurrentDate()));
  QLineEdit* client = child<QComboBox>("ClientEdit1")->lineEdit();
  client->setFocus();
  auto* help = new QWidget(window.get(), Qt::Window);  // as F1 opens it over a dialog
  help->show();
  help->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(help));
  // Gives editingFinished time to run; the window is inactive, so no client is chosen.
  QTest::qWait(50);
  EXPECT_EQ(hand.boxes, std::vector<QString>{});
  EXPECT_EQ(QApplication::activeWindow(), help) << "the help stays in front";
  delete help;

  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  client->setFocus();
  // Esc rejects the window, and closing_ keeps the client line's lost focus from asking for a
  // client.
  QTest::keyClick(client, Qt::Key_Escape);
  QTest::qWait(50);
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(hand.boxes, std::vector<QString>{});
}

// A user whose ID cannot name a file (a foreign Staff table) gets no work table, so none is
// shared with another such user, and is told why with the ID.
TEST_F(ApplyPaymentsWindowTest, AUserIdThatNamesNoFileIsToldWhy) {
  // A slash cannot be part of a file name, so the work table is refused before any client is
  // chosen.
  session.CurrentUserID = "a/b";
  session.PaymentClientID = "PAYCO";
  ModalHand hand;
  hand.thenBox();
  // The message comes from the constructor, before any show.
  window = std::make_unique<TFrmApplyPmts>(host);
  ASSERT_EQ(hand.boxes.size(), 1u);
  EXPECT_TRUE(hand.boxes[0].startsWith("The user ID \"a/b\" cannot be part of a file name")) << hand.boxes[0].toStdString();
  EXPECT_TRUE(session.FormOpenFailed);
}

TEST_F(ApplyPaymentsWindowTest, ThePayColumnAndTheAmountCellApplyByHand) {
  open();
  child<QCheckBox>("CkBxAutoApply")->setChecked(false);
  // A 90 check with Auto Apply off.
  type("EdAmtChk", "90");
  EXPECT_TRUE(text("LblUnappliedAmount").contains("90.00")) << "nothing applied without Auto Apply";
  clickPay(1);  // invoice 9002 takes what it can: 70
  EXPECT_TRUE(text("LblUnappliedAmount").contains("20.00"));
  QTableView* grid = child<ui::DbGrid>("GridInvoices")->view();
  QTest::keyClick(grid, Qt::Key_Up);
  QTest::keyClick(grid, Qt::Key_Space);  // 9001 the rest, from the keyboard
  EXPECT_TRUE(text("LblUnappliedAmount").contains("0.00"));
  // Row 9001 shows the 20 left of 90 after 70.
  EXPECT_EQ(child<QLineEdit>("wwDBEdit1")->text(), money("20")) << "the amount of the current row";
  type("wwDBEdit1", "500");  // more than the check leaves
  // The 500 is held back to the 20 the check leaves.
  EXPECT_EQ(child<QLineEdit>("wwDBEdit1")->text(), money("20"));
  type("wwDBEdit1", "5");
  // Lowering 9001 to 5 leaves 15 unapplied.
  EXPECT_TRUE(text("LblUnappliedAmount").contains("15.00"));

  ModalHand hand;
  // No to the deposit question keeps the transaction open.
  hand.thenBox(QMessageBox::No);
  click("BtnOk");
  EXPECT_EQ(hand.boxes, (std::vector<QString>{"The Payments entered have not been fully applied.  Do you want to "
                                              "deposit the unapplied amount to the Funds Balance for this Client?"}));
  EXPECT_TRUE(window->transactionOpen()) << "No keeps the transaction open";
  hand.thenBox(QMessageBox::Yes);
  click("BtnOk");
  EXPECT_FALSE(window->transactionOpen());
  // After Yes, 9001 owes 55 and 9002 nothing, and the 15 goes to the fund and to the client's fund
  // balance.
  EXPECT_EQ(dbfread("[(i['INV_NUMBER'], i['INV_UTOTAL']) for i in t('Invoice') if i['INV_CLIENT'] == 'PAYCO'] + "
                    "[(f['DESC'], f['AMOUNT']) for f in t('Fund') if f['CLIENT'] == 'PAYCO'] + "
                    "[c['FUNDBAL'] for c in t('Client') if c['NUMBER'] == 'PAYCO']"),
            "(9001, 55.0)\n(9002, 0.0)\n('Deposit to Funds - Ref:', 15.0)\n15.0\n");
}

TEST_F(ApplyPaymentsWindowTest, FundsAreCappedAndAnOpenTransactionAsksBeforeClosing) {
  {
    // Gives PAYCO a fund balance of 25 through a table of its own, closed before the window opens.
    qn::TQnTable c("TblClientSeed");
    ASSERT_TRUE(company::OpenClientTable(session, c));
    c.SetIndexName("NUMBER");
    ASSERT_TRUE(c.FindKey("PAYCO"));
    c.Edit();
    c.FieldByName("FUNDBAL").SetAsFloat(25);
    c.Post();
  }
  open();
  ModalHand hand;
  // 40 in funds is more than the balance of 25.
  type("EdAmtFund", "40");
  EXPECT_EQ(hand.boxes,
            (std::vector<QString>{"The Amount of Funds to be applied cannot exceed the available Fund Balance."}));
  EXPECT_EQ(child<QLineEdit>("EdAmtFund")->text(), money("25"));

  hand.thenBox(QMessageBox::No);
  window->reject();  // Esc or the title bar's close
  EXPECT_EQ(hand.boxes.back(),
            "The current transaction has not been posted.  Do you want to cancel the transaction and exit?");
  EXPECT_TRUE(window->isVisible());
  EXPECT_TRUE(window->transactionOpen());
  hand.thenBox(QMessageBox::Yes);
  window->reject();
  EXPECT_FALSE(window->isVisible());
  qn::TQnTable other("TblClientOther");  // the client's lock was given back
  ASSERT_TRUE(company::OpenClientTable(session, other));
  other.SetIndexName("NUMBER");
  ASSERT_TRUE(other.FindKey("PAYCO"));
  // Edit succeeds only if no other holder keeps the record.
  EXPECT_NO_THROW(other.Edit());
  other.Cancel();
}

}  // namespace
}  // namespace billing
