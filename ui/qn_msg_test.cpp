// The status windows under the offscreen platform: they render, the progress bar runs its
// hundred steps, and while they pump no user input gets through.
#include "ui/qn_msg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <qpa/qwindowsysteminterface.h>

#include "ui/status_windows.h"

namespace {

// A window that counts the keys it is given.
class KeyCounter : public QWidget {
 public:
  int keys = 0;

 protected:
  void keyPressEvent(QKeyEvent*) override { ++keys; }
};

bool mostlyYellow(const QImage& image) {
  int yellow = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixelColor(x, y) == QColor(255, 255, 0)) ++yellow;
  return yellow * 4 > image.width() * image.height();
}

TEST(QnMsgTest, ShowsItsMessageOnYellow) {
  ui::TQnMsg msg;
  msg.ShowMsg("Reindexing CLIENT.DBF");
  EXPECT_TRUE(msg.isVisible());
  EXPECT_EQ(msg.Message(), "Reindexing CLIENT.DBF");
  const QFontMetrics metrics(msg.font());
  EXPECT_GE(msg.width(), metrics.horizontalAdvance("Reindexing CLIENT.DBF") + 30);
  EXPECT_TRUE(mostlyYellow(msg.grab().toImage()));
  msg.ShowMsg("");  // the stored message again
  EXPECT_EQ(msg.Message(), "Reindexing CLIENT.DBF");
  msg.ShowMsg("caf\xe9");
  EXPECT_EQ(msg.Message(), QString::fromUtf8("café"));
}

TEST(QnMsgTest, ACaptionLongerThanTheMessageSetsTheWidth) {
  ui::TQnMsg msg;
  const QString caption = "Writing a very long caption to disk, slowly...";
  msg.setWindowTitle(caption);
  msg.ShowMsg("ok");
  EXPECT_FALSE(msg.windowFlags() & Qt::FramelessWindowHint);
  EXPECT_GE(msg.width(), QFontMetrics(QFont("System")).horizontalAdvance(caption));
  EXPECT_GT(msg.width(), QFontMetrics(msg.font()).horizontalAdvance("ok") + 30);
}

TEST(QnMsgTest, ProgressBarRunsAHundredStepsThenStartsFull) {
  ui::TQnProgress100 progress(nullptr, "Indexing CLIENT.MDX...");
  EXPECT_EQ(progress.windowTitle(), "Indexing CLIENT.MDX...");
  EXPECT_EQ(progress.Bar(), std::string(100, '|'));
  for (int i = 0; i < 100; ++i) progress.Step();
  EXPECT_EQ(progress.Bar(), "");
  progress.Step();
  EXPECT_EQ(progress.Bar(), std::string(100, '|'));
  EXPECT_TRUE(progress.isVisible());
}

TEST(QnMsgTest, NoUserInputGetsThroughWhileTheWindowsPump) {
  ui::InstallStatusWindows();
  KeyCounter target;
  target.show();
  target.activateWindow();
  target.setFocus();
  QCoreApplication::processEvents();
  ASSERT_NE(target.windowHandle(), nullptr);
  // A key press the window system queued while the engine works.
  QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::AsynchronousDelivery>(
      target.windowHandle(), QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
  {
    auto progress = qn::ShowProgress("Reading from disk...");
    ASSERT_NE(progress, nullptr);
    progress->Step();
    qn::Delay(20);
    ui::TQnMsg msg;
    msg.ShowMsg("Working");
  }
  EXPECT_EQ(target.keys, 0);
  QCoreApplication::processEvents();
  EXPECT_EQ(target.keys, 1);  // delivered once the work is done
  qn::SetStatusCallbacks({});
}

}  // namespace
