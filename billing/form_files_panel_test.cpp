/*
 * Drives FormFilesPanel against a scratch installed folder that SetUp seeds with three invoice
 * forms, one statement and three letters, each a serialized Form titled with its own path. Modal
 * windows are answered by ModalHand handlers queued in the order they are expected to appear.
 * typeNewName fills in the new-name dialog, thenBox picks a message-box button, and answer accepts
 * a box or records and closes a designer. hand.boxes collects the texts of the boxes seen, while
 * designed and designerData record what each designer showed.
 */
#include "billing/form_files_panel.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "platform/os/replacing_file.h"
#include "report/designer/designer_testing.h"
#include "report/forms/form_file.h"
#include "report/forms/shipped_forms.h"
#include "tests/file_bytes.h"
#include "tests/modal_hand.h"
#include "tests/scratch_dir.h"

namespace billing {
namespace {
namespace fs = std::filesystem;
using company::FormFamily;
using testing_support::ModalHand;
using Boxes = std::vector<QString>;  // texts of the message boxes seen

class FormFilesPanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    session.InstalledFolder = dir.path();
    // Level 9 is the level the unlock test accepts; level 8 is refused.
    session.CurrentUserLevel = 9;
    // "past due" is lower case so the letter list shows a sort that ignores case: Address Change,
    // past due, Thank You.
    for (const char* file : {"Forms/Professional Invoice on Blank Paper.inv", "Forms/Service Invoice on Letterhead.inv",
                             "Forms/Mine.inv", "Forms/Statement on Company Letterhead.stm", "Letters/Thank You.ltr",
                             "Letters/past due.ltr", "Letters/Address Change.ltr"}) {
      report::forms::Form form;
      form.title = file;
      put(file, report::forms::SerializeForm(form));
    }
  }
  void put(const std::string& file, const std::string& text) {
    fs::create_directories((dir.path() / file).parent_path());
    // replaceFileContents gives 0 on success; an ASSERT in a void helper ends only put, not the
    // test.
    ASSERT_EQ(os::replaceFileContents(dir.path() / file, text), 0);
  }
  // A panel in a window of its own, shown and active.
  std::unique_ptr<FormFilesPanel> panel(FormFamily family) {
    // The panel has no parent, so it is its own top-level window, which the window-wide unlock
    // shortcut needs to be active.
    auto made = std::make_unique<FormFilesPanel>(family, session);
    made->show();
    activate(*made);
    return made;
  }
  static void activate(QWidget& window) {
    window.activateWindow();
    // Keyboard input reaches the panel only once its window is active; an EXPECT lets the test go
    // on and still report a failure.
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
  }
  static QStringList items(FormFilesPanel& p) {
    QStringList result;
    // Both widget kinds share the object name "CmBxForms"; only one exists, so at most one branch
    // adds items.
    if (auto* combo = p.findChild<QComboBox*>("CmBxForms"))
      for (int i = 0; i < combo->count(); ++i) result << combo->itemText(i);
    if (auto* list = p.findChild<QListWidget*>("CmBxForms"))
      for (int i = 0; i < list->count(); ++i) result << list->item(i)->text();
    return result;
  }
  static QString current(FormFilesPanel& p) {
    if (auto* combo = p.findChild<QComboBox*>("CmBxForms")) return combo->currentText();
    // A letter list with no current item reads as an empty string.
    const QListWidgetItem* item = p.findChild<QListWidget*>("CmBxForms")->currentItem();
    return item ? item->text() : QString();
  }
  static void click(FormFilesPanel& p, const char* button) {
    // Buttons are found by object name: BtnEditLayout edits, Button2 makes a new form, Button1
    // deletes.
    QTest::mouseClick(p.findChild<QPushButton*>(button), Qt::LeftButton);
  }
  // The next modal window answered: a message box with OK, the designer looked at and closed.
  void answer(ModalHand& hand) {
    hand.then([this](QWidget* modal) {
      // Message boxes are just accepted; any other modal window is taken to be the designer.
      if (auto* box = qobject_cast<QMessageBox*>(modal)) return box->accept();
      designed.push_back(modal->windowTitle());
      const auto* tree = modal->findChild<QTreeWidget*>("TreeFields");
      designerData.clear();
      // The tree's null check sits in the loop condition, so a designer without TreeFields records
      // no data; clearing first keeps only the last designer's list.
      for (int i = 0; tree && i < tree->topLevelItemCount(); ++i) designerData << tree->topLevelItem(i)->text(0);
      // Closing the designer ends its exec, and control returns to editLayout.
      modal->close();
    });
  }
  std::string bytes(const std::string& file) const { return testing_support::ReadWholeFile(dir.path() / file); }
  // The new-name dialog answered with `name` typed and OK; its texts are kept.
  void typeNewName(ModalHand& hand, const QString& name) {
    hand.then([this, name](QWidget* dialog) {
      // The dialog's title and both labels are kept before anything is typed.
      dialogTexts = {dialog->windowTitle(), dialog->findChild<QLabel*>("Label1")->text(),
                     dialog->findChild<QLabel*>("Label2")->text()};
      // The name goes into Edit1 and Button1 is the dialog's OK.
      QTest::keyClicks(dialog->findChild<QLineEdit*>("Edit1"), name);
      QTest::mouseClick(dialog->findChild<QPushButton*>("Button1"), Qt::LeftButton);
    });
  }
  testing_support::ScratchDir dir;
  company::Session session;
  std::vector<QString> designed;  // titles of the designers opened
  QStringList designerData;       // the connections the last one listed
  QStringList dialogTexts;
};

TEST_F(FormFilesPanelTest, ListsEachFamilyAndSelectsTheRequestedFormOrTheFirst) {
  auto invoices = panel(FormFamily::Invoice);
  EXPECT_EQ(items(*invoices),
            QStringList({"Mine", "Professional Invoice on Blank Paper", "Service Invoice on Letterhead"}));
  EXPECT_EQ(current(*invoices), "Mine");
  invoices->listForms("Service Invoice on Letterhead");
  EXPECT_EQ(current(*invoices), "Service Invoice on Letterhead");
  // An unknown name falls back to the first form.
  invoices->listForms("No Such Form");
  EXPECT_EQ(current(*invoices), "Mine");

  auto letters = panel(FormFamily::Letter);
  EXPECT_EQ(items(*letters), QStringList({"Address Change", "past due", "Thank You"}));
  EXPECT_EQ(current(*letters), "Address Change");
  EXPECT_EQ(letters->findChild<QPushButton*>("BtnEditLayout")->text(), "Edit Form Letter...");

  // With the letters folder gone the list is empty, so neither edit nor new opens anything: no
  // box, no dialog, no designer.
  fs::remove_all(dir.path() / "Letters");
  letters->listForms();
  EXPECT_TRUE(items(*letters).isEmpty());
  ModalHand hand;
  click(*letters, "BtnEditLayout");
  click(*letters, "Button2");
  EXPECT_TRUE(hand.boxes.empty());
  EXPECT_TRUE(designed.empty()) << "an empty folder has no form to open";
}

TEST_F(FormFilesPanelTest, ANewFormIsACopyOfTheSelectedOneOpenedInTheDesignerWithTheWindowsData) {
  auto letters = panel(FormFamily::Letter);
  designer_testing::MemoryRows clients{{"NAME"}, {}};
  // The module offers one connection, CXNClient, which the designer lists in its TreeFields tree.
  letters->setDataModule([&clients] { return report::designer::DesignerData{{{"CXNClient", &clients}}, {}, nullptr}; });
  letters->listForms("Thank You");
  ModalHand hand;
  // The new-name dialog comes first, then the designer that opens the copy, so the handlers are
  // queued in that order.
  typeNewName(hand, " Paid in Full ");
  answer(hand);
  click(*letters, "Button2");
  EXPECT_EQ(dialogTexts, QStringList({"New Form Letter",
                                      "This option will create a new form letter, using the selected form letter as "
                                      "the basis for the new form.  Select a unique name for the new form.",
                                      "New Letter Name:"}));
  EXPECT_EQ(bytes("Letters/ Paid in Full .ltr"), bytes("Letters/Thank You.ltr")) << "blanks kept as typed";
  EXPECT_EQ(current(*letters), " Paid in Full ");
  // The title is "Form Designer - " followed by the name as typed, hence the two spaces.
  EXPECT_EQ(designed, std::vector<QString>{"Form Designer -  Paid in Full "});
  EXPECT_EQ(designerData, QStringList{"CXNClient"});
  EXPECT_TRUE(hand.boxes.empty());

  // A data module that cannot open its tables opens no designer.
  letters->setDataModule([] { return std::nullopt; });
  // The module now gives nullopt, so no second designer is recorded.
  letters->editLayout("Thank You");
  EXPECT_EQ(designed.size(), 1u);
}

TEST_F(FormFilesPanelTest, RefusesANameThatIsNotAPlainFileName) {
  // Every path under the folder, sorted so the before-and-after comparison doesn't depend on
  // iteration order.
  const auto all = [this] {
    std::vector<fs::path> found;
    for (const auto& entry : fs::recursive_directory_iterator(dir.path())) found.push_back(entry.path());
    std::sort(found.begin(), found.end());
    return found;
  };
  const std::vector<fs::path> before = all();
  for (const auto& [family, error] : {std::pair{FormFamily::Statement, "Invalid Form Name."},
                                      std::pair{FormFamily::Letter, "Invalid Form Letter Name."}}) {
    auto forms = panel(family);
    // Blanks only, a parent reference, and both kinds of separator: each must give exactly one box
    // with the family's own error text.
    for (const QString& name : {QString("   "), QString(".."), QString("../Escape"), QString("a/b"), QString("a\\b")}) {
      ModalHand hand;
      typeNewName(hand, name);
      answer(hand);
      click(*forms, "Button2");
      // The queued answer handler accepts the error box; no designer is ever reached.
      EXPECT_EQ(hand.boxes, Boxes({error})) << name.toStdString();
    }
  }
  EXPECT_EQ(all(), before) << "nothing was written";
  EXPECT_TRUE(designed.empty());
}

TEST_F(FormFilesPanelTest, ANewFormNamedLikeAnExistingOneAsksBeforeReplacingIt) {
  auto invoices = panel(FormFamily::Invoice);
  invoices->listForms("Service Invoice on Letterhead");
  const std::string mine = bytes("Forms/Mine.inv");
  {
    ModalHand hand;
    // "MINE" matches the existing Mine form regardless of case; answering No leaves Mine.inv byte
    // for byte and opens nothing.
    typeNewName(hand, "MINE");
    hand.thenBox(QMessageBox::No);
    click(*invoices, "Button2");
    EXPECT_EQ(hand.boxes, Boxes({"A form named Mine already exists.  Do you want to replace it?"}));
    EXPECT_EQ(bytes("Forms/Mine.inv"), mine);
    EXPECT_TRUE(designed.empty());
  }
  ModalHand hand;
  typeNewName(hand, "MINE");
  hand.thenBox(QMessageBox::Yes);
  answer(hand);
  click(*invoices, "Button2");
  EXPECT_EQ(dialogTexts[0], "New Invoice Form");
  // After Yes, Mine.inv holds a copy of the selected Service Invoice, and the list still has three
  // forms.
  EXPECT_EQ(bytes("Forms/Mine.inv"), bytes("Forms/Service Invoice on Letterhead.inv"));
  EXPECT_FALSE(fs::exists(dir.path() / "Forms/MINE.inv")) << "one file, not two differing in case";
  EXPECT_EQ(items(*invoices).size(), 3);
  EXPECT_EQ(designed, std::vector<QString>{"Form Designer - Mine"});
}

TEST_F(FormFilesPanelTest, DeletesTheSelectedFormOnlyWhenConfirmed) {
  auto statements = panel(FormFamily::Statement);
  const fs::path file = dir.path() / "Forms/Statement on Company Letterhead.stm";
  // No first, then Yes: after Yes the only statement, a system form, is gone and the list is
  // empty.
  for (const auto button : {QMessageBox::No, QMessageBox::Yes}) {
    ModalHand hand;
    hand.thenBox(button);
    click(*statements, "Button1");
    EXPECT_EQ(hand.boxes, Boxes({"Delete Statement Form: Statement on Company Letterhead?"}));
    EXPECT_EQ(fs::exists(file), button == QMessageBox::No) << "system files are deleted too";
  }
  EXPECT_TRUE(items(*statements).isEmpty());
}

TEST_F(FormFilesPanelTest, SystemFormsRefuseEditingAndTheUnlockNeedsTheHighestLevel) {
  const QString invoiceWarning =
      "The selected form is a default system form and cannot be edited.  To design your own invoice form layout, "
      "choose the Create New Form button.";
  const auto edit = [this](FormFilesPanel& p) {
    ModalHand hand;
    answer(hand);
    // The lambda queues an answer so that a designer that does open is recorded and closed, and it
    // returns the boxes seen.
    p.findChild<QPushButton*>("BtnEditLayout")->click();
    return hand.boxes;
  };
  for (const int level : {8, 9}) {
    session.CurrentUserLevel = level;
    designed.clear();
    auto invoices = panel(FormFamily::Invoice);
    invoices->listForms("Service Invoice on Letterhead");
    EXPECT_EQ(edit(*invoices), Boxes({invoiceWarning}));
    // The warning box took the activation, and the window-wide shortcut needs the window active
    // again.
    activate(*invoices);  // back from the warning
    // The keys go to the drop-down inside the window; the WindowShortcut context still catches
    // them.
    QTest::keyClick(invoices->findChild<QComboBox*>("CmBxForms"), Qt::Key_U,
                    Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    EXPECT_EQ(invoices->systemFormEditUnlocked(), level == 9);
    EXPECT_EQ(edit(*invoices), level == 9 ? Boxes() : Boxes({invoiceWarning})) << level;
    EXPECT_EQ(designed, level == 9 ? std::vector<QString>{"Form Designer - Service Invoice on Letterhead"}
                                   : std::vector<QString>{});
  }

  // Statements are not unlockable, so the shortcut does nothing and the only designer recorded is
  // the one from the level 9 pass.
  auto statements = panel(FormFamily::Statement);
  QTest::keyClick(statements.get(), Qt::Key_U, Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
  EXPECT_EQ(edit(*statements),
            Boxes({"The selected form is a default system form and cannot be edited.  To design your own "
                   "statement form layout, choose the Create New Form button."}));
  EXPECT_EQ(designed.size(), 1u);
}

TEST_F(FormFilesPanelTest, AMissingOrDamagedFileIsNamedInAWarning) {
  // A file cut off in the middle of its JSON, so opening it in the designer fails with a message
  // that names the file.
  put("Letters/Broken.ltr", "{\"format\": \"Corrindel form\", \"version\": ");
  auto letters = panel(FormFamily::Letter);
  const fs::path missing = dir.path() / "Letters/past due.ltr";
  // The file is removed after the panel listed it, so it is still offered and fails the
  // regular-file check with its full path.
  fs::remove(missing);
  for (const std::string name : {"past due", "Broken"}) {
    ModalHand hand;
    answer(hand);
    letters->editLayout(name);
    ASSERT_EQ(hand.boxes.size(), 1u);
    if (name == "past due")
      EXPECT_EQ(hand.boxes[0],
                QString::fromStdString(missing.string()) + " missing.  This form letter should be removed.");
    else
      EXPECT_TRUE(hand.boxes[0].contains("Broken.ltr")) << hand.boxes[0].toStdString();
  }
  EXPECT_TRUE(designed.empty());

  // A double click on a letter opens it.
  auto* list = letters->findChild<QListWidget*>("CmBxForms");
  // Sorted ignoring case, the letters are Address Change, Broken, past due, Thank You, so item 3
  // is Thank You.
  const QPoint at = list->visualItemRect(list->item(3)).center();
  ModalHand hand;
  answer(hand);
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);  // a double click's first press
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
  EXPECT_EQ(designed, std::vector<QString>{"Form Designer - Thank You"});
}

TEST_F(FormFilesPanelTest, TheShippedFormsAreTheFamiliesSystemForms) {
  fs::remove_all(dir.path() / "Forms");
  fs::remove_all(dir.path() / "Letters");
  // The seeded forms are replaced by the shipped ones; the invoice and statement families must
  // list exactly their system forms, sorted.
  report::forms::WriteShippedForms(dir.path());
  for (const FormFamily family : {FormFamily::Invoice, FormFamily::Statement}) {
    std::vector<std::string> system = company::FamilyTexts(family).systemForms;
    std::sort(system.begin(), system.end());
    auto forms = panel(family);
    QStringList expected;
    for (const std::string& name : system) expected << QString::fromStdString(name);
    EXPECT_EQ(items(*forms), expected);
    ModalHand hand;
    answer(hand);
    click(*forms, "BtnEditLayout");
    // The first listed form is a system form, so editing it gives exactly one warning.
    EXPECT_EQ(hand.boxes.size(), 1u) << "a system form is refused";
  }
  auto letters = panel(FormFamily::Letter);
  EXPECT_GE(items(*letters).size(), 3);
  ModalHand hand;
  answer(hand);
  click(*letters, "BtnEditLayout");
  // Letters have no refused forms here, so the first letter opens without a box.
  EXPECT_TRUE(hand.boxes.empty());
  EXPECT_EQ(designed, std::vector<QString>{"Form Designer - " + items(*letters)[0]});
}

}  // namespace
}  // namespace billing
