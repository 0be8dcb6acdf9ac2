#include "billing/form_files_panel.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "platform/os/replacing_file.h"
#include "tests/file_bytes.h"
#include "tests/scratch_dir.h"
#include "timeentry/master_records_testing.h"

namespace billing {
namespace {
namespace fs = std::filesystem;
using company::FormFamily;
using timeentry_testing::ModalHand;
using Boxes = std::vector<QString>;  // texts of the message boxes seen

class FormFilesPanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    session.InstalledFolder = dir.path().string() + "/";
    session.CurrentUserLevel = 9;
    for (const char* file : {"Forms/Professional Invoice on Blank Paper.inv", "Forms/Service Invoice on Letterhead.inv",
                             "Forms/Mine.inv", "Forms/Statement on Company Letterhead.stm",
                             "Letters/Thank You.ltr", "Letters/past due.ltr", "Letters/Address Change.ltr"})
      put(file, file);
  }
  void put(const std::string& file, const std::string& text) {
    fs::create_directories((dir.path() / file).parent_path());
    ASSERT_EQ(os::replaceFileContents(dir.path() / file, text), 0);
  }
  // A panel in a window of its own, shown and active, whose designer records what it opens.
  std::unique_ptr<FormFilesPanel> panel(FormFamily family) {
    auto made = std::make_unique<FormFilesPanel>(family, session);
    made->setDesignerOpener([this](const company::FormFile& f) { designed.push_back(f.name); });
    made->show();
    activate(*made);
    return made;
  }
  static void activate(QWidget& window) {
    window.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
  }
  static QStringList items(FormFilesPanel& p) {
    QStringList result;
    if (auto* combo = p.findChild<QComboBox*>("CmBxForms"))
      for (int i = 0; i < combo->count(); ++i) result << combo->itemText(i);
    if (auto* list = p.findChild<QListWidget*>("CmBxForms"))
      for (int i = 0; i < list->count(); ++i) result << list->item(i)->text();
    return result;
  }
  static QString current(FormFilesPanel& p) {
    if (auto* combo = p.findChild<QComboBox*>("CmBxForms")) return combo->currentText();
    const QListWidgetItem* item = p.findChild<QListWidget*>("CmBxForms")->currentItem();
    return item ? item->text() : QString();
  }
  static void click(FormFilesPanel& p, const char* button) {
    QTest::mouseClick(p.findChild<QPushButton*>(button), Qt::LeftButton);
  }
  // The new-name dialog answered with `name` typed and OK; its texts are kept.
  void typeNewName(ModalHand& hand, const QString& name) {
    hand.then([this, name](QWidget* dialog) {
      dialogTexts = {dialog->windowTitle(), dialog->findChild<QLabel*>("Label1")->text(),
                     dialog->findChild<QLabel*>("Label2")->text()};
      QTest::keyClicks(dialog->findChild<QLineEdit*>("Edit1"), name);
      QTest::mouseClick(dialog->findChild<QPushButton*>("Button1"), Qt::LeftButton);
    });
  }
  testing_support::ScratchDir dir;
  company::Session session;
  std::vector<std::string> designed;
  QStringList dialogTexts;
};

TEST_F(FormFilesPanelTest, ListsEachFamilyAndSelectsTheRequestedFormOrTheFirst) {
  auto invoices = panel(FormFamily::Invoice);
  EXPECT_EQ(items(*invoices),
            QStringList({"Mine", "Professional Invoice on Blank Paper", "Service Invoice on Letterhead"}));
  EXPECT_EQ(current(*invoices), "Mine");
  invoices->listForms("Service Invoice on Letterhead");
  EXPECT_EQ(current(*invoices), "Service Invoice on Letterhead");
  invoices->listForms("No Such Form");
  EXPECT_EQ(current(*invoices), "Mine");

  auto letters = panel(FormFamily::Letter);
  EXPECT_EQ(items(*letters), QStringList({"Address Change", "past due", "Thank You"}));
  EXPECT_EQ(current(*letters), "Address Change");
  EXPECT_EQ(letters->findChild<QPushButton*>("BtnEditLayout")->text(), "Edit Form Letter...");

  fs::remove_all(dir.path() / "Letters");
  letters->listForms();
  EXPECT_TRUE(items(*letters).isEmpty());
  click(*letters, "BtnEditLayout");
  click(*letters, "Button2");
  EXPECT_TRUE(designed.empty()) << "an empty folder has no form to open";
}

TEST_F(FormFilesPanelTest, ANewFormIsACopyOfTheSelectedOneOpenedInTheDesigner) {
  auto letters = panel(FormFamily::Letter);
  letters->listForms("Thank You");
  ModalHand hand;
  typeNewName(hand, " Paid in Full ");
  click(*letters, "Button2");
  EXPECT_EQ(dialogTexts, QStringList({"New Form Letter",
                                      "This option will create a new form letter, using the selected form letter as "
                                      "the basis for the new form.  Select a unique name for the new form.",
                                      "New Letter Name:"}));
  EXPECT_EQ(testing_support::ReadWholeFile(dir.path() / "Letters/ Paid in Full .ltr"), "Letters/Thank You.ltr") << "blanks kept as typed";
  EXPECT_EQ(current(*letters), " Paid in Full ");
  EXPECT_EQ(designed, std::vector<std::string>{" Paid in Full "});
  EXPECT_TRUE(hand.boxes.empty());
}

TEST_F(FormFilesPanelTest, RefusesANameThatIsNotAPlainFileName) {
  const auto before = [this] {
    std::vector<fs::path> all;
    for (const auto& entry : fs::recursive_directory_iterator(dir.path())) all.push_back(entry.path());
    std::sort(all.begin(), all.end());
    return all;
  };
  const std::vector<fs::path> files = before();
  for (const auto& [family, error] : {std::pair{FormFamily::Statement, "Invalid Form Name."},
                                      std::pair{FormFamily::Letter, "Invalid Form Letter Name."}}) {
    auto forms = panel(family);
    for (const QString& name : {QString("   "), QString(".."), QString("../Escape"), QString("a/b"),
                                QString("a\\b")}) {
      ModalHand hand;
      typeNewName(hand, name);
      hand.thenBox();
      click(*forms, "Button2");
      EXPECT_EQ(hand.boxes, Boxes({error})) << name.toStdString();
    }
  }
  EXPECT_EQ(before(), files) << "nothing was written";
  EXPECT_TRUE(designed.empty());
}

TEST_F(FormFilesPanelTest, ANewFormNamedLikeAnExistingOneAsksBeforeReplacingIt) {
  auto invoices = panel(FormFamily::Invoice);
  invoices->listForms("Service Invoice on Letterhead");
  {
    ModalHand hand;
    typeNewName(hand, "MINE");
    hand.thenBox(QMessageBox::No);
    click(*invoices, "Button2");
    EXPECT_EQ(hand.boxes, Boxes({"A form named Mine already exists.  Do you want to replace it?"}));
    EXPECT_EQ(testing_support::ReadWholeFile(dir.path() / "Forms/Mine.inv"), "Forms/Mine.inv");
    EXPECT_TRUE(designed.empty());
  }
  ModalHand hand;
  typeNewName(hand, "MINE");
  hand.thenBox(QMessageBox::Yes);
  click(*invoices, "Button2");
  EXPECT_EQ(dialogTexts[0], "New Invoice Form");
  EXPECT_EQ(testing_support::ReadWholeFile(dir.path() / "Forms/Mine.inv"), "Forms/Service Invoice on Letterhead.inv");
  EXPECT_FALSE(fs::exists(dir.path() / "Forms/MINE.inv")) << "one file, not two differing in case";
  EXPECT_EQ(items(*invoices).size(), 3);
  EXPECT_EQ(designed, std::vector<std::string>{"Mine"});
}

TEST_F(FormFilesPanelTest, DeletesTheSelectedFormOnlyWhenConfirmed) {
  auto statements = panel(FormFamily::Statement);
  const fs::path file = dir.path() / "Forms/Statement on Company Letterhead.stm";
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
  const auto edit = [](FormFilesPanel& p) {
    ModalHand hand;
    hand.thenBox();
    p.findChild<QPushButton*>("BtnEditLayout")->click();
    return hand.boxes;
  };
  for (const int level : {8, 9}) {
    session.CurrentUserLevel = level;
    designed.clear();
    auto invoices = panel(FormFamily::Invoice);
    invoices->listForms("Service Invoice on Letterhead");
    EXPECT_EQ(edit(*invoices), Boxes({invoiceWarning}));
    activate(*invoices);  // back from the warning
    QTest::keyClick(invoices->findChild<QComboBox*>("CmBxForms"), Qt::Key_U,
                    Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    EXPECT_EQ(invoices->systemFormEditUnlocked(), level == 9);
    EXPECT_EQ(edit(*invoices), level == 9 ? Boxes() : Boxes({invoiceWarning})) << level;
    EXPECT_EQ(designed, level == 9 ? std::vector<std::string>{"Service Invoice on Letterhead"}
                                   : std::vector<std::string>{});
  }

  auto statements = panel(FormFamily::Statement);
  QTest::keyClick(statements.get(), Qt::Key_U, Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
  EXPECT_EQ(edit(*statements),
            Boxes({"The selected form is a default system form and cannot be edited.  To design your own "
                         "statement form layout, choose the Create New Form button."}));
  EXPECT_EQ(designed, std::vector<std::string>{"Service Invoice on Letterhead"});
}

TEST_F(FormFilesPanelTest, AFormWhoseFileWentMissingIsNamedInAWarning) {
  auto letters = panel(FormFamily::Letter);
  const fs::path file = dir.path() / "Letters/past due.ltr";
  fs::remove(file);
  ModalHand hand;
  hand.thenBox();
  letters->editLayout("past due");
  EXPECT_EQ(hand.boxes, Boxes({QString::fromStdString(file.string()) +
                                     " missing.  This form letter should be removed."}));
  EXPECT_TRUE(designed.empty());

  // A double click on a letter opens it.
  auto* list = letters->findChild<QListWidget*>("CmBxForms");
  const QListWidgetItem* thanks = list->item(2);
  const QPoint at = list->visualItemRect(thanks).center();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);  // a double click's first press
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
  EXPECT_EQ(designed, std::vector<std::string>{"Thank You"});
}

}  // namespace
}  // namespace billing
