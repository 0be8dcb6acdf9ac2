/*
 * Drives TInputDialog through its modes with simulated keys and clicks, checking captions, labels,
 * widths, masking, length limits and results. Widgets looks the form's controls up by object name
 * after each show. legalWords supplies custom terms, so the tests see captions built from them
 * rather than fixed words.
 */
#include "ui/input_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

using ui::TInputDialog;

// The dialog's widgets by their names, as the layout gives them.
struct Widgets {
  // Looked up after show, by which time FormActivate has laid the form out for its Tag.
  explicit Widgets(QDialog& d)
      : Label1(d.findChild<QLabel*>("Label1")), Label2(d.findChild<QLabel*>("Label2")),
        InputEdit(d.findChild<QLineEdit*>("InputEdit")), Edit1(d.findChild<QLineEdit*>("Edit1")),
        OKBtn(d.findChild<QPushButton*>("OKBtn")), CancelBtn(d.findChild<QPushButton*>("CancelBtn")) {}
  QLabel *Label1, *Label2;
  QLineEdit *InputEdit, *Edit1;
  QPushButton *OKBtn, *CancelBtn;
};

company::Terminology legalWords() {
  company::Terminology terms;
  terms.TermProject = "Case";
  terms.TermTimekeeper = "Lawyer";
  terms.TermActivity = "Task";
  return terms;
}

TEST(InputDialogTest, EachCodeModeAsksInTheUsersWords) {
  struct Case {
    int tag;
    const char* caption;
    const char* label;
    int width;
  };
  const Case cases[] = {
      {TInputDialog::NewProject, "Add New Case", "New Case Code:", 150},
      {TInputDialog::NewTimekeeper, "Add Lawyer Member", "New Lawyer ID:", 150},
      {TInputDialog::NewActivity, "Add New Task", "New Task Code:", 205},
  };
  // A fresh dialog per case, since each show lays out only its own Tag.
  for (const Case& c : cases) {
    TInputDialog dialog(legalWords());
    dialog.Tag = c.tag;
    dialog.show();
    Widgets form(dialog);
    EXPECT_EQ(dialog.windowTitle(), c.caption);
    EXPECT_EQ(form.Label1->text(), c.label);
    EXPECT_EQ(form.InputEdit->width(), c.width);
    EXPECT_FALSE(form.Edit1->isVisible());
    EXPECT_EQ(form.InputEdit->echoMode(), QLineEdit::Normal);
    // Typing 39 characters leaves the first 20: the nine of the prefix and eleven x.
    QTest::keyClicks(form.InputEdit, "cap-2024/" + QString(30, 'x'));
    EXPECT_EQ(form.InputEdit->text(), "cap-2024/" + QString(11, 'x')) << "at most 20 characters";
    QTest::mouseClick(form.OKBtn, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted) << c.tag;
    EXPECT_EQ(dialog.InputText(), "cap-2024/" + std::string(11, 'x'));
  }
  // The activity mode also widens the dialog to 300 pixels.
  TInputDialog wide(legalWords());
  wide.Tag = TInputDialog::NewActivity;
  wide.show();
  EXPECT_EQ(wide.width(), 300);
}

// Whoever watches the dialog appear (the program's log of its dialogs) reads its own caption.
TEST(InputDialogTest, TheCaptionIsSetBeforeTheDialogShows) {
  // Records each TInputDialog's title at its Show event; returning false lets the event through.
  struct ShownTitles : QObject {
    QStringList titles;
    bool eventFilter(QObject* watched, QEvent* event) override {
      if (event->type() == QEvent::Show && dynamic_cast<TInputDialog*>(watched))
        titles << static_cast<QWidget*>(watched)->windowTitle();
      return false;
    }
  } watcher;
  qApp->installEventFilter(&watcher);
  // The expected list is in loop order, and each title must already be the mode's caption when
  // Show arrives, which holds only because setVisible lays out before QDialog shows.
  for (int tag : {TInputDialog::FirstPassword, TInputDialog::ChangePassword, TInputDialog::NewTimekeeper}) {
    TInputDialog dialog(legalWords());
    dialog.Tag = tag;
    dialog.show();
  }
  qApp->removeEventFilter(&watcher);
  EXPECT_EQ(watcher.titles, (QStringList{"Choose a Password", "Change Password", "Add Lawyer Member"}));
}

TEST(InputDialogTest, AnEmptyCodeTurnsOkIntoCancel) {
  for (int tag : {1, 2, 3}) {
    TInputDialog dialog(legalWords());
    dialog.Tag = tag;
    dialog.show();
    // Return presses the default OK button; with nothing typed it rejects and the dialog closes.
    QTest::keyClick(Widgets(dialog).InputEdit, Qt::Key_Return);  // OK is the default button
    EXPECT_EQ(dialog.result(), QDialog::Rejected) << tag;
    EXPECT_FALSE(dialog.isVisible());
  }
}

TEST(InputDialogTest, ThePasswordModeMasksAndUpperCasesBothInputs) {
  TInputDialog dialog(legalWords());
  dialog.Tag = TInputDialog::ChangePassword;
  dialog.show();
  Widgets form(dialog);
  EXPECT_EQ(dialog.windowTitle(), "Change Password");
  EXPECT_EQ(form.Label1->text(), "Current Password");
  EXPECT_EQ(form.Label2->text(), "New Password");
  EXPECT_TRUE(form.Edit1->isVisible());
  EXPECT_TRUE(form.Label2->isVisible());
  EXPECT_EQ(form.InputEdit->echoMode(), QLineEdit::Password);
  EXPECT_EQ(form.Edit1->echoMode(), QLineEdit::Password);
  // 40 is the form's length for Edit1, which passwordInput copies to InputEdit.
  EXPECT_EQ(form.Edit1->maxLength(), 40);
  // The thirteen-character phrase repeated four times gives 52 characters, cut to 40 to fill the
  // limit exactly.
  const QString longest = QString("old password ").repeated(4).left(40);  // as long as a password may be
  QTest::keyClicks(form.InputEdit, longest);
  QTest::keyClicks(form.Edit1, "new pass");
  QTest::mouseClick(form.OKBtn, Qt::LeftButton);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  // Both inputs come back upper-cased, as the textEdited handler rewrote them while they were
  // typed.
  EXPECT_EQ(dialog.InputText(), longest.toUpper().toStdString());
  EXPECT_EQ(dialog.NewPasswordText(), "NEW PASS");

  // An empty current password is an answer too.
  TInputDialog empty(legalWords());
  empty.Tag = TInputDialog::ChangePassword;
  empty.show();
  QTest::mouseClick(Widgets(empty).OKBtn, Qt::LeftButton);
  EXPECT_EQ(empty.result(), QDialog::Accepted);
}

TEST(InputDialogTest, AnUnknownModeSaysSo) {
  TInputDialog dialog(legalWords());
  dialog.Tag = 7;
  QString shown;
  // A zero timer runs once the message box's own event loop starts, reads its text and closes it,
  // so the modal box does not block show().
  QTimer::singleShot(0, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      shown = box->text();
      box->accept();
    }
  });
  dialog.show();
  EXPECT_EQ(shown, "Error Using Input Dialog.");
  // The dialog still opens after the message, so Cancel closes it with a rejected result.
  QTest::mouseClick(Widgets(dialog).CancelBtn, Qt::LeftButton);
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

}  // namespace
