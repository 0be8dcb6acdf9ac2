/*
 * Each test checks RunCommand, Guarded, GuardedApplication and the cursor classes by recording
 * every error that reaches the status callbacks, along with whether an override cursor was active
 * when it arrived. SetUp installs the recorders and TearDown removes them, then checks that no
 * override cursor is left on the stack after any test. The tests cover a command run directly, a
 * queued slot reached from the event loop, a slot wrapped by Guarded and reached by a direct emit,
 * and a message box shown during long work.
 */
#include "ui/command_runner.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTimer>
#include <stdexcept>

#include "engine/dataset/utilities.h"
#include "platform/data/data_set.h"
#include "ui/message_box.h"

namespace {

// Records the errors shown, with the cursor each was shown under.
class CommandRunnerTest : public ::testing::Test {
 protected:
  // Points handleException at this fixture, so each error shown is kept in order with its message.
  void SetUp() override {
    qn::StatusCallbacks callbacks;
    callbacks.handleException = [this](const std::exception& e) {
      shown.push_back(e.what());
      // The tests expect false here: whatever wait cursor the command had is already gone when its
      // error appears.
      cursorWhenShown.push_back(QApplication::overrideCursor() != nullptr);
    };
    qn::SetStatusCallbacks(callbacks);
  }
  // Resetting to empty callbacks stops a later test from writing into this destroyed fixture; the
  // cursor check catches any unbalanced set and restore.
  void TearDown() override {
    qn::SetStatusCallbacks({});
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  }
  std::vector<std::string> shown;
  std::vector<bool> cursorWhenShown;
};

// Each case runs once without and once with the wait cursor, so six runs in all.
TEST_F(CommandRunnerTest, AFailedCommandIsShownUnderTheNormalCursorAndAnAbortStaysQuiet) {
  struct Case {
    const char* name;
    std::function<void()> command;
    bool succeeds;
    std::vector<std::string> shown;
  };
  // A success shows nothing, a std::exception shows its what() text, and data::Abort counts as a
  // failure but shows nothing.
  const Case cases[] = {
      {"done", [] {}, true, {}},
      {"refused", [] { throw std::runtime_error("Lock failed [CLIENT.DBF]"); }, false, {"Lock failed [CLIENT.DBF]"}},
      {"aborted", [] { throw data::Abort(); }, false, {}},
  };
  for (const bool waiting : {false, true})
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (waiting ? " waiting" : ""));
      shown.clear();
      cursorWhenShown.clear();
      // Starting at ArrowCursor means "no override cursor seen" and "arrow seen" read the same,
      // which is what the not-waiting runs expect.
      Qt::CursorShape during = Qt::ArrowCursor;
      const bool succeeded = ui::RunCommand(
          [&] {
            if (const QCursor* cursor = QApplication::overrideCursor()) during = cursor->shape();
            c.command();
          },
          waiting);
      EXPECT_EQ(succeeded, c.succeeds);
      EXPECT_EQ(shown, c.shown);
      EXPECT_EQ(during, waiting ? Qt::WaitCursor : Qt::ArrowCursor);
      // The WaitCursor lives inside RunCommand's try block, so unwinding removes it before
      // ShowCaught shows the error.
      for (const bool underCursor : cursorWhenShown) EXPECT_FALSE(underCursor);
      EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
}

// The slot throws on its first call only; its own WaitCursor is unwound by the throw before the
// error is shown.
TEST_F(CommandRunnerTest, AnExceptionEscapingASlotIsShownAndTheProgramGoesOn) {
  QPushButton button;
  int clicks = 0;
  // Queued, the slot runs from the event loop, as a window's slots do.
  QObject::connect(
      &button, &QPushButton::clicked, &button,
      [&] {
        ++clicks;
        const ui::WaitCursor wait;
        if (clicks == 1) throw std::runtime_error("Disk full writing INVOICE.DBF");
      },
      Qt::QueuedConnection);
  button.click();
  // This delivers the queued call, and the exception leaves the slot inside the application's
  // notify.
  QApplication::processEvents();
  EXPECT_EQ(shown, std::vector<std::string>{"Disk full writing INVOICE.DBF"});
  EXPECT_EQ(cursorWhenShown, std::vector<bool>{false});
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  // The program still answers.
  button.click();
  QApplication::processEvents();
  // The second click reaching the slot proves the event loop survived the first exception; it
  // throws nothing, so no second error is recorded.
  EXPECT_EQ(clicks, 2);
  EXPECT_EQ(shown.size(), 1u);
}

TEST_F(CommandRunnerTest, AGuardedSlotTakesTheSignalsArguments) {
  QPushButton button;
  button.setCheckable(true);
  std::vector<bool> seen;
  // Guarded's lambda accepts the toggled signal's bool and passes it through to the command.
  QObject::connect(&button, &QPushButton::toggled, ui::Guarded([&](bool on) {
                     seen.push_back(on);
                     if (!on) throw std::runtime_error("refused");
                   }));
  button.click();  // a direct emit: no event, so only the guard stands between it and the caller
  button.click();
  // Both emits reach the command, and only the false one throws.
  EXPECT_EQ(seen, (std::vector<bool>{true, false}));
  EXPECT_EQ(shown, std::vector<std::string>{"refused"});
}

TEST_F(CommandRunnerTest, AMessageBoxDuringLongWorkShowsTheNormalCursor) {
  const ui::WaitCursor wait;
  Qt::CursorShape underBox = Qt::WaitCursor;
  // The zero timer fires inside the message box's modal loop, records the cursor shown there and
  // closes the box so ShowMessage returns.
  QTimer::singleShot(0, [&underBox] {
    underBox = QApplication::overrideCursor()->shape();
    if (QWidget* box = QApplication::activeModalWidget()) box->close();
  });
  ui::ShowMessage(nullptr, QMessageBox::Warning, "Warning", "The disk is full.");
  EXPECT_EQ(underBox, Qt::ArrowCursor);
  // After the box closes, the outer WaitCursor is on top of the stack again.
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor) << "the work's cursor comes back";
}

}  // namespace
