/*
 * Builds the yellow status window and its progress variant. ShowMsg measures the message, and also
 * the caption when the window has a title, and switches the window between borderless and titled
 * flags to match. It grows and recentres the window only when needed, then sets the label text,
 * repaints and pumps paint events. TQnProgress100 keeps its bar as a string and hands it to
 * ShowMsg after each step.
 */
#include "ui/qn_msg.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QScreen>

#include "ui/table_text.h"

namespace ui {

namespace {

constexpr int kMargin = 30;
constexpr int kFrame = 4;
constexpr int kBarLength = 100;

Qt::WindowFlags borderless() { return Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint; }
Qt::WindowFlags dialog() { return Qt::Dialog | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint; }

}  // namespace

// ExcludeUserInputEvents leaves keys and clicks in the queue; a later full event pass delivers
// them.
void PumpPaintEvents() { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

TQnMsg::TQnMsg(QWidget* owner)
    : QWidget(owner, borderless()),
      outer_(new QFrame(this)),
      inner_(new QLabel(this)),
      activeForm_(QApplication::activeWindow()) {
  QPalette yellow = palette();
  yellow.setColor(QPalette::Window, QColor(255, 255, 0));
  setPalette(yellow);
  setAutoFillBackground(true);
  outer_->setFrameStyle(QFrame::Panel | QFrame::Raised);
  outer_->setLineWidth(2);
  inner_->setFrameStyle(QFrame::Box | QFrame::Plain);
  inner_->setAlignment(Qt::AlignCenter);
  resize(0, 0);
}

void TQnMsg::ShowMsg(const std::string& text) {
  if (!text.empty()) message_ = fromTable(text);
  const QFontMetrics metrics(font());
  const int messageWidth = metrics.horizontalAdvance(message_) + kMargin;
  const int messageHeight = metrics.height() + kMargin;

  const bool caption = !windowTitle().isEmpty();
  const bool framed = !(windowFlags() & Qt::FramelessWindowHint);
  // The frame follows the title: after setWindowTitle, the next ShowMsg switches to dialog flags,
  // and an empty title switches back. Changing the flags hides the window, so changed also forces
  // the show below.
  const bool changed = caption != framed;
  if (changed) setWindowFlags(caption ? dialog() : borderless());
  // A dialog's title bar lies outside its client area; it still needs room for the caption.
  const int captionWidth = caption ? QFontMetrics(QFont(QStringLiteral("System"))).horizontalAdvance(windowTitle()) + kMargin : 0;
  const int frame = caption ? 0 : kFrame;
  outer_->setVisible(!caption);

  const int w = std::max(messageWidth, captionWidth);
  // The window only grows: a shorter message keeps the current size and position, so the window
  // does not jump as its text changes.
  if (width() < w || height() < messageHeight || changed || !isVisible()) {
    resize(std::max(width(), w), std::max(height(), messageHeight));
    // The window is centred on the window that was active at construction while that window still
    // exists, otherwise on the screen's available area.
    const QRect over = activeForm_ ? activeForm_->frameGeometry()
                                   : (screen() ? screen()->availableGeometry() : QRect(0, 0, 640, 480));
    move(over.center() - rect().center());
    outer_->setGeometry(rect());
    inner_->setGeometry(rect().adjusted(frame, frame, -frame, -frame));
    show();
    raise();
  }
  inner_->setText(message_);
  inner_->repaint();
  PumpPaintEvents();
}

TQnProgress100::TQnProgress100(QWidget* owner, const QString& caption)
    : TQnMsg(owner), bar_(kBarLength, '|') {
  setWindowTitle(caption);
  ShowMsg(bar_);
}

void TQnProgress100::Step() {
  if (bar_.empty())
    bar_.assign(kBarLength, '|');
  else
    bar_.erase(0, 1);
  ShowMsg(bar_);
}

}  // namespace ui
