#pragma once
// TQnMsg: a small yellow message window without a border that shows one line of text in
// the middle of the active window while long work runs; TQnProgress100: the same with a
// caption and a bar of 100 "|" that Step shortens by one.
//
// ShowMsg repaints at once and lets pending paint and timer events through, but no user
// input: a click or key press waits until the work is done, so nothing re-enters the engine.
#include <QPointer>
#include <QWidget>
#include <string>

#include "engine/dataset/utilities.h"

class QFrame;
class QLabel;

namespace ui {

class TQnMsg : public QWidget {
 public:
  explicit TQnMsg(QWidget* owner = nullptr);
  // Text in Windows-1252; an empty text shows the stored message again.
  void ShowMsg(const std::string& text);
  QString Message() const { return message_; }

 private:
  QFrame* outer_;
  QLabel* inner_;
  QString message_;
  QPointer<QWidget> activeForm_;
};

class TQnProgress100 : public TQnMsg, public qn::ProgressWindow {
 public:
  explicit TQnProgress100(QWidget* owner = nullptr, const QString& caption = QStringLiteral("Progress"));
  // One hundredth done: the bar loses a "|", and an empty bar starts full again.
  void Step() override;
  const std::string& Bar() const { return bar_; }

 private:
  std::string bar_;
};

// Lets paint and timer events through, but no user input.
void PumpPaintEvents();

}  // namespace ui
