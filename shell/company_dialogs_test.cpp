/*
 * Tests the company dialogs the way a user works them: the new-company dialog, company
 * preferences, terminology and invoice preferences. Each test shows a dialog, retypes its edits,
 * clicks buttons found by object name, and answers message boxes through BoxAnswerer, whose
 * recorded texts are then compared. Results are checked against what the dialogs leave behind:
 * files on disk, the session, and records reread from the company's tables. openAcme creates and
 * opens a company for the tests that need one, and storedCounters reads the counters back from
 * storage rather than from the dialog.
 */
#include <QCloseEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "company/catalogue.h"
#include "company/company_files.h"
#include "company/counters.h"
#include "company/terminology.h"
#include "shell/company_pref_dialog.h"
#include "shell/invoice_pref_dialog.h"
#include "shell/new_company_dialog.h"
#include "shell/shell_testing.h"
#include "shell/terminology_dialog.h"

namespace shell {
namespace {

namespace fs = std::filesystem;

// Presses the push button with this object name with a left mouse click, so its clicked handler
// runs as it would for a user.
void click(QDialog& dialog, const char* button) {
  QTest::mouseClick(dialog.findChild<QPushButton*>(button), Qt::LeftButton);
}

class CompanyDialogsTest : public shell_testing::ShellTest {
 protected:
  // The company Acme, open in the session.
  void openAcme() {
    // Creates Acme in the installed folder, then points the session's folder and prefix at it so
    // that later table opens act on Acme; the folder keeps its trailing slash.
    company::Session& session = host.session();
    company::CreateCompany(session, company::MakeNewCompany("Acme", session.InstalledFolder / "Acme"), [] {});
    session.CompanyFolder = session.InstalledFolder / "Acme/";
    session.CompanyPrefix = "Acme";
  }
  // Reads the next slip and invoice numbers back through the track table, so assertions see what
  // was stored and not what the dialog shows.
  company::Counters storedCounters() {
    qn::TQnTable track("TblCheck");
    EXPECT_TRUE(company::OpenTrackTable(host.session(), track));
    return company::ReadCounters(track);
  }
};

// The folder follows the name as it is typed: "Smith & Jones, CPA" loses its spaces, ampersand and
// comma to give the prefix SmithJonesCPA and the folder installed + "SmithJonesCPA/", and once
// focus leaves the name box, that box holds the prefix too.
TEST_F(CompanyDialogsTest, ANewCompanyIsNamedAndPlacedByItsPrefixAndOffersToOpen) {
  std::vector<std::string> opened;
  TFrmNewCompany dialog(host, [&](const std::string& path) { opened.push_back(path); });
  showActive(dialog);
  const std::string installed = host.session().InstalledFolder.string() + "/";
  EXPECT_EQ(dialog.findChild<QLineEdit*>("EdFolder")->text().toStdString(), installed);
  retype(dialog, "EdName", "Smith & Jones, CPA");
  EXPECT_EQ(dialog.findChild<QLineEdit*>("EdFolder")->text().toStdString(), installed + "SmithJonesCPA/");
  dialog.findChild<QLineEdit*>("EdFolder")->setFocus();  // leaving the name
  EXPECT_EQ(dialog.findChild<QLineEdit*>("EdName")->text(), "SmithJonesCPA");

  // Answering Yes to the created box is what makes the dialog call back with the company's path,
  // which is the folder plus the prefix.
  shell_testing::BoxAnswerer boxes(QMessageBox::Yes);
  click(dialog, "Button1");
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(boxes.texts, std::vector<QString>{"New Company created.  Do you want to open SmithJonesCPA now?"});
  const std::string folder = installed + "SmithJonesCPA/";
  EXPECT_EQ(opened, std::vector<std::string>{folder + "SmithJonesCPA"});
  // After acceptance the new folder must hold both the required files and the prefix's .hxf file.
  EXPECT_TRUE(company::HasRequiredFiles({folder, "SmithJonesCPA"}));
  EXPECT_TRUE(fs::exists(folder + "SmithJonesCPA.hxf"));
}

// A name with no letter or digit, and a company that already exists, are each refused with a box;
// the dialog is rejected and never offers to open anything.
TEST_F(CompanyDialogsTest, ANameWithoutLettersOrAnExistingCompanyStopsBeforeAnythingIsWritten) {
  struct Case {
    QString name;
    QString message;
  } cases[] = {
      {"&, -- !", "The company name must hold at least one letter or digit."},
      {"Acme", QString::fromStdString((host.session().InstalledFolder / "Acme/Acme.hxf").string() + " already exists!")},
  };
  openAcme();
  // Counted after openAcme, so the Acme folder is already part of the baseline that must not
  // change.
  const auto before = std::distance(fs::directory_iterator(dir.path() / "Installed"), fs::directory_iterator());
  for (const Case& c : cases) {
    bool asked = false;
    TFrmNewCompany dialog(host, [&](const std::string&) { asked = true; });
    showActive(dialog);
    retype(dialog, "EdName", c.name);
    shell_testing::BoxAnswerer boxes(QMessageBox::Yes);
    click(dialog, "Button1");
    EXPECT_EQ(boxes.texts, std::vector<QString>{c.message});
    // Rejected, with the open callback never called, shows the refusal came before the open offer.
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_FALSE(asked);
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path() / "Installed"), fs::directory_iterator()), before);
  // No .hxf may appear that is named by an empty prefix.
  EXPECT_FALSE(fs::exists(dir.path() / "Installed" / ".hxf"));
}

// The folder is a file name, not table text: the company lands in the folder typed, accents
// and euro sign and all, and a second try names that folder in its message.
TEST_F(CompanyDialogsTest, ANewCompanyGoesIntoANonAsciiFolder) {
  // The parent folder is made here; the company folder beneath it, with its accented name and euro
  // sign, is left to the dialog.
  const fs::path parent = dir.path() / "Caf\u00e9";
  fs::create_directory(parent);
  const std::string folder = (parent / "B\u00fccher \u20ac").string() + "/";
  // The first pass creates the company; the second types the same name and folder and must be
  // refused with that folder's .hxf path in the message, with no open offer.
  for (const bool again : {false, true}) {
    std::vector<std::string> opened;
    TFrmNewCompany dialog(host, [&](const std::string& path) { opened.push_back(path); });
    showActive(dialog);
    retype(dialog, "EdName", "Acme");
    dialog.findChild<QLineEdit*>("EdFolder")->setText(QString::fromStdString(folder));
    shell_testing::BoxAnswerer boxes(QMessageBox::Yes);
    click(dialog, "Button1");
    if (again) {
      EXPECT_EQ(boxes.texts, std::vector<QString>{QString::fromStdString(folder + "Acme.hxf already exists!")});
      EXPECT_EQ(opened, std::vector<std::string>{});
    } else {
      EXPECT_EQ(opened, std::vector<std::string>{folder + "Acme"});
    }
  }
  EXPECT_TRUE(company::HasRequiredFiles({folder, "Acme"}));
  // Exactly one entry under the parent, so the refused second try made no further folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(parent), fs::directory_iterator()), 1);
}

// Three dialogs in turn: an unchanged slip number with a higher invoice number is stored silently,
// lower numbers bring one warning and leave 25 stored, and an empty slip number is refused as not
// an integer, leaving the stored slip at 1.
TEST_F(CompanyDialogsTest, CompanyPreferencesStoreOnlyHigherNumbersAndTheName) {
  openAcme();
  TFrmCompanyPref dialog(host);
  showActive(dialog);
  EXPECT_EQ(dialog.findChild<QLineEdit*>("DBSlipNo")->text(), "1");
  EXPECT_EQ(dialog.findChild<QLineEdit*>("DBInvoiceNo")->text(), "1");
  retype(dialog, "DBCompName", "Acme Widgets");
  retype(dialog, "DBSlipNo", "1");
  retype(dialog, "DBInvoiceNo", "25x");  // the x is not taken
  EXPECT_EQ(dialog.findChild<QLineEdit*>("DBInvoiceNo")->text(), "25");
  shell_testing::BoxAnswerer boxes;
  click(dialog, "BtnOk");
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_TRUE(boxes.texts.empty()) << "the same slip number and a higher invoice number need no word";
  EXPECT_EQ(host.session().CurrentCompanyName, "Acme Widgets");
  EXPECT_EQ(storedCounters().nextSlip, 1);
  EXPECT_EQ(storedCounters().nextInvoice, 25);

  TFrmCompanyPref lower(host);
  showActive(lower);
  // 0 and 3 are both below the stored 1 and 25, so the single warning holds both sentences, slip
  // first.
  retype(lower, "DBSlipNo", "0");
  retype(lower, "DBInvoiceNo", "3");
  click(lower, "BtnOk");
  ASSERT_EQ(boxes.texts.size(), 1u);
  EXPECT_EQ(boxes.texts[0],
            "Warning!  \n\nThe next slip number can only be increased from the current setting. Resetting to existing.\n\n"
            "The next invoice number can only be increased from the current setting. Resetting to existing.");
  EXPECT_EQ(storedCounters().nextInvoice, 25);

  TFrmCompanyPref empty(host);
  showActive(empty);
  retype(empty, "DBSlipNo", "");
  click(empty, "BtnOk");
  // boxes lives across all three dialogs, so back() is the most recent message.
  EXPECT_EQ(boxes.texts.back(), "'' is not a valid integer value.");
  EXPECT_EQ(storedCounters().nextSlip, 1);
}

// The terminology is loaded first so the dialog starts from the stored words, such as "Clients";
// Ok with nothing changed shows no box.
TEST_F(CompanyDialogsTest, TerminologyWordsAreCutAndAChangeAsksForARestart) {
  company::LoadTerminology(host.session());
  {
    TFrmTerminology dialog(host);
    showActive(dialog);
    EXPECT_EQ(dialog.findChild<QLineEdit*>("EdClients")->text(), "Clients");
    shell_testing::BoxAnswerer boxes;
    click(dialog, "BtnOk");
    EXPECT_TRUE(boxes.texts.empty()) << "nothing changed";
  }
  TFrmTerminology dialog(host);
  showActive(dialog);
  // 26 characters are typed but only the first 20, "Customer of the firm", are kept, both in the
  // session and in storage.
  retype(dialog, "EdClient", "Customer of the firm, long");  // 26 characters
  retype(dialog, "EdProjects", "Matters");
  shell_testing::BoxAnswerer boxes;
  click(dialog, "BtnOk");
  EXPECT_EQ(boxes.texts, std::vector<QString>{"The changes you have made will not be effective until the program is restarted."});
  EXPECT_EQ(host.session().Terms.TermClient, "Customer of the firm");
  // A copy of the session reloaded from storage shows the words were written, not only set in
  // memory.
  company::Session reread = host.session();
  company::LoadTerminology(reread);
  EXPECT_EQ(reread.Terms.TermClient, "Customer of the firm");
  EXPECT_EQ(reread.Terms.TermProjects, "Matters");

  TFrmTerminology foreign(host);
  showActive(foreign);
  retype(foreign, "EdClient", QString::fromUtf8("Kunde \xE2\x86\x92"));  // an arrow has no 1252 form
  click(foreign, "BtnOk");
  // The refusal is the second box after the restart message; the dialog is rejected and the term
  // keeps its earlier value.
  EXPECT_EQ(boxes.texts.size(), 2u);
  EXPECT_EQ(foreign.result(), QDialog::Rejected);
  EXPECT_EQ(host.session().Terms.TermClient, "Customer of the firm");
}

// Closing with unsaved edits asks once; Yes stores "Thank you" and No drops "Not kept", so after
// both rounds the stored message is still "Thank you".
TEST_F(CompanyDialogsTest, ClosingTheInvoicePreferencesWithChangesAsksToSaveThem) {
  openAcme();
  for (const auto answer : {QMessageBox::Yes, QMessageBox::No}) {
    {
      TFrmInvoicePref dialog(host);
      showActive(dialog);
      retype(dialog, "DBStmtMessage", answer == QMessageBox::Yes ? "Thank you" : "Not kept");
      shell_testing::BoxAnswerer boxes(answer);
      // Closed through close() rather than a button, so the save question comes from closing the
      // window.
      dialog.close();
      EXPECT_EQ(boxes.texts, std::vector<QString>{"Do you want to save these changes?"});
    }
    qn::TQnTable setup("TblCheck");
    ASSERT_TRUE(company::OpenSetupTable(host.session(), setup));
    setup.First();
    EXPECT_EQ(setup.FieldByName("STMTMSG").AsString(), "Thank you");
  }
  TFrmInvoicePref dialog(host);
  showActive(dialog);
  // The invoice message is typed as keystrokes into the focused plain-text edit; Ok then stores it
  // without any question.
  dialog.findChild<QPlainTextEdit*>("DBInvMessage")->setFocus();
  QTest::keyClicks(dialog.findChild<QPlainTextEdit*>("DBInvMessage"), "Net 30 days");
  click(dialog, "BtnOk");
  qn::TQnTable setup("TblCheck");
  ASSERT_TRUE(company::OpenSetupTable(host.session(), setup));
  setup.First();
  EXPECT_EQ(setup.FieldByName("INVMESS1").AsString(), "Net 30 days");
}

}  // namespace
}  // namespace shell
