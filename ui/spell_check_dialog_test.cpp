/*
 * Drives CheckSpelling with real editors and the shared checker, answering each modal dialog from
 * a timer. Answers polls every 5 ms for the active modal widget and records the editor's selected
 * text, or the title of any other box. It then plays the next scripted act. The fixture points
 * XDG_CONFIG_HOME at a scratch folder for the whole suite, so the user word list is written there,
 * not in the real settings.
 */
#include "ui/spell_check_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>
#include <deque>
#include <functional>

#include "tests/scratch_dir.h"
#include "ui/spell_checker.h"

namespace {

using Act = std::function<void(QDialog&)>;

void click(QDialog& dialog, const char* button) {
  auto* target = dialog.findChild<QPushButton*>(button);
  // Pressing a missing or disabled button fails the test instead of doing nothing.
  ASSERT_TRUE(target && target->isEnabled()) << button;
  QTest::mouseClick(target, Qt::LeftButton);
}
Act press(const char* button) {
  return [button](QDialog& d) { click(d, button); };
}
// Picks a suggestion with the mouse, then presses the button.
Act pick(const QString& suggestion, const char* button) {
  return [suggestion, button](QDialog& d) {
    auto* list = d.findChild<QListWidget*>("Suggestions");
    const QList<QListWidgetItem*> items = list->findItems(suggestion, Qt::MatchExactly);
    ASSERT_FALSE(items.isEmpty()) << suggestion.toStdString();
    // Clicking the item's centre makes it current, which fills Change to; the next line checks
    // that it did.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(items[0]).center());
    EXPECT_EQ(d.findChild<QLineEdit*>("ChangeTo")->text(), suggestion);
    click(d, button);
  };
}

// Answers each spelling dialog that opens with the next act, and records the word the
// editor had selected at that moment. A dialog beyond the script is cancelled.
class Answers {
 public:
  Answers(std::function<QString()> selected, std::deque<Act> acts) : selected_(std::move(selected)), acts_(acts) {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      // The timer keeps firing, so a dialog that is not yet shown is caught on a later tick.
      if (!dialog || !dialog->isVisible()) return;
      shown.append(dynamic_cast<ui::SpellCheckDialog*>(dialog) ? selected_() : "another box: " + dialog->windowTitle());
      // A dialog beyond the script is rejected, which CheckSpelling reads as Cancel.
      if (acts_.empty()) return dialog->reject();
      const Act act = acts_.front();
      acts_.pop_front();
      act(*dialog);
    });
    timer_.start(5);
  }
  QStringList shown;

 private:
  std::function<QString()> selected_;
  std::deque<Act> acts_;
  QTimer timer_;
};

class SpellCheckDialogTest : public ::testing::Test {
 protected:
  // The shared checker reads the user's words from this process's settings folder.
  static void SetUpTestSuite() {
    config_ = new testing_support::ScratchDir;
    // Set before any test creates the shared checker. That checker is static, created once per
    // process and kept for the rest of the suite.
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(config_->path().string()));
  }
  static void TearDownTestSuite() {
    delete config_;
    config_ = nullptr;
  }
  static std::filesystem::path userWords() { return config_->path() / "Corrindel" / "CUSTOMDic.DIC"; }

  template <class Editor>
  bool check(Editor& editor, std::deque<Act> acts) {
    // Replaced by each call, so shown() reports only the last check.
    answers_ = std::make_unique<Answers>([&editor] { return editor.textCursor().selectedText(); }, std::move(acts));
    return ui::CheckSpelling(nullptr, &editor, "Spell Checker");
  }
  QStringList shown() const { return answers_->shown; }

 private:
  static inline testing_support::ScratchDir* config_ = nullptr;
  std::unique_ptr<Answers> answers_;
};

TEST_F(SpellCheckDialogTest, ChangeKeepsTheWordsFormattingAndCanBeUndone) {
  QTextEdit note;
  note.setHtml("<p>Met with <b>clent</b> about the <i>indemnitor</i> clause.</p>");
  note.document()->setModified(false);
  EXPECT_TRUE(check(note, {pick("client", "BtnChange")}));
  // Only "clent" is asked; "indemnitor" passes.
  EXPECT_EQ(shown(), QStringList{"clent"}) << "the legal word passes";
  EXPECT_EQ(note.toPlainText(), "Met with client about the indemnitor clause.");
  QTextCursor inWord(note.document());
  inWord.setPosition(QString("Met with c").size());
  EXPECT_EQ(inWord.charFormat().fontWeight(), QFont::Bold);
  inWord.setPosition(QString("Met with client a").size());
  EXPECT_NE(inWord.charFormat().fontWeight(), QFont::Bold);
  EXPECT_TRUE(note.document()->isModified());
  note.undo();
  EXPECT_EQ(note.toPlainText(), "Met with clent about the indemnitor clause.");
}

TEST_F(SpellCheckDialogTest, ChangeAllChangesTheLaterOnesUnasked) {
  QPlainTextEdit note;
  note.setPlainText("Drafted teh memo.\nReviewed teh brief and teh exhibits; thier reply.");
  // The second act types "our" and presses Return, which acts because Change becomes the default
  // button once the text differs. The last two "teh" are changed unasked.
  EXPECT_TRUE(check(note, {pick("the", "BtnChangeAll"), [](QDialog& d) {
                             auto* changeTo = d.findChild<QLineEdit*>("ChangeTo");
                             changeTo->selectAll();
                             QTest::keyClicks(changeTo, "our");
                             QTest::keyClick(changeTo, Qt::Key_Return);  // Enter changes
                           }}));
  EXPECT_EQ(shown(), (QStringList{"teh", "thier"}));
  EXPECT_EQ(note.toPlainText(), "Drafted the memo.\nReviewed the brief and the exhibits; our reply.");
}

TEST_F(SpellCheckDialogTest, IgnoreAllLastsForTheRunAndIgnoreOnceForOneWord) {
  QPlainTextEdit note;
  note.setPlainText("Zqxw filed; Zqxw served. Frst call, frst email.");
  // The second Zqxw is not asked because of Ignore All; Frst and frst are each asked, because
  // Ignore Once covers one occurrence.
  EXPECT_TRUE(check(note, {press("BtnIgnoreAll"), press("BtnIgnoreOnce"), press("BtnIgnoreOnce")}));
  EXPECT_EQ(shown(), (QStringList{"Zqxw", "Frst", "frst"}));
  EXPECT_FALSE(note.document()->isModified());

  QPlainTextEdit later;
  later.setPlainText("Zqxw again.");
  // Ignore All is held by the shared checker, so it still applies to a later check in the same
  // process.
  EXPECT_TRUE(check(later, {}));
  EXPECT_TRUE(shown().isEmpty());
}

TEST_F(SpellCheckDialogTest, AddToDictionaryKeepsTheWordInTheUsersList) {
  QPlainTextEdit note;
  note.setPlainText("Called Vantrobel; Vantrobel agreed.");
  EXPECT_TRUE(check(note, {press("BtnAdd")}));
  EXPECT_EQ(shown(), QStringList{"Vantrobel"});
  // A fresh checker reads the user list from disk, so this proves the word was saved.
  EXPECT_TRUE(ui::SpellChecker(ui::DefaultSpellingFiles()).isCorrect("Vantrobel"));
  EXPECT_TRUE(std::filesystem::exists(userWords()));
}

TEST_F(SpellCheckDialogTest, CancelStopsAndLeavesTheRest) {
  QTextEdit note;
  note.setPlainText("Frist draft, secnd draft, thrid draft.");
  EXPECT_FALSE(check(note, {press("BtnIgnoreOnce"), press("BtnCancel")}));
  EXPECT_EQ(shown(), (QStringList{"Frist", "secnd"}));
  EXPECT_EQ(note.toPlainText(), "Frist draft, secnd draft, thrid draft.");

  // Escape closes the dialog as Cancel, so only the first misspelt word is asked.
  EXPECT_FALSE(check(note, {[](QDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }}));
  EXPECT_EQ(shown(), QStringList{"Frist"});
}

TEST_F(SpellCheckDialogTest, NothingMisspeltShowsNoDialog) {
  QTextEdit note;
  // Words with digits, the abbreviation and the e-mail address are passed without asking.
  note.setPlainText("The client's 3rd NDA was signed on 12/01; e-mail bob@exmpl.com.\n\nPrebill sent.");
  EXPECT_TRUE(check(note, {}));
  EXPECT_TRUE(shown().isEmpty());
  EXPECT_FALSE(note.document()->isModified());
}

}  // namespace
