// The progress of a form run: the form being drawn of how many, and Cancel answering the
// runner's question.
#include "billing/form_run_progress.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>

namespace billing {
namespace {

TEST(FormRunProgress, CountsTheFormsAndCancelStopsTheRunAtTheNextQuestion) {
  QDialog window;
  window.show();
  struct Case {
    int total;
    const char* first;
    const char* third;
  };
  // One run with a known total of 3 and one with an unknown total of 0.
  for (const Case& c : {Case{3, "Form 1 of 3", "Form 3 of 3"}, Case{0, "Form 1", "Form 3"}}) {
    FormGoOn goOn = ShowFormRunProgress(&window, c.total);
    auto* shown = window.findChild<QProgressDialog*>();
    ASSERT_TRUE(shown);
    EXPECT_TRUE(shown->isVisible());
    EXPECT_TRUE(shown->isModal());
    const auto label = [shown] { return shown->findChild<QLabel*>()->text(); };
    EXPECT_EQ(label(), c.first);
    // Each answer updates the label to the next form; after goOn(2) it names the third form and
    // the bar stands at 2.
    EXPECT_TRUE(goOn(1));
    EXPECT_TRUE(goOn(2));
    EXPECT_EQ(label(), c.third);
    if (c.total) {
      EXPECT_EQ(shown->findChild<QProgressBar*>()->value(), 2);
    }
    // Clicking Cancel sets wasCanceled, which the next question returns as false.
    shown->findChild<QPushButton*>()->click();
    EXPECT_FALSE(goOn(3)) << "Cancel stops the run";
    // Dropping the last copy of the callback releases the shared dialog, so the window no longer
    // has it as a child.
    goOn = nullptr;
    EXPECT_FALSE(window.findChild<QProgressDialog*>()) << "the window goes with the question";
  }
}

}  // namespace
}  // namespace billing
