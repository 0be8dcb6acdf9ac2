#pragma once
// Test support of the windows: a hand that answers the modal boxes and dialogs a command opens.
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <vector>

namespace testing_support {

// Answers each modal window as it opens, in turn: `answer` gets the window and may type or
// click; the boxes' texts are kept. A modal window left unanswered is rejected, so a test
// never hangs.
class ModalHand : public QObject {
 public:
  using Answer = std::function<void(QWidget* modal)>;
  ModalHand() {
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] { poll(); });
    timer_.start();
  }
  void then(Answer answer) { answers_.push_back(std::move(answer)); }
  // A message box answered with the button.
  void thenBox(QMessageBox::StandardButton button = QMessageBox::Ok) {
    then([button](QWidget* w) {
      if (auto* box = qobject_cast<QMessageBox*>(w)) {
        if (QAbstractButton* b = box->button(button)) return b->click();
        box->reject();
      }
    });
  }
  // A code dialog (TInputDialog) given `text` and OK.
  void thenCode(const QString& text) {
    then([text](QWidget* w) {
      w->findChild<QLineEdit*>("InputEdit")->setText(text);
      w->findChild<QPushButton*>("OKBtn")->click();
    });
  }
  std::vector<QString> boxes;  // texts of the message boxes seen

 private:
  void poll() {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || modal == last_) return;
    last_ = modal;
    if (auto* box = qobject_cast<QMessageBox*>(modal)) boxes.push_back(box->text());
    if (answers_.empty()) {
      if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
      return;
    }
    Answer answer = std::move(answers_.front());
    answers_.erase(answers_.begin());
    answer(modal);
  }
  QTimer timer_;
  std::vector<Answer> answers_;
  QPointer<QWidget> last_;
};

}  // namespace testing_support
