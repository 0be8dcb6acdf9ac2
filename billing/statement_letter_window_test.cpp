// "Print Statements" and "Print Form Letters" as a user runs them: ranges, settings,
// terminology, the label queue, the report viewer, and letters to RTF read back by
// LibreOffice and unrtf.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPrinter>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>

#include "billing/form_files_panel.h"
#include "billing/letters_window.h"
#include "billing/statement_testing.h"
#include "billing/statements_window.h"
#include "company/settings.h"
#include "platform/os/codepage.h"
#include "report/forms/form_file.h"
#include "report/preview_form.h"
#include "report/testing/tools.h"
#include "tests/file_bytes.h"
#include "tests/modal_hand.h"

namespace billing {
namespace {

namespace fs = std::filesystem;
using report::testing::Quote;

// Each test drives a window through its real buttons while every entry of `dialogs` is replaced by
// a lambda that records what it was asked and answers from the fields below. A test therefore sets
// its answer before a click and reads the record after it.
class StatementWindowsTest : public StatementFixture {
 protected:
  // The window with its boxes recorded and its outputs caught.
  template <class Window>
  std::unique_ptr<Window> open() {
    auto window = std::make_unique<Window>(host);
    // The fixture's invoices are dated relative to this same day, so fixing the window's aging day
    // keeps each invoice in the column the tests expect.
    window->Today = today;
    // Information and warning boxes go into one list in the order shown, so a test compares the
    // whole sequence of messages a click produced.
    window->dialogs.information = [this](QWidget*, const QString& text) { boxes.push_back(text); };
    window->dialogs.warning = [this](QWidget*, const QString& text) { boxes.push_back(text); };
    // Every question is recorded and answered yes. That is why a To File run goes on to open the
    // file it wrote, and why the question text comes before any later message in `boxes`.
    window->dialogs.askYesNo = [this](QWidget*, const QString& text) {
      boxes.push_back(text);
      return true;
    };
    // Accepting the print dialog with a PDF output file in the test folder sends a Print run to a
    // file that the test can read back.
    window->dialogs.printer = [this](QWidget*, QPrinter& printer) {
      printer.setOutputFileName(QString::fromStdString(dir.file("printed.pdf")));
      return true;
    };
    // The window's own saver is kept before it is replaced, so a test can put Qt's dialog back and
    // drive it.
    defaultSaveFile = window->dialogs.saveFile;
    // An empty `saveAs` returned here plays a cancelled save dialog, because the header defines an
    // empty result as cancelled.
    window->dialogs.saveFile = [this](QWidget*, const QString& initial) {
      initialFile = initial;
      return saveAs;
    };
    // Whether the file exists is checked inside the viewer call, since the preview test expects
    // the file to be gone once the call returns.
    window->dialogs.showReport = [this](QWidget*, const QString& file) {
      shown = file;
      shownExisted = fs::exists(file.toStdString());
    };
    // Runs go on without a progress window, which a test's hand would take for its dialog.
    window->dialogs.progress = [](QWidget*, int) { return FormGoOn(); };
    // The desktop opener is kept the same way as the saver, for the test that needs the real one.
    defaultOpenFile = window->dialogs.openFile;
    window->dialogs.openFile = [this](const QString& file) {
      opened = file;
      // Returning false makes the window behave as if the desktop had no program for the file's
      // type.
      return desktopHasProgram;
    };
    window->show();
    return window;
  }
  // The range goes in by object name as edit text, without a choice from the lookup's list. The
  // tests below need nothing more.
  static void range(QWidget& window, const QString& first, const QString& last) {
    window.findChild<QComboBox*>("ClientEdit1")->setEditText(first);
    window.findChild<QComboBox*>("ClientEdit2")->setEditText(last);
  }
  // QTest clicks the button as a user would, so its handler runs with every dialog it opens before
  // the call returns.
  static void click(QWidget& window, const char* button) {
    QTest::mouseClick(window.findChild<QPushButton*>(button), Qt::LeftButton);
  }
  // A run that printed, was refused or was cancelled must leave these three buttons and the client
  // range enabled. To File is not checked because the header allows a window without that button.
  static bool usable(QWidget& window) {
    for (const char* name : {"BtnPreview", "BtnPrint", "BtnClose"})
      if (!window.findChild<QPushButton*>(name)->isEnabled()) return false;
    return window.findChild<QGroupBox*>("GrpBxClient")->isEnabled();
  }

  // Tests clear this list before the click whose messages they compare.
  std::vector<QString> boxes;
  QString shown, opened, initialFile, saveAs;
  // The desktop has a program by default, so opening a file succeeds unless a test turns this off.
  bool shownExisted = false, desktopHasProgram = true;
  std::function<QString(QWidget*, const QString&)> defaultSaveFile;  // Qt's dialog
  std::function<bool(const QString&)> defaultOpenFile;                // the desktop's program
};

TEST_F(StatementWindowsTest, TheWindowsOpenOnTheWholeRangeWithTerminologyCaptions) {
  // The terms are set before the windows are made, so the captions must come from the session's
  // terms rather than from fixed text.
  session.Terms.TermClient = "Patient";
  session.Terms.TermClients = "Patients";
  auto statements = open<TFrmStatements>();
  auto letters = open<TFrmPrintForms>();
  // The cast gives both entries one type, as the initializer list requires.
  for (QWidget* w : {static_cast<QWidget*>(statements.get()), static_cast<QWidget*>(letters.get())}) {
    EXPECT_EQ(w->findChild<QCheckBox*>("CkBxAddLabel")->text(), "Add Patients to Label Queue");
    EXPECT_EQ(w->findChild<QGroupBox*>("GrpBxClient")->title(), "Patient Range:");
    EXPECT_EQ(w->findChild<QGroupBox*>("GrpBxCycle")->title(), "Patient Cycle Range:");
    EXPECT_EQ(w->findChild<QComboBox*>("ClientEdit1")->currentText(), "ANDERSON");
    EXPECT_EQ(w->findChild<QComboBox*>("ClientEdit2")->currentText(), "ZZSTATE");
    EXPECT_EQ(w->findChild<QComboBox*>("BegCycle")->currentText(), "1");
    EXPECT_EQ(w->findChild<QComboBox*>("EndCycle")->currentText(), "10");
  }
  EXPECT_EQ(statements->windowTitle(), "Print Statements");
  EXPECT_EQ(statements->findChild<QComboBox*>("CmBxForms")->currentText(), "Statement on Blank Paper");
  EXPECT_EQ(letters->windowTitle(), "Print Form Letters");
  // The letters window holds its forms in a list widget under the same object name as the
  // statements window's combo box.
  EXPECT_EQ(letters->findChild<QListWidget*>("CmBxForms")->currentItem()->text(), "Change of Address Notice");
}

// A Client table cut short: Print Form Letters does not open, and one box gives the engine's
// reason and points at the repair.
TEST_F(StatementWindowsTest, AClientTableTheEngineRefusesIsNamedWithItsReason) {
  // Writing 600 bytes of filler over the Client table produces a table the engine refuses to open.
  const fs::path table = session.CompanyFolder / "Sample_Client.dbf";
  std::ofstream(table, std::ios::trunc) << std::string(600, 'x');
  // The host's records are cleared first, so only the messages raised by this open are counted.
  warnings.clear(), informations.clear();
  auto letters = open<TFrmPrintForms>();
  EXPECT_TRUE(session.FormOpenFailed);
  EXPECT_EQ(warnings, std::vector<std::string>{});
  ASSERT_EQ(informations.size(), 1u);
  // Only the start and end of the message are matched, because the error number between them is
  // not fixed by the test.
  EXPECT_TRUE(informations[0].starts_with("Unable to open the file: " + os::pathText(table) + "\nError # ")) << informations[0];
  EXPECT_TRUE(informations[0].ends_with("\nOptions > Repair Database Files may mend it.")) << informations[0];
}

// The inner block ends with Close and the window's destruction. The config and a second window
// then show which choices persisted: the form, past-due and label choices, but neither inactives
// nor the cycle.
TEST_F(StatementWindowsTest, StatementSettingsAreKeptButNotTheRanges) {
  {
    auto window = open<TFrmStatements>();
    EXPECT_FALSE(window->findChild<QCheckBox*>("CkBxPastDueOnly")->isChecked());
    window->findChild<QComboBox*>("CmBxForms")->setCurrentText("Statement on Company Letterhead");
    window->findChild<QCheckBox*>("CkBxPastDueOnly")->setChecked(true);
    window->findChild<QCheckBox*>("CkBxAddLabel")->setChecked(true);
    window->findChild<QCheckBox*>("CkBxInactives")->setChecked(true);
    window->findChild<QComboBox*>("BegCycle")->setCurrentIndex(2);
    click(*window, "BtnClose");
  }
  const ini::IniFile config = company::ConfigFile(session);
  EXPECT_EQ(company::Read(config, company::cfg_keys::StatementFormName), "Statement on Company Letterhead");
  auto window = open<TFrmStatements>();
  EXPECT_EQ(window->findChild<QComboBox*>("CmBxForms")->currentText(), "Statement on Company Letterhead");
  EXPECT_TRUE(window->findChild<QCheckBox*>("CkBxPastDueOnly")->isChecked());
  EXPECT_TRUE(window->findChild<QCheckBox*>("CkBxAddLabel")->isChecked());
  // Inactives and the cycle range come back at their defaults, which are unchecked and cycle 1.
  EXPECT_FALSE(window->findChild<QCheckBox*>("CkBxInactives")->isChecked());
  EXPECT_EQ(window->findChild<QComboBox*>("BegCycle")->currentText(), "1");
}

TEST_F(StatementWindowsTest, TheDesignerListsTheFieldsOfTheWindowsDataModule) {
  // A copy of a shipped statement form under the test's own name gives the designer a form to
  // open.
  fs::copy_file(session.InstalledFolder / "Forms/Statement on Blank Paper.stm", session.InstalledFolder / "Forms/Mine.stm");
  // The helper selects the form and clicks Edit Layout. The modal hand reads the designer's field
  // tree, where top-level items are connections and their children are fields.
  const auto designed = [](ClientRunWindow& window, const std::string& form) {
    std::map<QString, QStringList> fields;  // connection -> its fields
    testing_support::ModalHand hand;
    hand.then([&fields](QWidget* designer) {
      const auto* tree = designer->findChild<QTreeWidget*>("TreeFields");
      for (int i = 0; tree && i < tree->topLevelItemCount(); ++i)
        for (int j = 0; j < tree->topLevelItem(i)->childCount(); ++j)
          fields[tree->topLevelItem(i)->text(0)] << tree->topLevelItem(i)->child(j)->text(0);
      // The designer is modal, so the click would not return until the handler closes it.
      designer->close();
    });
    window.forms().listForms(form);
    click(window, "BtnEditLayout");
    return fields;
  };
  auto statements = open<TFrmStatements>();
  const auto statementFields = designed(*statements, "Mine");
  EXPECT_EQ(statementFields.size(), 4u) << "Company, Client, Invoice and the parameters";
  for (const char* field : {"ID", "CustomerAddressLine3", "AgingColumn1", "AgingColumn4", "TotalOpenBalance", "TotalPastDue",
                            "PastDueMessage", "FundBalance", "MiscField10"})
    EXPECT_TRUE(statementFields.at("CXNClient").contains(field)) << field;
  for (const char* field : {"InvoiceNumber", "PaymentsMade", "UnpaidAmount", "InvoiceLinkField"})
    EXPECT_TRUE(statementFields.at("CXNInvoice").contains(field)) << field;
  for (const char* field : {"CompanyName", "CompanyAddress3", "StatementMessage"})
    EXPECT_TRUE(statementFields.at("CXNCompany").contains(field)) << field;
  // The parameters connection holds nothing but the current date.
  EXPECT_EQ(statementFields.at("Param"), QStringList{"DCurrDate"});

  auto letters = open<TFrmPrintForms>();
  const auto letterFields = designed(*letters, "Past Due Reminder");
  // Letters have no invoice connection, and their client and company fields lack the aging columns
  // and the statement message.
  EXPECT_EQ(letterFields.size(), 3u) << "Company, Client and the parameters";
  EXPECT_TRUE(letterFields.at("CXNClient").contains("TotalPastDue"));
  EXPECT_FALSE(letterFields.at("CXNClient").contains("AgingColumn1"));
  EXPECT_FALSE(letterFields.at("CXNCompany").contains("StatementMessage"));
}

TEST_F(StatementWindowsTest, RangesAreCheckedUpperCasedForStatementsAndAsTypedForLetters) {
  const QString outOfOrder = "The ending range of Clients must come after the beginning range.";
  const QString noStatements = "There are no statements to print for the selected criteria.";
  const QString noLetters = "There are no records to print for the selected criteria.";
  // Both windows run every case. Statements compare the range upper-cased, so "B".."a" becomes
  // "B".."A" and is refused. Letters compare as typed, and 'B' (66) sorts before 'a' (97), so
  // their run prints.
  const struct {
    const char *first, *last;
    QString statements, letters;  // the box each window shows, empty for a run that prints
  } cases[] = {
      {"CARVER", "ANDERSON", outOfOrder, outOfOrder},
      {"B", "a", outOfOrder, ""},                    // 'B' sorts before 'a' as typed
      {"anderson", "carver", noStatements, noLetters},  // stored IDs are upper case
      {"CARVER", "CARVER", noStatements, ""},          // a client without an open balance still gets a letter
  };
  auto statements = open<TFrmStatements>();
  auto letters = open<TFrmPrintForms>();
  for (const auto& c : cases) {
    for (ClientRunWindow* window : {static_cast<ClientRunWindow*>(statements.get()), static_cast<ClientRunWindow*>(letters.get())}) {
      boxes.clear();
      shown.clear();
      range(*window, c.first, c.last);
      click(*window, "BtnPreview");
      // Selects the expected box for whichever window this pass runs.
      const QString& expected = window == statements.get() ? c.statements : c.letters;
      if (expected.isEmpty()) {
        // `boxes.front()` is evaluated only when the expectation fails, and it fails only when the
        // list is not empty.
        EXPECT_TRUE(boxes.empty()) << c.first << ".." << c.last << ": " << boxes.front().toStdString();
        EXPECT_FALSE(shown.isEmpty()) << c.first << ".." << c.last;
      } else {
        EXPECT_EQ(boxes, std::vector<QString>{expected}) << c.first << ".." << c.last;
        EXPECT_TRUE(shown.isEmpty());
      }
      // Refused runs must also give the buttons and the range back.
      EXPECT_TRUE(usable(*window));
    }
  }
}

TEST_F(StatementWindowsTest, PreviewShowsTheReportFileAndRemovesItAfterwards) {
  auto window = open<TFrmStatements>();
  // ZZSTATE alone has open invoices, so this range gives exactly one statement.
  range(*window, "ZZSTATE", "ZZSTATE");
  click(*window, "BtnPreview");
  EXPECT_TRUE(boxes.empty());
  // The preview file is written as Rpt000.rpt in the company folder, exists while the viewer runs,
  // and is gone afterwards.
  EXPECT_EQ(shown.toStdString(), session.CompanyFolder / "Rpt000.rpt");
  EXPECT_TRUE(shownExisted);
  EXPECT_FALSE(fs::exists(shown.toStdString()));
}

TEST_F(StatementWindowsTest, PrintGoesToThePrinterChosen) {
  if (!report::testing::HaveProgram("pdftotext")) GTEST_SKIP() << "poppler-utils is not installed";
  auto window = open<TFrmStatements>();
  range(*window, "ZZSTATE", "ZZSTATE");
  click(*window, "BtnPrint");
  EXPECT_TRUE(boxes.empty());
  int exit = 0;
  // With "-" as its output, pdftotext writes the printed PDF's text to stdout. The client's name
  // proves that ZZSTATE's statement reached the printer.
  const std::string text = report::testing::Run("pdftotext " + Quote(dir.file("printed.pdf")) + " -", exit);
  EXPECT_EQ(exit, 0);
  EXPECT_NE(text.find("Zeta Statement Co"), std::string::npos) << text;
}

TEST_F(StatementWindowsTest, LabelsAreQueuedOnceForEachClientPrinted) {
  // Running twice tests that a label already in the queue is never added again. The sample queues
  // ANDERSON through CAFEJOSE before the first run.
  for (int run = 0; run < 2; ++run) {
    auto statements = open<TFrmStatements>();
    statements->findChild<QCheckBox*>("CkBxAddLabel")->setChecked(true);
    range(*statements, "ZZSTATE", "ZZSTATE");
    click(*statements, "BtnPreview");
    auto letters = open<TFrmPrintForms>();
    letters->findChild<QCheckBox*>("CkBxAddLabel")->setChecked(true);
    range(*letters, "ANDERSON", "CAFEJOSE");
    click(*letters, "BtnPreview");
    ASSERT_TRUE(boxes.empty()) << boxes.front().toStdString();
  }
  // The sample queues its first eight clients already, as the program queues them.
  EXPECT_EQ(dbfread("sorted(r['NUMBER'] + '|' + r['ADDRESS'].rstrip('\\0').replace('\\n', '/') for r in t('Labels') "
                    "if r['NUMBER'] in ('ANDERSON', 'BRIGHTSIDE', 'CAFEJOSE', 'ZZSTATE'))"),
            "ANDERSON|1207 Main Street/Springfield, IL  62701\n"
            "BRIGHTSIDE|88 Elm Avenue/Madison, WI  53703\n"
            "CAFEJOSE|15 Plaza del Sol/Santa Fe, NM  87501\n"
            "ZZSTATE|9 Test Road/Floor 2/Peoria, IL  61602\n");
}

TEST_F(StatementWindowsTest, LettersToRtfReadTheSameInLibreOfficeAndUnrtf) {
  if (!report::testing::HaveProgram("soffice") || !report::testing::HaveProgram("pdftotext") ||
      !report::testing::HaveProgram("unrtf"))
    GTEST_SKIP() << "LibreOffice, poppler-utils or unrtf is not installed";
  auto window = open<TFrmPrintForms>();
  range(*window, "ANDERSON", "CARVER");
  saveAs = QString::fromStdString(dir.file("letters.rtf"));
  // With no desktop program, the yes answer to the load question leads to the second box the test
  // expects.
  desktopHasProgram = false;
  click(*window, "BtnToFile");
  // The save dialog is offered Report.rtf in the company folder as its starting name.
  EXPECT_EQ(initialFile.toStdString(), session.CompanyFolder / "Report.rtf");
  EXPECT_EQ(boxes, (std::vector<QString>{"A report file has been created - (" + saveAs + ").  Do you wish to load file now?",
                                         "A windows default application has not been defined for this document type."}));
  EXPECT_EQ(opened, saveAs);
  EXPECT_TRUE(usable(*window));

  // One letter a page for each client of the range, with its address block.
  const struct {
    std::string name, line1, line2;
  } letters[] = {{"Anderson Hardware Supply", "1207 Main Street", "Springfield IL 62701"},
                 {"Brightside Dental Group", "88 Elm Avenue", "Madison WI 53703"},
                 {"Caf\u00e9 Jos\u00e9", "15 Plaza del Sol", "Santa Fe NM 87501"},
                 {"Carver & Lyle Architects", "300 Water Street", "Portland ME 04101"}};
  // The range ANDERSON..CARVER covers four clients, one letter a page, so the converted PDF must
  // have four pages.
  ASSERT_EQ(report::testing::ConvertWithLibreOffice(dir.path(), "letters.rtf", "pdf"), 0);
  int exit = 0;
  ASSERT_EQ(report::testing::PdfPageCount(dir.file("letters.pdf")), 4);
  for (int page = 1; page <= 4; ++page) {
    const auto& l = letters[page - 1];
    const std::string text = report::testing::Run("pdftotext -layout -f " + std::to_string(page) + " -l " +
                                                      std::to_string(page) + " " + Quote(dir.file("letters.pdf")) + " -",
                                                  exit);
    const std::size_t name = text.find(l.name), line1 = text.find(l.line1), line2 = text.find(l.line2);
    ASSERT_NE(name, std::string::npos) << l.name << "\n" << text;
    // `line2 != npos` is tested on its own because npos is the largest size_t, and a missing
    // second line would otherwise pass as coming after line1.
    EXPECT_TRUE(name < line1 && line1 < line2 && line2 != std::string::npos) << l.name << "\n" << text;
  }
  // unrtf writes the letters of the file's code page as Latin-1 bytes.
  const std::string plain = QString::fromLatin1(report::testing::Run("unrtf --text " + Quote(dir.file("letters.rtf")) + " 2>/dev/null", exit)).toStdString();
  ASSERT_EQ(exit, 0);
  // Each search starts where the previous part was found, so names and address lines must appear
  // in the range's order across the file.
  std::size_t at = 0;
  for (const auto& l : letters)
    for (const std::string& part : {l.name, l.line1, l.line2}) {
      const std::size_t found = plain.find(part, at);
      ASSERT_NE(found, std::string::npos) << part << "\n" << plain;
      at = found;
    }
}

TEST_F(StatementWindowsTest, ACancelledToFileWritesNothingAndLeavesTheWindowUsable) {
  auto window = open<TFrmPrintForms>();
  // An empty `saveAs` cancels the save dialog. Nothing must then be written, not even at the
  // suggested Report.rtf.
  saveAs.clear();
  click(*window, "BtnToFile");
  EXPECT_TRUE(boxes.empty());
  EXPECT_TRUE(opened.isEmpty());
  EXPECT_FALSE(fs::exists(session.CompanyFolder / "Report.rtf"));
  EXPECT_TRUE(usable(*window));
  // And it runs again.
  saveAs = QString::fromStdString(dir.file("again.rtf"));
  click(*window, "BtnToFile");
  EXPECT_TRUE(fs::exists(dir.file("again.rtf")));
  EXPECT_EQ(opened, saveAs);
}

TEST_F(StatementWindowsTest, ACancelledRunWritesNoFileAndShowsNoReport) {
  std::vector<int> asked;
  for (const char* button : {"BtnToFile", "BtnPreview"}) {
    SCOPED_TRACE(button);
    auto window = open<TFrmPrintForms>();
    range(*window, "ANDERSON", "CARVER");
    saveAs = QString::fromStdString(dir.file("letters.rtf"));
    // The go-on function answers true for the first letter and false at the second, so each run is
    // asked exactly 1 then 2 before it stops. That gives {1, 2, 1, 2} over both buttons.
    window->dialogs.progress = [&](QWidget*, int) -> FormGoOn {
      return [&](int forms) {
        asked.push_back(forms);
        return forms < 2;  // Cancel, pressed while the second letter was drawn
      };
    };
    boxes.clear();
    click(*window, button);
    EXPECT_EQ(boxes, std::vector<QString>{"The run was cancelled."});
    EXPECT_TRUE(usable(*window));
  }
  EXPECT_EQ(asked, (std::vector<int>{1, 2, 1, 2}));
  EXPECT_FALSE(fs::exists(dir.file("letters.rtf")));
  EXPECT_TRUE(opened.isEmpty());
  EXPECT_TRUE(shown.isEmpty()) << "no report to view";
  // A cancelled preview must not leave its report file behind either.
  EXPECT_FALSE(fs::exists(report::TPreviewForm::PreviewFileName(session).toStdString()));
}

TEST_F(StatementWindowsTest, ACancelledRunTakesBackOnlyTheLabelsItQueued) {
  const auto queued = [this] {
    return dbfread("sorted(r['NUMBER'] for r in t('Labels') if r['NUMBER'] in ('ANDERSON', 'BRIGHTSIDE', 'ZZSTATE'))");
  };
  // The sample already queues ANDERSON and BRIGHTSIDE. A cancelled run must keep those and drop
  // only ZZSTATE, which the run itself added.
  ASSERT_EQ(queued(), "ANDERSON\nBRIGHTSIDE\n") << "the sample's queue";
  for (const bool cancel : {true, false}) {
    auto statements = open<TFrmStatements>();
    statements->findChild<QCheckBox*>("CkBxAddLabel")->setChecked(true);
    // Every question of the run gets the same answer: stop when cancelling, go on otherwise.
    statements->dialogs.progress = [cancel](QWidget*, int) -> FormGoOn { return [cancel](int) { return !cancel; }; };
    range(*statements, "ZZSTATE", "ZZSTATE");
    boxes.clear();
    click(*statements, "BtnPreview");
    EXPECT_EQ(boxes.empty(), !cancel);
    EXPECT_EQ(queued(), cancel ? "ANDERSON\nBRIGHTSIDE\n" : "ANDERSON\nBRIGHTSIDE\nZZSTATE\n")
        << (cancel ? "cancelled: the labels queued before stay, the new ones go" : "printed: queued");
  }
}

TEST_F(StatementWindowsTest, TheSaveDialogStartsInTheCompanyFolderAndAddsTheRtfExtension) {
  auto window = open<TFrmPrintForms>();
  // Qt's dialog is put back so its title, folder and extension handling are tested too.
  window->dialogs.saveFile = defaultSaveFile;
  testing_support::ModalHand hand;
  QString title, folder;
  hand.then([&](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    ASSERT_TRUE(dialog);
    title = dialog->windowTitle();
    folder = dialog->directory().absolutePath() + "/";
    dialog->selectFile(QString::fromStdString(dir.file("letters")));
    // QFileDialog's accept is protected. Calling it through QDialog, where it is public, reaches
    // the same override by virtual dispatch.
    static_cast<QDialog*>(dialog)->accept();  // as its Save button does
  });
  click(*window, "BtnToFile");
  EXPECT_EQ(title, "Save Report To File");
  EXPECT_EQ(folder.toStdString(), session.CompanyFolder.string() + "/");
  // The file was selected without an extension, so its existence as letters.rtf shows the dialog
  // added ".rtf".
  EXPECT_TRUE(fs::exists(dir.file("letters.rtf")));
  EXPECT_EQ(opened.toStdString(), dir.file("letters.rtf"));
}

TEST_F(StatementWindowsTest, AFormThatCannotRunIsReportedAndQueuesNoLabel) {
  report::forms::Form asksTooMuch = report::forms::ReadFormFile(session.InstalledFolder / "Letters/Past Due Reminder.ltr");
  // The first item of the first band asks for a field the Client connection lacks.
  asksTooMuch.bands.front().items.front().text = "{Client.NoSuchField}";
  report::forms::WriteFormFile(session.InstalledFolder / "Letters/Asks Too Much.ltr", asksTooMuch);
  // The JSON breaks off inside the band list, so the form file cannot be read.
  std::ofstream(session.InstalledFolder / "Letters/Damaged.ltr") << "{\"format\": \"Corrindel form\", \"bands\": [";
  const struct {
    const char* letter;
    const char* told;  // a part of the message
  } cases[] = {{"Asks Too Much", "NoSuchField"}, {"Damaged", "Damaged.ltr"}};
  auto window = open<TFrmPrintForms>();
  window->findChild<QCheckBox*>("CkBxAddLabel")->setChecked(true);
  for (const auto& c : cases) {
    boxes.clear();
    window->forms().listForms(c.letter);
    range(*window, "ZZSTATE", "ZZSTATE");
    click(*window, "BtnPreview");
    ASSERT_EQ(boxes.size(), 1u) << c.letter;
    EXPECT_TRUE(boxes[0].contains(c.told)) << boxes[0].toStdString();
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_TRUE(usable(*window));
  }
  // A refused run must queue no label for ZZSTATE, even with Add Label checked.
  EXPECT_EQ(dbfread("[r['NUMBER'] for r in t('Labels') if r['NUMBER'] == 'ZZSTATE']"), "");

  // To File over a file the user keeps: the failed run leaves it as it was and offers nothing.
  std::ofstream(dir.file("kept.rtf")) << "{\\rtf1 kept}";
  saveAs = QString::fromStdString(dir.file("kept.rtf"));
  boxes.clear();
  click(*window, "BtnToFile");
  // Only the error is shown: no question offers to load a file that was never written.
  EXPECT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(opened.isEmpty());
  EXPECT_EQ(testing_support::ReadWholeFile(dir.file("kept.rtf")), "{\\rtf1 kept}");
}

TEST_F(StatementWindowsTest, ADesktopWithoutAProgramForRtfIsToldSo) {
  const fs::path empty = dir.path() / "no-desktop";
  // Pointing the XDG variables at an empty folder leaves the desktop with no program registered
  // for RTF.
  fs::create_directories(empty);
  // An optional tells an unset variable from an empty one, so the restore at 526 unsets what was
  // unset.
  std::vector<std::pair<const char*, std::optional<std::string>>> saved;
  for (const char* v : {"XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_DIRS"}) {
    const char* value = std::getenv(v);
    saved.emplace_back(v, value ? std::optional<std::string>(value) : std::nullopt);
    ::setenv(v, empty.c_str(), 1);
  }
  auto window = open<TFrmPrintForms>();
  // The real opener is put back; the others stay caught.
  window->dialogs.openFile = defaultOpenFile;
  saveAs = QString::fromStdString(dir.file("letters.rtf"));
  click(*window, "BtnToFile");
  for (const auto& [v, value] : saved) value ? ::setenv(v, value->c_str(), 1) : ::unsetenv(v);
  // The load question comes first, so the missing-program message is the last box.
  EXPECT_EQ(boxes.back(), "A windows default application has not been defined for this document type.");
}

}  // namespace
}  // namespace billing
