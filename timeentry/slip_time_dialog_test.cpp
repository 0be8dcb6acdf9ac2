/*
 * Tests TFrmSlipTimeInput: how the span of two times is shown, the refusal of a negative span on
 * OK, the clearing of hours on Cancel, and how typed hours are read under different decimal and
 * thousands separators. The second test changes data::DefaultFormatSettings for each case and then
 * restores the saved settings.
 */
#include "timeentry/slip_time_dialog.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>
#include <gtest/gtest.h>

#include "platform/data/date_time.h"

namespace timeentry {
namespace {

// Types a time of day into a picker as a user does: section by section.
void typeTime(QTimeEdit* picker, const QTime& time) {
  picker->setFocus();
  picker->setSelectedSection(QDateTimeEdit::HourSection);
  // setTime emits timeChanged exactly as typed digits would, so the dialog recomputes the hours.
  picker->setTime(time);
}

TEST(SlipTimeDialog, TheSpanOfTwoTimesIsShownAndANegativeOneRefused) {
  TFrmSlipTimeInput dialog;
  dialog.SetSlipTimes("9:00:00 AM", "not a time", "0.50");
  auto* begin = dialog.findChild<QTimeEdit*>("BegTime");
  auto* end = dialog.findChild<QTimeEdit*>("EndTime");
  auto* hours = dialog.findChild<QLineEdit*>("EdHours");
  EXPECT_EQ(begin->time(), QTime(9, 0));
  EXPECT_EQ(hours->text(), "0.50") << "the hours box's text until a time changes";
  // The picker keeps its starting time of 00:00 because the end text is not a valid time.
  EXPECT_EQ(end->time(), QTime(0, 0)) << "an invalid stored time leaves the picker as it was";

  typeTime(end, QTime(10, 20));
  // 9:00 to 10:20 is 80 minutes, and 80 / 60 = 1.333, shown as 1.33.
  EXPECT_EQ(hours->text(), "1.33");
  EXPECT_EQ(dialog.EndText(), "10:20:00 AM");
  EXPECT_EQ(dialog.BeginText(), "9:00:00 AM");

  typeTime(begin, QTime(10, 0));
  typeTime(end, QTime(9, 30));
  EXPECT_EQ(hours->text(), "-30.00");
  dialog.show();
  QString warning;
  // The zero-delay timer fires inside the warning box's own event loop, reads its text and closes
  // it.
  QTimer::singleShot(0, [&warning] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      warning = box->text();
      box->accept();
    }
  });
  QTest::mouseClick(dialog.findChild<QPushButton*>("Button1"), Qt::LeftButton);
  EXPECT_EQ(warning, "Total Hours cannot be negative.");
  EXPECT_TRUE(dialog.isVisible()) << "OK is refused";
  // done returned before QDialog::done, so no result was ever set.
  EXPECT_EQ(dialog.result(), 0);

  // Escape rejects the dialog, and the rejecting path of done clears the hours.
  QTest::keyClick(&dialog, Qt::Key_Escape);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  EXPECT_EQ(dialog.TimeInputHours(), 0) << "Cancel clears the hours";
}

TEST(SlipTimeDialog, TypedHoursAreReadWithTheUsersSeparatorAndOkAccepts) {
  const data::FormatSettings saved = data::DefaultFormatSettings();
  struct Case {
    char decimal, thousands;
    const char* typed;
    const char* shown;
  } cases[] = {{'.', ',', "(1,5 h)", "-15"},  // a comma groups thousands here
               {',', '.', "1,5", "1,5"},      // and is the decimal point here
               {',', '.', "2.25", "2,25"},    // where "." still reads as one
               {',', '.', "abc", "0"}};
  for (const Case& c : cases) {
    data::DefaultFormatSettings().decimalSeparator = c.decimal;
    data::DefaultFormatSettings().thousandSeparator = c.thousands;
    TFrmSlipTimeInput dialog;
    dialog.show();
    // Waits until the dialog is active so the typed keys reach the hours box.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    auto* hours = dialog.findChild<QLineEdit*>("EdHours");
    hours->setFocus();
    hours->clear();
    QTest::keyClicks(hours, c.typed);
    // Tab ends editing, which fires EdHoursExit and rewrites the text.
    QTest::keyClick(hours, Qt::Key_Tab);
    EXPECT_EQ(hours->text(), c.shown) << c.typed;
    QTest::mouseClick(dialog.findChild<QPushButton*>("Button1"), Qt::LeftButton);
    // OK is accepted because no picker changed, so timeInputHours_ is still 0 and not negative.
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.HoursText(), c.shown);
  }
  data::DefaultFormatSettings() = saved;
}

}  // namespace
}  // namespace timeentry
