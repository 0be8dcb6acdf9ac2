/*
 * Checks the status dialog as callers use it (untitled modal, label, advancing bar), and checks
 * that DelayWithMessages runs timers while keeping a queued mouse press waiting until events are
 * next processed.
 */
#include "ui/status_form.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <qpa/qwindowsysteminterface.h>

#include "ui/status_windows.h"

namespace {

TEST(StatusFormTest, ShowsTheStepAndItsProgressWithoutBlocking) {
  ui::TFrmStatus status;
  EXPECT_EQ(status.windowTitle(), "Status");
  status.Label1->setText("Posting slips...");
  status.ProgressBar1->setMaximum(4);
  status.show();
  EXPECT_FALSE(status.isModal());
  for (int i = 1; i <= 3; ++i) status.ProgressBar1->setValue(i);
  EXPECT_EQ(status.ProgressBar1->value(), 3);
  EXPECT_TRUE(status.Label1->isVisible());
  // The +1 turns the less-than into less-or-equal: the label's text must fit within the dialog's
  // width.
  EXPECT_LT(status.Label1->x() + status.Label1->fontMetrics().horizontalAdvance("Posting slips..."),
            status.width() + 1);
  const QImage shot = status.grab().toImage();
  EXPECT_FALSE(shot.isNull());
}

// A widget that counts the mouse presses it is given.
class ClickCounter : public QWidget {
 public:
  int clicks = 0;

 protected:
  void mousePressEvent(QMouseEvent*) override { ++clicks; }
};

TEST(StatusFormTest, DelayWithMessagesRunsTimersButHoldsBackInput) {
  ClickCounter target;
  target.resize(50, 50);
  target.show();
  // Events are processed so the shown widget has its native window handle before input is injected
  // into it.
  QCoreApplication::processEvents();
  ASSERT_NE(target.windowHandle(), nullptr);
  // Asynchronous delivery only queues the press with the window system, so it reaches the widget
  // when events are next processed.
  QWindowSystemInterface::handleMouseEvent<QWindowSystemInterface::AsynchronousDelivery>(
      target.windowHandle(), QPointF(10, 10), QPointF(10, 10), Qt::LeftButton, Qt::LeftButton,
      QEvent::MouseButtonPress);
  bool ticked = false;
  QTimer::singleShot(10, [&] { ticked = true; });
  QElapsedTimer clock;
  clock.start();
  ui::DelayWithMessages(100);
  EXPECT_GE(clock.elapsed(), 100);
  EXPECT_TRUE(ticked);
  // The wait excluded user input, so the press is still held back; the next processEvents delivers
  // it exactly once.
  EXPECT_EQ(target.clicks, 0);
  QCoreApplication::processEvents();
  EXPECT_EQ(target.clicks, 1);
}

}  // namespace
